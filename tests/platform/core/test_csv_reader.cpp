// The CSV reader as spreadsheets write: separators, quotes, line ends, guards,
// character sets, and the lines a record and an unclosed quote are on.
#include "platform/core/CsvReader.h"

#include <gtest/gtest.h>

using platform::csv::Charset;
using platform::csv::Reader;
using namespace Qt::StringLiterals;

namespace {

struct Read {
    QList<QStringList> records;
    QList<int> lines;
};

Read readAll(const QByteArray &bytes, Reader::Mode mode = Reader::Fields)
{
    Reader reader(bytes, mode);
    Read out;
    while (reader.Next()) {
        out.records << reader.fields();
        out.lines << reader.line();
    }
    EXPECT_EQ(reader.unclosedLine(), 0);
    return out;
}

std::string shown(const QList<QStringList> &records)
{
    QStringList out;
    for (const QStringList &r : records)
        out << "[" + r.join('|') + "]";
    return out.join(' ').toStdString();
}

TEST(CsvReader, SeparatorsQuotesAndLineEnds)
{
    const struct {
        const char *name;
        QByteArray text;
        QList<QStringList> records;
        QList<int> lines;
    } cases[] = {
        {"semicolons, CR LF", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"commas, LF, no last line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"tabs, CR alone", "a\tb\rc\td\r", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"the first separator is the file's", "a;b\nc,d;e\n", {{"a", "b"}, {"c,d", "e"}}, {1, 2}},
        {"quoted separator and doubled quote", "\"x;y\";\"say \"\"hi\"\"\"\n", {{"x;y", "say \"hi\""}}, {1}},
        {"quoted line ends count as lines",
         "a;\"l1\r\nl2\"\r\nb;\"x\ry\"\nc\n",
         {{"a", "l1\r\nl2"}, {"b", "x\ry"}, {"c"}},
         {1, 3, 5}},
        {"empty lines and padded lines", "T;;\n\n;;\n", {{"T", "", ""}, {""}, {"", "", ""}}, {1, 2, 3}},
        {"a quote inside a field is a character", "ab\"c;d\n", {{"ab\"c", "d"}}, {1}},
        {"guards of formulas go, other apostrophes stay",
         "'=1+1;'-00;'quota;\"'+39\"\n",
         {{"=1+1", "-00", "'quota", "+39"}},
         {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readAll(c.text);
        EXPECT_EQ(shown(r.records), shown(c.records));
        EXPECT_EQ(r.lines, c.lines);
    }
}

TEST(CsvReader, UsedFieldsLeaveOutThePaddingASpreadsheetAdds)
{
    Reader reader(QByteArray("\"Titolo\";;;\n;; ;\n81;41;;x;;\n"));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.size(), 4);
    EXPECT_EQ(reader.usedSize(), 1);
    EXPECT_TRUE(reader.quoted(0));
    EXPECT_FALSE(reader.quoted(1));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.usedSize(), 0);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.usedSize(), 4);
    EXPECT_EQ(reader.raw(3), "x");
    EXPECT_EQ(reader.raw(9), "");
    EXPECT_FALSE(reader.Next());
}

TEST(CsvReader, CharacterSetOfTheFile)
{
    const struct {
        const char *name;
        QByteArray bytes;
        Charset charset;
        QString field;
    } cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFSociet\xC3\xA0;x\n", Charset::Utf8, "Societ\u00E0"},
        {"UTF-8 without one", "Societ\xC3\xA0;x\n", Charset::Utf8, "Societ\u00E0"},
        {"a mark before ASCII", "\xEF\xBB\xBFPROVIDER;x\n", Charset::Utf8, "PROVIDER"},
        {"Windows-1252", "Societ\xE0 \x80;x\n", Charset::Cp1252, "Societ\u00E0 \u20AC"},
        {"ASCII", "Societa;x\n", Charset::Cp1252, "Societa"},
        // Windows-1252 bytes that happen to pair are not UTF-8 unless all of it is.
        {"mixed", "\xC3\xA0 \xE0;x\n", Charset::Cp1252, "\u00C3\u00A0 \u00E0"},
        // UTF-16 by its mark, either byte order, or by the zero beside the first letter.
        {"UTF-16 LE with a mark", QByteArray("\xFF\xFES\0\xE0\0\x20\x20;\0x\0\n\0", 14), Charset::Utf16,
         "S\u00E0\u2020"},
        {"UTF-16 BE with a mark", QByteArray("\xFE\xFF\0S\0\xE0\x20\x20\0;\0x\0\n", 14), Charset::Utf16,
         "S\u00E0\u2020"},
        {"UTF-16 LE without one", QByteArray("S\0\xE0\0;\0x\0\r\0\n\0", 12), Charset::Utf16, "S\u00E0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.bytes);
        EXPECT_EQ(reader.charset(), c.charset);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.field(0).toStdString(), c.field.toStdString());
        EXPECT_FALSE(reader.raw(0).startsWith("\xEF\xBB\xBF")) << "the mark is no part of the first field";
        EXPECT_EQ(reader.separator(), ';');
    }
}

// Costs as spreadsheets write them in the settings of the suite's users: every
// group separator, a currency before or after, the decimal sign the text shows or
// the file's; a text that may be read two ways says both.
TEST(CsvReader, AmountsInEveryConvention)
{
    using platform::csv::Amount;
    const struct {
        const char16_t *text;
        char fileDecimal;
        Amount::Kind kind;
        double value; // Number: the value; Undecided: read with its sign as the decimal sign
        int decimals = 2;
    } cases[] = {
        {u"1.234,50", 0, Amount::Number, 1234.5},
        {u"1,234.50", 0, Amount::Number, 1234.5},
        // Past the largest cost a file holds: a number, and said to be too large.
        {u"1.234.567", 0, Amount::TooLarge, 1234567, 0},
        {u"10000", 0, Amount::TooLarge, 10000, 0},
        {u"9999,99", 0, Amount::Number, 9999.99},
        {u"0,10", 0, Amount::Number, 0.1},
        {u"0.105", 0, Amount::Number, 0.105, 3},
        {u"12", 0, Amount::Number, 12, 0},
        {u" 1.234,5 ", 0, Amount::Number, 1234.5, 1},
        // de_CH, fr_CH: an apostrophe (or ’); fr_FR: a blank, a no-break space, a
        // narrow no-break space. The sign beside them is the decimal sign.
        {u"1'234.50", 0, Amount::Number, 1234.5},
        {u"1\u2019234.50", 0, Amount::Number, 1234.5},
        {u"1 234,50", 0, Amount::Number, 1234.5},
        {u"1\u00A0234,50", 0, Amount::Number, 1234.5},
        {u"1\u202F234,50", 0, Amount::Number, 1234.5},
        {u"1'234'567", 0, Amount::TooLarge, 1234567, 0},
        {u"1 234,567", 0, Amount::Number, 1234.567, 3},
        // Currencies before and after, with or without a blank.
        {u"CHF 0.10", 0, Amount::Number, 0.1},
        {u"\u20AC 1,234.50", 0, Amount::Number, 1234.5},
        {u"10,00 \u20AC", 0, Amount::Number, 10},
        {u"1.234,50 \u20AC", 0, Amount::Number, 1234.5},
        {u"EUR 3,10", 0, Amount::Number, 3.1},
        {u"1\u00A0234,50 F", 0, Amount::Number, 1234.5},
        {u"Fr. 1'234.50", 0, Amount::Number, 1234.5},
        {u"$1,234.50", 0, Amount::Number, 1234.5},
        {u"\u00A30.10", 0, Amount::Number, 0.1},
        {u"1'234.50 CHF", 0, Amount::Number, 1234.5},
        // One sign before three digits: the file's other costs tell, else both readings.
        {u"1,235", '.', Amount::Number, 1235, 0},
        {u"1,235", ',', Amount::Number, 1.235, 3},
        {u"1.500", 0, Amount::Undecided, 1.5},
        {u"1.500 \u20AC", 0, Amount::Undecided, 1.5},
        // Four digits or more before it: no group has four, so it is the decimal sign
        // (a spreadsheet's "0,000"), whatever the file's other costs showed.
        {u"1234,500", 0, Amount::Number, 1234.5, 3},
        {u"1500,000", 0, Amount::Number, 1500, 3},
        {u"1234.500", 0, Amount::Number, 1234.5, 3},
        {u"1234.500", ',', Amount::Number, 1234.5, 3},
        {u"0012,500", 0, Amount::Number, 12.5, 3},
        {u"12345,000", 0, Amount::TooLarge, 12345, 3},
        // Groups of other than three digits, two signs beside groups, signs, exponents
        // and words are no number.
        {u"12.34,5", 0, Amount::NotNumber, 0},
        {u"1,2,3", 0, Amount::NotNumber, 0},
        {u"1'23.50", 0, Amount::NotNumber, 0},
        {u"1 234.567,5", 0, Amount::NotNumber, 0},
        {u"-1", 0, Amount::NotNumber, 0},
        {u"1e3", 0, Amount::NotNumber, 0},
        {u"nan", 0, Amount::NotNumber, 0},
        {u",", 0, Amount::NotNumber, 0},
        {u"CHF", 0, Amount::NotNumber, 0},
        {u"\u00A4 10,00", 0, Amount::NotNumber, 0},
        {u"", 0, Amount::Empty, 0},
        {u" \u00A0", 0, Amount::Empty, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " in a file of " + (c.fileDecimal ? c.fileDecimal : '-'));
        const Amount a = platform::csv::ReadAmount(text, c.fileDecimal);
        ASSERT_EQ(a.kind, c.kind);
        if (c.kind == Amount::Number || c.kind == Amount::TooLarge) {
            EXPECT_DOUBLE_EQ(a.value, c.value);
            EXPECT_EQ(a.decimals, c.decimals);
        } else if (c.kind == Amount::Undecided) {
            EXPECT_DOUBLE_EQ(a.asDecimal, c.value);
            EXPECT_DOUBLE_EQ(a.asGroups, c.value * 1000);
            EXPECT_EQ(a.sign, '.');
        }
    }
    EXPECT_TRUE(platform::csv::IsExponentForm(u"3,90212345678901E+017"));
    EXPECT_TRUE(platform::csv::IsExponentForm(u"3.351e09"));
    EXPECT_FALSE(platform::csv::IsExponentForm(u"0522123456"));
}

// The eight bytes where ISO-8859-15 differs from Windows-1252 decide it, unless the
// file holds a byte of 80-9F (Windows-1252's own signs there).
TEST(CsvReader, Iso8859_15IsToldByItsEightSigns)
{
    const struct {
        const char *name;
        QByteArray bytes;
        Charset charset;
        QString field;
    } cases[] = {
        {"its signs", "\xA6\xE1rka \xB4i\xB8 \xA4 \xA8\xB8 \xBC\xBD \xBE;x\n", Charset::Iso8859_15,
         u"\u0160\u00E1rka \u017Di\u017E \u20AC \u0161\u017E \u0152\u0153 \u0178"_s},
        {"the same byte in both", "Societ\xE0;x\n", Charset::Cp1252, u"Societ\u00E0"_s},
        {"a byte of Windows-1252 beside them", "\x80 \xBD;x\n", Charset::Cp1252, u"\u20AC \u00BD"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.bytes);
        EXPECT_EQ(reader.charset(), c.charset);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.field(0).toStdString(), c.field.toStdString());
    }
    // Each sign alone decides it, and reads as ISO-8859-15's own letter.
    const struct {
        char byte;
        char16_t letter;
    } signs[] = {{'\xA4', u'\u20AC'}, {'\xA6', u'\u0160'}, {'\xA8', u'\u0161'}, {'\xB4', u'\u017D'},
                 {'\xB8', u'\u017E'}, {'\xBC', u'\u0152'}, {'\xBD', u'\u0153'}, {'\xBE', u'\u0178'}};
    for (const auto &sign : signs) {
        SCOPED_TRACE(int(static_cast<unsigned char>(sign.byte)));
        Reader reader(QByteArray("Nome ") + sign.byte + ";x\n");
        EXPECT_EQ(reader.charset(), Charset::Iso8859_15);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.field(0), QStringLiteral("Nome ") + QChar(sign.letter));
    }
}

// What our files write reads back as written: ASCII as it is, anything beyond it in
// UTF-8 behind its mark (a spreadsheet on Linux opens a file in UTF-8 unless told).
TEST(CsvReader, TextForASpreadsheetReadsBackAsWritten)
{
    const struct {
        QString text;
        bool utf8;
    } cases[] = {
        {u"Alfa;10,00"_s, false},
        {u"Societ\u00E0 Nord;10,00"_s, true},
        {u"Piano \u00BD ora"_s, true},
        {u"dell\u00B4Adda"_s, true},
        {u"\u20AC 10"_s, true},
        {u"Nord \u2013 Sud"_s, true},
        {u"L\u00EDnea;Dur\u00E9e"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray bytes = platform::csv::EncodeForSpreadsheet(c.text + "\r\n");
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.utf8);
        if (!c.utf8) {
            EXPECT_EQ(bytes, (c.text + "\r\n").toLatin1());
        }
        Reader reader(bytes);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.fields().join(u';').toStdString(), c.text.toStdString());
    }
}

// Windows-1252 is read as written; where IBM-850 or Mac Roman read, in place of
// another character, an accented vowel where an Italian word has one, and where
// ISO-8859-15 differs, the other reading is there to be shown.
TEST(CsvReader, AnotherSetsReadingIsGivenBesideTheFilesOwn)
{
    const char *const kDos = "Europa occidentale (DOS/OS2-850/Internazionale)";
    const char *const kMac = "Europa occidentale (Apple Macintosh)";
    const struct {
        QByteArray field;
        QString read;
        const char *charset; // of the other reading as the dialog lists it, null for none
        QString other;
    } cases[] = {
        // Italian typography in Windows-1252: read as written.
        {"Societ\xE0\x85", u"Societ\u00E0\u2026"_s, nullptr, {}},
        {"Tariffe\x85", u"Tariffe\u2026"_s, nullptr, {}},
        {"Lun\x96Ven", u"Lun\u2013Ven"_s, nullptr, {}},
        {"Casa\x97Ufficio", u"Casa\u2014Ufficio"_s, nullptr, {}},
        {"Telefonia\x99", u"Telefonia\u2122"_s, nullptr, {}},
        {"Casa\x95Ufficio", u"Casa\u2022Ufficio"_s, nullptr, {}},
        {"Tariffa\x86", u"Tariffa\u2020"_s, nullptr, {}},
        {"dell\221Adda", u"dell\u2018Adda"_s, nullptr, {}},
        {"dell\222Adda", u"dell\u2019Adda"_s, nullptr, {}},
        {"L\223Economica\x94", u"L\u201CEconomica\u201D"_s, nullptr, {}},
        {"Kra\x9A Trieste", u"Kra\u0161 Trieste"_s, nullptr, {}},
        {"Societ\xE0 Citt\xE0 Pi\xF9", u"Societ\u00E0 Citt\u00E0 Pi\u00F9"_s, nullptr, {}},
        // Where an Italian word has its accent, in the Mac and DOS sets: a capital
        // beginning a word or alone, a small letter ending one after a consonant or
        // in a short word; never inside a word.
        {"\xE9 Sera", u"\u00E9 Sera"_s, kMac, u"\u00C8 Sera"_s},
        {"\xCBncora", u"\u00CBncora"_s, kMac, u"\u00C0ncora"_s},
        {"\xD4 Sera", u"\u00D4 Sera"_s, kDos, u"\u00C8 Sera"_s},
        {"Citt\x85 Nord", u"Citt\u2026 Nord"_s, kDos, u"Citt\u00E0 Nord"_s},
        {"Pi\x97", u"Pi\u2014"_s, kDos, u"Pi\u00F9"_s},
        {"Merc\x88to", u"Merc\u02C6to"_s, nullptr, {}},
        // A capital ending a word of capitals after a consonant, or a short one.
        {"SOCIET\xB7 NORD", u"SOCIET\u00B7 NORD"_s, kDos, u"SOCIET\u00C0 NORD"_s},
        {"CITT\xB7", u"CITT\u00B7"_s, kDos, u"CITT\u00C0"_s},
        {"PI\xEB CARE", u"PI\u00EB CARE"_s, kDos, u"PI\u00D9 CARE"_s},
        {"CAFF\xD4", u"CAFF\u00D4"_s, kDos, u"CAFF\u00C8"_s},
        {"PERCH\x83", u"PERCH\u0192"_s, kMac, u"PERCH\u00C9"_s},
        // Not after small letters, nor after a vowel in a longer word.
        {"Caff\xD4", u"Caff\u00D4"_s, nullptr, {}},
        {"TARIFFA\xB7", u"TARIFFA\u00B7"_s, nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        Reader reader(c.field + ";x\n");
        ASSERT_EQ(reader.charset(), Charset::Cp1252);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.field(0).toStdString(), c.read.toStdString());
        const platform::csv::OtherReading other = platform::csv::OtherReadingOf(reader.raw(0), reader.charset());
        EXPECT_EQ(other.charset.toStdString(), c.charset ? c.charset : "");
        EXPECT_EQ(other.text.toStdString(), c.other.toStdString());
    }
    // A person's "Piano ½ ora" is ISO-8859-15's "Piano œ ora": both are given.
    Reader latin9(QByteArray("Piano \xBD ora;x\n"));
    ASSERT_EQ(latin9.charset(), Charset::Iso8859_15);
    ASSERT_TRUE(latin9.Next());
    EXPECT_EQ(latin9.field(0), u"Piano \u0153 ora"_s);
    const platform::csv::OtherReading other = platform::csv::OtherReadingOf(latin9.raw(0), latin9.charset());
    EXPECT_EQ(other.charset, u"Europa occidentale (Windows-1252/WinLatin 1)"_s);
    EXPECT_EQ(other.text, u"Piano \u00BD ora"_s);
    EXPECT_TRUE(platform::csv::OtherReadingOf(latin9.raw(1), latin9.charset()).charset.isEmpty());
    // UTF-8 is read as written, with no other reading.
    EXPECT_TRUE(platform::csv::OtherReadingOf("Societ\xC3\xA0", Charset::Utf8).charset.isEmpty());
}

// U+FFFD in a field (a program read the file in a wrong set and saved it): the first
// field that holds it; in UTF-16 too, and never in a single-byte set.
TEST(CsvReader, TheFieldThatHoldsAReplacementIsFound)
{
    Reader utf8(QByteArray("Linea;L\xEF\xBF\xBDnea;N\xEF\xBF\xBDmero\r\nok;\"ok\"\r\n"));
    ASSERT_TRUE(utf8.Next());
    EXPECT_EQ(utf8.replacedField(), 1);
    EXPECT_EQ(utf8.field(1), u"L\uFFFDnea"_s);
    ASSERT_TRUE(utf8.Next());
    EXPECT_EQ(utf8.replacedField(), -1);
    Reader utf16(QByteArray("\377\376a\0;\0\375\377\n\0", 10));
    ASSERT_TRUE(utf16.Next());
    EXPECT_EQ(utf16.replacedField(), 1);
    // Windows-1252's "ï¿½" is three letters.
    Reader cp1252(QByteArray("a;\xEF\xBF\xBD \x80\n"));
    ASSERT_EQ(cp1252.charset(), Charset::Cp1252);
    ASSERT_TRUE(cp1252.Next());
    EXPECT_EQ(cp1252.replacedField(), -1);
}

// A first line "sep=X" names the separator and is no record; the lines keep their numbers.
TEST(CsvReader, ASeparatorLineNamesTheSeparator)
{
    Reader reader(QByteArray("sep=,\r\na;b,c\r\n"));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.separator(), ',');
    EXPECT_EQ(reader.line(), 2);
    EXPECT_EQ(reader.fields(), (QStringList{"a;b", "c"}));
    EXPECT_FALSE(reader.Next());
}

TEST(CsvReader, ForeignBytesAndForeignCharsets)
{
    // "Caffè" in Mac Roman (0x8F) and IBM-850 (0x8A): the first byte is none of
    // Windows-1252's, the second is (Š).
    Reader reader(QByteArray("Caff\x8F;Caff\x8A\n"));
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.foreignBytes(0));
    EXPECT_FALSE(reader.foreignBytes(1));
    EXPECT_EQ(platform::csv::DecodeForeign(reader.raw(0), platform::csv::kForeignCharsets[1]), "Caff\u00E8");
    EXPECT_EQ(platform::csv::DecodeForeign(reader.raw(1), platform::csv::kForeignCharsets[0]), "Caff\u00E8");
    EXPECT_STREQ(platform::csv::kForeignCharsets[0].name, "IBM-850");
    EXPECT_STREQ(platform::csv::kForeignCharsets[1].name, "Mac Roman");
    // In UTF-8 no byte is foreign.
    Reader utf8(QByteArray("Caff\xC3\xA8\n"));
    ASSERT_TRUE(utf8.Next());
    EXPECT_FALSE(utf8.foreignBytes(0));
}

TEST(CsvReader, AQuoteNeverClosedSaysWhereItOpened)
{
    Reader reader(QByteArray("a;b\r\nc;\"d;e\r\nf\r\n"));
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.unclosedLine(), 2);
    EXPECT_EQ(reader.unclosedField(), 2);
    EXPECT_FALSE(reader.Next());
}

TEST(CsvReader, WholeLinesKeepQuotesAndSeparators)
{
    const Read r = readAll("\"T\";x\r81 41 \"U\"\r\n\nend", Reader::WholeLines);
    EXPECT_EQ(shown(r.records), shown({{"\"T\";x"}, {"81 41 \"U\""}, {""}, {"end"}}));
    EXPECT_EQ(r.lines, (QList<int>{1, 2, 3, 4}));
}

} // namespace
