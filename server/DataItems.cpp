#include "server/DataItems.h"

#include "settings/Utility.h"
#include "platform/core/DamagedCopy.h"
#include "platform/core/Locale.h"
#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"
#include "server/ClientSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kUnknownItem = QByteArrayLiteral("*ER*01#");
const QByteArray kMalformed = QByteArrayLiteral("*ER*1#");

// "*NAME" followed by '#', by '*', or by nothing.
struct Command
{
    QByteArray name;
    char end = 0;   // '#', '*' or 0 when the text stops after the name
    qsizetype endPos = 0;

    // After a '*' end: '*' directly followed by '#' (a clear).
    bool IsClear(const QByteArray &text) const
    {
        return end == '*' && endPos + 1 < text.size() && text[endPos + 1] == '#';
    }
    // After a '*' end: the characters up to the next '#' or the end.
    QByteArray ValueAfterEnd(const QByteArray &text) const
    {
        const qsizetype from = endPos + 1;
        qsizetype to = text.indexOf('#', from);
        if (to < 0)
            to = text.size();
        return text.mid(from, to - from);
    }
};

Command ParseCommand(const QByteArray &text)
{
    Command c;
    qsizetype i = 1;
    while (i < text.size() && text[i] != '*' && text[i] != '#')
        ++i;
    c.name = text.mid(1, i - 1);
    c.endPos = i;
    c.end = i < text.size() ? text[i] : 0;
    return c;
}

QByteArray NameValueAnswer(const QByteArray &name, const QByteArray &value)
{
    return '*' + name + '*' + value + '#';
}

// AGS000.. AGS189, NDEV01.., PARCL and friends: read, set and clear.
class GenericItem : public ServerDataItem
{
public:
    using ServerDataItem::ServerDataItem;
    QByteArray OnRequest(const QByteArray &text) override
    {
        const Command c = ParseCommand(text);
        if (c.end == '#')
            return NameValueAnswer(m_name, m_value);
        if (c.end != '*')
            return kMalformed;
        if (c.IsClear(text)) {
            m_value.clear();
            return '*' + m_name + "*#";
        }
        const QByteArray value = c.ValueAfterEnd(text);
        // A value the file cannot hold would be lost at the next start.
        if (value.size() > CDataServer::kMaxValue)
            return kMalformed;
        m_value = value;
        return NameValueAnswer(m_name, m_value);
    }
};

// 000 to 189: set silently by clients, and kept in step with the exchange's replies.
class NumberedItem : public ServerDataItem
{
public:
    NumberedItem(const QByteArray &name, CDataServer *server) : ServerDataItem(name), m_server(server) {}

    QByteArray OnRequest(const QByteArray &text) override
    {
        const Command c = ParseCommand(text);
        if (c.end != '*')
            return {};
        const QByteArray value = c.IsClear(text) ? QByteArray() : c.ValueAfterEnd(text);
        if (value.size() <= CDataServer::kMaxValue)
            m_value = value;
        return {};
    }

    QByteArray OnPabxReply(const QByteArray &text) override
    {
        const Command c = ParseCommand(text);
        if (c.end == 0)
            return {};
        const QByteArray value = (c.end == '#' || c.IsClear(text)) ? QByteArray() : c.ValueAfterEnd(text);
        if (value == m_value || value.size() > CDataServer::kMaxValue)
            return {};
        m_value = value;
        // A changed value makes the note kept for it stale.
        const int agsIndex = m_name.toInt() - 110;
        if (agsIndex >= 0) {
            if (ServerDataItem *ags = m_server->Find("AGS" + QByteArray::number(agsIndex).rightJustified(3, '0')))
                ags->SetValue({});
        }
        return {};
    }

private:
    CDataServer *m_server;
};

class ResetItem : public ServerDataItem
{
public:
    ResetItem(const QByteArray &name, CDataServer *server, QList<QByteArray> prefixes)
        : ServerDataItem(name), m_server(server), m_prefixes(std::move(prefixes)) {}
    QByteArray OnRequest(const QByteArray &) override
    {
        m_server->ClearByPrefix(m_prefixes);
        return {};
    }

private:
    CDataServer *m_server;
    QList<QByteArray> m_prefixes;
};

// An item about the asking client itself ("*NAME*..."): not among the saved data, and
// answered by nothing; without a client or a '*' after the name it does nothing.
class ClientItem : public ServerDataItem
{
public:
    using ServerDataItem::ServerDataItem;
    bool IsSaved() const override { return false; }
    QByteArray OnRequest(const QByteArray &text) override
    {
        const Command c = ParseCommand(text);
        if (c.end == '*' && m_client)
            onClientRequest(c, text);
        return {};
    }

protected:
    virtual void onClientRequest(const Command &c, const QByteArray &text) = 0;
};

class IdentityItem : public ClientItem
{
public:
    using ClientItem::ClientItem;

protected:
    void onClientRequest(const Command &c, const QByteArray &text) override
    {
        if (c.IsClear(text)) {
            m_client->m_identity.clear();
            return;
        }
        const QByteArray value = c.ValueAfterEnd(text);
        if (value.isEmpty())
            return;
        m_value = value.left(CDataServer::kMaxValue);
        m_client->m_identity = value.left(CDataServer::kMaxClientIdentity);
        m_client->SetMode(value == "CFGREMOTE" ? CClientSocket::ModeRemoteConfig : CClientSocket::ModeConfig);
    }
};

class ClientCommandItem : public ClientItem
{
public:
    using ClientItem::ClientItem;

protected:
    void onClientRequest(const Command &c, const QByteArray &text) override
    {
        const qsizetype from = c.endPos + 1;
        qsizetype cmdEnd = from;
        while (cmdEnd < text.size() && text[cmdEnd] != '*' && text[cmdEnd] != '#')
            ++cmdEnd;
        const QByteArray command = text.mid(from, cmdEnd - from);
        QByteArray argument;
        if (cmdEnd < text.size() && text[cmdEnd] == '*') {
            qsizetype argEnd = text.indexOf('#', cmdEnd + 1);
            if (argEnd < 0)
                argEnd = text.size();
            argument = text.mid(cmdEnd + 1, argEnd - cmdEnd - 1);
        }
        if (command == "NAMECLIENT" || command == "IPADDRCLIENT" || command == "INDEXCLIENT") {
            QByteArray &field = command == "NAMECLIENT"     ? m_client->m_name
                                : command == "IPADDRCLIENT" ? m_client->m_address
                                                            : m_client->m_identity;
            const int limit = command == "NAMECLIENT" ? CDataServer::kMaxClientName
                : command == "IPADDRCLIENT"           ? CDataServer::kMaxClientAddress
                                                      : CDataServer::kMaxClientIdentity;
            field = argument.left(limit);
            if (m_owner)
                m_owner->OnClientDetailsChanged();
        } else if (command == "STARTTX" || command == "STARTRX" || command == "ENDTX" || command == "ENDRX") {
            if (m_owner)
                m_owner->OnTransferNotice(m_client, command);
        }
    }
};

QByteArray Numbered(const char *prefix, int n, int width)
{
    return QByteArray(prefix) + QByteArray::number(n).rightJustified(width, '0');
}

} // namespace

QByteArray ServerDataItem::OnPabxReply(const QByteArray &)
{
    return {};
}

QByteArray ServerDataItem::OnRequest(const QByteArray &)
{
    return {};
}

CDataServer::CDataServer()
{
    auto add = [this](ServerDataItem *item) {
        m_items.emplace_back(item);
        m_registry.push_back(item);
        m_index.insert(item->Name(), item);
    };
    for (int i = 0; i < 190; ++i)
        add(new NumberedItem(Numbered("", i, 3), this));
    for (int i = 0; i < 190; ++i)
        add(new GenericItem(Numbered("AGS", i, 3)));
    for (int i = 1; i <= 32; ++i)
        add(new GenericItem(Numbered("NDEV", i, 2)));
    for (int i = 1; i <= 7; ++i)
        add(new GenericItem(Numbered("GRP", i, 3)));
    for (int i = 1; i <= 3; ++i)
        add(new GenericItem(Numbered("HEAD", i, 1)));
    for (const char *name : {"NTRASF", "NAVMEX", "NHLINE", "NSCITO"})
        add(new GenericItem(name));
    add(new ResetItem("988", this, {"AGS"}));
    add(new ResetItem("999", this, {"GRP", "NDEV", "NTRASF", "NAVMEX", "NHLINE", "NSCITO"}));
    add(new IdentityItem("IDCL"));
    add(new GenericItem("PARCL"));
    add(new ClientCommandItem("CMDSERV"));
    m_path = DefaultFilePath();
}

CDataServer::~CDataServer() = default;

QString CDataServer::DefaultFilePath()
{
    return CUtility::GetDataFolder(QStringLiteral("Config")) + QStringLiteral("DataServer358.dts");
}

void CDataServer::SetOwner(IDataServerOwner *owner)
{
    m_owner = owner;
    for (ServerDataItem *item : m_registry)
        item->SetOwner(owner);
}

ServerDataItem *CDataServer::Find(const QByteArray &name) const
{
    // Names are unique, so the index gives the registry's first match.
    return m_index.value(name, nullptr);
}

void CDataServer::ClearByPrefix(const QList<QByteArray> &prefixes)
{
    for (ServerDataItem *item : m_registry) {
        for (const QByteArray &prefix : prefixes) {
            if (item->Name().startsWith(prefix)) {
                item->SetValue({});
                break;
            }
        }
    }
}

QByteArray CDataServer::Dispatch(const QByteArray &text, int replyFlag, CClientSocket *client)
{
    if (text.isEmpty())
        return {};
    if (text[0] != '*')
        return kUnknownItem;
    const Command c = ParseCommand(text);
    ServerDataItem *item = Find(c.name);
    if (!item)
        return kUnknownItem;
    item->SetCurrentClient(client);
    const QByteArray before = item->Value();
    QByteArray answer = replyFlag ? item->OnPabxReply(text) : item->OnRequest(text);
    item->SetCurrentClient(nullptr);
    // A reset empties other items; any other item changes its own value only (and a
    // numbered one the note kept for it).
    const bool reset = c.name == "988" || c.name == "999";
    if (m_owner && item->IsSaved() && (reset || item->Value() != before))
        m_owner->OnItemsChanged();
    return answer;
}

QByteArray CDataServer::Serialize() const
{
    QByteArray image;
    image.reserve(int(m_registry.size()) * kRecordSize);
    for (const ServerDataItem *item : m_registry) {
        if (!item->IsSaved())
            continue;
        QByteArray record(kRecordSize, '\0');
        const QByteArray name = item->Name().left(kNameField - 1);
        const QByteArray value = item->Value().left(kMaxValue);
        std::memcpy(record.data(), name.constData(), size_t(name.size()));
        std::memcpy(record.data() + kNameField, value.constData(), size_t(value.size()));
        image += record;
    }
    return image;
}

QString CDataServer::SaveNamePrefix(const QString &path)
{
    return platform::BesidePrefix(path);
}

QString CDataServer::FolderReplaced() const
{
    return m_heldFolder.Replaced(QFileInfo(m_path).path(), QFileInfo(m_path).fileName());
}

QString CDataServer::MovedTo() const
{
    const QString folder = m_heldFolder.MovedTo(QFileInfo(m_path).path(), QFileInfo(m_path).fileName());
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QFileInfo(m_path).fileName();
}

platform::Saved CDataServer::Save() const
{
    if (const QString replaced = FolderReplaced(); !replaced.isEmpty())
        return {platform::Saved::Kind::NotSaved, replaced};
    // Written beside the file under a marked name (taken at the next start
    // when a kill cuts the save off), then renamed over it: the file is always the old
    // save or the new one, whole. In the folder held, through its descriptor: renamed
    // while the server runs, it is still the one written.
    std::unique_ptr<platform::BesideFile> file = m_heldFolder.IsEmpty()
        ? std::make_unique<platform::BesideFile>(m_path)
        : std::make_unique<platform::BesideFile>(m_heldFolder.Descriptor(), QFileInfo(m_path).fileName());
    if (const int code = file->Open(); code != 0)
        return {platform::Saved::Kind::NotSaved, platform::SystemReason(code)};
    if (const int code = file->Write(Serialize()); code != 0)
        return {platform::Saved::Kind::NotSaved, platform::SystemReason(code)};
    return file->Commit();
}

bool CDataServer::IsSoundImage(const QByteArray &image) const
{
    qsizetype at = 0;
    for (const ServerDataItem *item : m_registry) {
        if (!item->IsSaved())
            continue;
        if (at + kRecordSize > image.size())
            return false;
        const char *record = image.constData() + at;
        const char *nameEnd = static_cast<const char *>(std::memchr(record, 0, kNameField));
        if (!nameEnd || QByteArray(record, nameEnd - record) != item->Name()
            || !std::memchr(record + kNameField, 0, kValueField))
            return false;
        at += kRecordSize;
    }
    return at == image.size();
}

bool CDataServer::Deserialize(const QByteArray &image)
{
    if (image.size() % kRecordSize != 0)
        return false;
    struct Entry
    {
        QByteArray name;
        QByteArray value;
    };
    QList<Entry> entries;
    for (qsizetype at = 0; at < image.size(); at += kRecordSize) {
        const char *record = image.constData() + at;
        const void *nameEnd = std::memchr(record, 0, kNameField);
        const void *valueEnd = std::memchr(record + kNameField, 0, kValueField);
        if (!nameEnd || !valueEnd)
            return false;
        entries.append({QByteArray(record), QByteArray(record + kNameField)});
    }
    for (const Entry &e : entries) {
        ServerDataItem *item = Find(e.name);
        if (item && item->IsSaved())
            item->SetValue(e.value);
    }
    return true;
}

CDataServer::LoadResult CDataServer::Read(QString *error)
{
    m_damagedCopy.clear();
    m_wholeRecords = 0;
    m_takenSave.clear();
    m_setAside.clear();
    if (!takeLeftSaves(error))
        return LoadUnreadable;
    // Far more than any file this server writes: a larger one is not ours.
    constexpr qint64 kLimit = qint64(kItemCount) * kRecordSize * 4;
    QByteArray image;
    platform::FileError failure;
    const platform::FileRead read = platform::readRegularFile(m_path, kLimit, image, &failure);
    if (read == platform::FileRead::CannotOpen && !failure.reading
        && (failure.code == ENOENT || failure.code == ENOTDIR)) {
        // Nothing saved yet (or where no file can be: the save says why): the items start empty.
        m_loaded = true;
        return LoadMissing;
    }
    if (read == platform::FileRead::NotAFile || read == platform::FileRead::CannotOpen) {
        if (error) {
            struct stat st {};
            const bool folder = ::stat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
            *error = read == platform::FileRead::CannotOpen ? platform::SystemReason(failure.code)
                : folder                                    ? platform::SystemReason(EISDIR)
                                                            : CLocale::Tr(QStringLiteral("non è un file regolare"));
        }
        return LoadUnreadable;
    }
    // Anything but what Save writes is no file this server wrote: one cut at a record's
    // end, one of 0 bytes or of zeros (what a crash of the file system leaves), a record
    // out of its place. Damaged, and kept as such.
    if (read == platform::FileRead::Ok && IsSoundImage(image) && Deserialize(image)) {
        m_wholeRecords = int(image.size() / kRecordSize);
        m_loaded = true;
        return LoadRead;
    }
    // Damaged (or far too long): every whole record that names an item is taken, the
    // rest dropped.
    QByteArray whole;
    const qsizetype usable = qMin<qsizetype>(image.size(), kLimit);
    for (qsizetype at = 0; at + kRecordSize <= usable; at += kRecordSize) {
        const char *record = image.constData() + at;
        if (std::memchr(record, 0, kNameField) && std::memchr(record + kNameField, 0, kValueField)) {
            const ServerDataItem *item = Find(QByteArray(record));
            if (item && item->IsSaved()) {
                whole.append(record, kRecordSize);
                ++m_wholeRecords;
            }
        }
    }
    Deserialize(whole);
    // Its bytes stay in a copy of their own, so the next save loses nothing unread.
    int code = 0;
    const QString copy = platform::KeepDamaged(m_path, platform::KeepBy::Copy, &code);
    m_loaded = !copy.isEmpty();
    if (m_loaded)
        m_damagedCopy = copy;
    else if (error)
        *error = QDir::toNativeSeparators(m_path + QStringLiteral(".damaged")) + QStringLiteral(": ")
            + platform::KeepDamagedReason(code);
    return LoadDamaged;
}

bool CDataServer::takeLeftSaves(QString *error)
{
    // What a save leaves when it is cut off before its rename: its temporary file,
    // "<file>.veldmark2-save.XXXXXX", beside the file. Only those: any other file there
    // (a user's backup, a dated copy) is no save of this server's and is left alone.
    // Beside the file a link at the path points to, where the save writes it.
    const QString target = platform::FollowedLinks(m_path);
    const QFileInfo file(target);
    const QString prefix = SaveNamePrefix(target);
    const QRegularExpression name(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    struct Left {
        QString path;
        qint64 modified;
        bool whole;
    };
    QList<Left> left;
    for (const QFileInfo &found :
         QDir(file.path())
             .entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st {};
        const QByteArray at = QFile::encodeName(found.filePath());
        if (!name.match(found.fileName()).hasMatch() || ::lstat(at.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        QByteArray image;
        const bool read = platform::readRegularFile(found.filePath(), qint64(kItemCount) * kRecordSize, image)
            == platform::FileRead::Ok;
        // Whole: exactly what a save writes.
        const bool whole = read && IsSoundImage(image);
        left.append({found.filePath(), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, whole});
    }
    if (left.isEmpty())
        return true;
    struct stat current {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &current) == 0;
    const qint64 fileModified = exists ? qint64(current.st_mtim.tv_sec) * 1000000000 + current.st_mtim.tv_nsec : -1;
    // The newest whole one not older than the file is the last save: it is taken.
    const Left *newest = nullptr;
    for (const Left &l : std::as_const(left)) {
        if (l.whole && l.modified >= fileModified && (!newest || l.modified > newest->modified))
            newest = &l;
    }
    auto fail = [&](const QString &path, const QString &reason) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
        return false;
    };
    for (const Left &l : std::as_const(left)) {
        if (&l == newest)
            continue;
        // Anything else is kept aside, under the name of a damaged copy.
        int code = 0;
        const QString aside = platform::KeepDamagedAs(l.path, target, platform::KeepBy::Rename, &code);
        if (aside.isEmpty())
            return fail(l.path, platform::KeepDamagedReason(code));
        m_setAside.append(aside);
    }
    if (newest) {
        // In place, the folder synced or not (a power cut could bring the left save
        // back beside it, to be taken again).
        if (const platform::Saved taken = platform::MoveIntoPlace(newest->path, target); !taken)
            return fail(newest->path, taken.Reason());
        m_takenSave = newest->path;
    } else if (const int code = platform::syncFolderOf(target); code != 0) {
        return fail(file.path(), platform::SystemReason(code));
    }
    return true;
}
