#pragma once
// The file service: clients copy files to and from the server PC in blocks of up to
// 1024 bytes (FileBlock records of MSG_FILE_TRANSFER). Names from the network are
// resolved inside the server's own folder for such files; each client has its own
// transfer, so no client can continue, read or cut off another's.
#include "model/ServerMessage.h"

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

    // The per-user folder "ServerFiles", created when missing.
    static QString DefaultFolder();
    explicit CFileService(const QString &folder = DefaultFolder());
    ~CFileService();

    void SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }
    void SetUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    qint64 UploadLimit() const { return m_uploadLimit; }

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
        qint64 written = 0;
        unsigned char lastWritten = 0;
    };

    void answer(CClientSocket *client, unsigned char op, unsigned char status);
    void sendNextBlock(CClientSocket *client, Transfer &t, bool first);
    void startRead(CClientSocket *client, Transfer &t, const ServerMessage &record);
    void writeBlock(CClientSocket *client, Transfer &t, const ServerMessage &record);
    static void endWrite(Transfer &t, bool commit, bool *ok = nullptr);

    QString m_folder;
    qint64 m_uploadLimit = kDefaultUploadLimit;
    std::map<int, Transfer> m_transfers;
};
