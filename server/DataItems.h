#pragma once
// The server's named data items and the command text that reads and writes them:
// "*NAME#" reads, "*NAME*value#" sets, "*NAME*#" clears. A few items are commands
// (CMDSERV, IDCL, the resets 988 and 999); the numbered items 000 to 189 mirror
// values that pass by in the exchange's replies. Values are kept as the bytes that
// travel (Windows-1252), so nothing is lost on the way to the file and back.
#include "platform/core/DurableFile.h"
#include "platform/core/SingleInstance.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CClientSocket;

// What the items tell the server about the clients they change.
class IDataServerOwner
{
public:
    virtual ~IDataServerOwner() = default;
    // A client's name, address or identity changed: the visible client list follows.
    virtual void OnClientDetailsChanged() = 0;
    // A client announced STARTTX, STARTRX, ENDTX or ENDRX.
    virtual void OnTransferNotice(CClientSocket *client, const QByteArray &announcement) = 0;
    // A value kept in the file changed (a client's set or clear, the exchange's reply).
    virtual void OnItemsChanged() {}
};

class ServerDataItem
{
public:
    explicit ServerDataItem(const QByteArray &name) : m_name(name) {}
    virtual ~ServerDataItem() = default;

    virtual QByteArray OnPabxReply(const QByteArray &text);
    virtual QByteArray OnRequest(const QByteArray &text);

    const QByteArray &Name() const { return m_name; }
    const QByteArray &Value() const { return m_value; }
    void SetValue(const QByteArray &value) { m_value = value; }
    void SetOwner(IDataServerOwner *owner) { m_owner = owner; }
    void SetCurrentClient(CClientSocket *client) { m_client = client; }
    // Items whose value is kept in the file (the command items are not).
    virtual bool IsSaved() const { return true; }

protected:
    IDataServerOwner *m_owner = nullptr;
    CClientSocket *m_client = nullptr;
    QByteArray m_name;
    QByteArray m_value;
};

class CDataServer
{
public:
    // Longest value a file record holds (257 bytes with its NUL).
    static constexpr int kMaxValue = 256;
    static constexpr int kNameField = 11;
    static constexpr int kValueField = 257;
    static constexpr int kRecordSize = kNameField + kValueField;
    static constexpr int kItemCount = 431;
    // What a client says of itself is kept to its field in the client list: a host
    // name as the clients read it (300 bytes with the NUL), an IPv4 address in their
    // zero-padded form, an identity as long as the IDCL item's value. So every line
    // of the list fits a record whatever a client sends.
    static constexpr int kMaxClientName = 299;
    static constexpr int kMaxClientAddress = 15;
    static constexpr int kMaxClientIdentity = kMaxValue;

    CDataServer();
    ~CDataServer();
    CDataServer(const CDataServer &) = delete;
    CDataServer &operator=(const CDataServer &) = delete;

    // replyFlag 1: a text from the exchange; 0: a request of a client.
    QByteArray Dispatch(const QByteArray &text, int replyFlag, CClientSocket *client);
    void SetOwner(IDataServerOwner *owner);

    // The file: the per-user Config folder and "DataServer358.dts" unless set.
    static QString DefaultFilePath();
    void SetFilePath(const QString &path) { m_path = path; }
    QString FilePath() const { return m_path; }
    // The data folder this server locked at its start: a save first checks that the
    // file's folder is still that one (not a copy put in its place while it ran, which
    // another server may be writing), and saves nowhere when it is not.
    void SetHeldFolder(const platform::HeldFolder &folder) { m_heldFolder = folder; }
    // Empty while the file's folder is the one held; else that it is not, in the
    // language of the moment (what Save says then).
    QString FolderReplaced() const;
    // Where the file is now when the folder held was renamed or moved while the server
    // runs (nothing in its place, or a folder without the data file another program of
    // the suite made for its settings): the saves go there; empty otherwise.
    QString MovedTo() const;
    // Writes every saved item into a temporary file beside the file (SaveNamePrefix),
    // synced, then renamed over it (platform::BesideFile), in the folder held through its
    // descriptor: saved, its folder synced or not; or not saved (the old file kept) with
    // the reason: the system's, or that the folder is not the one held (SetHeldFolder).
    // A symbolic link at the path is followed: the file it points to is replaced.
    platform::Saved Save() const;
    enum LoadResult : int {
        LoadRead,       // the whole file was read
        LoadMissing,    // there is none yet: the items start empty
        LoadDamaged,    // its whole records were read, a copy of it set aside (DamagedCopy)
        LoadUnreadable, // it exists but cannot be read (a folder, a FIFO, no permission)
    };
    // Reads the file, opened without blocking and only when it is a regular file. Of a
    // damaged file (anything but what Save writes: cut short, even at a record's end, a
    // record without its end or out of its place, zeros) the whole records that name an
    // item are taken, and its bytes are copied to the first free of
    // "<file>.damaged", "<file>.damaged.2" ...: no earlier copy is replaced. error: the
    // path and the system's reason (unreadable, or the copy that could not be made:
    // then IsLoaded is false).
    // First what a save cut off before its rename left beside the file (the one a link at
    // the path points to; its temporary file, SaveNamePrefix; no other file is touched):
    // the newest that is sound and not older than the file takes its place (TakenSave);
    // any other is set aside under the first free name of a damaged copy (SetAside).
    // LoadUnreadable when that cannot be done.
    LoadResult Read(QString *error = nullptr);
    QString TakenSave() const { return m_takenSave; }
    QStringList SetAside() const { return m_setAside; }
    // True when the whole file was read.
    bool Load(QString *error = nullptr) { return Read(error) == LoadRead; }
    // The items hold what the file held: Read read it, found none, or took a damaged
    // one's records and kept a copy of it. Until then a save would lose what the file holds.
    bool IsLoaded() const { return m_loaded; }
    // Where the last Read copied a damaged file, and how many whole records it took.
    QString DamagedCopy() const { return m_damagedCopy; }
    int WholeRecords() const { return m_wholeRecords; }
    // The bytes Save writes.
    QByteArray Serialize() const;
    // Checks the whole image first; on success sets the items it names.
    bool Deserialize(const QByteArray &image);
    // Exactly what Save writes: a record for each saved item, in their order, each
    // naming its item and holding both of its ends.
    bool IsSoundImage(const QByteArray &image) const;
    // The start of the name of a save's temporary file beside path (platform::BesidePrefix:
    // "<file>.veldmark2-save.", six letters or digits follow): a name no person gives a
    // file of theirs. Beside a link, the file it points to is the one saved, and its name
    // is the one used.
    static QString SaveNamePrefix(const QString &path);

    ServerDataItem *Find(const QByteArray &name) const;
    const std::vector<ServerDataItem *> &Registry() const { return m_registry; }
    // Empties the values of the items whose names begin with one of the prefixes.
    void ClearByPrefix(const QList<QByteArray> &prefixes);

private:
    std::vector<std::unique_ptr<ServerDataItem>> m_items;
    std::vector<ServerDataItem *> m_registry;
    QHash<QByteArray, ServerDataItem *> m_index;
    IDataServerOwner *m_owner = nullptr;
    QString m_path;
    platform::HeldFolder m_heldFolder;
    bool m_loaded = false;
    QString m_damagedCopy;
    int m_wholeRecords = 0;
    QString m_takenSave;
    QStringList m_setAside;

    bool takeLeftSaves(QString *error);
};
