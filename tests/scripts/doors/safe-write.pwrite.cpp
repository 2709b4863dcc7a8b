// planted: client/calllog/Planted.cpp
// found: in its source and in its object
#include <QByteArray>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>
// Written over from its first byte: a full disk leaves it half old, half new.
bool save(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    return fd >= 0 && ::close(fd) == 0 && written;
}
