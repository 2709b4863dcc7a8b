#include "platform/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstance::SingleInstance(const QString &name)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + "/veldmark-" + QString::number(getuid());
    QDir().mkpath(dir);
    m_path = dir + "/" + name + ".lock";
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Not another copy: no guard can be had here at all.
        const int error = errno;
        m_error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK)
            m_error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        ::close(fd);
        return;
    }
    m_fd = fd;
}

void SingleInstance::setHolderInfo(const QByteArray &info)
{
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        return;
    [[maybe_unused]] const ssize_t n = ::pwrite(m_fd, info.constData(), size_t(info.size()), 0);
}

QByteArray SingleInstance::holderInfo() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256);
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
