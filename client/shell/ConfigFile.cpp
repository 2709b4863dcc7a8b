#include "client/shell/ConfigFile.h"

#include "platform/core/DurableFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Codec.h"
#include "platform/core/RegularFile.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>

namespace net {

namespace configfile {

namespace {

constexpr quint32 kPhoneBookMask = 0x1; // the system phone book travels in files of its own
constexpr int kHardwareParam = 125;

bool isNumberingPlanReference(const QString &extension)
{
    return extension.startsWith(u'0');
}

// What a record of an item begins with: its read command without the closing '#',
// then the '*' before the value.
QString recordKey(const CProgParam *item)
{
    QString read;
    item->BuildReadCommand(read);
    if (read.endsWith(u'#'))
        read.chop(1);
    return read + u'*';
}

const QByteArray &notReceivedMark()
{
    static const QByteArray mark(kNotReceivedMark, sizeof kNotReceivedMark);
    return mark;
}

// The key a record's command begins with: the longest that leaves a value without a
// further field; empty when none.
QString keyOf(const QString &text, const QList<QString> &keys)
{
    for (const QString &key : keys) {
        if (!text.startsWith(key))
            continue;
        // The value runs from the key to the '#': no further field may hide in it.
        const QStringView value = QStringView(text).mid(key.size(), text.size() - key.size() - 1);
        if (!value.contains(u'*'))
            return key;
    }
    return {};
}

// Every item's key, the longest first: an indexed item's key is longer than a plain one's.
QList<QString> sortedKeys(const ProgParamList &items)
{
    QList<QString> keys;
    keys.reserve(qsizetype(items.size()));
    for (const CProgParam *item : items)
        keys.append(recordKey(item));
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QString checkRecord(const QByteArray &field, const QList<QString> &keys, QString &text)
{
    const qsizetype end = field.indexOf('\0');
    if (end < 0)
        return QStringLiteral("a record without its end");
    const QByteArray bytes = field.left(end);
    if (bytes.isEmpty())
        return QStringLiteral("an empty record");
    for (char c : bytes)
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return QStringLiteral("a record with control characters");
    text = platform::fromCp1252(bytes);
    if (!text.startsWith(u'*') || !text.endsWith(u'#') || text.count(u'#') != 1)
        return QStringLiteral("a record that is no command: ") + text;
    if (!keyOf(text, keys).isEmpty())
        return {};
    return QStringLiteral("a command this configuration does not know: ") + text;
}

} // namespace

int SessionExtensionEntry(const CConfigModel &model)
{
    if (model.GetAccessLevel() != 3)
        return 0;
    const QString extension = model.GetLoginExtension();
    if (isNumberingPlanReference(extension))
        return extension.mid(1).toInt();
    return model.FindPncIndex(extension);
}

QByteArray Build(CConfigModel &model)
{
    const int entry = SessionExtensionEntry(model);
    const int level = model.GetAccessLevel();
    QByteArray out(kHeaderSize, '\0');
    qToLittleEndian<qint32>(kVersion, out.data());
    qToLittleEndian<qint32>(entry, out.data() + 4 + kTextSize);

    QString index;
    QString command;
    for (CProgParam *item : model.GetParamVector()) {
        if (item->GetSectionMask() == kPhoneBookMask)
            continue;
        const QString code = item->GetCode();
        if (code == QLatin1String("910") || code == QLatin1String("920"))
            item->SetSendOnce(1);
        if (entry != 0) {
            // An extension keeps only its own items and those of no extension.
            if (item->GetPasswordLevel() != 1)
                continue;
            item->CopyIndex(index);
            const QString own = index.mid(1);
            bool ok = false;
            if (!own.isEmpty() && (own.toInt(&ok) != entry || !ok))
                continue;
        }
        if (code == QLatin1String("HW") && (level == 0 || level == 2 || level == 4))
            item->SetSendOnce(1);
        item->BuildWriteCommand(command);
        if (command.isEmpty())
            continue;
        const QByteArray bytes = platform::toCp1252(command);
        const bool marked = model.WasNotReceived(item);
        // A command that does not fit its record with its end (and its mark) would come
        // back cut, or as if received: it is left out rather than saved wrong.
        if (bytes.size() + 1 + (marked ? notReceivedMark().size() : 0) > kRecordSize)
            continue;
        QByteArray record(kRecordSize, '\0');
        record.replace(0, bytes.size(), bytes);
        if (marked)
            record.replace(bytes.size() + 1, notReceivedMark().size(), notReceivedMark());
        out += record;
    }
    return out;
}

Check Parse(const QByteArray &bytes, const CConfigModel &model, Contents &out)
{
    out = Contents{};
    if (bytes.size() < kHeaderSize || bytes.at(4) != '\0')
        return Check::Foreign;
    out.version = qFromLittleEndian<qint32>(bytes.constData());
    out.extensionEntry = qFromLittleEndian<qint32>(bytes.constData() + 4 + kTextSize);

    switch (model.GetAccessLevel()) {
    case 0:
    case 2:
    case 4:
        break;
    case 3:
        if (out.extensionEntry != SessionExtensionEntry(model))
            return Check::OtherExtension;
        break;
    default:
        return Check::OtherExtension;
    }

    const qsizetype body = bytes.size() - kHeaderSize;
    const qsizetype count = body / kRecordSize;
    if (body % kRecordSize != 0) {
        out.fault = QStringLiteral("the file is cut inside a record");
        return Check::Damaged;
    }
    const ProgParamList &items = model.GetParamVector();
    if (count > qsizetype(items.size())) {
        out.fault = QStringLiteral("more records than items");
        return Check::Damaged;
    }
    const QList<QString> keys = sortedKeys(items);

    out.records.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        QString text;
        const QByteArray field =
            QByteArray::fromRawData(bytes.constData() + kHeaderSize + r * kRecordSize, kRecordSize);
        const QString fault = checkRecord(field, keys, text);
        if (!fault.isEmpty()) {
            out.fault = QStringLiteral("record %1: %2").arg(r + 1).arg(fault);
            out.records.clear();
            out.notReceived.clear();
            return Check::Damaged;
        }
        out.records.append(text);
        const qsizetype end = field.indexOf('\0');
        out.notReceived.append(field.mid(end + 1, notReceivedMark().size()) == notReceivedMark());
    }
    return Check::Ok;
}

Check ReadFile(const QString &path, const CConfigModel &model, Contents &out, platform::FileError *error)
{
    out = Contents{};
    const qint64 largest = kHeaderSize + qint64(model.GetParamVector().size()) * kRecordSize;
    QByteArray bytes;
    const platform::FileRead read = platform::readRegularFile(path, largest, bytes, error);
    if (read == platform::FileRead::CannotOpen)
        return Check::Unreadable;
    if (read == platform::FileRead::NotAFile)
        return Check::Foreign;
    if (read == platform::FileRead::TooLarge) {
        // Only as much as the largest file was read: its header says which refusal.
        const Check header = Parse(bytes.left(kHeaderSize), model, out);
        if (header != Check::Ok)
            return header;
        out.fault = QStringLiteral("more records than items");
        return Check::Damaged;
    }
    return Parse(bytes, model, out);
}

void Apply(CConfigModel &model, const Contents &contents)
{
    // Each record's item: the one whose key the record's command begins with.
    const ProgParamList &items = model.GetParamVector();
    const QList<QString> keys = sortedKeys(items);
    QSet<QString> keptKeys, markedKeys;
    for (qsizetype r = 0; r < contents.records.size(); ++r) {
        const QString key = keyOf(contents.records[r], keys);
        keptKeys.insert(key);
        if (r < contents.notReceived.size() && contents.notReceived[r])
            markedKeys.insert(key);
    }
    // An item the file has no record of (the phone book travels in files of its own)
    // is not vouched for by it: one that did not come from the exchange stays marked,
    // and a send leaves it out instead of writing what the model holds for it.
    QSet<const CProgParam *> missing;
    for (const CProgParam *item : items)
        if (model.WasNotReceived(item) && !keptKeys.contains(recordKey(item)))
            missing.insert(item);
    model.RestoreSavedValues(0xFFFFFFFFu);
    for (const QString &record : contents.records)
        model.ParseReply(record);
    model.SetParam(kHardwareParam, model.GetParam(kHardwareParam).GetValue());
    for (const CProgParam *item : items)
        if (markedKeys.contains(recordKey(item)))
            missing.insert(item);
    model.NoteReceived(items, missing);
}

void ArmLoadedForSend(CConfigModel &model)
{
    model.SetAllModified(true);
    for (CProgParam *item : model.GetParamVector())
        if (model.WasNotReceived(item))
            item->SetModified(false);
}

platform::Saved WriteFile(const QString &path, const QByteArray &bytes)
{
    return platform::WriteFileSafely(path, bytes);
}

} // namespace configfile

} // namespace net
