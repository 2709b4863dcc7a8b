#include "platform/core/ForkedPart.h"

#include "platform/core/ProcessWide.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
void firstNothing(pid_t) {}

platform::Hook<PartFirstCall> &partFirst()
{
    static platform::Hook<PartFirstCall> hook("SetPartFirstCall", firstNothing);
    return hook;
}

// Every descriptor but the standard streams and those kept: what the program holds (its
// locks, its end of the pair) is never held by the part beyond the program's end.
void closeAllBut(std::vector<int> kept)
{
    std::sort(kept.begin(), kept.end());
    unsigned from = 3;
    for (int fd : kept) {
        if (fd < int(from))
            continue;
        if (fd > int(from))
            ::close_range(from, unsigned(fd - 1), 0);
        from = unsigned(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}
} // namespace

bool ForkedPart::Start(const std::function<int(int fd)> &part, const std::function<std::vector<int>()> &keep)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        m_error = errno;
        return false;
    }
    const pid_t program = ::getpid();
    // What waits in the streams' buffers would be written by both.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = errno;
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    if (pid == 0) {
        partFirst().Get()(program);
        // Ends with the program, killed or not; a program gone before this line has
        // given the part to another parent.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program)
            ::_exit(1);
        std::vector<int> kept = keep ? keep() : std::vector<int>();
        kept.push_back(pair[1]);
        closeAllBut(kept);
        const int code = part(pair[1]);
        // What the program registered to run at its end is the program's, not the part's.
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(pair[1]);
    m_pid = pid;
    m_fd = pair[0];
    return true;
}

ForkedPart::~ForkedPart()
{
    if (m_pid > 0 && !m_status)
        Kill();
    if (m_fd >= 0)
        ::close(m_fd);
}

int ForkedPart::TakeDescriptor()
{
    return std::exchange(m_fd, -1);
}

std::optional<int> ForkedPart::WaitForEnd(int ms)
{
    if (m_status || m_pid <= 0)
        return m_status;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_status = status;
            return m_status;
        }
        if (ended < 0 && errno != EINTR) {
            // Waited for elsewhere (a reaper of the program's own): it is gone.
            m_status = 0;
            return m_status;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ForkedPart::Signal(int sig)
{
    return m_pid > 0 && !m_status && ::kill(m_pid, sig) == 0;
}

int ForkedPart::Kill()
{
    Signal(SIGKILL);
    const std::optional<int> status = WaitForEnd(-1);
    return status.value_or(0);
}

PartFirstCall SetPartFirstCall(PartFirstCall call)
{
    return partFirst().Set(call ? call : firstNothing);
}

namespace {
pid_t g_program = 0;

void passOn(int sig)
{
    const int saved = errno;
    if (g_program > 0)
        ::kill(g_program, sig);
    errno = saved;
}
} // namespace

void PassSignalsToProgram(const QList<int> &closing, pid_t program)
{
    g_program = program;
    struct sigaction passing {};
    passing.sa_handler = passOn;
    sigemptyset(&passing.sa_mask);
    passing.sa_flags = SA_RESTART;
    for (int sig : closing) {
        struct sigaction current {};
        // One ignored when the program started (nohup's HUP) stays ignored.
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaction(sig, &passing, nullptr);
    }
}

} // namespace platform
