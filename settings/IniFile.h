#pragma once
// The tagged settings-file format every PC program of the suite uses: a header
// (optional 32-bit version, then a fixed title field) and records of
// tag (16 bits + 16 reserved), length (32 bits) and value.
#include <QByteArray>
#include <QList>
#include <QString>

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
// Fewer than 8 bytes after the last record are no record and are ignored.
LoadStatus read(const QString &path, const Header &expected, QList<Record> *records,
                qint32 *version = nullptr);

} // namespace IniFile
