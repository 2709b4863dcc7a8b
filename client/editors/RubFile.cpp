/*
 * Converts between a phone book in memory and the bytes of a .rub file. Build walks the entries by
 * index and writes their fields at fixed offsets through putField; Parse reads the same offsets
 * through takeField and then checks the characters. Both collect their result in a local variable
 * and hand it over at the end, so a failure leaves Build's output as it was and Parse's list
 * empty.
 */
#include "client/editors/RubFile.h"

#include "platform/widgets/CommandText.h"
#include "model/SectionData.h"
#include "platform/core/Codec.h"

#include <QtEndian>

namespace net {

namespace RubFile {
namespace {

bool putField(QByteArray &out, qsizetype offset, const QString &text, qsizetype size)
{
    return platform::toCp1252Field(text, out.data() + offset, size);
}

// The field's text; false when the field lacks its NUL.
bool takeField(const QByteArray &bytes, qsizetype offset, qsizetype size, QString &text)
{
    // The caller must make sure the field lies inside the bytes; Parse does so with its length
    // checks.
    const QByteArrayView field(bytes.constData() + offset, size);
    if (!field.contains('\0'))
        return false;
    text = platform::fromCp1252Field(field.data(), size);
    return true;
}

bool isCode(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Unlike a code, a number may be empty: the loop then finds nothing to refuse.
bool isPabxNumber(const QString &number)
{
    for (QChar c : number)
        if (!((c >= u'0' && c <= u'9') || c == u'A' || c == u'B' || c == u'C'))
            return false;
    return true;
}

} // namespace

bool Build(const CRubricaData &book, int version, const QString &headerText, QByteArray &out)
{
    const int count = qMax(book.GetCount(), 0);
    // Sized in full beforehand, so entry i starts at 140 + 162 * i, entry 2 at 464. A negative
    // count is taken as an empty book.
    QByteArray bytes(kHeaderSize + qsizetype(count) * kRecordSize, '\0');
    qToLittleEndian<qint32>(version, bytes.data());
    if (!putField(bytes, 4, headerText, kHeaderTextSize))
        return false;
    for (int i = 0; i < count; ++i) {
        RubricaEntry entry;
        book.GetEntry(i, entry);
        const qsizetype at = kHeaderSize + qsizetype(i) * kRecordSize;
        if (!putField(bytes, at, entry.number.GetCode(), kCodeSize) ||
            !putField(bytes, at + kCodeSize, entry.number.GetValueText(), kNumberSize) ||
            !putField(bytes, at + kCodeSize + kNumberSize, entry.note.GetValueText(), kNoteSize))
            return false;
    }
    out = bytes;
    return true;
}

Status Parse(const QByteArray &bytes, const QString &headerText, QList<Record> &records)
{
    records.clear();
    QString text;
    if (bytes.size() < kHeaderSize || !takeField(bytes, 4, kHeaderTextSize, text) || text != headerText)
        return Status::WrongType;
    const qsizetype body = bytes.size() - kHeaderSize;
    // A header alone passes, as a book without records; 464 bytes leave 324, which is two records.
    if (body % kRecordSize != 0 || body / kRecordSize > kMaxRecords)
        return Status::Damaged;
    QList<Record> read;
    for (qsizetype at = kHeaderSize; at < bytes.size(); at += kRecordSize) {
        Record r;
        if (!takeField(bytes, at, kCodeSize, r.code) || !takeField(bytes, at + kCodeSize, kNumberSize, r.number) ||
            !takeField(bytes, at + kCodeSize + kNumberSize, kNoteSize, r.note))
            return Status::Damaged;
        if (!isCode(r.code) || !isPabxNumber(r.number) || !controls::IsCommandText(r.note))
            return Status::Damaged;
        read << r;
    }
    records = read;
    return Status::Ok;
}

} // namespace RubFile

} // namespace net
