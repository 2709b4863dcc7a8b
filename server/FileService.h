#pragma once
// The file service: clients copy files to and from the server PC in blocks of up to
// 1024 bytes (FileBlock records of MSG_FILE_TRANSFER). Names from the network are
// resolved inside the server's own folder for such files; each client has its own
// transfer, so no client can continue, read or cut off another's.
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <map>
#include <memory>

class CClientSocket;

class CFileService
{
public:
    static constexpr int kBlockSize = 1160;
    static constexpr int kNameOffset = 2;
    static constexpr int kNameSize = 130;
    static constexpr int kCountOffset = 132;
    static constexpr int kDataOffset = 136;
    static constexpr int kMaxData = 1024;

    enum Operation : unsigned char { OpWrite = 0, OpRead = 1 };
    // The largest file a client may copy to the server PC, far above any the suite
    // sends; a larger upload is refused as a write error and the old file stays.
    static constexpr qint64 kDefaultUploadLimit = 8 * 1024 * 1024;
    // What the folder may hold in all, uploads under way included, so clients cannot
    // fill the disk: an upload that would pass it is refused the same way. The
    // server's profile may set it (CONFIGURATION, kFolderLimitKey, in MiB).
    static constexpr qint64 kDefaultFolderLimit = 64 * 1024 * 1024;
    static constexpr const char *kFolderLimitKey = "MAXFILESMB";
    // Files count in whole blocks of this size, an empty one as one block.
    static constexpr qint64 kSpaceBlock = 4096;

    // The per-user folder "ServerFiles", created when missing.
    static QString DefaultFolder();
    explicit CFileService(const QString &folder = DefaultFolder());
    ~CFileService();

    void SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }
    void SetUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    qint64 UploadLimit() const { return m_uploadLimit; }
    void SetFolderLimit(qint64 bytes) { m_folderLimit = bytes; }
    qint64 FolderLimit() const { return m_folderLimit; }
    // Takes the folder limit from the server's profile; a missing or bad value keeps
    // the default.
    void ReadFolderLimitSetting();
    // The space the files in the folder take (in whole blocks), the one at except left out.
    qint64 FolderUsage(const QString &except = {}) const;

    // One MSG_FILE_TRANSFER record of this client; answers go to the client.
    void ServeFile(CClientSocket *client, const ServerMessage &record);
    // The client left: its transfer ends; a file being written keeps its old contents.
    void ForgetClient(int clientId);
    bool IsReading(int clientId) const;
    bool IsWriting(int clientId) const;

    // The path for a name field of kNameSize bytes, or empty when the name is refused:
    // no NUL, empty, absolute, with a ".." part, or leading outside the folder.
    QString ResolveName(const char *field) const;

private:
    struct Transfer
    {
        bool reading = false;
        unsigned char nextReadSequence = 0;
        QByteArray outgoing;
        std::unique_ptr<QFile> readFile;
        std::unique_ptr<QSaveFile> writeFile;
        QString writePath;
        qint64 written = 0;
        unsigned char lastWritten = 0;
        // The name field of the upload under way, refused, or last committed.
        QByteArray name;
        // A refused upload that goes on stays refused until a new one starts at its
        // first block; lastSeen is the sequence of its latest block.
        bool refused = false;
        unsigned char lastSeen = 0;
        // The end block of the upload last committed, so that its resend is answered
        // as done rather than taken as a new upload.
        bool ended = false;
        unsigned char endSequence = 0;
        // What the folder held when this upload started (its own old file left out),
        // and how many uploads had ended in the folder by then.
        qint64 folderBase = 0;
        quint64 commitsSeen = 0;
    };

    void answer(CClientSocket *client, unsigned char op, unsigned char status);
    void sendNextBlock(CClientSocket *client, Transfer &t, bool first);
    void startRead(CClientSocket *client, Transfer &t, const ServerMessage &record);
    void writeBlock(CClientSocket *client, Transfer &t, const ServerMessage &record);
    void endWrite(Transfer &t, bool commit, bool *ok = nullptr);
    // Ends t's upload unwritten, answers the failure and keeps refusing its blocks.
    void refuseWrite(CClientSocket *client, Transfer &t, const QByteArray &name, unsigned char sequence);
    // Whether count more bytes of t keep the folder within its limit.
    bool folderTakes(Transfer &t, qint64 count);
    static qint64 Blocks(qint64 bytes);

    QString m_folder;
    qint64 m_uploadLimit = kDefaultUploadLimit;
    qint64 m_folderLimit = kDefaultFolderLimit;
    quint64 m_commits = 0; // uploads that ended in the folder
    std::map<int, Transfer> m_transfers;
};
