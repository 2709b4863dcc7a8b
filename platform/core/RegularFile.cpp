#include "platform/core/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out)
{
    out.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (native.isEmpty() || ::stat(native.constData(), &info) != 0)
        return FileRead::CannotOpen;
    if (!S_ISREG(info.st_mode))
        return FileRead::NotAFile;
    // Non-blocking, and checked again once open: the path may have been replaced
    // by a FIFO since the look above.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FileRead::CannotOpen;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileRead::NotAFile;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::CannotOpen;
    }
    out = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        out.clear();
        return FileRead::CannotOpen;
    }
    return out.size() > maxBytes ? FileRead::TooLarge : FileRead::Ok;
}

} // namespace platform
