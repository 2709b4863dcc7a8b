#include "model/LeadingZeros.h"

#include "platform/core/CsvReader.h"
#include "platform/core/Locale.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace model {

namespace {

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool beginsWithAny(QStringView digits, std::initializer_list<const char16_t *> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [digits](const char16_t *r) { return digits.startsWith(r); });
}

// A prefix is the beginning of numbers: one shorter than a range's own digits ("8")
// takes in that range too.
bool prefixMeetsAny(QStringView digits, std::initializer_list<const char16_t *> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [digits](const char16_t *r) {
        const QStringView range(r);
        return digits.startsWith(range) || range.startsWith(digits);
    });
}

// A geographic number has 6 to 11 digits with its zero: without it, at most 10; one of
// 4 or fewer is an extension, a group or a short number.
constexpr qsizetype kLongestWithoutZero = 10;
constexpr qsizetype kShortNumber = 4;
// The values a message names; the others are counted.
constexpr qsizetype kNamed = 10;

LeadingZeros::Reading readNumber(QStringView d)
{
    using R = LeadingZeros::Reading;
    if (d.size() <= kShortNumber)
        return R::AsWritten;
    switch (d[0].unicode()) {
    case u'1':
        if (d.startsWith(u"10")) {
            // A carrier's code (10xy or 10xyz) and the number it carries, which begins
            // with its own 0 or with 3; longer than a geographic number, it is no
            // "010..." either.
            for (qsizetype code : {4, 5}) {
                if (d.size() > code && (d[code] == u'0' || d[code] == u'3'))
                    return d.size() > kLongestWithoutZero ? R::AsWritten : R::Either;
            }
            return R::LostZero;
        }
        // The emergency numbers are three digits; the European ones 116 and three.
        if (d.startsWith(u"11"))
            return d.size() == 6 && d.startsWith(u"116") ? R::Either : R::LostZero;
        return R::Either;
    case u'3':
        return d.startsWith(u"39") ? R::Either : R::AsWritten;
    case u'4':
        return R::Either;
    case u'5':
        return d.startsWith(u"55") ? R::Either : R::LostZero;
    case u'7':
        return d.startsWith(u"70") ? R::Either : R::LostZero;
    case u'8':
        return beginsWithAny(d, {u"80", u"84", u"89"}) ? R::Either : R::LostZero;
    default: // 2, 6, 9
        return R::LostZero;
    }
}

LeadingZeros::Reading readPrefix(QStringView d)
{
    using R = LeadingZeros::Reading;
    switch (d[0].unicode()) {
    case u'1':
    case u'4':
        return R::Either;
    case u'3':
        return d.startsWith(u"39") ? R::Either : R::AsWritten;
    case u'5':
        return prefixMeetsAny(d, {u"55"}) ? R::Either : R::LostZero;
    case u'7':
        return prefixMeetsAny(d, {u"70"}) ? R::Either : R::LostZero;
    case u'8':
        return prefixMeetsAny(d, {u"80", u"84", u"89"}) ? R::Either : R::LostZero;
    default: // 2, 6, 9
        return R::LostZero;
    }
}

} // namespace

LeadingZeros::Reading LeadingZeros::Read(QStringView digits, Kind kind)
{
    if (!allDigits(digits) || digits[0] == u'0')
        return AsWritten;
    return kind == Numbers ? readNumber(digits) : readPrefix(digits);
}

void LeadingZeros::Bucket::add(qint64 at, const Value &value)
{
    if (count++ < kNamed)
        first.append({at, value});
}

void LeadingZeros::Note(const QString &value, int line, const QString &field, int group, bool known)
{
    const bool excluded = value.startsWith(u'-');
    const QStringView digits = excluded ? QStringView(value).mid(1) : QStringView(value);
    if (!allDigits(digits))
        return;
    const qint64 at = m_noted++;
    Group &g = m_groups[group];
    const bool kept = digits.size() > 1 && digits[0] == u'0';
    if (kept)
        g.kept[excluded] = true;
    if (known || kept)
        return;
    const Value v{value, line, field};
    if (digits == u"0") {
        g.zero[excluded].add(at, v);
        return;
    }
    switch (Read(digits, m_kind)) {
    case AsWritten:
        break;
    case LostZero:
        m_lost.add(at, v);
        break;
    case Either:
        g.either.add(at, v);
        break;
    }
}

bool LeadingZeros::takesIn(const Group &group, bool excluded) const
{
    return m_kind == Prefixes && group.kept[excluded] && group.zero[excluded].count > 0;
}

bool LeadingZeros::readAsNumbers() const
{
    return m_lost.count > 0 || std::any_of(m_groups.begin(), m_groups.end(), [this](const auto &g) {
               return takesIn(g.second, false) || takesIn(g.second, true);
           });
}

LeadingZeros::Named LeadingZeros::Lost() const
{
    Named out;
    for (const auto &v : m_lost.first)
        out.first.append(v.second);
    out.count = m_lost.count;
    return out;
}

LeadingZeros::Named LeadingZeros::Doubtful() const
{
    const bool numbers = readAsNumbers();
    std::vector<std::pair<qint64, Value>> open;
    Named out;
    const auto take = [&](const Bucket &b) {
        open.insert(open.end(), b.first.begin(), b.first.end());
        out.count += b.count;
    };
    for (const auto &[id, g] : m_groups) {
        // Read as text, as the zeros kept beside them show.
        const bool asText = !numbers && (g.kept[0] || g.kept[1]);
        if (!asText)
            take(g.either);
        for (const bool excluded : {false, true})
            if (!asText || takesIn(g, excluded))
                take(g.zero[excluded]);
    }
    std::sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t k = 0; k < open.size() && k < size_t(kNamed); ++k)
        out.first.append(open[k].second);
    return out;
}

QString LeadingZeros::Rows(const Named &values, qsizetype from)
{
    QStringList rows;
    for (qsizetype k = from; k < values.first.size(); ++k)
        rows << Loc("riga %1, campo %2: \"%3\"")
                    .arg(values.first[k].line)
                    .arg(values.first[k].field, values.first[k].text);
    QString out = rows.join(QStringLiteral("; "));
    if (const qsizetype more = values.count - values.first.size(); more > 0)
        out += u' ' + Loc("(e altre %1)").arg(more);
    return out;
}

QString LeadingZeros::Readings(const QString &value)
{
    const bool excluded = value.startsWith(u'-');
    const QString digits = excluded ? value.mid(1) : value;
    if (digits == u"0")
        return Loc("\"%1\" o \"%2\"").arg(QStringLiteral("00"), QStringLiteral("-00"));
    const QString sign = excluded ? QStringLiteral("-") : QString();
    return Loc("\"%1\" o \"%2\"").arg(sign + u'0' + digits, sign + QStringLiteral("00") + digits);
}

QString LeadingZeros::WhatToDo(Source source, bool rowsNamed)
{
    QString again;
    switch (source) {
    case ExportedHere:
        again = Loc("Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più. Va esportato "
                    "di nuovo dal programma (o ripreso com'era prima).");
        break;
    case FromElsewhere:
        again = Loc("Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più. Va chiesto "
                    "di nuovo a chi lo ha dato (o ripreso com'era prima).");
        break;
    case CallLog:
        again = Loc("Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più. Va salvato "
                    "di nuovo dalla pagina che ha le chiamate, o chiesto di nuovo a chi lo ha dato (o ripreso com'era "
                    "prima).");
        break;
    }
    // A row typed below the rows the import made text is a number cell: its zero goes too.
    if (rowsNamed)
        again +=
            u' '
            + Loc(
                "Oppure, nel foglio di calcolo, vanno scritti di nuovo gli zeri nelle righe nominate, come testo (con "
                "l'apostrofo davanti: '0522), e il file salvato.");
    return again + u' ' + platform::csv::OpenWholeSteps();
}

} // namespace model
