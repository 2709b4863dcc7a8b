// planted: handheld/Planted.cpp
#include <fcntl.h>
#include <unistd.h>
// Opening keeps the old content, ftruncate then drops it, and a short write gives false.
bool save(const char *path, const char *bytes, size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT, 0644);
    const bool written = fd >= 0 && ::ftruncate(fd, 0) == 0 && ::write(fd, bytes, size) == ssize_t(size);
    return ::close(fd) == 0 && written;
}
