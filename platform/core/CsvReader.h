#pragma once
// What a spreadsheet writes back when a CSV file of ours is opened and saved again:
// ';', ',' or a tab between fields, any field in quotes (a quoted field may hold the
// separator, doubled quotes and line ends), CR LF, LF or CR alone at the end of a
// line, UTF-8 (with or without a byte-order mark), UTF-16, Windows-1252 or ISO-8859-15,
// and a first line "sep=;" that names the separator. Read one record at a time, with
// no list of lines and no decoded copy of the text (a UTF-16 file alone is turned
// into UTF-8 once, half its size, a megabyte at a time). The files we write guard a
// field a spreadsheet would run as a formula with an apostrophe: the reader takes it off.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

namespace csv {

enum class Charset { Cp1252, Utf8, Utf16, Iso8859_15 };

// Bytes after a UTF-8 byte-order mark are UTF-8; so are bytes that are valid UTF-8
// and not all ASCII. Bytes after a UTF-16 mark are UTF-16, and so are bytes whose
// first character is ASCII with a zero byte beside it (our files begin with a
// title). Bytes with one of the eight signs ISO-8859-15 puts where Windows-1252 has
// ¤ ¦ ¨ ´ ¸ ¼ ½ ¾ (A4 A6 A8 B4 B8 BC BD BE: its euro, Š, š, Ž, ž, Œ, œ, Ÿ) and no
// byte of 80-9F are ISO-8859-15: a name may hold those signs too, so our own files
// never leave them to this guess (EncodeForSpreadsheet). Anything else is
// Windows-1252. *bom: the mark's length (0, 2 or 3).
Charset DetectCharset(QByteArrayView bytes, qsizetype *bom = nullptr);
// The name a spreadsheet's import and save dialogs list the set by, translated (as
// LibreOffice lists it in the program's language: "Europa occidentale
// (Windows-1252/WinLatin 1)", "Unicode (UTF-8)", "Unicode" for UTF-16), so that a user
// finds the set a message names.
QString DialogName(Charset charset);

// Character sets a spreadsheet offers that are not read: bytes beyond ASCII in them
// are other letters in Windows-1252. A title that only reads in one of them names it.
struct ForeignCharset {
    const char *name;
    const char *dialogName; // Italian, translated by DialogName()
    const char16_t *high;   // the characters of 0x80..0xFF
};
extern const ForeignCharset kForeignCharsets[2];
QString DialogName(const ForeignCharset &charset);
QString DecodeForeign(QByteArrayView bytes, const ForeignCharset &charset);

// A text's bytes as another character set reads them, where that reading may be the
// one its writer meant: for a file read as Windows-1252, IBM-850's or Mac Roman's
// where it reads, in place of another character, an accented vowel where an Italian
// word has one: a capital beginning the word or standing alone, a small letter ending
// it after a consonant (or a word of up to four letters: "più"), a capital ending a
// word of capitals so ("SOCIETÀ", "PIÙ", "PERCHÉ") ("È Sera" saved on a Mac reads
// "é Sera" in Windows-1252, saved in DOS "Ô Sera"; DOS's "CITTÀ" reads "CITT·";
// Windows-1252's "Societ…" is IBM-850's "Società", but "Società…" is not "SocietÓà",
// nor "Tariffe…" "Tariffeà"); for one read as ISO-8859-15, Windows-1252's where a byte
// is one of the eight it reads otherwise ("Piano œ ora" / "Piano ½ ora"). Nothing
// decides between them: the text is read in the file's set and the other reading
// shown. charset: the other set's dialog name (DialogName), empty when there is none.
struct OtherReading {
    QString charset;
    QString text;
};
OtherReading OtherReadingOf(QByteArrayView bytes, Charset charset);

// Text for a file a spreadsheet opens: ASCII as it is; UTF-8 behind its byte-order
// mark once a character is beyond ASCII, which every spreadsheet on every system
// opens as written (a file of Windows-1252 is read in another set by default by
// LibreOffice on Linux, and its save puts U+FFFD in place of the letters).
QByteArray EncodeForSpreadsheet(const QString &text);

// A cost as a spreadsheet writes it in any convention: digits with a decimal sign,
// '.' or ',', and before it groups of three digits joined by the other one, by an
// apostrophe (' or ’), a blank, a no-break or a narrow no-break space ("1.234,50",
// "1,234.50", "1'234.50", "1 234,50"); a currency sign or code before or after it
// (€, EUR, CHF, Fr., F, $, £), blanks around. The decimal sign is the one the text
// shows by itself: the one after a group of other marks, the last of ',' and '.'
// when it holds both, the other one when one is there more than once ("1,234,567"),
// the one that is there once with other than three digits after it ("0,10") or
// more than three before it ("1234,500": no group has four digits). Otherwise
// ("1,235", "1.500": one sign after at most three digits, before three) the text
// may be read two ways: with fileDecimal, the sign the file's other costs showed,
// else it is Undecided with both readings.
// The largest cost either file holds: what the tariff page's cost fields show
// ("####,##"). A larger one is no cost a call or a tariff can have.
constexpr double kMaxCost = 9999.99;
struct Amount {
    // TooLarge: a number past kMaxCost (value holds it).
    enum Kind { Empty, Number, Undecided, NotNumber, TooLarge };
    Kind kind = Empty;
    double value = 0.0; // Number
    int decimals = 0;   // Number: the digits after its decimal sign
    char shown = 0;     // the decimal sign the text shows by itself, 0 when it does not
    // Undecided: its one sign, and the value with it as the decimal sign or as groups.
    char sign = 0;
    double asDecimal = 0.0, asGroups = 0.0;
};
Amount ReadAmount(QStringView text, char fileDecimal = 0);
// Whether the text is a number in exponent form ("3,90212345678901E+017"), as a
// spreadsheet writes a long number it read as one.
bool IsExponentForm(QStringView text);
// A number as the messages write it: with the decimal sign of the program's language.
QString AmountText(double value);

// The steps that open a file of ours in a spreadsheet so that it comes back whole (the
// character set, ';' alone, every column as text), translated: every message that
// tells how to open a file gives them all. charset: the set's name in the dialog, or
// none for "the file's own".
QString OpenWholeSteps(const QString &charset = {});
// The dialog's names of the two sets a message may ask for.
QString Windows1252DialogName();
QString Utf8DialogName();

// What a spreadsheet that read our byte-order mark as Windows-1252 wrote in its place
// ("ï»¿"): a text that begins with it came from such a save.
bool BeginsWithMisreadMark(const QString &text);

// A field as our files write it: behind an apostrophe when a spreadsheet would run
// it as a formula, in quotes when it holds ';', a quote or a line end.
QString QuoteField(const QString &text);
// Whether a field beginning so runs as a formula in a spreadsheet. An exclusion of
// the tariff tables ("-00", "-Locali") or a run of dashes does not.
bool RunsAsFormula(const QString &text);

// The first mark a spreadsheet left of reading the columns as numbers, dates and
// times (a time "8:00", a number in exponent form, a date written year first): where
// it is and what it reads, for the reader's notice of the two steps that prevent it.
struct RetypedMark {
    int line = 0;
    int field = 0; // from 1, or the reader's own column number
    QString text;
    bool isEmpty() const { return line == 0; }
    // Kept when it is the first.
    void note(int atLine, int atField, const QString &what)
    {
        if (line == 0)
            *this = {atLine, atField, what};
    }
};

class Reader
{
public:
    // The separator is the first ';', ',' or tab met outside quotes (on the title
    // line of our files). WholeLines reads every physical line as one field, quotes
    // and all.
    enum Mode { Fields, WholeLines };
    explicit Reader(QByteArray bytes, Mode mode = Fields);

    Charset charset() const { return m_charset; }
    // 0 until the first separator was met.
    char separator() const { return m_separator; }

    // Moves to the next record; false at the end of the text, or when a quote is
    // never closed (unclosedLine() then says where it opened).
    bool Next();
    // Physical line (from 1) where the record begins, and where it ends.
    int line() const { return m_line; }
    int lastLine() const { return m_lastLine; }
    qsizetype size() const { return qsizetype(m_fields.size()); }
    // Fields without the empty ones at the end (a spreadsheet pads every line to
    // the widest one); 0 for a line of empty fields.
    qsizetype usedSize() const;
    // A field's bytes, quotes undone, in the file's character set (UTF-8 for a file
    // of UTF-16); empty past the end. field() decodes them.
    QByteArrayView raw(qsizetype field) const;
    // Whether the field holds a byte Windows-1252 has no character for: the file is
    // in another character set.
    bool foreignBytes(qsizetype field) const;
    // The first field of the record that holds U+FFFD, -1 when none: what a program puts
    // where it could not read a byte in the set it took, so the file was read in the
    // wrong set and saved, and the letters are lost.
    qsizetype replacedField() const;
    QString field(qsizetype field) const;
    // Bytes of the file (a part of a field) in its character set.
    QString text(QByteArrayView bytes) const;
    QStringList fields() const;
    // Whether the field was written in quotes.
    bool quoted(qsizetype field) const;
    // The record's bytes as the file holds them, from its first byte to its line end
    // included (after a byte-order mark; UTF-8 for a file of UTF-16): what a writer
    // wrote for it. Begins at 0 for the file's first line.
    QByteArrayView record() const { return m_bytes.sliced(m_recordStart, m_pos - m_recordStart); }
    qsizetype recordStart() const { return m_recordStart; }

    // The quote that was never closed: its line and field (both from 1); 0 when none.
    int unclosedLine() const { return m_unclosedLine; }
    int unclosedField() const { return m_unclosedField; }

    // Bytes read so far and in all, for a progress bar.
    qsizetype position() const { return m_pos; }
    qsizetype total() const { return m_bytes.size(); }

private:
    bool isSeparator(char c);
    void endField(bool wasQuoted);

    QByteArray m_data; // shared with the caller's, never copied
    QByteArrayView m_bytes;
    Mode m_mode;
    Charset m_charset = Charset::Cp1252;
    char m_separator = 0;
    qsizetype m_pos = 0;
    qsizetype m_recordStart = 0;
    int m_nextLine = 1;
    int m_line = 0;
    int m_lastLine = 0;
    int m_unclosedLine = 0;
    int m_unclosedField = 0;
    // The record's fields one after the other in one buffer, kept between records.
    QByteArray m_buffer;
    struct Span {
        qsizetype start, end;
        bool quoted;
    };
    std::vector<Span> m_fields;
    qsizetype m_fieldStart = 0;
};

} // namespace csv

} // namespace platform
