#include "platform/core/CsvReader.h"

#include "platform/core/Locale.h"

#include "platform/core/Codec.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace platform {

namespace csv {

namespace {

// What follows the '-' of an exclusion the tables hold: a dial string ("-00"), a
// name of a table or known prefix ("-Locali"); or only dashes (the call log's "--"
// and "--------"). A spreadsheet calls or reaches nothing through any of them.
bool isExclusionTail(QStringView tail)
{
    static const QRegularExpression exclusion(QStringLiteral("^(?:[0-9*#P:]+|\\p{L}[\\p{L}0-9 .'_-]*|-+)$"));
    return tail.isEmpty() || exclusion.match(tail).hasMatch();
}

// The characters an apostrophe guards in our files (older ones guarded every '-').
bool isGuarded(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

bool isCandidate(char c)
{
    return c == ';' || c == ',' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits, and before them groups of three joined by `group`; empty is none.
bool groupedDigits(QByteArrayView v, char group, QByteArray *digits)
{
    qsizetype run = 0;
    bool grouped = false;
    for (qsizetype k = 0; k < v.size(); ++k) {
        if (v[k] == group) {
            if (run == 0 || run > 3 || (grouped && run != 3))
                return false;
            grouped = true;
            run = 0;
        } else if (isDigit(v[k])) {
            ++run;
            *digits += v[k];
        } else {
            return false;
        }
    }
    return !grouped || run == 3;
}

// The decimal sign of digits and '.' or ',' by themselves: the last of the two when
// both are there, the other one when one is there more than once, the one that is
// there once with other than three digits after it or more than three before it (no
// group has four: "1234,500" is 1234,5); else 0 ("1,235").
char decimalSignOf(QByteArrayView t)
{
    const qsizetype comma = t.lastIndexOf(','), point = t.lastIndexOf('.');
    if (comma >= 0 && point >= 0)
        return comma > point ? ',' : '.';
    const qsizetype at = std::max(comma, point);
    if (at < 0)
        return 0;
    const char sign = t[at];
    if (t.indexOf(sign) != at)
        return sign == ',' ? '.' : ',';
    const QByteArrayView before = t.first(at);
    return t.size() - at - 1 != 3 || before.isEmpty() || before == "0" || before.size() > 3 ? sign : 0;
}

// Digits with `decimal` before the decimals and `group` between groups of three before it.
bool readNumber(QByteArrayView t, char decimal, char group, double *out, int *decimals = nullptr)
{
    const qsizetype at = t.indexOf(decimal);
    const QByteArrayView whole = at < 0 ? t : t.first(at), part = at < 0 ? QByteArrayView() : t.sliced(at + 1);
    QByteArray digits;
    if (!groupedDigits(whole, group, &digits) || !std::all_of(part.begin(), part.end(), isDigit)
        || (at >= 0 && part.isEmpty()) || (digits.isEmpty() && part.isEmpty()))
        return false;
    if (decimals)
        *decimals = int(part.size());
    digits += '.';
    digits += part;
    return std::from_chars(digits.constData(), digits.constData() + digits.size(), *out).ec == std::errc();
}

const char16_t kIbm850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};
const char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Whether the accented vowel at `at` stands where an Italian word has one: a capital
// beginning a word of plain small letters ("Àncora") or alone ("È"); a letter ending a
// word of plain letters of its own case, after a consonant ("Società", "CITTÀ") or in a
// word of up to four letters ("più", "PIÙ", "è"). A sign that reads as such a vowel
// beside a word ("Tariffe…", "Società…", "Casa—Ufficio") does not.
bool isItalianAccent(const QString &text, qsizetype at)
{
    static constexpr QStringView small(u"\u00E0\u00E8\u00E9\u00EC\u00F2\u00F9");
    static constexpr QStringView capitals(u"\u00C0\u00C8\u00C9\u00CC\u00D2\u00D9");
    const QChar c = text[at];
    const auto plain = [](QChar l) { return (l >= u'a' && l <= u'z') || (l >= u'A' && l <= u'Z'); };
    qsizetype start = at, end = at + 1;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    while (end < text.size() && text[end].isLetter())
        ++end;
    for (qsizetype k = start; k < end; ++k)
        if (k != at && !plain(text[k]))
            return false;
    static constexpr QStringView vowels(u"aeiouAEIOU");
    const auto endsWord = [&](bool (*sameCase)(QChar)) {
        return end == at + 1 && at > start && std::all_of(text.begin() + start, text.begin() + at, sameCase)
            && (!vowels.contains(text[at - 1]) || end - start <= 4);
    };
    if (capitals.contains(c))
        return (at == start
                && std::all_of(text.begin() + at + 1, text.begin() + end,
                               [](QChar l) { return l >= u'a' && l <= u'z'; }))
            || endsWord([](QChar l) { return l >= u'A' && l <= u'Z'; });
    if (!small.contains(c) || end != at + 1)
        return false;
    if (at == start)
        return c == u'\u00E8'; // "è" alone
    return endsWord([](QChar) { return true; });
}

// The eight bytes where ISO-8859-15 has other signs than Latin-1 (and Windows-1252).
bool iso8859_15Sign(unsigned char b)
{
    return b == 0xA4 || b == 0xA6 || b == 0xA8 || b == 0xB4 || b == 0xB8 || b == 0xBC || b == 0xBD || b == 0xBE;
}

QString fromIso8859_15(QByteArrayView bytes)
{
    QStringDecoder decode("ISO-8859-15");
    return decode(bytes);
}

// The byte order of UTF-16 text: by its mark, or by the zero byte beside its first
// ASCII character; 0 when it is none.
int utf16Order(QByteArrayView bytes, qsizetype *bom)
{
    *bom = 0;
    if (bytes.size() < 2)
        return 0;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
        *bom = 2;
        return b0 == 0xFF ? 1 : 2;
    }
    if (b1 == 0 && b0 != 0 && b0 < 0x80)
        return 1;
    if (b0 == 0 && b1 != 0 && b1 < 0x80)
        return 2;
    return 0;
}

} // namespace

const ForeignCharset kForeignCharsets[2] = {{"IBM-850", "Europa occidentale (DOS/OS2-850/Internazionale)", kIbm850},
                                            {"Mac Roman", "Europa occidentale (Apple Macintosh)", kMacRoman}};

QString DialogName(const ForeignCharset &charset)
{
    return Loc(charset.dialogName);
}

QString DialogName(Charset charset)
{
    switch (charset) {
    case Charset::Cp1252:
        return Loc("Europa occidentale (Windows-1252/WinLatin 1)");
    case Charset::Iso8859_15:
        return Loc("Europa occidentale (ISO-8859-15/EURO)");
    case Charset::Utf8:
        return QStringLiteral("Unicode (UTF-8)");
    case Charset::Utf16:
        return QStringLiteral("Unicode");
    }
    return {};
}

OtherReading OtherReadingOf(QByteArrayView bytes, Charset charset)
{
    OtherReading other;
    if (charset == Charset::Iso8859_15) {
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return iso8859_15Sign(static_cast<unsigned char>(c)); })) {
            other.charset = DialogName(Charset::Cp1252);
            other.text = fromCp1252(bytes);
        }
        return other;
    }
    if (charset != Charset::Cp1252)
        return other;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if (b < 0x80)
            continue;
        const QChar read = fromCp1252(bytes.sliced(k, 1)).at(0);
        for (const ForeignCharset &foreign : kForeignCharsets) {
            const QChar letter(foreign.high[b - 0x80]);
            if (letter == read)
                continue;
            const QString text = DecodeForeign(bytes, foreign);
            if (isItalianAccent(text, k)) {
                other.charset = DialogName(foreign);
                other.text = text;
                return other;
            }
        }
    }
    return other;
}

QByteArray EncodeForSpreadsheet(const QString &text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text.toLatin1() : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString DecodeForeign(QByteArrayView bytes, const ForeignCharset &charset)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? QChar(b) : QChar(charset.high[b - 0x80]);
    }
    return out;
}

bool IsExponentForm(QStringView text)
{
    static const QRegularExpression exponent(QStringLiteral("^[0-9]+(?:[.,][0-9]+)?[Ee][+-]?[0-9]+$"));
    return exponent.match(text.trimmed().toString()).hasMatch();
}

namespace {
Amount readAmount(QStringView text, char fileDecimal);
}

Amount ReadAmount(QStringView text, char fileDecimal)
{
    Amount a = readAmount(text, fileDecimal);
    if (a.kind == Amount::Number && !(a.value <= kMaxCost))
        a.kind = Amount::TooLarge;
    return a;
}

namespace {
Amount readAmount(QStringView text, char fileDecimal)
{
    Amount a;
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return a;
    a.kind = Amount::NotNumber;
    // A currency before or after the number, the longer names first ("Fr." before "F").
    static const char16_t *const currencies[] = {u"CHF",    u"EUR", u"SFr.",   u"Fr.", u"Fr",
                                                 u"\u20AC", u"$",   u"\u00A3", u"F"};
    for (const char16_t *c : currencies) {
        const QStringView currency(c);
        if (t.startsWith(currency, Qt::CaseInsensitive)) {
            t = t.sliced(currency.size()).trimmed();
            break;
        }
        if (t.endsWith(currency, Qt::CaseInsensitive)) {
            t = t.first(t.size() - currency.size()).trimmed();
            break;
        }
    }
    // The marks that only ever join groups become one; every other character is a
    // digit or a sign.
    QByteArray v;
    v.reserve(t.size());
    bool marks = false;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'\'' || u == 0x2019 || u == u' ' || u == 0x00A0 || u == 0x202F) {
            v += '\'';
            marks = true;
        } else if ((u >= u'0' && u <= u'9') || u == u'.' || u == u',') {
            v += char(u);
        } else {
            return a;
        }
    }
    if (v.isEmpty())
        return a;
    if (marks) {
        // The one sign beside such groups is the decimal sign.
        const qsizetype comma = v.count(','), point = v.count('.');
        if (comma + point > 1)
            return a;
        a.shown = comma ? ',' : point ? '.' : 0;
        if (readNumber(v, a.shown ? a.shown : '.', '\'', &a.value, &a.decimals))
            a.kind = Amount::Number;
        return a;
    }
    a.shown = decimalSignOf(v);
    if (a.shown) {
        if (readNumber(v, a.shown, a.shown == ',' ? '.' : ',', &a.value, &a.decimals))
            a.kind = Amount::Number;
        return a;
    }
    if (!v.contains(',') && !v.contains('.')) {
        if (readNumber(v, '.', ',', &a.value, &a.decimals))
            a.kind = Amount::Number;
        return a;
    }
    a.sign = v.contains(',') ? ',' : '.';
    const char other = a.sign == ',' ? '.' : ',';
    int decimals = 0;
    if (!readNumber(v, a.sign, other, &a.asDecimal, &decimals) || !readNumber(v, other, a.sign, &a.asGroups))
        return a;
    if (!fileDecimal) {
        a.kind = Amount::Undecided;
        return a;
    }
    a.kind = Amount::Number;
    a.value = a.sign == fileDecimal ? a.asDecimal : a.asGroups;
    a.decimals = a.sign == fileDecimal ? decimals : 0;
    return a;
}
} // namespace

QString AmountText(double value)
{
    // English writes a decimal point; the program's other languages a comma.
    const QString text = QString::number(value, 'g', 15);
    return CLocale::ProgramLanguage() == QLatin1String("Inglese") ? text : QString(text).replace(u'.', u',');
}

QString OpenWholeSteps(const QString &charset)
{
    if (charset.isEmpty())
        return Loc("Per evitarlo, all'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri del "
                   "file e come separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) "
                   "selezionare tutte le colonne e impostarle come \"Testo\".");
    return Loc("All'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri \"%1\" e come "
               "separatore "
               "solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare tutte le colonne "
               "e impostarle come \"Testo\".")
        .arg(charset);
}

QString Windows1252DialogName()
{
    return DialogName(Charset::Cp1252);
}

QString Utf8DialogName()
{
    return DialogName(Charset::Utf8);
}

bool BeginsWithMisreadMark(const QString &text)
{
    return text.startsWith(QStringView(u"\u00EF\u00BB\u00BF"));
}

Charset DetectCharset(QByteArrayView bytes, qsizetype *bom)
{
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        *bom = marked ? 3 : 0;
    if (marked)
        return Charset::Utf8;
    qsizetype mark = 0;
    if (utf16Order(bytes, &mark)) {
        if (bom)
            *bom = mark;
        return Charset::Utf16;
    }
    bool high = false, control = false, latin9 = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            continue;
        high = true;
        control = control || b < 0xA0;
        latin9 = latin9 || iso8859_15Sign(b);
    }
    if (!high)
        return Charset::Cp1252;
    if (bytes.isValidUtf8())
        return Charset::Utf8;
    return latin9 && !control ? Charset::Iso8859_15 : Charset::Cp1252;
}

bool RunsAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text[0];
    if (c == u'-')
        return !isExclusionTail(QStringView(text).mid(1));
    return c == u'=' || c == u'+' || c == u'@' || c == u'\t' || c == u'\r';
}

QString QuoteField(const QString &text)
{
    QString out = RunsAsFormula(text) ? QStringLiteral("'") + text : text;
    if (out.contains(u';') || out.contains(u'"') || out.contains(u'\n') || out.contains(u'\r'))
        out = u'"' + out.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return out;
}

Reader::Reader(QByteArray bytes, Mode mode) : m_data(std::move(bytes)), m_mode(mode)
{
    qsizetype bom = 0;
    m_charset = DetectCharset(m_data, &bom);
    if (m_charset == Charset::Utf16) {
        // Read as UTF-8 from here on: the separators and line ends are single bytes again.
        // A piece at a time: no decoded copy of the whole text beside the UTF-8.
        QStringDecoder decode(utf16Order(m_data, &bom) == 1 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QByteArrayView text = QByteArrayView(m_data).sliced(bom);
        QByteArray utf8;
        utf8.reserve(text.size() / 2 + 16);
        constexpr qsizetype kPiece = 1 << 20;
        for (qsizetype at = 0; at < text.size(); at += kPiece)
            utf8 += QString(decode(text.sliced(at, std::min(kPiece, text.size() - at)))).toUtf8();
        m_data = std::move(utf8);
        bom = 0;
    }
    m_bytes = QByteArrayView(m_data).sliced(bom);
    // A spreadsheet's own first line "sep=;" names the separator: taken, and the line skipped.
    if (mode == Fields && m_bytes.size() >= 5 && m_bytes.first(4).compare("sep=", Qt::CaseInsensitive) == 0
        && isCandidate(m_bytes[4]) && (m_bytes.size() == 5 || m_bytes[5] == '\r' || m_bytes[5] == '\n')) {
        m_separator = m_bytes[4];
        qsizetype end = 5;
        if (end < m_bytes.size() && m_bytes[end] == '\r')
            ++end;
        if (end < m_bytes.size() && m_bytes[end] == '\n')
            ++end;
        m_pos = end;
        m_nextLine = 2;
    }
}

bool Reader::isSeparator(char c)
{
    if (m_separator)
        return c == m_separator;
    if (!isCandidate(c))
        return false;
    m_separator = c;
    return true;
}

void Reader::endField(bool wasQuoted)
{
    qsizetype start = m_fieldStart;
    const qsizetype end = m_buffer.size();
    if (end - start > 1 && m_buffer[start] == '\'' && isGuarded(m_buffer[start + 1]))
        ++start;
    m_fields.push_back({start, end, wasQuoted});
    m_fieldStart = end;
}

bool Reader::Next()
{
    const qsizetype n = m_bytes.size();
    const char *bytes = m_bytes.data();
    if (m_pos >= n || m_unclosedLine)
        return false;
    m_buffer.resize(0);
    m_fields.clear();
    m_fieldStart = 0;
    m_recordStart = m_pos;
    m_line = m_nextLine;
    const bool fields = m_mode == Fields;
    bool quoted = false, wasQuoted = false;
    int openedLine = 0;
    while (m_pos < n) {
        const char c = bytes[m_pos];
        const bool lineEnd = c == '\r' || c == '\n';
        const qsizetype endLength = c == '\r' && m_pos + 1 < n && bytes[m_pos + 1] == '\n' ? 2 : 1;
        if (quoted) {
            if (c == '"') {
                if (m_pos + 1 < n && bytes[m_pos + 1] == '"') {
                    m_buffer += '"';
                    m_pos += 2;
                } else {
                    quoted = false;
                    ++m_pos;
                }
            } else if (lineEnd) {
                // Kept in the field as written; it counts as a line of the file.
                m_buffer.append(bytes + m_pos, endLength);
                m_pos += endLength;
                ++m_nextLine;
            } else {
                const qsizetype from = m_pos;
                while (m_pos < n && bytes[m_pos] != '"' && bytes[m_pos] != '\r' && bytes[m_pos] != '\n')
                    ++m_pos;
                m_buffer.append(bytes + from, m_pos - from);
            }
            continue;
        }
        if (lineEnd) {
            m_pos += endLength;
            endField(wasQuoted);
            m_lastLine = m_nextLine++;
            return true;
        }
        if (fields && c == '"' && m_buffer.size() == m_fieldStart && !wasQuoted) {
            quoted = wasQuoted = true;
            openedLine = m_nextLine;
            ++m_pos;
        } else if (fields && isSeparator(c)) {
            endField(wasQuoted);
            wasQuoted = false;
            ++m_pos;
        } else {
            const qsizetype from = m_pos++;
            while (m_pos < n) {
                const char d = bytes[m_pos];
                if (d == '\r' || d == '\n'
                    || (fields && (d == '"' || d == m_separator || (!m_separator && isCandidate(d)))))
                    break;
                ++m_pos;
            }
            m_buffer.append(bytes + from, m_pos - from);
        }
    }
    if (quoted) {
        m_unclosedLine = openedLine;
        m_unclosedField = int(m_fields.size()) + 1;
        return false;
    }
    endField(wasQuoted);
    m_lastLine = m_nextLine;
    return true;
}

qsizetype Reader::usedSize() const
{
    qsizetype used = size();
    while (used > 0 && raw(used - 1).trimmed().isEmpty())
        --used;
    return used;
}

QByteArrayView Reader::raw(qsizetype field) const
{
    if (field < 0 || field >= size())
        return {};
    const Span &s = m_fields[size_t(field)];
    return QByteArrayView(m_buffer.constData() + s.start, s.end - s.start);
}

QString Reader::field(qsizetype field) const
{
    return text(raw(field));
}

QString Reader::text(QByteArrayView bytes) const
{
    switch (m_charset) {
    case Charset::Cp1252:
        return fromCp1252(bytes);
    case Charset::Iso8859_15:
        return fromIso8859_15(bytes);
    case Charset::Utf8:
    case Charset::Utf16:
        break;
    }
    return QString::fromUtf8(bytes);
}

bool Reader::foreignBytes(qsizetype field) const
{
    if (m_charset != Charset::Cp1252)
        return false;
    const QByteArrayView bytes = raw(field);
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    });
}

qsizetype Reader::replacedField() const
{
    // Only a file of Unicode holds it: in UTF-8 (a file of UTF-16 is read as such) EF BF BD.
    if (m_charset != Charset::Utf8 && m_charset != Charset::Utf16)
        return -1;
    const qsizetype at = QByteArrayView(m_buffer).indexOf("\xEF\xBF\xBD");
    if (at < 0)
        return -1;
    for (qsizetype k = 0; k < size(); ++k)
        if (at < m_fields[size_t(k)].end)
            return k;
    return -1;
}

QStringList Reader::fields() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        out << field(k);
    return out;
}

bool Reader::quoted(qsizetype field) const
{
    return field >= 0 && field < size() && m_fields[size_t(field)].quoted;
}

} // namespace csv

} // namespace platform
