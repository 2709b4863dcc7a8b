// planted: lcr/Planted.cpp
// found: in its source and in its object
#include <fcntl.h>
#include <unistd.h>
// creat cuts the file before a byte of the new one is written.
bool save(const char *path, const char *bytes, size_t size)
{
    const int fd = ::creat(path, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes, size) == ssize_t(size);
    return fd >= 0 && ::close(fd) == 0 && written;
}
