#pragma once
// What a spreadsheet writes back when a CSV file of ours is opened and saved again:
// ';', ',' or a tab between fields, any field in quotes (a quoted field may hold the
// separator, doubled quotes and line ends), CR LF, LF or CR alone at the end of a
// line, UTF-8 (with or without a byte-order mark), UTF-16 or Windows-1252. Read one record
// at a time, so a large file is never held twice. The files we write guard a field
// a spreadsheet would run as a formula with an apostrophe: the reader takes it off.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

namespace csv {

enum class Charset { Cp1252, Utf8, Utf16 };

// Bytes after a UTF-8 byte-order mark are UTF-8; so are bytes that are valid UTF-8
// and not all ASCII. Bytes after a UTF-16 mark are UTF-16, and so are bytes whose
// first character is ASCII with a zero byte beside it (our files begin with a
// title). Anything else is Windows-1252. *bom: the mark's length (0, 2 or 3).
Charset DetectCharset(QByteArrayView bytes, qsizetype *bom = nullptr);

// Character sets a spreadsheet offers that are not read: bytes beyond ASCII in them
// are other letters in Windows-1252. A title that only reads in one of them names it.
struct ForeignCharset {
    const char *name;
    const char16_t *high; // the characters of 0x80..0xFF
};
extern const ForeignCharset kForeignCharsets[2];
QString DecodeForeign(QByteArrayView bytes, const ForeignCharset &charset);

// The decimal sign a number shows by itself: the last of ',' and '.' when it holds
// both ("1.234,50"), the other one when one is there more than once ("1,234,567"),
// the one that is there once with other than three digits after it ("0,10"), else 0
// ("1,235" may be either; "12" has none).
char DecimalSignOf(QByteArrayView text);
// A number of digits with `decimal` before its decimals and, before that, the
// other sign between groups of three digits as a spreadsheet's format writes it
// ("1.234,50" with ','; "1,234.50" and "1,235" with '.'); blanks around are
// allowed. *decimals: how many digits follow the decimal sign.
bool ParseNumber(QByteArrayView text, char decimal, double *out, int *decimals = nullptr);

// A field as our files write it: behind an apostrophe when a spreadsheet would run
// it as a formula, in quotes when it holds ';', a quote or a line end.
QString QuoteField(const QString &text);
// Whether a field beginning so runs as a formula in a spreadsheet. An exclusion of
// the tariff tables ("-00", "-Locali") or a run of dashes does not.
bool RunsAsFormula(const QString &text);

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
    // of UTF-16); empty past the end.
    QByteArrayView raw(qsizetype field) const;
    // Whether the field holds a byte Windows-1252 has no character for: the file is
    // in another character set.
    bool foreignBytes(qsizetype field) const;
    QString field(qsizetype field) const;
    QStringList fields() const;
    // Whether the field was written in quotes.
    bool quoted(qsizetype field) const;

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
