#pragma once
// A copy of the test process made with fork(), to run a few steps that end in a kill.
// The copy of a process with threads can deadlock (a lock another thread held at the
// fork stays held in the copy): it is killed and reaped on every way out of the scope
// that made it, and dies with this process.
#include "tests/common/TestSupport.h"

#include <csignal>
#include <functional>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ForkedChild
{
public:
    // Runs body in the copy, which then ends with code 3 (body is meant to end it).
    // started() is false when fork failed.
    explicit ForkedChild(const std::function<void()> &body)
    {
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(4);
        body();
        ::_exit(3);
    }
    ~ForkedChild()
    {
        if (m_pid <= 0 || m_status)
            return;
        // Still this process's unreaped child: its id is not anybody else's.
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    }
    ForkedChild(const ForkedChild &) = delete;
    ForkedChild &operator=(const ForkedChild &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The wait status once it ended within timeoutMs (reaped then), or nothing.
    std::optional<int> WaitForEnd(int timeoutMs)
    {
        if (m_pid <= 0)
            return std::nullopt;
        const bool ended = waitFor(
            [&] {
                int status = 0;
                if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
                    m_status = status;
                return m_status.has_value();
            },
            timeoutMs);
        return ended ? m_status : std::nullopt;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

} // namespace testsupport
