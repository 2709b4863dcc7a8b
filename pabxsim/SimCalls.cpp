/*
 * Turns typed specs into connections and call records, packs both into fixed-size byte records,
 * and builds the exchange's answers from them. ParseConnection and ParseCallRecord check the text,
 * so the packing code can cast to bytes without losing anything. A connection goes through Place
 * into the table that AnswerStatus reads; a call record goes through Log into the list that
 * AnswerData filters and AnswerLogText prunes. The bulk image is separate and is cut into chunks
 * per request. Nothing here locks, so callers sharing one SimCalls between threads must serialise
 * their calls.
 */
#include "pabxsim/SimCalls.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace pabxsim {

namespace {
// Leaves *out alone on failure, so an optional field keeps its default. Empty text fails too,
// because toInt then clears ok.
bool ParseNumber(const QString &text, int base, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok, base);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Returning false lets a parser report and leave in one statement; a null error drops the message.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The lamp field's twenty devices, and 0xFF for none.
bool IsDevice(int code)
{
    return code == 0xFF || code == 0xA3 || (code >= 0x80 && code <= 0x83) || (code >= 0xB1 && code <= 0xBC)
        || (code >= 0x51 && code <= 0x53);
}

const char kDevices[] = "B1..BC (extensions 41..52), 51..53 (lines 81..83), 80..83, A3 or FF";

// Kind codes of the call-log query and the call kinds they select.
bool KindSelected(int code, int kind)
{
    // Codes 3, 6, 7 and 8 stand for sets of kinds. Any other code selects the kind of the same
    // number, so 1 gives kind 1 alone.
    switch (code) {
    case 8: return kind == 1 || kind == 2 || kind == 5;
    case 3: return kind == 1 || kind == 2;
    case 6: return kind == 1 || kind == 5;
    case 7: return kind == 2 || kind == 5;
    default: return kind == code;
    }
}
} // namespace

QByteArray SimConnection::Block(int index, bool second)
{
    QByteArray block(26, '\0');
    // Connection 3 starts its first block at 0x13 and its second at 0x43. The 7-bit mask keeps
    // 0xFF, the sign of an absent block, out of the pattern.
    for (int k = 0; k < 26; ++k)
        block[k] = char(((second ? 0x40 : 0x10) + index + k) & 0x7F);
    return block;
}

QByteArray SimConnection::NumberBlock(const QByteArray &number)
{
    // The number must fit in 25 bytes, or 24 to leave a NUL after it. A longer one would make the
    // block grow and shift the later fields of the record.
    QByteArray block(26, '\0');
    block.replace(1, number.size(), number);
    return block;
}

QByteArray SimConnection::Record() const
{
    QByteArray r(74, '\0');
    // The length byte counts what follows it: 73 of the 74 bytes.
    r[0] = char(73);
    r[1] = char(4);
    r[2] = char(index);
    r[3] = char(kind);
    r[5] = char(a);
    r[6] = char(b);
    const auto block = [&](bool second) { return number.isEmpty() ? Block(index, second) : NumberBlock(number); };
    r.replace(10, 26, blockA ? block(false) : QByteArray(26, '\xFF'));
    r.replace(37, 26, blockB ? block(true) : QByteArray(26, '\xFF'));
    // Byte 12 lies inside the first block (bytes 10 to 35), so this has to come after the blocks
    // are copied in or it would be overwritten.
    if (related >= 0)
        r[12] = char(related);
    for (int k = 0; k < 4; ++k)
        r[68 + k] = char((bitmap >> (24 - 8 * k)) & 0xFF);
    r[73] = char(flags);
    return r;
}

// Everything is parsed into a local connection and copied out at the end, so a malformed spec
// leaves *out unchanged. "1:3:B3:51=0612345678" splits at the equals sign into a ten-digit number
// and four fields: index 1, kind 3, A 0xB3, B 0x51. Flags, bitmap and related keep their defaults.
bool ParseConnection(const QString &spec, SimConnection *out, QString *error)
{
    SimConnection c;
    const qsizetype equals = spec.indexOf(u'=');
    if (equals >= 0) {
        // What a telephone number may hold, and what the status text has room for.
        static const QRegularExpression kNumber(QStringLiteral("^[0-9*#]{1,%1}$").arg(SimConnection::kMaxNumber));
        const QString number = spec.mid(equals + 1);
        if (!kNumber.match(number).hasMatch())
            return Fail(error, QStringLiteral("a number is 1 to %1 digits, '*' or '#'").arg(SimConnection::kMaxNumber));
        c.number = number.toLatin1();
    }
    const QStringList f = spec.left(equals >= 0 ? equals : spec.size()).split(':');
    int v = 0;
    if (f.size() < 3 || f.size() > 7)
        return Fail(error, QStringLiteral("a call is INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER]"));
    if (!ParseNumber(f[0], 10, 0, SimCalls::kConnections - 1, &c.index))
        return Fail(error, QStringLiteral("connection index \"%1\" is not 0..127").arg(f[0]));
    if (!ParseNumber(f[1], 10, 0, 255, &c.kind))
        return Fail(
            error, QStringLiteral("connection kind \"%1\" is not 0..255 (2 one device, 3 two talking, ...)").arg(f[1]));
    // A code no lamp has would light nothing (an extension's number typed for its device).
    if (!ParseNumber(f[2], 16, 0, 255, &v) || !IsDevice(v))
        return Fail(error, QStringLiteral("device A \"%1\" is none of %2").arg(f[2], QLatin1String(kDevices)));
    // v is an int because ParseNumber writes ints; the check against 255 makes the narrowing
    // exact.
    c.a = static_cast<unsigned char>(v);
    if (f.size() > 3) {
        if (!ParseNumber(f[3], 16, 0, 255, &v) || !IsDevice(v))
            return Fail(error, QStringLiteral("device B \"%1\" is none of %2").arg(f[3], QLatin1String(kDevices)));
        c.b = static_cast<unsigned char>(v);
    }
    if (f.size() > 4) {
        if (!ParseNumber(f[4], 16, 0, 255, &v))
            return Fail(error, QStringLiteral("flags \"%1\" are not 00..FF (hexadecimal)").arg(f[4]));
        c.flags = static_cast<unsigned char>(v);
    }
    if (f.size() > 5) {
        bool ok = false;
        // Eight hexadecimal digits go up to FFFFFFFF, more than the int of ParseNumber can hold.
        const qulonglong bits = f[5].toULongLong(&ok, 16);
        if (!ok || bits > 0xFFFFFFFFull)
            return Fail(error, QStringLiteral("bitmap \"%1\" is not 8 hexadecimal digits").arg(f[5]));
        c.bitmap = static_cast<std::uint32_t>(bits);
    }
    // Without this field related stays -1, which tells Record to leave byte 12 to the block.
    if (f.size() > 6 && !ParseNumber(f[6], 10, 0, 255, &c.related))
        return Fail(error, QStringLiteral("related connection \"%1\" is not 0..255").arg(f[6]));
    *out = c;
    return true;
}

// Layout: parties in bytes 0 and 1, number in 2 to 15, start in 16 to 19, kind in 20, duration in
// 21 to 23, the transfer bit in 25. Numbers of several bytes go high byte first.
QByteArray SimCallRecord::Bytes() const
{
    QByteArray r(26, '\0');
    r[0] = char(partyA);
    r[1] = char(partyB);
    // Packed digits, two per byte, high nibble first; 0xF ends the number.
    QByteArray nibbles;
    for (char ch : number) {
        static const char kDigits[] = "0123456789*P#";
        // strchr also finds the terminating NUL, so a zero character would become nibble 13
        // without the test. Characters outside the table are dropped.
        const char *at = ch ? strchr(kDigits, ch) : nullptr;
        if (at)
            nibbles.append(char(at - kDigits));
    }
    // Cutting at 27 of the 28 nibbles leaves room for at least one 0xF end mark. "0612" becomes 06
    // 12 and then twelve bytes FF.
    nibbles = nibbles.left(27);
    while (nibbles.size() < 28)
        nibbles.append(char(0xF));
    for (int k = 0; k < 14; ++k)
        r[2 + k] = char((nibbles[2 * k] << 4) | nibbles[2 * k + 1]);
    for (int k = 0; k < 4; ++k)
        r[16 + k] = char((start >> (24 - 8 * k)) & 0xFF);
    r[20] = char(kind);
    for (int k = 0; k < 3; ++k)
        r[21 + k] = char((duration >> (16 - 8 * k)) & 0xFF);
    r[25] = char(transferred ? 0x04 : 0);
    return r;
}

// "11:33:0612:2:125" is an outgoing call of 125 seconds between parties 11 and 33, with start left
// at 0. An empty number is accepted; *out changes only on success.
bool ParseCallRecord(const QString &spec, SimCallRecord *out, QString *error)
{
    const QStringList f = spec.split(':');
    SimCallRecord r;
    if (f.size() < 4 || f.size() > 6)
        return Fail(error, QStringLiteral("a call record is A:B:NUMBER:KIND[:DURATION[:START]]"));
    for (int k : {0, 1}) {
        if (!ParseNumber(f[k], 10, 0, 255, k == 0 ? &r.partyA : &r.partyB))
            return Fail(error,
                        QStringLiteral("party %1 \"%2\" is no numbering-plan index 0..255 (11..22 extensions "
                                       "41..52, 33..35 lines 81..83)")
                            .arg(QLatin1Char(k == 0 ? 'A' : 'B'))
                            .arg(f[k]));
    }
    r.number = f[2].toLatin1();
    for (char ch : r.number) {
        if (!QByteArrayView("0123456789*#").contains(ch))
            return Fail(error, QStringLiteral("number \"%1\": only digits, '*' and '#'").arg(f[2]));
    }
    if (!ParseNumber(f[3], 10, 0, 255, &r.kind))
        return Fail(error,
                    QStringLiteral("call kind \"%1\" is not 0..255 (1 incoming, 2 outgoing, 5 unanswered)").arg(f[3]));
    // The upper limit is what the record's three duration bytes can hold.
    if (f.size() > 4 && !ParseNumber(f[4], 10, 0, 0xFFFFFF, &r.duration))
        return Fail(error, QStringLiteral("duration \"%1\" is not 0..16777215 seconds").arg(f[4]));
    if (f.size() > 5) {
        bool ok = false;
        const qulonglong s = f[5].toULongLong(&ok);
        if (!ok || s > 0xFFFFFFFFull)
            return Fail(error, QStringLiteral("start \"%1\" is not a count of seconds since 2000-01-01").arg(f[5]));
        r.start = static_cast<std::uint32_t>(s);
    }
    *out = r;
    return true;
}

SimCalls::SimCalls()
{
    // A default image of two blocks and a bit, in a pattern a reader can check.
    m_bulk.resize(2 * kBulkBlock + 100);
    // k * 7 alone would repeat every 256 bytes; the k / 251 term makes bytes that far apart
    // differ, so a misplaced piece shows.
    for (int k = 0; k < m_bulk.size(); ++k)
        m_bulk[k] = char((k * 7 + k / 251) & 0xFF);
}

// A connection already at this index is replaced. One outside the table is ignored, which keeps
// AnswerStatus within its 16 bitmap bytes.
void SimCalls::Place(const SimConnection &c)
{
    if (c.index >= 0 && c.index < kConnections)
        m_table.insert(c.index, c);
}

void SimCalls::HangUp(int index)
{
    m_table.remove(index);
}

void SimCalls::Clear()
{
    m_table.clear();
}

QList<int> SimCalls::ActiveIndexes() const
{
    return m_table.keys();
}

// AnswerStatus is const and records nothing, so a caller must pass each query here as well for
// StatusOn and the count to be right.
void SimCalls::NoteStatusQuery(const QByteArray &query)
{
    ++m_statusQueries;
    if (query.size() >= 2 && query[1] == 1)
        m_statusOn = true;
    else if (query.size() >= 2 && query[1] == 5)
        m_statusOn = false;
}

QByteArray SimCalls::AnswerStatus(const QByteArray &query) const
{
    if (query.size() < 2)
        return {};
    switch (static_cast<unsigned char>(query[1])) {
    case 1: // status on
        return QByteArray("\x02\x02\x01", 3);
    case 3: { // bitmap of the active connections, most significant bit first
        QByteArray answer(18, '\0');
        answer[0] = char(17);
        answer[1] = char(3);
        // Index 10 sets mask 0x20 in answer byte 3; index 127 sets the lowest bit of the last
        // byte, 17.
        for (int i : m_table.keys())
            answer[2 + i / 8] = char(answer[2 + i / 8] | (0x80 >> (i % 8)));
        return answer;
    }
    case 4: { // one connection
        if (query.size() < 3)
            return {};
        const int index = static_cast<unsigned char>(query[2]);
        if (index >= kConnections)
            return {};
        if (m_table.contains(index))
            return m_table.value(index).Record();
        // Ended since the bitmap was read: an empty record.
        SimConnection none;
        none.index = index;
        none.kind = 0;
        // Absent blocks are filled with 0xFF, and the devices keep their default 0xFF.
        none.blockA = none.blockB = false;
        return none.Record();
    }
    default: // status off and anything else: no answer
        return {};
    }
}

void SimCalls::Log(const SimCallRecord &record)
{
    m_log.append(record);
}

QByteArray SimCalls::BroadcastPayload(const SimCallRecord &record)
{
    return QByteArray("\xFF\x03", 2) + record.Bytes();
}

QList<QByteArray> SimCalls::AnswerData(unsigned char identity, const QByteArray &payload)
{
    if (payload.size() == 2 && payload[0] == 1 && payload[1] == 4) {
        ++m_acks;
        return {};
    }
    const QByteArray head(1, char(identity));
    // The call-log query: 0x0B, 1, 0, selector count, 0, 0, then (id, 0, value) each.
    if (payload.size() >= 12 && static_cast<unsigned char>(payload[0]) == 0x0B && payload[1] == 1) {
        // Without selectors the query returns kinds 1, 2 and 5 of every party.
        int kindCode = 8;
        int extension = -1;
        // Two selectors end at byte 11, which the size check above guarantees; a larger count must
        // not read further.
        const int selectors = qBound(0, int(payload[3]), 2);
        for (int s = 0; s < selectors; ++s) {
            const int id = static_cast<unsigned char>(payload[6 + 3 * s]);
            const int value = static_cast<unsigned char>(payload[8 + 3 * s]);
            if (id == 0)
                extension = value;
            else if (id == 4)
                kindCode = value;
        }
        // Sub-code 2 opens the answer even when no record matches; each match follows as its own
        // payload with sub-code 3.
        QList<QByteArray> out{head + char(2)};
        for (const SimCallRecord &r : m_log) {
            if (!KindSelected(kindCode, r.kind))
                continue;
            if (extension >= 0 && r.partyA != extension && r.partyB != extension)
                continue;
            out.append(head + char(3) + r.Bytes());
        }
        return out;
    }
    return {head + char(5)};
}

// The return value says whether the text was a call-log text, not whether it was carried out: a
// refused delete also returns true.
bool SimCalls::AnswerLogText(const QByteArray &text, bool mayDelete, QByteArray *answer)
{
    if (text == "*707#") {
        *answer = "*707*" + QByteArray::number(m_log.size()) + "#";
        return true;
    }
    static const QRegularExpression re(QStringLiteral("^\\*(70[3-6])\\*0(\\d{1,2})#$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    if (!mayDelete) {
        *answer = "*ER*03#";
        return true;
    }
    const int code = m.captured(1).toInt();
    const int extension = m.captured(2).toInt();
    // "*704*011#" removes the incoming calls with party 11 on either side. Code 706 gives 0, which
    // matches every kind.
    const int kind = code == 704 ? 1 : code == 705 ? 2 : code == 703 ? 5 : 0;
    m_log.erase(std::remove_if(m_log.begin(), m_log.end(),
                               [&](const SimCallRecord &r) {
                                   if (kind != 0 && r.kind != kind)
                                       return false;
                                   return extension == 23 || r.partyA == extension || r.partyB == extension;
                               }),
                m_log.end());
    *answer = text;
    return true;
}

// An empty request counts as one for block 0. An empty image has no blocks, so even that gets the
// end chunk.
QList<QByteArray> SimCalls::AnswerBulk(const QByteArray &request) const
{
    const int block = request.isEmpty() ? 0 : static_cast<unsigned char>(request[0]);
    if (block >= BulkBlocks()) {
        // End chunk: length 3, the two header bytes, the marker 4.
        return {QByteArray("\x03", 1) + char(block) + char(1) + char(4)};
    }
    // The block's bytes after the marker 2, in chunks; header byte 3 the block number,
    // header byte 4 the chunk's data size.
    QByteArray data = m_bulk.mid(qsizetype(block) * kBulkBlock, kBulkBlock);
    // The default image has 2150 bytes, so its block 2 holds 100 of them and 925 zeros.
    data.append(QByteArray(kBulkBlock - data.size(), '\0')); // every block is whole
    QByteArray stream = QByteArray(1, char(2)) + data;
    QList<QByteArray> out;
    // Marker and data make 1026 bytes: five chunks of 200 and one of 26. Only the first chunk
    // carries the marker, and the length byte (202, at the end 28) also counts the two header
    // bytes.
    for (qsizetype at = 0; at < stream.size(); at += kBulkChunk) {
        const QByteArray chunk = stream.mid(at, kBulkChunk);
        out.append(QByteArray(1, char(chunk.size() + 2)) + char(block) + char(chunk.size()) + chunk);
    }
    return out;
}

} // namespace pabxsim
