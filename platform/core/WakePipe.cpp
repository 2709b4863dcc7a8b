#include "platform/core/WakePipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool WakePipe::open(QString *error)
{
    close();
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    m_fds[0] = m_fds[1] = -1;
    return false;
}

void WakePipe::close()
{
    for (int &fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void WakePipe::wake()
{
    if (m_fds[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fds[1], &c, 1);
    }
}

void WakePipe::drain()
{
    char buf[64];
    while (m_fds[0] >= 0 && ::read(m_fds[0], buf, sizeof buf) > 0) {
    }
}

} // namespace platform
