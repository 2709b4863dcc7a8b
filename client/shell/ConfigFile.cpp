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

// The header text of a file with marks: the mark, then zeros.
const QByteArray &markedFileText()
{
    static const QByteArray text = notReceivedMark().leftJustified(kTextSize, '\0');
    return text;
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

// The items a file's records hold, and those of its marked records.
struct Held {
    QSet<const CProgParam *> items;
    QSet<const CProgParam *> marked;
};

Held heldItems(const CConfigModel &model, const Contents &contents)
{
    const ProgParamList &items = model.GetParamVector();
    const QList<QString> keys = sortedKeys(items);
    QSet<QString> heldKeys, markedKeys;
    for (qsizetype r = 0; r < contents.records.size(); ++r) {
        const QString key = keyOf(contents.records[r], keys);
        heldKeys.insert(key);
        if (r < contents.notReceived.size() && contents.notReceived[r])
            markedKeys.insert(key);
    }
    Held out;
    for (const CProgParam *item : items) {
        const QString key = recordKey(item);
        if (heldKeys.contains(key))
            out.items.insert(item);
        if (markedKeys.contains(key))
            out.marked.insert(item);
    }
    return out;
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

QByteArray Build(CConfigModel &model, int *marks)
{
    const int entry = SessionExtensionEntry(model);
    const int level = model.GetAccessLevel();
    QByteArray out(kHeaderSize, '\0');
    qToLittleEndian<qint32>(kVersion, out.data());
    qToLittleEndian<qint32>(entry, out.data() + 4 + kTextSize);

    QString index;
    QString command;
    int marked = 0;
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
        // An edit makes the value the user's, whatever the receive brought.
        const bool mark = model.WasNotReceived(item) && !item->IsModified();
        // A command that does not fit its record with its end (and its mark) would come
        // back cut, or as if received: it is left out rather than saved wrong.
        if (bytes.size() + 1 + (mark ? notReceivedMark().size() : 0) > kRecordSize)
            continue;
        QByteArray record(kRecordSize, '\0');
        record.replace(0, bytes.size(), bytes);
        if (mark) {
            record.replace(bytes.size() + 1, notReceivedMark().size(), notReceivedMark());
            ++marked;
        }
        out += record;
    }
    // Readers that do not know the marks would send the marked records as values: the
    // header they refuse keeps the file from them. A file without marks stays as ever.
    if (marked > 0)
        out.replace(4, kTextSize, markedFileText());
    if (marks)
        *marks = marked;
    return out;
}

Check Parse(const QByteArray &bytes, const CConfigModel &model, Contents &out)
{
    out = Contents{};
    if (bytes.size() < kHeaderSize)
        return Check::Foreign;
    // Files written before the marks were kept in the header may still mark records:
    // their marks are read all the same.
    if (bytes.at(4) != '\0' && QByteArray::fromRawData(bytes.constData() + 4, kTextSize) != markedFileText())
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
    const ProgParamList &items = model.GetParamVector();
    // Nothing of a file loaded before stays: what it gave (a value or a mark) that no
    // receive, send or edit has made the session's since goes back to the factory value,
    // known to nobody, as if that file had never been opened.
    for (CProgParam *item : items)
        if (model.HoldsFileValue(item))
            model.Forget(item);
    const Held held = heldItems(model, contents);
    // A record the file marks as not the exchange's never replaces a value this session
    // holds from the exchange, a file or the user: an older cut receive's file would
    // write its stale or factory values back.
    QSet<const CProgParam *> kept;
    for (const CProgParam *item : held.marked)
        if (model.IsKnown(item) || item->IsModified())
            kept.insert(item);
    QSet<QString> keptKeys;
    for (const CProgParam *item : kept)
        keptKeys.insert(recordKey(item));
    // Only what the file holds starts from its factory value: the rest is not the file's
    // to replace (the phone book travels in files of its own, the night-service state in
    // none), and a send of everything would write an empty or factory value over the
    // exchange's.
    for (CProgParam *item : items)
        if (held.items.contains(item) && !kept.contains(item))
            item->RestoreSavedValue();
    const QList<QString> keys = keptKeys.isEmpty() ? QList<QString>() : sortedKeys(items);
    for (const QString &record : contents.records)
        if (keptKeys.isEmpty() || !keptKeys.contains(keyOf(record, keys)))
            model.ParseReply(record);
    model.SetParam(kHardwareParam, model.GetParam(kHardwareParam).GetValue());
    for (const CProgParam *item : items) {
        if (kept.contains(item))
            continue;
        if (held.marked.contains(item)) {
            model.NoteNotReceived(item);
            model.NoteLoaded(item);
        } else if (held.items.contains(item)) {
            model.NoteSettled(item);
            model.NoteLoaded(item);
        } else if (!model.WasNotReceived(item) && !model.IsKnown(item) && !item->IsModified())
            model.NoteNotKnown(item); // nothing vouches for its factory value
    }
}

void ArmLoadedForSend(CConfigModel &model, const Contents &contents)
{
    const Held held = heldItems(model, contents);
    for (CProgParam *item : model.GetParamVector()) {
        if (!held.items.contains(item))
            continue;
        // A marked record left the session's own value in place: its change, if any, stays.
        if (held.marked.contains(item) && !model.WasNotReceived(item))
            continue;
        item->SetModified(!model.WasNotReceived(item));
    }
}

platform::Saved WriteFile(const QString &path, const QByteArray &bytes)
{
    return platform::WriteFileSafely(path, bytes);
}

} // namespace configfile

} // namespace net
