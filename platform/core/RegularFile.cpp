#include "platform/core/RegularFile.h"

#include <QFile>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileRead openRegularFile(const QString &path, qint64 maxBytes, QFile &file)
{
    if (file.isOpen())
        file.close();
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
    if (info.st_size > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::CannotOpen;
    }
    return FileRead::Ok;
}

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out)
{
    out.clear();
    QFile file;
    // Opened whatever its size: a longer file hands out its first maxBytes + 1 bytes.
    const FileRead opened = openRegularFile(path, std::numeric_limits<qint64>::max(), file);
    if (opened != FileRead::Ok)
        return opened;
    out = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        out.clear();
        return FileRead::CannotOpen;
    }
    return out.size() > maxBytes ? FileRead::TooLarge : FileRead::Ok;
}

} // namespace platform
