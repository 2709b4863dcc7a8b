/*
 * Reads and writes settings files made of a fixed-size header followed by records, each with a
 * tag, a length and a value, all numbers little-endian. Small functions convert single values to
 * and from records; write joins header, records and a closing count into one buffer and saves
 * that, and read takes it apart and tells an unreadable, foreign, damaged or good file apart. A
 * mark at the end of the title field tells read that the closing count must be there. DamagedFile
 * remembers that damage was found and puts the file aside.
 */
#include "settings/IniFile.h"

#include "platform/core/DurableFile.h"
#include "platform/core/Codec.h"
#include "platform/core/DamagedCopy.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace IniFile {

Record intRecord(quint16 tag, qint32 value)
{
    QByteArray v(4, Qt::Uninitialized);
    qToLittleEndian(value, v.data());
    return {tag, v};
}

Record textRecord(quint16 tag, const QString &text)
{
    QByteArray v = platform::toCp1252(text);
    // The closing zero is part of the value, so an empty text is still one byte long; read would
    // drop a record of length zero.
    v.append('\0');
    return {tag, v};
}

qint32 toInt(const Record &r, bool *ok)
{
    // Bytes beyond the fourth are ignored; a caller that wants exactly four checks the size
    // itself.
    const bool good = r.value.size() >= 4;
    if (ok)
        *ok = good;
    return good ? qFromLittleEndian<qint32>(r.value.constData()) : 0;
}

QString toText(const Record &r, bool *ok)
{
    const qsizetype nul = r.value.indexOf('\0');
    if (ok)
        *ok = nul >= 0;
    // Without a closing zero the whole value is still returned as text, and only ok tells the
    // difference.
    return platform::fromCp1252(QByteArrayView(r.value).first(nul >= 0 ? nul : r.value.size()));
}

bool fitsText(const QString &text, int maxBytes)
{
    return platform::toCp1252(text).size() <= maxBytes;
}

bool needsUtf8(const QString &path)
{
    return !platform::hasCp1252Codes(path);
}

bool fitsPath(const QString &path, int maxBytes)
{
    // The limit counts stored bytes without the closing zero, in the encoding the path will get.
    // One character outside Windows-1252 moves the whole path to UTF-8: "/a/é" counts 4 bytes, but
    // "/ł/é" counts 6.
    return (needsUtf8(path) ? path.toUtf8().size() : platform::toCp1252(path).size()) <= maxBytes;
}

Record utf8Record(quint16 tag, const QString &text)
{
    QByteArray v = text.toUtf8();
    v.append('\0');
    return {tag, v};
}

QString toUtf8Text(const Record &r, bool *ok)
{
    const qsizetype nul = r.value.indexOf('\0');
    const QByteArrayView bytes = QByteArrayView(r.value).first(nul >= 0 ? nul : r.value.size());
    const QString text = QString::fromUtf8(bytes);
    // Malformed bytes decode to replacement characters, which do not encode back to the same
    // bytes, so the comparison finds them.
    if (ok)
        *ok = nul >= 0 && text.toUtf8() == bytes;
    return text;
}

Record pathRecord(quint16 tag, quint16 utf8Tag, const QString &path)
{
    // The tag tells the encoding, so toPathText must be given the same utf8Tag to read the record
    // back.
    return needsUtf8(path) ? utf8Record(utf8Tag, path) : textRecord(tag, path);
}

QString toPathText(const Record &r, quint16 utf8Tag, bool *ok)
{
    return r.tag == utf8Tag ? toUtf8Text(r, ok) : toText(r, ok);
}

static QByteArray headerBytes(const Header &h)
{
    QByteArray out;
    if (h.hasVersion) {
        out.resize(4);
        qToLittleEndian(h.version, out.data());
    }
    QByteArray title(h.titleSize, '\0');
    // Cuts a long title so that at least one zero stays between it and the end mark. A title cut
    // here would not match the full one that read compares with.
    const QByteArray t = platform::toCp1252(h.title).left(h.titleSize - 1 - int(sizeof kEndMark));
    title.replace(0, t.size(), t);
    title.replace(h.titleSize - int(sizeof kEndMark), int(sizeof kEndMark), kEndMark, int(sizeof kEndMark));
    return out + title;
}

// An integer record takes 12 bytes: tag 24 with value 1000 becomes 18 00 00 00, 04 00 00 00, E8 03
// 00 00.
static QByteArray recordBytes(quint16 tag, const QByteArray &value)
{
    char head[8];
    qToLittleEndian<quint32>(tag, head);
    qToLittleEndian<qint32>(qint32(value.size()), head + 4);
    return QByteArray(head, 8) + value;
}

bool write(const QString &path, const Header &header, const QList<Record> &records, QString *error)
{
    QByteArray data = headerBytes(header);
    for (const Record &r : records)
        data.append(recordBytes(r.tag, r.value));
    // The count leaves out the closing record itself: 20 records give a count of 20.
    data.append(recordBytes(kTagEnd, intRecord(kTagEnd, qint32(records.size())).value));
    // The server's own files go to the data folder it holds, wherever that is now; a
    // folder a look-up did not make (the suite's data folder, while a server holds it)
    // is made by the write that needs it.
    const QString target = platform::SingleInstance::WrittenWhere(path);
    QString failed;
    // The folder must exist before the file can be written; on failure the text names the folder
    // that could not be made.
    if (const int code = platform::makeFolders(QFileInfo(target).absolutePath(), 0777, &failed); code != 0) {
        if (error)
            *error = failed + QStringLiteral(": ") + platform::SystemReason(code);
        return false;
    }
    const platform::Saved saved = platform::WriteFileSafely(target, data);
    if (!saved && error)
        *error = saved.Reason();
    return bool(saved);
}

LoadStatus read(const QString &path, const Header &expected, QList<Record> *records, qint32 *version)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return LoadStatus::CannotOpen;
    const QByteArray data = f.readAll();
    const int headerSize = (expected.hasVersion ? 4 : 0) + expected.titleSize;
    const int titleAt = expected.hasVersion ? 4 : 0;
    // An empty file, or one ending inside the version number, leaves no title bytes to compare; an
    // empty prefix matches, so it counts as damaged, not foreign.
    if (data.size() < headerSize) {
        // A header cut short is a cut file when what is left of it is this program's.
        QByteArray title = platform::toCp1252(expected.title);
        title.append('\0');
        const QByteArray left = data.mid(titleAt, title.size());
        return title.startsWith(left) ? LoadStatus::Damaged : LoadStatus::WrongTitle;
    }
    if (platform::fromCp1252Field(data.constData() + titleAt, expected.titleSize) != expected.title)
        return LoadStatus::WrongTitle;
    const bool marked = QByteArrayView(data).sliced(headerSize - int(sizeof kEndMark), int(sizeof kEndMark))
        == QByteArrayView(kEndMark, int(sizeof kEndMark));

    // Records are read while a whole record head (8 bytes) is left; in a file
    // without the end mark fewer bytes after the last record end the file.
    QList<Record> out;
    qsizetype pos = headerSize;
    bool ended = false;
    qint32 count = 0;
    while (data.size() - pos >= 8) {
        const quint16 tag = qFromLittleEndian<quint32>(data.constData() + pos) & 0xFFFF;
        const qint32 len = qFromLittleEndian<qint32>(data.constData() + pos + 4);
        pos += 8;
        // Compared with the bytes left instead of adding to pos, so a huge length cannot overflow.
        // The loop has already made sure the 8-byte head is there.
        if (len < 0 || len > kMaxValue || len > data.size() - pos)
            return LoadStatus::Damaged;
        // In a file without the mark this tag is an ordinary record.
        if (marked && tag == kTagEnd) {
            // Its count, and nothing after it.
            if (len != 4 || pos + len != data.size() || qFromLittleEndian<qint32>(data.constData() + pos) != count)
                return LoadStatus::Damaged;
            ended = true;
            break;
        }
        // Records of length zero are counted though not handed on, because the stored count
        // includes them.
        ++count;
        if (len > 0)
            out.append({tag, data.mid(pos, len)});
        pos += len;
    }
    // Catches a marked file cut exactly between two records, which otherwise looks whole.
    if (marked && !ended)
        return LoadStatus::Damaged;
    // Results are handed over only here, so the caller's list is untouched on any other status.
    if (records)
        *records = out;
    if (version)
        *version = expected.hasVersion ? qFromLittleEndian<qint32>(data.constData()) : 0;
    return LoadStatus::Ok;
}

QString DamagedFile::Keep(const QString &path, bool copy, QString *error)
{
    int code = 0;
    const QString kept = platform::KeepDamaged(path, copy ? platform::KeepBy::Copy : platform::KeepBy::Rename, &code);
    // Cleared only on success; after a failure the damage stays on record and keeping can be tried
    // again.
    if (!kept.isEmpty())
        m_found = false;
    else if (error)
        *error = platform::KeepDamagedReason(code);
    return kept;
}

QString DamagedFile::KeepAndSay(const QString &path)
{
    const std::function<QString()> said = KeepAndSayLater(path);
    return said ? said() : QString();
}

std::function<QString()> DamagedFile::KeepAndSayLater(const QString &path)
{
    // An empty function means there was no damage to report, which KeepAndSay turns into an empty
    // text.
    if (!m_found)
        return {};
    QString why;
    // The file is renamed at once; only the wording waits until the returned function is called.
    // Both functions hold copies of their texts, so they can outlive this object.
    const QString kept = Keep(path, false, &why);
    if (kept.isEmpty())
        return [path, why] {
            return Loc("Il file delle impostazioni %1 è danneggiato e non è stato possibile conservarne una copia "
                       "(%2): non viene sovrascritto.")
                .arg(QDir::toNativeSeparators(path), why);
        };
    return [path, kept] {
        return Loc("Il file delle impostazioni %1 è danneggiato: è conservato come %2, e si riparte dalle "
                   "impostazioni predefinite.")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
    };
}

} // namespace IniFile
