/*
 * Keeps the calls as fixed-size records: append() packs an entry into a Call and at() unpacks it,
 * while lines, extensions and types are held once in m_texts and a Call keeps their positions. A
 * number that does not pack goes to m_aside, and its place there is written where the packed
 * characters would be. Sorting moves the records themselves, so a call's index holds good until
 * the next sortByColumn() or clear(). Indexes are not checked here; the caller keeps them from 0
 * to below size().
 */
#include "client/calllog/CallStore.h"

#include "client/calllog/CallRecord.h"

#include <algorithm>
#include <cstring>

namespace net {

namespace calllog {

namespace {
// In the order of their codes, which is the order of the characters: packed numbers
// compare as their texts do.
constexpr char kNumberCharacters[] = "#*0123456789P";
// Two characters in each of the 13 bytes of Call::number.
constexpr int kPacked = 26;

// Gives the character's place in kNumberCharacters plus one, 1 to 13. 0 means it has no code,
// which sends the whole number to m_aside. '7' gives 3 + 7 = 10.
int codeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return 3 + (u - u'0');
    switch (u) {
    case u'#':
        return 1;
    case u'*':
        return 2;
    case u'P':
        return 13;
    default:
        return 0;
    }
}
} // namespace

void CallStore::clear()
{
    // Swapped out rather than cleared: the array's memory goes back.
    std::vector<Call>().swap(m_calls);
    // m_textIndex hands out positions in m_texts, so the two are emptied together.
    m_texts.clear();
    m_textIndex.clear();
    m_aside.clear();
}

quint32 CallStore::intern(const QString &text)
{
    const auto it = m_textIndex.constFind(text);
    if (it != m_textIndex.constEnd())
        return it.value();
    const auto index = quint32(m_texts.size());
    m_texts.append(text);
    m_textIndex.insert(text, index);
    return index;
}

void CallStore::append(const CallLogEntry &entry)
{
    Call c{};
    bool packs = entry.number.size() <= kPacked;
    // The first character of each pair goes in the high half, so comparing bytes compares
    // characters in order: "012" has the codes 3, 4, 5 and is stored as 0x34, 0x50.
    for (qsizetype k = 0; packs && k < entry.number.size(); ++k) {
        const int code = codeOf(entry.number[k]);
        packs = code != 0;
        c.number[k / 2] |= quint8(k % 2 == 0 ? code << 4 : code);
    }
    if (!packs) {
        std::memset(c.number, 0, sizeof c.number);
        const auto at = quint32(m_aside.size());
        std::memcpy(c.number, &at, sizeof at);
        m_aside.append(entry.number);
        c.flags |= kNumberAside;
    }
    if (entry.transferred)
        c.flags |= kTransferred;
    c.type = quint16(std::min<quint32>(intern(entry.type), 0xFFFF));
    c.line = intern(entry.line);
    c.extension = intern(entry.extension);
    c.day = entry.date.isValid() ? qint32(entry.date.toJulianDay()) : kNoDay;
    c.start = entry.start.isValid() ? entry.start.msecsSinceStartOfDay() / 1000 : -1;
    // A durationSeconds of zero or more wins, since a QTime cannot hold a day or longer; a
    // negative one falls back on the QTime, and without a valid one on 0.
    c.duration = qint32(std::clamp<qint64>(
        entry.durationSeconds >= 0 ? entry.durationSeconds
                                   : (entry.duration.isValid() ? entry.duration.msecsSinceStartOfDay() / 1000 : 0),
        0, INT32_MAX));
    c.cost = entry.cost;
    m_calls.push_back(c);
}

QString CallStore::number(const Call &c) const
{
    if (c.flags & kNumberAside) {
        quint32 at = 0;
        std::memcpy(&at, c.number, sizeof at);
        return m_aside.value(at);
    }
    QString out;
    out.reserve(kPacked);
    // Code 0 ends the number. One of the full 26 characters has no end mark, and the loop's bound
    // stops it.
    for (int k = 0; k < kPacked; ++k) {
        const int code = k % 2 == 0 ? c.number[k / 2] >> 4 : c.number[k / 2] & 0x0F;
        if (code == 0)
            break;
        out += QLatin1Char(kNumberCharacters[code - 1]);
    }
    return out;
}

CallLogEntry CallStore::at(qsizetype index) const
{
    const Call &c = m_calls[size_t(index)];
    CallLogEntry e;
    e.type = m_texts.value(c.type);
    e.line = m_texts.value(c.line);
    e.extension = m_texts.value(c.extension);
    e.number = number(c);
    e.date = c.day == kNoDay ? QDate() : QDate::fromJulianDay(c.day);
    e.start = c.start < 0 ? QTime() : TimeOfDay(c.start);
    e.durationSeconds = c.duration;
    e.duration = TimeOfDay(c.duration);
    e.cost = c.cost;
    e.transferred = (c.flags & kTransferred) ? 1 : 0;
    return e;
}

void CallStore::setDate(qsizetype index, const QDate &date)
{
    m_calls[size_t(index)].day = date.isValid() ? qint32(date.toJulianDay()) : kNoDay;
}

QDate CallStore::firstDate() const
{
    qint32 first = INT32_MAX;
    for (const Call &c : m_calls)
        if (c.day != kNoDay)
            first = std::min(first, c.day);
    return first == INT32_MAX ? QDate() : QDate::fromJulianDay(first);
}

QDate CallStore::lastDate() const
{
    // kNoDay is the lowest qint32, so undated calls need no test here, unlike in firstDate().
    qint32 last = kNoDay;
    for (const Call &c : m_calls)
        last = std::max(last, c.day);
    return last == kNoDay ? QDate() : QDate::fromJulianDay(last);
}

void CallStore::keepCostsRead()
{
    for (Call &c : m_calls)
        c.flags |= kCostRead;
}

bool CallStore::numberLess(const Call &a, const Call &b) const
{
    // An aside number holds a position in these bytes, not characters, so one of them on either
    // side means that both texts are built and compared.
    if ((a.flags | b.flags) & kNumberAside)
        return number(a).toLatin1() < number(b).toLatin1();
    return std::memcmp(a.number, b.number, sizeof a.number) < 0;
}

void CallStore::sortByColumn(int column, bool ascending)
{
    // Equal keys come out reversed because the list is turned round first and the sorts below are
    // stable.
    std::reverse(m_calls.begin(), m_calls.end());
    // Texts compare by their ranks, each text's bytes compared once.
    std::vector<quint32> rank;
    if (column >= 0 && column <= 2) {
        std::vector<quint32> order(size_t(m_texts.size()));
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = quint32(k);
        QList<QByteArray> keys;
        for (const QString &t : std::as_const(m_texts))
            keys << t.toLatin1();
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keys[a] < keys[b]; });
        rank.resize(order.size());
        // Different texts can become the same bytes in Latin-1, which cannot hold every character.
        // They share a rank, so the sort treats them as equal: sorted keys A, B, B, C get 0, 1, 1,
        // 3.
        for (size_t k = 0; k < order.size(); ++k)
            rank[order[k]] = k > 0 && keys[order[k]] == keys[order[k - 1]] ? rank[order[k - 1]] : quint32(k);
    }
    auto byText = [&rank](auto field) {
        return [&rank, field](const Call &a, const Call &b) { return rank[a.*field] < rank[b.*field]; };
    };
    switch (column) {
    case 0:
        std::stable_sort(m_calls.begin(), m_calls.end(), byText(&Call::line));
        break;
    case 1:
        std::stable_sort(m_calls.begin(), m_calls.end(), byText(&Call::extension));
        break;
    case 2:
        std::stable_sort(m_calls.begin(), m_calls.end(), byText(&Call::type));
        break;
    case 3:
        std::stable_sort(m_calls.begin(), m_calls.end(),
                         [this](const Call &a, const Call &b) { return numberLess(a, b); });
        break;
    case 4:
        // An invalid date is the smallest, as QDate orders it.
        std::stable_sort(m_calls.begin(), m_calls.end(), [](const Call &a, const Call &b) { return a.day < b.day; });
        break;
    case 5:
        std::stable_sort(m_calls.begin(), m_calls.end(),
                         [](const Call &a, const Call &b) { return a.start < b.start; });
        break;
    case 6:
        std::stable_sort(m_calls.begin(), m_calls.end(),
                         [](const Call &a, const Call &b) { return a.duration < b.duration; });
        break;
    case 7:
        std::stable_sort(m_calls.begin(), m_calls.end(), [](const Call &a, const Call &b) { return a.cost < b.cost; });
        break;
    default:
        break;
    }
    if (!ascending)
        std::reverse(m_calls.begin(), m_calls.end());
}

qsizetype CallStore::bytes() const
{
    // Capacity, so that reserved room counts too. The texts are estimated at two bytes a character
    // plus a fixed allowance each.
    qsizetype total = qsizetype(m_calls.capacity() * sizeof(Call));
    for (const QString &t : m_texts)
        total += t.size() * 2 + 64;
    for (const QString &n : m_aside)
        total += n.size() * 2 + 32;
    return total;
}

} // namespace calllog

} // namespace net
