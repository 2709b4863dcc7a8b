#include "server/FileService.h"

#include "platform/core/DurableFile.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/Profile.h"
#include "server/ClientSocket.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QFileInfo>
#include <cstring>

namespace {
int ReadInt32(const char *at)
{
    const auto *u = reinterpret_cast<const unsigned char *>(at);
    return static_cast<int>(quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24));
}

void PutInt32(char *at, int value)
{
    const auto v = static_cast<quint32>(value);
    for (int k = 0; k < 4; ++k)
        at[k] = char((v >> (8 * k)) & 0xFF);
}
} // namespace

QString CFileService::DefaultFolder()
{
    return CUtility::GetDataFolder(QStringLiteral("ServerFiles"));
}

CFileService::CFileService(const QString &folder)
{
    SetFolder(folder);
}

CFileService::~CFileService()
{
    for (auto &entry : m_transfers)
        dropUpload(entry.second.upload);
}

void CFileService::SetFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(folder);
}

void CFileService::ReadFolderLimitSetting()
{
    const int mib = platform::Profile(QStringLiteral("Veldmark2"))
                        .GetProfileInt(QStringLiteral("CONFIGURATION"), QString::fromLatin1(kFolderLimitKey), 0);
    m_folderLimit = mib > 0 ? qint64(mib) * 1024 * 1024 : kDefaultFolderLimit;
}

qint64 CFileService::Blocks(qint64 bytes)
{
    return qMax<qint64>(1, (bytes + kSpaceBlock - 1) / kSpaceBlock) * kSpaceBlock;
}

qint64 CFileService::FolderUsage(const QString &except) const
{
    // The files uploads under way write beside their targets count as those uploads do
    // (by what they took so far), not as files of the folder.
    QSet<QString> beside;
    for (const auto &entry : m_transfers) {
        if (const auto &file = entry.second.upload.file)
            beside.insert(file->BesidePath());
    }
    qint64 used = 0;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != except && !beside.contains(path))
            used += Blocks(it.fileInfo().size());
    }
    return used;
}

bool CFileService::folderTakes(Upload &u, qint64 size)
{
    // Another upload ended since this one looked: look at the folder again.
    if (u.commitsSeen != m_commits) {
        u.folderBase = FolderUsage(u.path);
        u.commitsSeen = m_commits;
    }
    qint64 total = u.folderBase + Blocks(size);
    for (const auto &entry : m_transfers) {
        const Upload &other = entry.second.upload;
        if (&other != &u && other.state == Upload::Writing)
            total += Blocks(other.Size());
    }
    return total <= m_folderLimit;
}

bool CFileService::IsReading(int clientId) const
{
    const auto it = m_transfers.find(clientId);
    return it != m_transfers.end() && it->second.reading;
}

bool CFileService::IsWriting(int clientId) const
{
    const auto it = m_transfers.find(clientId);
    return it != m_transfers.end() && it->second.upload.state == Upload::Writing;
}

QString CFileService::ResolveName(const char *field) const
{
    if (!field || !std::memchr(field, 0, kNameSize))
        return {};
    QString name = platform::fromCp1252Field(field, kNameSize);
    // Clients written for Windows may separate folders with a backslash.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return {};
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return {};
    }
    if (parts.last().isEmpty() || parts.last() == QLatin1String("."))
        return {};
    const QString path = QDir::cleanPath(m_folder + QLatin1Char('/') + name);
    if (!path.startsWith(m_folder + QLatin1Char('/')))
        return {};
    // A link inside the folder must not lead out of it, nor dangle where it might.
    const QString canonicalRoot = QFileInfo(m_folder).canonicalFilePath();
    const QString canonicalParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalParent.isEmpty())
        return {};
    if (canonicalParent != canonicalRoot && !canonicalParent.startsWith(canonicalRoot + QLatin1Char('/')))
        return {};
    const QFileInfo target(path);
    if (target.isSymLink()) {
        const QString dest = target.canonicalFilePath();
        if (dest.isEmpty() || !dest.startsWith(canonicalRoot + QLatin1Char('/')))
            return {};
    }
    return path;
}

void CFileService::answer(CClientSocket *client, unsigned char op, unsigned char status)
{
    const char bytes[2] = {char(op), char(status)};
    client->SendData(bytes, 2, MSG_FILE_TRANSFER);
}

void CFileService::sendNextBlock(CClientSocket *client, Transfer &t, bool first)
{
    char *b = t.outgoing.data();
    b[0] = char(OpWrite);
    b[1] = char(t.nextReadSequence++);
    qint64 got = t.readFile ? t.readFile->read(b + kDataOffset, kMaxData) : 0;
    if (got < 0)
        got = 0;
    std::memset(b + kDataOffset + got, 0, size_t(kMaxData - got));
    PutInt32(b + kCountOffset, int(got));
    // The first block goes out even when empty; an empty later block ends the read.
    if (got == 0 && !first) {
        t.reading = false;
        t.readFile.reset();
    }
    client->SendData(b, kBlockSize, MSG_FILE_TRANSFER);
}

void CFileService::dropUpload(Upload &u)
{
    u.file.reset(); // what it wrote beside goes with it
    u.path.clear();
    u.written = 0;
    u.blocks = 0;
    u.pending.clear();
    u.state = Upload::Idle;
}

void CFileService::startRead(CClientSocket *client, Transfer &t, const ServerMessage &record)
{
    dropUpload(t.upload);
    t.reading = false;
    t.readFile.reset();
    const QString path = record.DataLength() >= kCountOffset ? ResolveName(record.payload.data() + kNameOffset) : QString();
    auto file = std::make_unique<QFile>(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly)) {
        answer(client, OpRead, 0);
        return;
    }
    t.readFile = std::move(file);
    t.outgoing = QByteArray(kBlockSize, '\0');
    std::memcpy(t.outgoing.data() + kNameOffset, record.payload.data() + kNameOffset, kNameSize);
    t.nextReadSequence = 1;
    t.reading = true;
    sendNextBlock(client, t, true);
}

void CFileService::refuseWrite(CClientSocket *client, Upload &u, const QByteArray &name, unsigned char sequence)
{
    dropUpload(u);
    u.state = Upload::Refused;
    u.name = name;
    u.last = sequence;
    answer(client, OpWrite, 0);
}

bool CFileService::startUpload(Upload &u, const char *nameField, const QByteArray &name)
{
    dropUpload(u);
    const QString path = ResolveName(nameField);
    auto file = std::make_unique<platform::SafeFile>(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file->Open())
        return false;
    u.state = Upload::Writing;
    u.file = std::move(file);
    u.path = path;
    u.name = name;
    // The file it replaces no longer counts once this one is in.
    u.folderBase = FolderUsage(path);
    u.commitsSeen = m_commits;
    return true;
}

bool CFileService::takeBlock(Upload &u, unsigned char sequence, const char *data, int count, bool again)
{
    // A block sent again replaces the bytes it carried before (a true resend carries
    // the same; a client starting again after one block, its new first block).
    if (again) {
        u.pending.clear();
    } else if (!u.pending.isEmpty()) {
        if (!u.file->Write(u.pending))
            return false;
        u.written += u.pending.size();
        u.pending.clear();
    }
    // Even an empty file takes a block: the folder's limit bounds how many there are.
    const int blocks = u.blocks - (again && u.blocks > 0 ? 1 : 0) + (count != 0 ? 1 : 0);
    if (blocks > kMaxBlocks || u.written + count > m_uploadLimit || !folderTakes(u, u.written + count))
        return false;
    u.blocks = blocks;
    u.last = sequence;
    if (count != 0) {
        u.pending = QByteArray(data, count);
        return true;
    }
    if (!u.file->Commit())
        return false;
    u.file.reset();
    ++m_commits;
    u.state = Upload::Committed;
    return true;
}

void CFileService::writeBlock(CClientSocket *client, Transfer &t, const ServerMessage &record)
{
    Upload &u = t.upload;
    const char *p = record.payload.data();
    const unsigned char sequence = static_cast<unsigned char>(p[1]);
    const int count = record.DataLength() >= kDataOffset ? ReadInt32(p + kCountOffset) : -1;
    // The name field up to its NUL, only as a mark of which upload a block belongs to.
    const QByteArray name = record.DataLength() >= kCountOffset
        ? QByteArray(p + kNameOffset, int(qstrnlen(p + kNameOffset, kNameSize)))
        : QByteArray();
    // The data must lie inside the block and inside what the record says it carries.
    const bool valid = count >= 0 && count <= kMaxData && kDataOffset + count <= record.DataLength();
    const bool same = name == u.name;
    const auto next = static_cast<unsigned char>(u.last + 1);
    auto take = [&](bool again) {
        if (valid && takeBlock(u, sequence, p + kDataOffset, count, again))
            answer(client, OpWrite, 1);
        else
            refuseWrite(client, u, name, sequence);
    };

    switch (u.state) {
    case Upload::Writing:
        // The upload limit keeps the sequence from coming back to 1.
        if (same && (sequence == u.last || sequence == next)) {
            take(sequence == u.last);
            return;
        }
        break;
    case Upload::Refused:
        // The refused upload goes on, or sends a block again: its later blocks must not
        // become a file of their own. Its end block ends it. A block 1 starts afresh,
        // unless it follows a block 0 of that upload (which goes on past 256 blocks).
        if (sequence != 1 || (same && u.last == 0)) {
            u.name = name;
            u.last = sequence;
            if (same && valid && count == 0)
                u.state = Upload::Idle;
            answer(client, OpWrite, 0);
            return;
        }
        break;
    case Upload::Committed:
        // Its end block sent again when the answer was lost, or the second empty block
        // with which an empty file is sent: done already. An empty block 1 is a new
        // (empty) upload, which writes its file.
        if (same && valid && count == 0 && sequence != 1 && (sequence == u.last || sequence == next)) {
            answer(client, OpWrite, 1);
            return;
        }
        break;
    case Upload::Idle:
        break;
    }
    // Not a block of the upload under way, which ends unwritten. Block 0 counts as sent
    // already when none is (nothing written yet); a file is made only from a first block.
    const bool wasWriting = u.state == Upload::Writing;
    dropUpload(u);
    if (sequence == 0 && !wasWriting) {
        answer(client, OpWrite, 1);
        return;
    }
    if (sequence != 1 || !valid || !startUpload(u, p + kNameOffset, name)) {
        refuseWrite(client, u, name, sequence);
        return;
    }
    take(false);
}

void CFileService::ServeFile(CClientSocket *client, const ServerMessage &record)
{
    if (!client)
        return;
    Transfer &t = m_transfers[client->GetId()];
    const auto op = static_cast<unsigned char>(record.payload[0]);
    if (t.reading) {
        // A whole new read request starts over; anything else acknowledges.
        if (op == OpRead && record.DataLength() >= kCountOffset) {
            startRead(client, t, record);
            return;
        }
        if (record.length != 0 && record.payload[1] != 0)
            sendNextBlock(client, t, false);
        return;
    }
    if (op == OpRead)
        startRead(client, t, record);
    else if (op == OpWrite)
        writeBlock(client, t, record);
}

void CFileService::ForgetClient(int clientId)
{
    const auto it = m_transfers.find(clientId);
    if (it == m_transfers.end())
        return;
    dropUpload(it->second.upload);
    m_transfers.erase(it);
}
