#include "platform/core/DurableFile.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
platform::Hook<SyncCall> &folderSync()
{
    static platform::Hook<SyncCall> hook("SetFolderSyncCall", ::fsync);
    return hook;
}

int openBeside(int folder, const char *name, int flags, int mode)
{
    return ::openat(folder, name, flags, mode);
}

platform::Hook<BesideOpenCall> &besideOpen()
{
    static platform::Hook<BesideOpenCall> hook("SetBesideOpenCall", openBeside);
    return hook;
}

int writeAccess(int folder, const char *name, int mode, int flags)
{
    return ::faccessat(folder, name, mode, flags);
}

int lockBeside(int fd, BesideLock kind)
{
    if (kind == BesideLock::Flock)
        return ::flock(fd, LOCK_EX | LOCK_NB);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole);
}

platform::Hook<BesideLockCall> &besideLock()
{
    static platform::Hook<BesideLockCall> hook("SetBesideLockCall", lockBeside);
    return hook;
}

platform::Hook<WriteAccessCall> &mayWrite()
{
    static platform::Hook<WriteAccessCall> hook("SetWriteAccessCall", writeAccess);
    return hook;
}

platform::Hook<AppendWriteCall> &appendWrite()
{
    static platform::Hook<AppendWriteCall> hook("SetAppendWriteCall", ::write);
    return hook;
}

Saved notSaved(const QString &reason)
{
    return {Saved::Kind::NotSaved, reason};
}

Saved notSaved(int code)
{
    return notSaved(SystemReason(code));
}

// The system's words for the call that just failed; Qt's own where the system left none.
QString lastReason(const QFileDevice &file)
{
    return errno != 0 ? SystemReason(errno) : file.errorString();
}

// The folder open as fd synced; the system's error, 0 on success.
int syncFolder(int fd)
{
    const int error = folderSync().Get()(fd) == 0 ? 0 : errno;
    // A file system that cannot sync a folder (some network ones) keeps no rename the
    // less for it.
    return error == EINVAL || error == EROFS ? 0 : error;
}

// After the rename: the file is saved whatever the folder's sync says.
Saved afterRename(int code)
{
    if (code != 0)
        return {Saved::Kind::FolderNotSynced, SystemReason(code)};
    return {Saved::Kind::Whole, {}};
}

Saved afterRename(const QString &path)
{
    return afterRename(syncFolderOf(path));
}

bool writeAll(int fd, const char *data, qint64 size, off_t at)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size_t(size), at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        size -= put;
        at += put;
    }
    return true;
}

// Copies every byte of source into fd from its start; false with errno set.
bool copyAll(int source, int fd)
{
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(source, piece.data(), size_t(piece.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(fd, piece.constData(), got, at))
            return false;
        at += got;
    }
}

// The file's own bytes replaced where it is: its room is taken first, so a disk without
// it leaves the old bytes as they were.
Saved copyInPlace(const QByteArray &target, int source, off_t size)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return notSaved(errno);
    int code = size > 0 ? ::posix_fallocate(fd, 0, size) : 0;
    if (code == 0)
        code = copyAll(source, fd) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code == 0 ? Saved{Saved::Kind::Whole, {}} : notSaved(code);
}
} // namespace

QString Saved::Text(const QString &path) const
{
    switch (m_kind) {
    case Kind::Whole:
        return {};
    case Kind::FolderNotSynced:
        return Loc("Il file %1 è stato salvato, ma non è stato possibile sincronizzare la sua cartella: %2.")
            .arg(QDir::toNativeSeparators(path), m_reason);
    case Kind::NotSaved:
        break;
    }
    return CannotWriteText(path, m_reason);
}

QString CannotWriteText(const QString &path, const QString &reason)
{
    return Loc("Impossibile scrivere il file %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

QString FollowedLinks(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

namespace {
// The file a save replaces, from a folder open as folder (owned): the folder holding the file read
// through name (name becomes its name there), or -1 with errno set.
int followedLinksAt(int folder, QByteArray &name)
{
    for (int depth = 0; depth < 40; ++depth) {
        char buffer[4096];
        const ssize_t n = ::readlinkat(folder, name.constData(), buffer, sizeof buffer);
        if (n < 0 && !name.isEmpty())
            return folder; // no link (or nothing there yet): the name itself
        const int error = n < 0 ? EISDIR : n == ssize_t(sizeof buffer) ? ENAMETOOLONG : 0;
        if (error != 0) {
            ::close(folder);
            errno = error;
            return -1;
        }
        const QByteArray link(buffer, n);
        const qsizetype slash = link.lastIndexOf('/');
        name = link.mid(slash + 1);
        if (slash < 0)
            continue;
        const QByteArray path = slash == 0 ? QByteArray("/") : link.left(slash);
        // An absolute link is the system's path, a relative one goes from the folder.
        const int next = ::openat(folder, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error2 = errno;
        ::close(folder);
        if (next < 0) {
            errno = error2;
            return -1;
        }
        folder = next;
    }
    ::close(folder);
    errno = ELOOP;
    return -1;
}

// Where the folder open as fd is now, as the system names it.
QString folderPath(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}
} // namespace

BesideFile::BesideFile(const QString &target) : m_target(FollowedLinks(target)) {}

BesideFile::BesideFile(int folderFd, const QString &name)
{
    m_name = QFile::encodeName(name);
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    m_folder = copy < 0 ? -1 : followedLinksAt(copy, m_name);
    if (m_folder < 0) {
        m_folderError = errno != 0 ? errno : EBADF;
        m_target = name;
    } else {
        m_target = folderPath(m_folder) + QLatin1Char('/') + QFile::decodeName(m_name);
    }
}

BesideFile::~BesideFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_opened)
        ::unlinkat(m_folder, m_beside.constData(), 0);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folder >= 0)
        ::close(m_folder);
}

namespace {
enum class Lock {
    Taken,
    HeldByAnother,
    None, // the file system has no such lock
};

Lock lockOne(int fd, BesideLock kind)
{
    if (besideLock().Get()(fd, kind) == 0)
        return Lock::Taken;
    // Anything but "held" (EINVAL, ENOLCK, EOPNOTSUPP...) is a file system without it.
    return errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? Lock::HeldByAnother : Lock::None;
}

// The lock of a new file beside a target: the open file description's, else flock
// where only that is had; None where neither is (the file is written all the same).
Lock lockNew(int fd)
{
    const Lock described = lockOne(fd, BesideLock::Description);
    return described == Lock::None ? lockOne(fd, BesideLock::Flock) : described;
}

// No write beside holds the file open as fd, as far as a lock can tell: every lock a
// writer may hold taken here, and at least one of them had.
bool heldByNoWrite(int fd)
{
    const Lock described = lockOne(fd, BesideLock::Description);
    if (described == Lock::HeldByAnother)
        return false;
    const Lock whole = lockOne(fd, BesideLock::Flock);
    return whole != Lock::HeldByAnother && (described == Lock::Taken || whole == Lock::Taken);
}

// The file open as fd is the one name names in folder.
bool namedThere(int folder, const char *name, int fd)
{
    struct stat there {};
    struct stat held {};
    return ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
        && there.st_dev == held.st_dev && there.st_ino == held.st_ino;
}

constexpr int kBesideLetters = 6;

// The target's name and the mark, its name cut (never inside a character) where the new
// file's whole name would be longer than a name may be.
QByteArray besidePrefix(QByteArray name)
{
    const qsizetype room = NAME_MAX - qsizetype(sizeof kBesideMark - 1) - kBesideLetters;
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return name + kBesideMark;
}
} // namespace

QString BesidePrefix(const QString &path)
{
    return QFile::decodeName(besidePrefix(QFile::encodeName(QFileInfo(path).fileName())));
}

int BesideFile::Open()
{
    if (m_opened || m_fd >= 0)
        return EBUSY;
    if (m_folderError != 0)
        return m_folderError;
    if (m_folder < 0) {
        m_folder =
            ::open(QFile::encodeName(QFileInfo(m_target).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return errno;
        m_name = QFile::encodeName(QFileInfo(m_target).fileName());
    }
    struct stat old {};
    const bool exists = ::fstatat(m_folder, m_name.constData(), &old, 0) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;
    // A file the user may not write is not replaced behind their back.
    if (exists && mayWrite().Get()(m_folder, m_name.constData(), W_OK, 0) != 0)
        return errno;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray prefix = besidePrefix(m_name);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_beside = prefix;
        for (int i = 0; i < kBesideLetters; ++i)
            m_beside += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        m_fd = besideOpen().Get()(m_folder, m_beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0666);
        if (m_fd < 0 && errno != EEXIST)
            return errno;
        // Held from now on: the start of a program that removes what a killed write
        // left takes it for such a file until then, and removes it (another name, then).
        // Where the file system has no lock it is written unheld: such a start leaves
        // every file there.
        if (m_fd >= 0 && (lockNew(m_fd) == Lock::HeldByAnother || !namedThere(m_folder, m_beside.constData(), m_fd))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        return EEXIST;
    m_opened = true;
    // The file keeps the permissions it had.
    if (exists && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        return errno;
    return 0;
}

QString BesideFile::BesidePath() const
{
    return m_opened ? QFileInfo(m_target).path() + QLatin1Char('/') + QFile::decodeName(m_beside) : QString();
}

int BesideFile::Write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return EBADF;
    if (!writeAll(m_fd, bytes.constData(), bytes.size(), off_t(m_written)))
        return errno;
    m_written += bytes.size();
    return 0;
}

Saved BesideFile::Commit()
{
    if (!m_opened)
        return notSaved(EBADF);
    int code = ::fsync(m_fd) == 0 ? 0 : errno;
    // Its lock is held through its rename by a second descriptor of the file.
    m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (::close(m_fd) != 0 && code == 0)
        code = errno;
    m_fd = -1;
    if (code == 0 && ::renameat(m_folder, m_beside.constData(), m_folder, m_name.constData()) != 0)
        code = errno;
    if (code != 0)
        return notSaved(code); // the new file is removed with this object
    m_opened = false;
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
    return afterRename(syncFolder(m_folder));
}

QStringList RemoveLeftBeside(const QString &target)
{
    const QString followed = FollowedLinks(target);
    const QFileInfo info(followed);
    const QString prefix = BesidePrefix(followed);
    QStringList removed;
    const QByteArray folderPath = QFile::encodeName(info.path());
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return removed;
    // Compared as they stand: a name filter would take the target's own brackets and
    // question marks as patterns.
    const QStringList names = QDir(info.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString tail = name.mid(prefix.size());
        if (!name.startsWith(prefix) || tail.size() != kBesideLetters
            || std::any_of(tail.begin(), tail.end(),
                           [](QChar c) { return c.unicode() > 127 || !c.isLetterOrNumber(); }))
            continue;
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::openat(folder, encoded.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        // Only a file of the user's that no write holds, still at its name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && heldByNoWrite(fd)
            && namedThere(folder, encoded.constData(), fd) && ::unlinkat(folder, encoded.constData(), 0) == 0)
            removed.append(info.path() + QLatin1Char('/') + name);
        ::close(fd);
    }
    ::close(folder);
    return removed;
}

int RemoveFile(const QString &path)
{
    if (path.isEmpty())
        return ENOENT;
    const QByteArray name = QFile::encodeName(path);
    // unlink takes no folder (EISDIR) and never follows the last link.
    return ::unlink(name.constData()) == 0 ? 0 : errno;
}

SafeFile::SafeFile(const QString &path) : m_path(path), m_beside(path) {}

SafeFile::~SafeFile() = default;

bool SafeFile::Open()
{
    // Unbuffered: a write the disk takes in part is tried again for the rest, so the
    // one that fails gives the system's reason (a buffered flush says only that it fell
    // short).
    const int code = m_beside.Open();
    if (code == 0
        && m_file.open(m_beside.Descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle))
        return true;
    m_failed = true;
    m_reason = code != 0 ? SystemReason(code) : m_file.errorString();
    return false;
}

bool SafeFile::Write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    m_pending.append(data, size);
    return m_pending.size() < kPiece || drain();
}

QIODevice &SafeFile::Device()
{
    drain();
    return m_file;
}

bool SafeFile::drain()
{
    for (qsizetype at = 0; !m_failed && at < m_pending.size();) {
        errno = 0;
        const qint64 put = m_file.write(m_pending.constData() + at, m_pending.size() - at);
        if (put <= 0) {
            m_failed = true;
            m_reason = lastReason(m_file);
        }
        at += qMax<qint64>(put, 0);
    }
    m_pending.clear();
    return !m_failed;
}

Saved SafeFile::Commit()
{
    if (m_file.isOpen())
        drain();
    // A write through Device() that failed: its reason, before the commit says its own.
    if (!m_failed && m_file.error() != QFileDevice::NoError) {
        m_failed = true;
        m_reason = m_file.errorString();
    }
    const bool open = m_file.isOpen();
    m_file.close();
    if (m_failed || !open)
        return notSaved(m_reason.isEmpty() ? m_file.errorString() : m_reason);
    return m_beside.Commit();
}

QString SafeFile::Reason() const
{
    return m_reason;
}

Saved WriteFileSafely(const QString &path, const QByteArray &bytes)
{
    SafeFile file(path);
    if (!file.Open())
        return notSaved(file.Reason());
    file.Write(bytes);
    return file.Commit();
}

Saved MoveIntoPlace(const QString &beside, const QString &target)
{
    if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(target).constData()) != 0)
        return notSaved(errno);
    return afterRename(target);
}

Saved CopyFileSafely(const QString &path, int source)
{
    struct stat from {};
    if (::fstat(source, &from) != 0)
        return notSaved(errno);
    BesideFile beside(path);
    if (const int code = beside.Open(); code != 0) {
        // A folder that takes no new file may still hold a file the user may write.
        const bool folderRefused = code == EACCES || code == EPERM || code == EROFS;
        const QByteArray target = QFile::encodeName(beside.Target());
        struct stat old {};
        if (folderRefused && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)
            && mayWrite().Get()(AT_FDCWD, target.constData(), W_OK, 0) == 0)
            return copyInPlace(target, source, from.st_size);
        return notSaved(code);
    }
    if (!copyAll(source, beside.Descriptor()))
        return notSaved(errno);
    return beside.Commit();
}

SyncCall SetFolderSyncCall(SyncCall call)
{
    return folderSync().Set(call ? call : ::fsync);
}

BesideOpenCall SetBesideOpenCall(BesideOpenCall call)
{
    return besideOpen().Set(call ? call : openBeside);
}

BesideLockCall SetBesideLockCall(BesideLockCall call)
{
    return besideLock().Set(call ? call : lockBeside);
}

WriteAccessCall SetWriteAccessCall(WriteAccessCall call)
{
    return mayWrite().Set(call ? call : writeAccess);
}

int syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = syncFolder(fd);
    ::close(fd);
    return error;
}

bool AppendWhole(const QString &path, const QByteArray &bytes, const QByteArray &head, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    bool made = false;
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        made = fd >= 0;
    }
    if (fd < 0) {
        if (reason)
            *reason = SystemReason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        if (reason)
            *reason = SystemReason(code);
        return false;
    }
    const off_t before = st.st_size;
    const QByteArray out = before == 0 ? head + bytes : bytes;
    const char *data = out.constData();
    qint64 left = out.size();
    int code = 0;
    while (left > 0) {
        const ssize_t put = appendWrite().Get()(fd, data, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            code = put == 0 ? EIO : errno;
            break;
        }
        data += put;
        left -= put;
    }
    if (code != 0) {
        // What went in of them comes out again; a file that held nothing goes.
        const bool cut = ::ftruncate(fd, before) == 0;
        if (made || (cut && before == 0))
            ::unlink(name.constData());
    }
    ::close(fd);
    if (code != 0 && reason)
        *reason = SystemReason(code);
    return code == 0;
}

AppendWriteCall SetAppendWriteCall(AppendWriteCall call)
{
    return appendWrite().Set(call ? call : ::write);
}

Saved commitDurably(QSaveFile &file, QString *error)
{
    const QString path = file.fileName();
    auto refused = [&](const QString &reason) {
        if (error)
            *error = reason;
        return notSaved(reason);
    };
    // A commit alone takes a failed flush of the last bytes (a full disk) for success
    // and leaves the file short: the buffer is flushed first.
    errno = 0;
    if (!file.isOpen() || !file.flush()) {
        const QString reason = lastReason(file);
        file.cancelWriting();
        return refused(reason);
    }
    errno = 0;
    if (!file.commit())
        return refused(lastReason(file));
    return afterRename(path);
}

} // namespace platform
