#include "server/FileService.h"

#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/Profile.h"
#include "server/ClientSocket.h"

#include <QDir>
#include <QDirIterator>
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
        endWrite(entry.second, false);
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
    qint64 used = 0;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != except)
            used += Blocks(it.fileInfo().size());
    }
    return used;
}

bool CFileService::folderTakes(Transfer &t, qint64 count)
{
    // Another upload ended since this one looked: look at the folder again.
    if (t.commitsSeen != m_commits) {
        t.folderBase = FolderUsage(t.writePath);
        t.commitsSeen = m_commits;
    }
    qint64 total = t.folderBase + Blocks(t.written + count);
    for (const auto &entry : m_transfers) {
        const Transfer &other = entry.second;
        if (&other != &t && other.writeFile)
            total += Blocks(other.written);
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
    return it != m_transfers.end() && it->second.writeFile != nullptr;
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

void CFileService::endWrite(Transfer &t, bool commit, bool *ok)
{
    bool done = false;
    if (t.writeFile) {
        if (commit)
            done = t.writeFile->commit();
        else
            t.writeFile->cancelWriting();
        t.writeFile.reset();
        if (done)
            ++m_commits;
    }
    t.writePath.clear();
    t.written = 0;
    t.lastWritten = 0;
    if (ok)
        *ok = done;
}

void CFileService::startRead(CClientSocket *client, Transfer &t, const ServerMessage &record)
{
    endWrite(t, false);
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

void CFileService::refuseWrite(CClientSocket *client, Transfer &t, const QByteArray &name, unsigned char sequence)
{
    endWrite(t, false);
    t.ended = false;
    t.refused = true;
    t.name = name;
    t.lastSeen = sequence;
    answer(client, OpWrite, 0);
}

void CFileService::writeBlock(CClientSocket *client, Transfer &t, const ServerMessage &record)
{
    const char *p = record.payload.data();
    const unsigned char sequence = static_cast<unsigned char>(p[1]);
    const int count = record.DataLength() >= kDataOffset ? ReadInt32(p + kCountOffset) : -1;
    // The name field up to its NUL, only as a mark of which upload a block belongs to.
    const QByteArray name = record.DataLength() >= kCountOffset
        ? QByteArray(p + kNameOffset, int(qstrnlen(p + kNameOffset, kNameSize)))
        : QByteArray();
    // The data must lie inside the block and inside what the record says it carries.
    const bool valid = count >= 0 && count <= kMaxData && kDataOffset + count <= record.DataLength();

    // A refused upload that goes on (its next block, or one sent again) is refused
    // again: its later blocks must not become a file of their own.
    if (t.refused) {
        if (name == t.name && (sequence == t.lastSeen || sequence == static_cast<unsigned char>(t.lastSeen + 1))) {
            t.lastSeen = sequence;
            // Its end block ends it: the next upload may start with any first block.
            if (valid && count == 0)
                t.refused = false;
            answer(client, OpWrite, 0);
            return;
        }
        t.refused = false;
    }

    if (t.writeFile) {
        if (name == t.name && sequence == t.lastWritten) {
            answer(client, OpWrite, 1);
            return;
        }
        // Only the next block of the same upload continues it; a first block starts
        // a new one, anything else ends it unwritten.
        if (name != t.name || sequence != static_cast<unsigned char>(t.lastWritten + 1)) {
            endWrite(t, false);
            if (sequence != 1) {
                refuseWrite(client, t, name, sequence);
                return;
            }
        }
    } else {
        // Block 0 counts as sent already (nothing written yet). So does an end block
        // right after the upload just committed: its own sent again when its answer
        // was lost, or the second empty block with which an empty file is sent.
        const bool afterEnd =
            sequence == t.endSequence || (sequence != 1 && sequence == static_cast<unsigned char>(t.endSequence + 1));
        if (sequence == 0 || (t.ended && valid && count == 0 && afterEnd && name == t.name)) {
            answer(client, OpWrite, 1);
            return;
        }
        // A file is made only from an upload's first block on.
        if (sequence != 1) {
            refuseWrite(client, t, name, sequence);
            return;
        }
    }
    if (!valid) {
        refuseWrite(client, t, name, sequence);
        return;
    }
    if (!t.writeFile) {
        const QString path = ResolveName(p + kNameOffset);
        auto file = std::make_unique<QSaveFile>(path);
        if (path.isEmpty() || QFileInfo(path).isDir() || !file->open(QIODevice::WriteOnly)) {
            refuseWrite(client, t, name, sequence);
            return;
        }
        t.writeFile = std::move(file);
        t.writePath = path;
        t.name = name;
        t.ended = false;
        // The file it replaces no longer counts once this one is in.
        t.folderBase = FolderUsage(path);
        t.commitsSeen = m_commits;
    }
    // Even an empty file takes a block: the folder's limit bounds how many there are.
    if (!folderTakes(t, count)) {
        refuseWrite(client, t, name, sequence);
        return;
    }
    if (count != 0) {
        if (t.written + count > m_uploadLimit || t.writeFile->write(p + kDataOffset, count) != count) {
            refuseWrite(client, t, name, sequence);
            return;
        }
        t.written += count;
        t.lastWritten = sequence;
        answer(client, OpWrite, 1);
        return;
    }
    bool ok = false;
    endWrite(t, true, &ok);
    if (!ok) {
        refuseWrite(client, t, name, sequence);
        return;
    }
    t.ended = true;
    t.endSequence = sequence;
    answer(client, OpWrite, 1);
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
    endWrite(it->second, false);
    m_transfers.erase(it);
}
