#include "pabxsim/line/RunDelay.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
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

bool RunDelay::Read(RunCounters *out) const
{
    if (m_fd < 0)
        return false;
    // "time on the processor, time waiting for one, times switched in", in nanoseconds.
    char text[96];
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return false;
    text[n] = '\0';
    char *end = nullptr;
    std::strtoull(text, &end, 10);
    if (end == text)
        return false;
    char *afterWaited = nullptr;
    const unsigned long long waited = std::strtoull(end, &afterWaited, 10);
    if (afterWaited == end)
        return false;
    char *afterSwitches = nullptr;
    const unsigned long long switches = std::strtoull(afterWaited, &afterSwitches, 10);
    if (afterSwitches == afterWaited)
        return false;
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return false;
    out->waitedMicros = qint64(waited / 1000);
    out->switchesIn = qint64(switches);
    out->sleeps = usage.ru_nvcsw;
    out->preemptions = usage.ru_nivcsw;
    return true;
}

qint64 RunDelay::WaitAfterWakeUp(const RunCounters &before, const RunCounters &after)
{
    if (after.switchesIn - before.switchesIn != 1 || after.sleeps - before.sleeps != 1
        || after.preemptions != before.preemptions)
        return -1;
    const qint64 waited = after.waitedMicros - before.waitedMicros;
    return waited >= 0 ? waited : -1;
}

} // namespace pabxsim
