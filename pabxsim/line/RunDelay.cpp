#include "pabxsim/line/RunDelay.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pabxsim {

RunDelay::RunDelay() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
{
}

RunDelay::~RunDelay()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 RunDelay::Micros() const
{
    if (m_fd < 0)
        return -1;
    // "time on the processor, time waiting for one, time slices", in nanoseconds.
    char text[96];
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    char *end = nullptr;
    std::strtoull(text, &end, 10);
    if (end == text)
        return -1;
    char *after = nullptr;
    const unsigned long long waited = std::strtoull(end, &after, 10);
    if (after == end)
        return -1;
    return qint64(waited / 1000);
}

} // namespace pabxsim
