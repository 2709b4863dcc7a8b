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

// A prefix is the beginning of numbers: it meets a range it begins, or that begins it
// ("8" takes in the range 80, "335" lies in 3).
bool meets(QStringView digits, QStringView range)
{
    return digits.startsWith(range) || range.startsWith(digits);
}

bool meetsAny(QStringView digits, std::initializer_list<const char16_t *> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [digits](const char16_t *r) { return meets(digits, r); });
}

// A called number has at most four digits when it is an extension, a group or a short
// number; a national one at most eleven (a carrier's code adds its own before it).
constexpr qsizetype kShortNumber = 4;
constexpr qsizetype kLongestNational = 11;
// A geographic number has 6 to 11 digits with its zero; a mobile one 9 to 11.
constexpr qsizetype kShortestGeographic = 6, kShortestMobile = 9;
// The values a message names; the others are counted.
constexpr qsizetype kNamed = 10;

// The districts whose prefix begins with 03, after their 0 (the digit 3 also begins
// every mobile number). Every other first digit after the 0 has districts for each
// second digit, so the plan allows any of them.
const std::initializer_list<const char16_t *> kDistricts3 = {
    u"30",  u"31",  u"321", u"322", u"323", u"324", u"331", u"332", u"341", u"342", u"343",
    u"344", u"345", u"346", u"35",  u"362", u"363", u"364", u"365", u"371", u"372", u"373",
    u"374", u"375", u"376", u"377", u"381", u"382", u"383", u"384", u"385", u"386", u"39"};

// What follows the 0 of a geographic prefix or number may begin a district.
bool district(QStringView afterZero)
{
    return afterZero.isEmpty() || afterZero[0] != u'3' || meetsAny(afterZero, kDistricts3);
}

// The national ranges that begin with no zero (a prefix may be shorter than a range).
bool nationalRange(QStringView d)
{
    switch (d[0].unicode()) {
    case u'1':
    case u'3':
    case u'4':
        return true;
    case u'5':
        return meets(d, u"55");
    case u'7':
        return meets(d, u"70");
    case u'8':
        return meetsAny(d, {u"80", u"84", u"89"});
    default: // 2, 6, 9: reserved
        return false;
    }
}

// A called number without a zero, as it stands on the plan.
bool nationalNumber(QStringView d)
{
    if (!nationalRange(d))
        return false;
    if (d.startsWith(u"10")) {
        // A carrier's code (10xy or 10xyz) and the number it carries, which begins
        // with its own 0 or with 3.
        for (qsizetype code : {4, 5})
            if (d.size() > code && (d[code] == u'0' || d[code] == u'3'))
                return d.size() - code <= kLongestNational;
        return false;
    }
    // The emergency numbers are three digits (short numbers here); the European ones 116 and three.
    if (d.startsWith(u"11"))
        return d.size() == 6 && d.startsWith(u"116");
    if (d[0] == u'3')
        return d.size() >= kShortestMobile && d.size() <= kLongestNational;
    return d.size() <= kLongestNational;
}

// A geographic number with its 0 (the national number after the country code 39 too).
bool geographicNumber(QStringView afterZero)
{
    const qsizetype size = afterZero.size() + 1;
    return size >= kShortestGeographic && size <= kLongestNational && district(afterZero);
}

// The country codes and the lengths of their national numbers (an international number
// is the code and the national one, without the 0 dialled at home), widened where a
// country has numbers of other lengths; where they are not known here, 4 digits up to
// what the international numbering's 15 leave.
struct Country {
    const char16_t *code;
    qsizetype least = 0, most = 0;
};
const Country kCountries[] = {
    {u"1", 10, 10},  {u"7", 10, 10},  {u"20", 8, 10},  {u"211", 9, 9},  {u"212", 9, 9},  {u"213", 8, 9},
    {u"216", 8, 8},  {u"218", 8, 9},  {u"220", 7, 9},  {u"221", 7, 9},  {u"222", 7, 9},  {u"223", 7, 9},
    {u"224", 7, 9},  {u"225", 7, 10}, {u"226", 7, 9},  {u"227", 7, 9},  {u"228", 7, 9},  {u"229", 7, 9},
    {u"230", 7, 9},  {u"231", 7, 9},  {u"232", 7, 9},  {u"233", 7, 9},  {u"234", 7, 10}, {u"235", 7, 9},
    {u"236", 7, 9},  {u"237", 7, 9},  {u"238", 7, 9},  {u"239", 7, 9},  {u"240", 7, 9},  {u"241", 7, 9},
    {u"242", 7, 9},  {u"243", 7, 9},  {u"244", 7, 9},  {u"245", 7, 9},  {u"246", 7, 9},  {u"247", 4, 7},
    {u"248", 7, 9},  {u"249", 7, 9},  {u"250", 7, 9},  {u"251", 7, 9},  {u"252", 7, 9},  {u"253", 7, 9},
    {u"254", 7, 10}, {u"255", 7, 9},  {u"256", 7, 9},  {u"257", 7, 9},  {u"258", 7, 9},  {u"260", 7, 9},
    {u"261", 7, 9},  {u"262", 7, 9},  {u"263", 7, 10}, {u"264", 7, 9},  {u"265", 7, 9},  {u"266", 7, 9},
    {u"267", 7, 9},  {u"268", 7, 9},  {u"269", 7, 9},  {u"27", 9, 9},   {u"290", 4, 5},  {u"291", 7, 7},
    {u"297", 7, 7},  {u"298", 6, 6},  {u"299", 6, 6},  {u"30", 9, 10},  {u"31", 7, 10},  {u"32", 8, 9},
    {u"33", 9, 9},   {u"34", 9, 9},   {u"350", 8, 8},  {u"351", 9, 9},  {u"352"},        {u"353", 7, 9},
    {u"354", 7, 9},  {u"355", 6, 9},  {u"356", 8, 8},  {u"357", 8, 8},  {u"358"},        {u"359", 6, 9},
    {u"36", 8, 9},   {u"370", 8, 8},  {u"371", 8, 8},  {u"372", 7, 8},  {u"373", 8, 8},  {u"374", 8, 8},
    {u"375", 9, 10}, {u"376", 6, 9},  {u"377", 8, 9},  {u"378", 6, 10}, {u"379"},        {u"380", 9, 9},
    {u"381", 6, 10}, {u"382", 8, 8},  {u"383", 8, 8},  {u"385", 6, 9},  {u"386", 8, 8},  {u"387", 8, 8},
    {u"389", 8, 8},  {u"39", 6, 11},  {u"40", 9, 9},   {u"41", 9, 9},   {u"420", 9, 9},  {u"421", 9, 9},
    {u"423", 7, 9},  {u"43"},         {u"44", 7, 10},  {u"45", 8, 8},   {u"46"},         {u"47", 5, 8},
    {u"48", 9, 9},   {u"49"},         {u"500", 5, 8},  {u"501", 7, 8},  {u"502", 7, 8},  {u"503", 7, 8},
    {u"504", 7, 8},  {u"505", 7, 8},  {u"506", 7, 8},  {u"507", 7, 8},  {u"508", 5, 8},  {u"509", 7, 8},
    {u"51", 8, 9},   {u"52", 10, 10}, {u"53", 6, 8},   {u"54", 10, 10}, {u"55", 8, 11},  {u"56", 9, 9},
    {u"57", 10, 10}, {u"58", 10, 10}, {u"590", 7, 9},  {u"591", 7, 9},  {u"592", 7, 9},  {u"593", 7, 9},
    {u"594", 7, 9},  {u"595", 7, 9},  {u"596", 7, 9},  {u"597", 6, 8},  {u"598", 7, 9},  {u"599", 7, 9},
    {u"60", 8, 10},  {u"61", 9, 9},   {u"62", 8, 12},  {u"63", 8, 10},  {u"64", 8, 10},  {u"65", 8, 8},
    {u"66", 8, 9},   {u"670", 5, 8},  {u"672", 5, 8},  {u"673", 5, 8},  {u"674", 5, 8},  {u"675", 5, 8},
    {u"676", 5, 8},  {u"677", 5, 8},  {u"678", 5, 8},  {u"679", 5, 8},  {u"680", 5, 8},  {u"681", 5, 8},
    {u"682", 5, 8},  {u"683", 4, 8},  {u"685", 5, 8},  {u"686", 5, 8},  {u"687", 5, 8},  {u"688", 5, 8},
    {u"689", 5, 8},  {u"690", 4, 8},  {u"691", 5, 8},  {u"692", 5, 8},  {u"800", 8, 8},  {u"808", 8, 8},
    {u"81", 9, 10},  {u"82", 8, 10},  {u"84", 7, 10},  {u"850"},        {u"852", 8, 8},  {u"853", 8, 8},
    {u"855", 8, 9},  {u"856", 8, 10}, {u"86", 9, 11},  {u"870"},        {u"878"},        {u"880", 8, 10},
    {u"881"},        {u"882"},        {u"883"},        {u"886", 8, 9},  {u"888"},        {u"90", 10, 10},
    {u"91", 10, 10}, {u"92", 9, 10},  {u"93", 9, 9},   {u"94", 9, 9},   {u"95", 7, 10},  {u"960", 7, 7},
    {u"961", 7, 8},  {u"962", 8, 9},  {u"963", 8, 9},  {u"964", 8, 10}, {u"965", 7, 8},  {u"966", 8, 9},
    {u"967", 7, 9},  {u"968", 7, 8},  {u"970", 8, 9},  {u"971", 8, 9},  {u"972", 8, 9},  {u"973", 8, 8},
    {u"974", 7, 8},  {u"975", 7, 8},  {u"976", 8, 8},  {u"977", 8, 10}, {u"979"},        {u"98", 10, 10},
    {u"991"},        {u"992", 9, 9},  {u"993", 8, 8},  {u"994", 8, 9},  {u"995", 9, 9},  {u"996", 9, 9},
    {u"998", 9, 9},
};
constexpr qsizetype kLongestInternational = 15, kShortestAbroad = 4;

// Whether a national number (or its beginning) may follow the code: one of Italy's
// (39) is a number of the plan with its own zero or without; elsewhere none begins with
// the 0 dialled before it at home (but San Marino's, the Vatican's, Ivory Coast's), and
// the North American ones begin with 2 to 9.
bool mayFollow(QStringView code, QStringView national, bool whole)
{
    if (national.isEmpty())
        return true;
    if (code == u"39") {
        if (national[0] == u'0')
            return whole ? geographicNumber(national.mid(1)) : district(national.mid(1));
        return whole ? nationalNumber(national) : nationalRange(national);
    }
    if (code == u"1")
        return national[0] >= u'2';
    return national[0] != u'0' || code == u"378" || code == u"379" || code == u"225";
}

// "00" and the digits: an international prefix, or number of its country's lengths.
bool international(QStringView d, bool number)
{
    for (const Country &c : kCountries) {
        const QStringView code(c.code);
        if (!number && code.startsWith(d))
            return true;
        if (!d.startsWith(code))
            continue;
        const QStringView national = d.mid(code.size());
        if (!number)
            return mayFollow(code, national, false);
        const qsizetype least = c.most ? c.least : kShortestAbroad;
        const qsizetype most = c.most ? c.most : kLongestInternational - code.size();
        return national.size() >= least && national.size() <= most && mayFollow(code, national, true);
    }
    return false;
}

} // namespace

LeadingZeros::Readings LeadingZeros::Read(QStringView d, Kind kind)
{
    if (!allDigits(d) || d[0] == u'0')
        return AsWritten;
    const bool number = kind == Numbers;
    if (number && d.size() <= kShortNumber)
        return AsWritten;
    Readings r = 0;
    if (number ? nationalNumber(d) : nationalRange(d))
        r |= AsWritten;
    if (number ? geographicNumber(d) : district(d))
        r |= OneZero;
    if (international(d, number))
        r |= TwoZeros;
    // Nothing of the plan has these digits in any reading: nothing to weigh them by.
    if (r == 0)
        r = (nationalRange(d) ? Readings(AsWritten) : 0) | OneZero | TwoZeros;
    return r;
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
    if (excluded && digits == u"00")
        g.excludesAll = true;
    if (digits.size() > 1 && digits[0] == u'0')
        m_keptZero = true;
    const Readings r = Read(digits, m_kind);
    if (!excluded) {
        g.prefixes = true;
        g.allMobile = g.allMobile && digits[0] == u'3';
        g.mobileMark = g.mobileMark || digits == u"3" || (digits[0] == u'3' && r == AsWritten);
    }
    if (known)
        return;
    if (digits == u"0") {
        g.zero.add(at, {value, line, field, AsWritten | TwoZeros});
        return;
    }
    if (r == AsWritten)
        return;
    (r & AsWritten ? g.open : m_lost).add(at, {value, line, field, r});
}

bool LeadingZeros::readAsText() const
{
    if (m_kind != Prefixes || !m_keptZero || m_lost.count > 0)
        return false;
    return std::all_of(m_groups.begin(), m_groups.end(), [](const auto &entry) {
        const Group &g = entry.second;
        return g.mobiles() || (g.open.count == 0 && (g.excludesAll || g.zero.count == 0));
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
    std::vector<std::pair<qint64, Value>> open;
    Named out;
    const bool asText = readAsText();
    for (const auto &[id, g] : m_groups) {
        if (asText && g.mobiles())
            continue;
        open.insert(open.end(), g.open.first.begin(), g.open.first.end());
        out.count += g.open.count;
        if (g.excludesAll)
            continue;
        open.insert(open.end(), g.zero.first.begin(), g.zero.first.end());
        out.count += g.zero.count;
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
        rows << Loc("riga %1, campo %2: \"%3\" (%4)")
                    .arg(values.first[k].line)
                    .arg(values.first[k].field, values.first[k].text, WithZeros(values.first[k]));
    QString out = rows.join(QStringLiteral("; "));
    if (const qsizetype more = values.count - values.first.size(); more > 0)
        out += u' ' + Loc("(e altre %1)").arg(more);
    return out;
}

QString LeadingZeros::WithZeros(const Value &value)
{
    const bool excluded = value.text.startsWith(u'-');
    const QString digits = excluded ? value.text.mid(1) : value.text;
    if (digits == u"0")
        return Loc("\"%1\" o \"%2\"").arg(QStringLiteral("00"), QStringLiteral("-00"));
    const QString sign = excluded ? QStringLiteral("-") : QString();
    const QString one = sign + u'0' + digits, two = sign + QStringLiteral("00") + digits;
    if ((value.readings & (OneZero | TwoZeros)) == (OneZero | TwoZeros))
        return Loc("\"%1\" o \"%2\"").arg(one, two);
    return Loc("\"%1\"").arg(value.readings & TwoZeros ? two : one);
}

QString LeadingZeros::WhatToDo(Source source, Loss loss, bool rowsNamed)
{
    QString again = loss == Certain
        ? Loc("Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più.")
        : Loc("Se degli zeri sono stati tolti, non tornano aprendo di nuovo il file così com'è.");
    switch (source) {
    case ExportedHere:
        again += u' ' + Loc("Va esportato di nuovo dal programma (o ripreso com'era prima).");
        break;
    case FromElsewhere:
        again += u' ' + Loc("Va chiesto di nuovo a chi lo ha dato (o ripreso com'era prima).");
        break;
    case CallLog:
        again += u' '
            + Loc("Va salvato di nuovo dalla pagina che ha le chiamate, o chiesto di nuovo a chi lo ha dato (o "
                  "ripreso com'era prima).");
        break;
    }
    again += u' ' + platform::csv::OpenWholeSteps();
    // A row typed below the rows the import made text is a number cell: its zero goes
    // too. A file saved so and opened again with "Standard" columns, which LibreOffice
    // offers from the last opening, loses the zeros typed back.
    if (rowsNamed)
        again += u' '
            + Loc("Oppure, nel foglio di calcolo, vanno scritti di nuovo gli zeri nelle righe nominate dove c'erano, "
                  "con l'apostrofo davanti ('0522), e il file salvato come testo CSV (in LibreOffice: Ctrl+S e "
                  "\"Usa il formato Testo CSV\"). Il file salvato così va aperto di nuovo solo con quei passi (in "
                  "LibreOffice, nella finestra \"Importazione testo\": in \"Separato da\" solo \"Punto e virgola\", "
                  "tutte le colonne dell'anteprima selezionate e \"Tipo colonna\": \"Testo\"): con le colonne "
                  "\"Standard\", che LibreOffice ripropone dall'apertura precedente, perde di nuovo quegli zeri.");
    return again;
}

} // namespace model
