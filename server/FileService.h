#pragma once
// The file service: clients copy files to and from the server PC in blocks of up to
// 1024 bytes (FileBlock records of MSG_FILE_TRANSFER). Names from the network are
// resolved inside the server's own folder for such files; each client has its own
// transfer, so no client can continue, read or cut off another's.
#include "platform/core/DurableFile.h"
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QFile>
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
    // The most blocks of data an upload may have, however short: its end block is
    // numbered 255 at the latest, and a refused upload's last block never 0, so a
    // block 1 after it starts an upload afresh (after a block 0 it could be block 257,
    // and no record tells which: docs/decisions.md). The largest file is that many full
    // blocks. A larger upload is refused as a write error and the old file stays;
    // SetUploadLimit can only lower the bytes.
    static constexpr int kMaxBlocks = 254;
    static constexpr qint64 kMaxUpload = kMaxBlocks * kMaxData;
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
    void SetUploadLimit(qint64 bytes) { m_uploadLimit = qMin(bytes, kMaxUpload); }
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
    // One client's upload. Writing: blocks from 1 on, each the next of the one before,
    // under one name, until the empty end block commits the file; the same block sent
    // again replaces its bytes. Refused: its later blocks are refused too, until a
    // block 1 starts afresh. Committed: its end block sent again (and an empty file's
    // second empty block) is answered done.
    struct Upload {
        enum State { Idle, Writing, Refused, Committed };
        State state = Idle;
        // The name field of the upload, up to its NUL: which upload a block belongs to.
        QByteArray name;
        // The sequence of its latest block: taken, refused, or its end block.
        unsigned char last = 0;
        std::unique_ptr<platform::SafeFile> file;
        QString path;
        qint64 written = 0;
        // Blocks of data taken (a block sent again counted once).
        int blocks = 0;
        // The latest block's bytes, written once the next block shows they stand.
        QByteArray pending;
        // What the folder held when this upload started (its own old file left out),
        // and how many uploads had ended in the folder by then.
        qint64 folderBase = 0;
        quint64 commitsSeen = 0;

        qint64 Size() const { return written + pending.size(); }
    };
    struct Transfer {
        bool reading = false;
        unsigned char nextReadSequence = 0;
        QByteArray outgoing;
        std::unique_ptr<QFile> readFile;
        Upload upload;
    };

    void answer(CClientSocket *client, unsigned char op, unsigned char status);
    void sendNextBlock(CClientSocket *client, Transfer &t, bool first);
    void startRead(CClientSocket *client, Transfer &t, const ServerMessage &record);
    void writeBlock(CClientSocket *client, Transfer &t, const ServerMessage &record);
    // Opens the file of an upload's first block; false when it cannot be made.
    bool startUpload(Upload &u, const char *nameField, const QByteArray &name);
    // Takes a block of the upload under way: the next one, or (again) the latest sent
    // once more; an empty one commits the file. False when it must be refused.
    bool takeBlock(Upload &u, unsigned char sequence, const char *data, int count, bool again);
    // The upload ends unwritten: its file keeps the old contents.
    void dropUpload(Upload &u);
    // Ends the upload unwritten, answers the failure and keeps refusing its blocks.
    void refuseWrite(CClientSocket *client, Upload &u, const QByteArray &name, unsigned char sequence);
    // Whether the upload, grown to size bytes, keeps the folder within its limit.
    bool folderTakes(Upload &u, qint64 size);
    static qint64 Blocks(qint64 bytes);

    QString m_folder;
    qint64 m_uploadLimit = kMaxUpload;
    qint64 m_folderLimit = kDefaultFolderLimit;
    quint64 m_commits = 0; // uploads that ended in the folder
    std::map<int, Transfer> m_transfers;
};
