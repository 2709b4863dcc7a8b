#pragma once
// The system phone-book file (.rub): a 140-byte header (int32 version, then the
// header text, NUL-terminated, in 136 bytes) and one 162-byte record per entry
// (code text in 6 bytes, number in PABX form in 27, note in 129, each
// NUL-terminated), little-endian, no count and no trailer.
//
// A .rub file comes from outside: it is checked whole before anything of it is
// used, so a damaged or hostile file changes nothing.
#include <QByteArray>
#include <QList>
#include <QString>

class CRubricaData;

namespace net {

namespace RubFile {

constexpr int kHeaderSize = 140;
constexpr int kHeaderTextSize = 136;
constexpr int kRecordSize = 162;
constexpr int kCodeSize = 6;
constexpr int kNumberSize = 27;
constexpr int kNoteSize = 129;
// More records than any book holds: such a file is not a phone book.
constexpr int kMaxRecords = 1000;

struct Record {
    QString code;   // as written, digits
    QString number; // PABX form
    QString note;
};

// The whole file for every entry of the book; false when an entry does not fit its field.
bool Build(const CRubricaData &book, int version, const QString &headerText, QByteArray &out);

enum class Status { Ok, WrongType, Damaged };
// Reads a file's bytes. WrongType: the header text is not ours (or the file is
// shorter than a header). Damaged: the length is not a header and whole records, a
// field lacks its NUL, a code is not digits, a number holds anything but digits and
// 'A', 'B', 'C', or a note holds '*', '#' or a control character (they would change
// the command that carries it to the exchange). Records are given only with Ok.
Status Parse(const QByteArray &bytes, const QString &headerText, QList<Record> &records);

} // namespace RubFile

} // namespace net
