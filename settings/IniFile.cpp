#include "settings/IniFile.h"

#include "platform/core/DurableFile.h"
#include "platform/core/Codec.h"

#include <QFile>
#include <QSaveFile>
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
    v.append('\0');
    return {tag, v};
}

qint32 toInt(const Record &r, bool *ok)
{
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
    if (ok)
        *ok = nul >= 0 && text.toUtf8() == bytes;
    return text;
}

Record pathRecord(quint16 tag, quint16 utf8Tag, const QString &path)
{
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
    const QByteArray t = platform::toCp1252(h.title).left(h.titleSize - 1);
    title.replace(0, t.size(), t);
    return out + title;
}

bool write(const QString &path, const Header &header, const QList<Record> &records, QString *error)
{
    QByteArray data = headerBytes(header);
    for (const Record &r : records) {
        char head[8];
        qToLittleEndian<quint32>(r.tag, head);
        qToLittleEndian<qint32>(qint32(r.value.size()), head + 4);
        data.append(head, 8);
        data.append(r.value);
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && platform::commitDurably(f))
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

LoadStatus read(const QString &path, const Header &expected, QList<Record> *records, qint32 *version)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return LoadStatus::CannotOpen;
    const QByteArray data = f.readAll();
    const int headerSize = (expected.hasVersion ? 4 : 0) + expected.titleSize;
    if (data.size() < headerSize)
        return LoadStatus::WrongTitle;
    const int titleAt = expected.hasVersion ? 4 : 0;
    if (platform::fromCp1252Field(data.constData() + titleAt, expected.titleSize) != expected.title)
        return LoadStatus::WrongTitle;

    // Records are read while a whole record head (8 bytes) is left; fewer bytes
    // after the last record end the file.
    QList<Record> out;
    qsizetype pos = headerSize;
    while (data.size() - pos >= 8) {
        const quint16 tag = qFromLittleEndian<quint32>(data.constData() + pos) & 0xFFFF;
        const qint32 len = qFromLittleEndian<qint32>(data.constData() + pos + 4);
        pos += 8;
        if (len < 0 || len > kMaxValue || len > data.size() - pos)
            return LoadStatus::Damaged;
        if (len > 0)
            out.append({tag, data.mid(pos, len)});
        pos += len;
    }
    if (records)
        *records = out;
    if (version)
        *version = expected.hasVersion ? qFromLittleEndian<qint32>(data.constData()) : 0;
    return LoadStatus::Ok;
}

} // namespace IniFile
