/*
 * Builds, encodes and decodes the fixed-size record, and cuts a byte stream back into such
 * records. The builders check sizes before they write to the caller's record; Decode checks
 * nothing, so the readers Text and DataLength bound what they use. ServerMessageReader fills
 * m_partial up to one record, moves it to m_ready and hands records out oldest first.
 */
#include "wire/ServerMessage.h"

#include "platform/core/Codec.h"

#include <cstring>

namespace {
void putInt32(char *at, int value)
{
    // Low byte first whatever the machine's own order: 300 (0x012C) is stored as 2C 01 00 00.
    const auto v = static_cast<unsigned int>(value);
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
    at[2] = char((v >> 16) & 0xFF);
    at[3] = char((v >> 24) & 0xFF);
}

int getInt32(const char *at)
{
    // Read as unsigned: where char is signed, a byte of 0x80 or more would be sign-extended and
    // spoil the higher bytes.
    const auto *u = reinterpret_cast<const unsigned char *>(at);
    return static_cast<int>(static_cast<unsigned int>(u[0]) | (static_cast<unsigned int>(u[1]) << 8)
                            | (static_cast<unsigned int>(u[2]) << 16)
                            | (static_cast<unsigned int>(u[3]) << 24));
}
} // namespace

bool IsKnownMessageType(int type)
{
    return type >= MSG_PABX_TEXT && type <= MSG_FILE_TRANSFER && type != 7 && type != 20 && type != 23;
}

bool IsTextMessageType(int type)
{
    return type >= MSG_PABX_TEXT && type <= MSG_MONITORED_COMMAND;
}

ServerMessage ServerMessage::Empty(int type)
{
    ServerMessage m;
    m.type = static_cast<unsigned char>(type & 0xFF);
    return m;
}

bool ServerMessage::MakeText(int type, const QByteArray &text, ServerMessage *out)
{
    // The limit of 2047 leaves at least one zero byte from Empty after the text, which Text()
    // later stops at.
    if (!out || text.size() > kMaxPayload)
        return false;
    ServerMessage m = Empty(type);
    std::memcpy(m.payload.data(), text.constData(), size_t(text.size()));
    m.length = int(text.size());
    *out = m;
    return true;
}

bool ServerMessage::MakeData(int type, const char *bytes, int count, ServerMessage *out)
{
    if (!out || count < 0 || count > kMaxPayload || (count > 0 && !bytes))
        return false;
    ServerMessage m = Empty(type);
    if (count > 0)
        std::memcpy(m.payload.data(), bytes, size_t(count));
    m.length = count;
    *out = m;
    return true;
}

void ServerMessage::EncodeTo(char *out) const
{
    // Clears bytes 1 to 7 as well, which belong to no field, so nothing left in the caller's
    // buffer is sent.
    std::memset(out, 0, kRecordSize);
    out[kTypeOffset] = char(type);
    putInt32(out + kLengthOffset, length);
    std::memcpy(out + kPayloadOffset, payload.data(), kPayloadSize);
}

QByteArray ServerMessage::Encode() const
{
    QByteArray out(kRecordSize, Qt::Uninitialized);
    EncodeTo(out.data());
    return out;
}

ServerMessage ServerMessage::Decode(const char *bytes)
{
    ServerMessage m;
    m.type = static_cast<unsigned char>(bytes[kTypeOffset]);
    m.length = getInt32(bytes + kLengthOffset);
    std::memcpy(m.payload.data(), bytes + kPayloadOffset, kPayloadSize);
    return m;
}

QByteArray ServerMessage::Text() const
{
    // The search is bounded because a received payload need not contain a NUL; then all 2048 bytes
    // count as text.
    const void *nul = std::memchr(payload.data(), 0, kPayloadSize);
    const qsizetype n = nul ? static_cast<const char *>(nul) - payload.data() : kPayloadSize;
    return QByteArray(payload.data(), n);
}

QString ServerMessage::TextString() const
{
    return platform::fromCp1252(Text());
}

int ServerMessage::DataLength() const
{
    // A bad length is not clipped: 3000 gives 0, not 2048. Exactly 2048 is accepted here, though
    // the builders stop at 2047.
    return HasValidLength() ? length : 0;
}

QByteArray ServerMessage::Data() const
{
    return QByteArray(payload.data(), DataLength());
}

int ServerMessageReader::Append(const char *bytes, qsizetype count)
{
    while (count > 0) {
        // Given 3000 bytes with nothing held back, the first round takes 2060 and completes a
        // record; the second keeps 940, so the next call needs 1120 more.
        const qsizetype need = ServerMessage::kRecordSize - m_partial.size();
        const qsizetype take = count < need ? count : need;
        m_partial.append(bytes, take);
        bytes += take;
        count -= take;
        if (m_partial.size() == ServerMessage::kRecordSize) {
            m_ready.append(m_partial);
            m_partial.clear();
        }
    }
    return Ready();
}

bool ServerMessageReader::NextRaw(char *out)
{
    if (m_ready.isEmpty())
        return false;
    const QByteArray rec = m_ready.takeFirst();
    std::memcpy(out, rec.constData(), ServerMessage::kRecordSize);
    return true;
}

bool ServerMessageReader::Next(ServerMessage *out)
{
    if (m_ready.isEmpty())
        return false;
    const QByteArray rec = m_ready.takeFirst();
    // A null out still removes the record, which discards it.
    if (out)
        *out = ServerMessage::Decode(rec.constData());
    return true;
}

void ServerMessageReader::Clear()
{
    m_partial.clear();
    m_ready.clear();
}
