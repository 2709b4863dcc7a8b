#include "platform/core/SingleInstance.h"

#include "platform/core/Locale.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString SingleInstance::Folder()
{
    // The XDG rules: a relative path in the variable is invalid and ignored.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        return runtime;
    QString temp = QDir::tempPath();
    if (!QDir::isAbsolutePath(temp))
        temp = QStringLiteral("/tmp");
    return temp + QStringLiteral("/veldmark-") + QString::number(::geteuid());
}

SingleInstance::SingleInstance(const QString &name)
{
    const QString folder = Folder();
    const QByteArray folderPath = QFile::encodeName(folder);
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
    } else if ((st.st_mode & 07777) != 0700) {
        refuse(folder, Refusal::OpenToOthers, int(st.st_mode & 07777));
    } else {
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
    case Refusal::OpenToOthers:
        reason = CLocale::Tr(QStringLiteral("ha i permessi %1 invece di 0700"))
                     .arg(QStringLiteral("%1").arg(m_detail, 4, 8, QLatin1Char('0')));
        break;
    case Refusal::NotRegularFile:
        reason = CLocale::Tr(QStringLiteral("non è un file regolare"));
        break;
    }
    return m_refusedPath + QStringLiteral(": ") + reason;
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
