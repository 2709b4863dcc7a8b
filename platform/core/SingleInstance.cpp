#include "platform/core/SingleInstance.h"

#include "platform/core/Locale.h"
#include "platform/core/System.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {
// The process the system lists as holding a flock on the file open as fd (0: none
// found). What a copy says of itself goes with its lock files when a clean-up removes
// them; the lock on its data folder stays, and the system knows whose it is.
qint64 flockHolder(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    auto hex = [](unsigned n) { return QByteArray::number(n, 16).rightJustified(2, '0'); };
    const QByteArray node =
        hex(major(st.st_dev)) + ':' + hex(minor(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    // "1: FLOCK ADVISORY WRITE <process> <major>:<minor>:<inode> 0 EOF" ("->" marks a waiter).
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == node)
            return fields.at(4).toLongLong();
    }
    return 0;
}

QString modeText(int mode)
{
    return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'));
}

// The runtime folder the XDG rules name, when it is the user's own folder (no symbolic
// link) of mode 0700 as they ask; else empty, and when one was named, why it is not used.
QString fitRuntimeFolder(QString *unfit = nullptr)
{
    // A relative path in the variable is invalid and ignored.
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(named))
        return {};
    const QString folder = QDir::cleanPath(named);
    struct stat st {};
    QString why;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISLNK(st.st_mode))
        why = CLocale::Tr(QStringLiteral("è un collegamento simbolico"));
    else if (!S_ISDIR(st.st_mode))
        why = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    else if (st.st_uid != ::geteuid())
        why = CLocale::Tr(QStringLiteral("appartiene a un altro utente (uid %1)")).arg(st.st_uid);
    else if ((st.st_mode & 07777) != 0700)
        why = CLocale::Tr(QStringLiteral("ha i permessi %1 invece di 0700")).arg(modeText(int(st.st_mode & 07777)));
    if (why.isEmpty())
        return folder;
    if (unfit)
        *unfit = folder + QStringLiteral(": ") + why;
    return {};
}

// An exclusive lock of one byte of the open file, held as long as the file is open in
// this process (an open file description's lock, as flock's).
bool lockByte(int fd, qint64 byte)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(byte);
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// The folder below the home the guard uses without a runtime folder.
QString cacheFolder()
{
    // Without one, below the user's home: a folder in the temporary folder could be
    // made first by anyone. One per host, for a home shared between machines.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home)) {
            const passwd *user = ::getpwuid(::geteuid());
            home = user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QStringLiteral("/");
        }
        cache = home + QStringLiteral("/.cache");
    }
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir::cleanPath(cache + QStringLiteral("/veldmark-") + (host.isEmpty() ? QStringLiteral("host") : host));
}
} // namespace

namespace {
// The data folder this process holds as its writer, and its path when it was had.
struct WriterFolder {
    const SingleInstance *guard = nullptr;
    QString path;
    HeldFolder held;
};
WriterFolder &writerFolder()
{
    static WriterFolder folder;
    return folder;
}
} // namespace

QString SingleInstance::Folder()
{
    if (const QString runtime = fitRuntimeFolder(); !runtime.isEmpty())
        return runtime;
    return cacheFolder();
}

QString SingleInstance::DataFolder()
{
    // Not made here: a copy that finds the folder held by another (renamed under it)
    // never makes an empty one in its place; the guard makes it once it is the first.
    return QDir::cleanPath(suiteDataPath(QStringLiteral("Config")));
}

qint64 SingleInstance::folderByte(const QString &data)
{
    // Each data folder (as a symbolic link or ".." reach it) has a byte of its own to
    // lock: copies for other data folders run side by side. A folder that is not there
    // (renamed under its holder) is named as its holder named it: from the nearest
    // folder above it that is there.
    QString canonical = QFileInfo(data).canonicalFilePath();
    QString missing;
    for (QString at = data; canonical.isEmpty() && !at.isEmpty() && at != QStringLiteral("/");) {
        missing.prepend(QLatin1Char('/') + QFileInfo(at).fileName());
        at = QFileInfo(at).path();
        if (const QString above = QFileInfo(at).canonicalFilePath(); !above.isEmpty())
            canonical = (above == QStringLiteral("/") ? QString() : above) + missing;
    }
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? data : canonical), QCryptographicHash::Sha256);
    qint64 slot = 0;
    for (int i = 0; i < 6; ++i)
        slot = (slot << 8) | quint8(digest.at(i));
    return kSlotsFrom + slot;
}

bool SingleInstance::HeldByWriter(const QString &name, const QString &dataFolder)
{
    const qint64 byte = folderByte(QDir::cleanPath(dataFolder));
    QStringList folders = {cacheFolder()};
    if (const QString runtime = fitRuntimeFolder(); !runtime.isEmpty())
        folders.prepend(runtime);
    for (const QString &folder : std::as_const(folders)) {
        // Only looked at: a lock file that is not there is not made.
        const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = off_t(byte);
        range.l_len = 1;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

SingleInstance::SingleInstance(const QString &name, const QString &dataFolder, Hold hold)
{
    const QString data = QDir::cleanPath(dataFolder);
    // In the lock naming the copy, each data folder has a byte of its own.
    const qint64 runtimeByte = folderByte(data);

    const bool runtime = !fitRuntimeFolder(&m_runtimeUnfit).isEmpty();
    // The writer of the folder takes its byte in two folders of the user's: where one of
    // them cannot be (a read-only home, a cache folder that cannot be made), the other
    // still meets every other copy.
    const bool two = runtime && hold == Hold::DataFolderToo;
    // The data folder renamed under the writer holding it: a copy started meanwhile
    // (with another runtime folder, which would meet the writer only below the home)
    // makes no empty folder in its place to learn that it is refused.
    if (hold == Hold::DataFolderToo && !QFileInfo::exists(data) && HeldByWriter(name, data)) {
        // What the writer says of itself: in both of its locks.
        auto lockOf = [&name](const QString &folder) {
            const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
            return ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        };
        m_cacheFd = lockOf(cacheFolder());
        m_fd = lockOf(Folder());
        m_heldInRuntime = true;
        return;
    }
    m_first = lockByteIn(Folder(), !runtime, name, runtimeByte, &m_fd);
    if (!m_first && two && m_refusal == Refusal::System)
        m_first = setUntaken(cacheFolder());
    if (!m_first) {
        // What the copy holding it says of itself is read from the data folder's lock.
        if (!failed()) {
            m_heldInRuntime = true;
            openHolderInfo(data, name);
        }
        return;
    }

    // The data folder, however this copy found the folder above: another copy whose
    // environment names another runtime folder meets this one here.
    m_first = false;
    if (const int error = makeFolders(data, 0777); error != 0) {
        refuse(data, Refusal::System, error);
        return;
    }
    const int dataDir = ::open(QFile::encodeName(data).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dataDir < 0) {
        refuse(data, Refusal::System, errno);
        return;
    }
    m_first = lockIn(dataDir, data, name, &m_dataFd);
    // A lock file can be removed or replaced under the copy holding it (a clean-up, a
    // restore, a sync); the folder itself cannot while it is held open, so the copy
    // that writes the folder's files holds that too.
    if (m_first && hold == Hold::DataFolderToo) {
        if (::flock(dataDir, LOCK_EX | LOCK_NB) == 0) {
            m_folderFd = dataDir;
        } else {
            m_first = false;
            if (errno != EWOULDBLOCK)
                refuse(data, Refusal::System, errno);
            else
                m_folderHolder = flockHolder(dataDir);
        }
    }
    m_heldInData = !m_first && !failed();
    if (m_folderFd != dataDir)
        ::close(dataDir);
    // The folder itself can be moved aside and a copy put in its place: a copy started
    // without the first one's runtime folder would find both of the locks above free.
    // The byte below the home is taken whatever the runtime folder, last, so that a
    // folder that cannot be made is said as the data folder's.
    if (m_first && two) {
        m_first = lockByteIn(cacheFolder(), true, name, runtimeByte, &m_cacheFd);
        if (!m_first && m_refusal == Refusal::System && m_untaken.isEmpty())
            m_first = setUntaken(Folder());
        if (!m_first && m_folderFd >= 0) {
            ::close(m_folderFd);
            m_folderFd = -1;
        }
    } else if (!m_first && !failed()) {
        // The lock file removed under the holder: what it says of itself is below the home.
        const QByteArray file = QFile::encodeName(cacheFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"));
        m_cacheFd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    }
    if (m_first && m_folderFd >= 0)
        writerFolder() = {this, data, HeldFolder(m_folderFd)};
}

bool SingleInstance::lockByteIn(const QString &folder, bool own, const QString &name, qint64 byte, int *fd)
{
    const QByteArray folderPath = QFile::encodeName(folder);
    // The folder below the home is this guard's own (its cache parent too, made as the
    // XDG rules ask, 0700); a runtime folder is used as it is.
    QStringList made;
    if (own) {
        if (const int error = makeFolders(folder, 0700, nullptr, &made); error != 0) {
            refuse(folder, Refusal::System, error);
            return false;
        }
    }
    const int dir = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        const int error = errno;
        struct stat link {};
        if (::lstat(folderPath.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(folder, Refusal::SymbolicLink);
        else
            refuse(folder, Refusal::System, error);
        return false;
    }
    for (const QString &made1 : std::as_const(made))
        ::chmod(QFile::encodeName(made1).constData(), 0700); // whatever the umask took away
    struct stat st {};
    const int mode = ::fstat(dir, &st) == 0 ? int(st.st_mode & 07777) : -1;
    bool had = false;
    if (mode < 0) {
        refuse(folder, Refusal::System, errno);
    } else if (st.st_uid != ::geteuid()) {
        refuse(folder, Refusal::OtherOwner, int(st.st_uid));
    } else if (own && mode != 0700 && ::fchmod(dir, 0700) != 0) {
        refuse(folder, Refusal::System, errno);
    } else {
        // The guard's own folder, left wider by an earlier build or by hand: tightened
        // through the descriptor checked, so no other folder can be put in its place.
        if (own && mode != 0700 && made.isEmpty()) {
            m_tightened = folder;
            m_formerMode = mode;
        }
        had = lockIn(dir, folder, name, fd, byte);
    }
    ::close(dir);
    return had;
}

void SingleInstance::openHolderInfo(const QString &data, const QString &name)
{
    const int dataDir = ::open(QFile::encodeName(data).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dataDir < 0)
        return;
    const QByteArray file = QFile::encodeName(name + QStringLiteral(".lock"));
    const int fd = ::openat(dataDir, file.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    ::close(dataDir);
    struct stat lock {};
    // A lock file nobody holds (a copy of the folder put in the place of the holder's)
    // says nothing of the copy running.
    const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (held && ::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_uid == ::geteuid()) {
        m_dataFd = fd;
        m_heldInData = true;
    } else if (fd >= 0) {
        ::close(fd);
    }
}

bool SingleInstance::lockIn(int dir, const QString &folder, const QString &name, int *fd, qint64 byte)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QByteArray file = QFile::encodeName(name + QStringLiteral(".lock"));
    const int opened = ::openat(dir, file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    const int error = errno;
    bool had = false;
    struct stat lock {};
    if (opened < 0) {
        if (::fstatat(dir, file.constData(), &lock, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lock.st_mode))
            refuse(path, Refusal::SymbolicLink);
        else
            refuse(path, Refusal::System, error);
    } else if (::fstat(opened, &lock) != 0) {
        refuse(path, Refusal::System, errno);
    } else if (!S_ISREG(lock.st_mode)) {
        refuse(path, Refusal::NotRegularFile);
    } else if (lock.st_uid != ::geteuid()) {
        refuse(path, Refusal::OtherOwner, int(lock.st_uid));
    } else if (byte < 0 ? ::flock(opened, LOCK_EX | LOCK_NB) == 0 : lockByte(opened, byte)) {
        had = true;
    } else if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES) {
        refuse(path, Refusal::System, errno);
    }
    // Another copy's is read through this file: it was checked.
    if (m_refusal == Refusal::None)
        *fd = opened;
    else if (opened >= 0)
        ::close(opened);
    return had;
}

bool SingleInstance::setUntaken(const QString &other)
{
    m_untaken = error();
    m_guardedIn = other;
    m_refusal = Refusal::None;
    m_refusedPath.clear();
    return true;
}

void SingleInstance::refuse(const QString &path, Refusal why, int detail)
{
    m_refusedPath = path;
    m_refusal = why;
    m_detail = detail;
}

QString SingleInstance::error() const
{
    QString reason;
    switch (m_refusal) {
    case Refusal::None:
        return {};
    case Refusal::System:
        reason = QString::fromLocal8Bit(std::strerror(m_detail));
        break;
    case Refusal::SymbolicLink:
        reason = CLocale::Tr(QStringLiteral("è un collegamento simbolico"));
        break;
    case Refusal::OtherOwner:
        reason = CLocale::Tr(QStringLiteral("appartiene a un altro utente (uid %1)")).arg(m_detail);
        break;
    case Refusal::NotRegularFile:
        reason = CLocale::Tr(QStringLiteral("non è un file regolare"));
        break;
    }
    // Neither of the two could be had: both are said.
    return (m_untaken.isEmpty() ? QString() : m_untaken + QStringLiteral("; ")) + m_refusedPath + QStringLiteral(": ")
        + reason;
}

QString SingleInstance::notice() const
{
    QStringList lines;
    if (!m_runtimeUnfit.isEmpty())
        lines.append(CLocale::Tr(QStringLiteral("La cartella di runtime %1: non è usata, la protezione contro una "
                                                "seconda copia è in %2."))
                         .arg(m_runtimeUnfit, Folder()));
    if (!m_untaken.isEmpty() && m_first)
        lines.append(CLocale::Tr(QStringLiteral("Impossibile usare la protezione contro una seconda copia in %1. "
                                                "Resta quella in %2."))
                         .arg(m_untaken, m_guardedIn));
    if (!m_tightened.isEmpty())
        lines.append(CLocale::Tr(QStringLiteral("La cartella %1 aveva i permessi %2: ora ha i permessi 0700."))
                         .arg(m_tightened, modeText(m_formerMode)));
    return lines.join(QLatin1Char('\n'));
}

void SingleInstance::setHolderInfo(const QByteArray &info)
{
    if (!m_first)
        return;
    for (const int fd : {m_fd, m_dataFd, m_cacheFd}) {
        if (fd >= 0 && ::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, info.constData(), size_t(info.size()), 0);
        }
    }
}

QByteArray SingleInstance::holderInfo() const
{
    const QByteArray info = saidByHolder();
    // Every lock file removed: the process holding the folder, without a port.
    return info.isEmpty() && m_folderHolder > 0 ? QByteArray::number(m_folderHolder) : info;
}

QByteArray SingleInstance::saidByHolder() const
{
    auto read = [](int fd) {
        QByteArray info(256, '\0');
        const ssize_t n = fd >= 0 ? ::pread(fd, info.data(), size_t(info.size()), 0) : 0;
        info.resize(n > 0 ? n : 0);
        return info;
    };
    // The data folder's lock is that copy's alone; the other one, shared by the copies
    // of every data folder, says what the last of them wrote.
    QByteArray info = m_heldInData ? read(m_dataFd) : QByteArray();
    // The lock below the home: the byte refused there, or the data folder's lock file
    // removed under its holder.
    if (info.isEmpty() && !m_first)
        info = read(m_cacheFd);
    return info.isEmpty() && m_heldInRuntime ? read(m_fd) : info;
}

bool SingleInstance::heldByRunningCopy() const
{
    if (m_first || failed())
        return false;
    // Only what a copy wrote: the system lists a guard's asker too as its holder.
    const qint64 pid = saidByHolder().simplified().split(' ').value(0).toLongLong();
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

HeldFolder SingleInstance::heldFolder() const
{
    return m_first && m_folderFd >= 0 ? HeldFolder(m_folderFd) : HeldFolder();
}

QString SingleInstance::WrittenWhere(const QString &path)
{
    const WriterFolder &writer = writerFolder();
    if (!writer.guard || QDir::cleanPath(QFileInfo(path).absolutePath()) != writer.path)
        return path;
    const QString now = writer.held.Elsewhere(writer.path);
    return now.isEmpty() ? path : now + QLatin1Char('/') + QFileInfo(path).fileName();
}

int SingleInstance::ReopenWriterFolder()
{
    WriterFolder &writer = writerFolder();
    if (!writer.guard || writer.held.IsEmpty())
        return -1;
    // The folder as the descriptor held names it, wherever it is now: a description of
    // its own, so the guard's lock on the folder is not held through it.
    const QByteArray now = QFile::encodeName(QStringLiteral("/proc/self/fd/%1").arg(writer.held.Descriptor()));
    const int fresh = ::open(now.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fresh < 0) {
        writer.held = HeldFolder();
        return -1;
    }
    writer.held = HeldFolder(fresh);
    ::close(fresh);
    return writer.held.Descriptor();
}

HeldFolder::HeldFolder(int fd)
{
    struct stat st {};
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return;
    if (::fstat(copy, &st) != 0) {
        ::close(copy);
        return;
    }
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_fd = std::shared_ptr<const int>(new int(copy), [](const int *held) {
        ::close(*held);
        delete held;
    });
}

namespace {
// Where the folder open as fd is now, as the system names it; empty once it was removed.
QString heldPath(int fd)
{
    struct stat still {};
    const QString held = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return held.isEmpty() || ::fstat(fd, &still) != 0 || still.st_nlink == 0 ? QString() : held;
}
} // namespace

HeldFolder::AtPath HeldFolder::atPath(const QString &folder, const QString &file) const
{
    struct stat now {};
    if (::stat(QFile::encodeName(folder).constData(), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR ? AtPath::Nothing : AtPath::Other;
    if (quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode)
        return AtPath::Held;
    // A folder without the writer's file is no copy of the one held (a restore or a
    // sync brings the file): another program of the suite made it for files of its own.
    struct stat there {};
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + file);
    if (!file.isEmpty() && ::lstat(path.constData(), &there) != 0 && errno == ENOENT)
        return AtPath::WithoutFile;
    return AtPath::Other;
}

QString HeldFolder::Replaced(const QString &folder, const QString &file) const
{
    if (!m_fd)
        return {};
    const AtPath at = atPath(folder, file);
    if (at == AtPath::Held)
        return {};
    // Where the folder held is now, as the system names what this process holds open.
    const QString held = heldPath(*m_fd);
    const QString shown = QDir::toNativeSeparators(folder);
    if (held.isEmpty())
        return CLocale::Tr(QStringLiteral("%1 non è più la cartella dei dati aperta all'avvio, che è stata eliminata"))
            .arg(shown);
    // Renamed, and no copy of it in its place: still the folder held.
    if (at == AtPath::Nothing || at == AtPath::WithoutFile)
        return {};
    return CLocale::Tr(QStringLiteral("%1 non è più la cartella dei dati aperta all'avvio, che ora è %2"))
        .arg(shown, QDir::toNativeSeparators(held));
}

QString HeldFolder::Elsewhere(const QString &folder) const
{
    return m_fd && atPath(folder, {}) != AtPath::Held ? heldPath(*m_fd) : QString();
}

QString HeldFolder::MovedTo(const QString &folder, const QString &file) const
{
    if (!m_fd)
        return {};
    const AtPath at = atPath(folder, file);
    return at == AtPath::Nothing || at == AtPath::WithoutFile ? heldPath(*m_fd) : QString();
}

SingleInstance::~SingleInstance()
{
    if (writerFolder().guard == this)
        writerFolder() = {};
    for (const int fd : {m_fd, m_dataFd, m_folderFd, m_cacheFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace platform
