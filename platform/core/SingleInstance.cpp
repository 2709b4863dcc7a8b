#include "platform/core/SingleInstance.h"

#include "platform/core/Locale.h"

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

QString SingleInstance::Folder()
{
    // The XDG rules: a relative path in the variable is invalid and ignored.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime);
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

SingleInstance::SingleInstance(const QString &name)
{
    const QString folder = Folder();
    const QByteArray folderPath = QFile::encodeName(folder);
    // Without a runtime folder the cache folder itself may be missing yet (made as the
    // XDG rules ask, 0700).
    const QString parent = QFileInfo(folder).path();
    if (!QDir::isAbsolutePath(qEnvironmentVariable("XDG_RUNTIME_DIR")) && !QFileInfo::exists(parent)
        && QDir().mkpath(parent))
        ::chmod(QFile::encodeName(parent).constData(), 0700);
    const bool made = ::mkdir(folderPath.constData(), 0700) == 0;
    if (!made && errno != EEXIST) {
        refuse(folder, Refusal::System, errno);
        return;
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
    struct stat st {};
    if (made)
        ::fchmod(dir, 0700); // whatever the umask took away
    if (::fstat(dir, &st) != 0) {
        refuse(folder, Refusal::System, errno);
    } else if (st.st_uid != ::geteuid()) {
        refuse(folder, Refusal::OtherOwner, int(st.st_uid));
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(dir, 0700) != 0) {
        refuse(folder, Refusal::System, errno);
    } else {
        // The user's own folder, left wider by an earlier build or by hand: tightened
        // through the descriptor checked, so no other folder can be put in its place.
        if ((st.st_mode & 07777) != 0700) {
            m_tightened = folder;
            m_formerMode = int(st.st_mode & 07777);
        }
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
        const QByteArray file = QFile::encodeName(name + QStringLiteral(".lock"));
        const int fd = ::openat(dir, file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        const int error = errno;
        struct stat lock {};
        if (fd < 0) {
            if (::fstatat(dir, file.constData(), &lock, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lock.st_mode))
                refuse(path, Refusal::SymbolicLink);
            else
                refuse(path, Refusal::System, error);
        } else if (::fstat(fd, &lock) != 0) {
            refuse(path, Refusal::System, errno);
        } else if (!S_ISREG(lock.st_mode)) {
            refuse(path, Refusal::NotRegularFile);
        } else if (lock.st_uid != ::geteuid()) {
            refuse(path, Refusal::OtherOwner, int(lock.st_uid));
        } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_first = true;
        } else if (errno != EWOULDBLOCK) {
            refuse(path, Refusal::System, errno);
        }
        // Another copy's is read through this file: it was checked.
        if (m_refusal == Refusal::None)
            m_fd = fd;
        else if (fd >= 0)
            ::close(fd);
    }
    ::close(dir);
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
    if (m_tightened.isEmpty())
        return {};
    return CLocale::Tr(QStringLiteral("La cartella %1 aveva i permessi %2: ora ha i permessi 0700."))
        .arg(m_tightened, QStringLiteral("%1").arg(m_formerMode, 4, 8, QLatin1Char('0')));
}

void SingleInstance::setHolderInfo(const QByteArray &info)
{
    if (!m_first || ::ftruncate(m_fd, 0) != 0)
        return;
    [[maybe_unused]] const ssize_t n = ::pwrite(m_fd, info.constData(), size_t(info.size()), 0);
}

QByteArray SingleInstance::holderInfo() const
{
    if (m_fd < 0)
        return {};
    QByteArray info(256, '\0');
    const ssize_t n = ::pread(m_fd, info.data(), size_t(info.size()), 0);
    info.resize(n > 0 ? n : 0);
    return info;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
