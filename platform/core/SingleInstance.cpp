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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

} // namespace

QString SingleInstance::Folder()
{
    if (const QString runtime = fitRuntimeFolder(); !runtime.isEmpty())
        return runtime;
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

QString SingleInstance::DataFolder()
{
    return QDir::cleanPath(suiteDataFolder(QStringLiteral("Config")));
}

SingleInstance::SingleInstance(const QString &name, const QString &dataFolder, Hold hold)
{
    const QString data = QDir::cleanPath(dataFolder);
    // In the lock naming the copy, each data folder (as a symbolic link or ".." reach
    // it) has a byte of its own to lock: copies for other data folders run side by side.
    const QString canonical = QFileInfo(data).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? data : canonical), QCryptographicHash::Sha256);
    qint64 slot = 0;
    for (int i = 0; i < 6; ++i)
        slot = (slot << 8) | quint8(digest.at(i));
    const qint64 runtimeByte = kSlotsFrom + slot;

    const bool runtime = !fitRuntimeFolder(&m_runtimeUnfit).isEmpty();
    const QString folder = Folder();
    const QByteArray folderPath = QFile::encodeName(folder);
    // The folder below the home is this guard's own (its cache parent too, made as the
    // XDG rules ask, 0700); a runtime folder is used as it is.
    QStringList made;
    if (!runtime) {
        if (const int error = makeFolders(folder, 0700, nullptr, &made); error != 0) {
            refuse(folder, Refusal::System, error);
            return;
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
        return;
    }
    for (const QString &own : std::as_const(made))
        ::chmod(QFile::encodeName(own).constData(), 0700); // whatever the umask took away
    struct stat st {};
    const int mode = ::fstat(dir, &st) == 0 ? int(st.st_mode & 07777) : -1;
    if (mode < 0) {
        refuse(folder, Refusal::System, errno);
    } else if (st.st_uid != ::geteuid()) {
        refuse(folder, Refusal::OtherOwner, int(st.st_uid));
    } else if (!runtime && mode != 0700 && ::fchmod(dir, 0700) != 0) {
        refuse(folder, Refusal::System, errno);
    } else {
        // The guard's own folder, left wider by an earlier build or by hand: tightened
        // through the descriptor checked, so no other folder can be put in its place.
        if (!runtime && mode != 0700 && made.isEmpty()) {
            m_tightened = folder;
            m_formerMode = mode;
        }
        m_first = lockIn(dir, folder, name, &m_fd, runtimeByte);
    }
    ::close(dir);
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
        }
    }
    m_heldInData = !m_first && !failed();
    if (m_folderFd != dataDir)
        ::close(dataDir);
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
    if (fd >= 0 && ::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_uid == ::geteuid()) {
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
    return m_refusedPath + QStringLiteral(": ") + reason;
}

QString SingleInstance::notice() const
{
    QStringList lines;
    if (!m_runtimeUnfit.isEmpty())
        lines.append(CLocale::Tr(QStringLiteral("La cartella di runtime %1: non è usata, la protezione contro una "
                                                "seconda copia è in %2."))
                         .arg(m_runtimeUnfit, Folder()));
    if (!m_tightened.isEmpty())
        lines.append(CLocale::Tr(QStringLiteral("La cartella %1 aveva i permessi %2: ora ha i permessi 0700."))
                         .arg(m_tightened, modeText(m_formerMode)));
    return lines.join(QLatin1Char('\n'));
}

void SingleInstance::setHolderInfo(const QByteArray &info)
{
    if (!m_first)
        return;
    for (const int fd : {m_fd, m_dataFd}) {
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, info.constData(), size_t(info.size()), 0);
        }
    }
}

QByteArray SingleInstance::holderInfo() const
{
    auto read = [](int fd) {
        QByteArray info(256, '\0');
        const ssize_t n = fd >= 0 ? ::pread(fd, info.data(), size_t(info.size()), 0) : 0;
        info.resize(n > 0 ? n : 0);
        return info;
    };
    // The data folder's lock is that copy's alone; the other one, shared by the copies
    // of every data folder, says what the last of them wrote.
    const QByteArray info = m_heldInData ? read(m_dataFd) : QByteArray();
    return info.isEmpty() && m_heldInRuntime ? read(m_fd) : info;
}

SingleInstance::~SingleInstance()
{
    for (const int fd : {m_fd, m_dataFd, m_folderFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace platform
