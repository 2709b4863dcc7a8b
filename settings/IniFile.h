#pragma once
// The tagged settings-file format every PC program of the suite uses: a header
// (optional 32-bit version, then a fixed title field) and records of
// tag (16 bits + 16 reserved), length (32 bits) and value.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace IniFile {

struct Record {
    quint16 tag = 0;
    QByteArray value;
};

struct Header {
    QString title;
    bool hasVersion = true; // the LCR editor's header is the title alone
    int titleSize = 52;     // 52 with a version field, 50 without
    qint32 version = 0;
};

// Largest value a reader holds; longer records are refused.
constexpr int kMaxValue = 516;

// The end of a file written here can be checked: the last four bytes of the title
// field (zero in the files written before, and after the title's NUL, so every reader
// that compares the title passes them by) say that the records end with an end
// record, whose tag no reader handles (skipped as any unknown tag) and whose value is
// the count of records before it. A file so marked that does not end with its end
// record right at its last byte is damaged; a file without the mark is read as ever.
constexpr char kEndMark[4] = {'E', 'N', 'D', '\x01'};
constexpr quint16 kTagEnd = 0xFFFF;

enum class LoadStatus { Ok, CannotOpen, WrongTitle, Damaged };

Record intRecord(quint16 tag, qint32 value);
// A text with its NUL, in Windows-1252.
Record textRecord(quint16 tag, const QString &text);
qint32 toInt(const Record &r, bool *ok = nullptr);
// The text up to its NUL; ok is false when the value has no NUL.
QString toText(const Record &r, bool *ok = nullptr);
// Longest text a record can carry (its NUL takes the last byte of the value buffer).
constexpr int kMaxTextBytes = kMaxValue - 1;
bool fitsText(const QString &text, int maxBytes = kMaxTextBytes);

// A path (a file name of this system) kept in a settings file comes back byte for
// byte. One that Windows-1252 keeps whole goes in its record as ever, so every reader
// of the file reads it; any other goes in UTF-8 into a record of a tag of its own,
// which a reader that does not know the tag skips (it then has no path). maxBytes:
// the longest text either record carries, its NUL not counted.
bool fitsPath(const QString &path, int maxBytes = kMaxTextBytes);
// Whether the path needs the UTF-8 record.
bool needsUtf8(const QString &path);
// The text record of tag, or the UTF-8 record of utf8Tag when the path needs one.
Record pathRecord(quint16 tag, quint16 utf8Tag, const QString &path);
// The path either record of pathRecord holds: UTF-8 for utf8Tag, else Windows-1252.
QString toPathText(const Record &r, quint16 utf8Tag, bool *ok = nullptr);
Record utf8Record(quint16 tag, const QString &text);
// The text of a UTF-8 record up to its NUL; ok is false without a NUL or for bytes that are no UTF-8.
QString toUtf8Text(const Record &r, bool *ok = nullptr);

// Writes the whole file (through a temporary file, so a failed write leaves the old one);
// error gets the system's reason when it fails.
bool write(const QString &path, const Header &header, const QList<Record> &records, QString *error = nullptr);
// Reads every record; nothing is returned unless every record read is sound.
// Damaged: a marked file whose end record is missing, wrong or not last; a file
// shorter than a header that begins as this program's header (an empty one too);
// a record head whose length is negative, beyond kMaxValue or past the end. In a
// file without the mark fewer than 8 bytes after the last record are ignored.
LoadStatus read(const QString &path, const Header &expected, QList<Record> *records,
                qint32 *version = nullptr);

// A settings file its reader found damaged is kept beside itself, under the first
// free "<path>.damaged[.N]" (platform::KeepDamaged), and said; until it is kept the
// file is not written over, so no byte of it is lost.
class DamagedFile
{
public:
    // Each load says what it found.
    void Loaded(LoadStatus status) { m_found = status == LoadStatus::Damaged; }
    bool IsFound() const { return m_found; }
    // Writing is refused while a damaged file is found and not kept.
    bool MayWrite() const { return !m_found; }
    // Keeps the file found damaged (renamed: the program begins a new one; or copied);
    // the name it is kept under, or empty and *error the system's reason.
    QString Keep(const QString &path, bool copy, QString *error);
    // Keeps it by rename and returns what to say (translated), empty when nothing was found.
    QString KeepAndSay(const QString &path);
    // The same, the text made when asked (a window says it again in a new language).
    std::function<QString()> KeepAndSayLater(const QString &path);

private:
    bool m_found = false;
};

} // namespace IniFile
