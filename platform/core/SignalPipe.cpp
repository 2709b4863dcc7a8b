#include "platform/core/SignalPipe.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
int g_pipe[2] = {-1, -1};
// The thread's pipe (alsoOnThread).
int g_threadPipe[2] = {-1, -1};
// What the handler writes to: atomics, as the handler may run on any thread.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_threadWriteEnd{-1};

void writeToPipe(int sig)
{
    const int saved = errno;
    const char c = char(sig);
    for (const std::atomic<int> *end : {&g_writeEnd, &g_threadWriteEnd}) {
        const int fd = end->load();
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
        }
    }
    errno = saved;
}
} // namespace

SignalPipe::SignalPipe(const QList<int> &caught, std::function<void(int)> received, QObject *parent)
    : QObject(parent), m_received(std::move(received))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd.store(g_pipe[1]);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::readPipe);
    struct sigaction handler {};
    handler.sa_handler = writeToPipe;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (int sig : caught) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        if (sigaction(sig, &handler, nullptr) == 0)
            m_replaced.append({sig, current});
    }
}

SignalPipe::~SignalPipe()
{
    if (!m_notifier)
        return;
    for (const auto &[sig, before] : m_replaced)
        sigaction(sig, &before, nullptr);
    g_writeEnd.store(-1);
    if (m_thread.joinable()) {
        // The thread reads the end of its pipe and stops.
        g_threadWriteEnd.store(-1);
        ::close(g_threadPipe[1]);
        m_thread.join();
        ::close(g_threadPipe[0]);
        g_threadPipe[0] = g_threadPipe[1] = -1;
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

QList<int> SignalPipe::caught() const
{
    QList<int> sigs;
    for (const auto &replaced : m_replaced)
        sigs.append(replaced.first);
    return sigs;
}

void SignalPipe::alsoOnThread(std::function<void(int)> received)
{
    if (!m_notifier || m_thread.joinable() || !received || ::pipe2(g_threadPipe, O_CLOEXEC) != 0)
        return;
    // The handler never waits for the thread; the thread waits for the handler.
    ::fcntl(g_threadPipe[1], F_SETFL, O_NONBLOCK);
    m_thread = std::thread([fd = g_threadPipe[0], received = std::move(received)] {
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(fd, &c, 1);
            if (n == 1)
                received(c);
            else if (n == 0 || errno != EINTR)
                return;
        }
    });
    g_threadWriteEnd.store(g_threadPipe[1]);
}

void SignalPipe::readPipe()
{
    char buf[16];
    int first = 0;
    ssize_t n;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
        if (first == 0)
            first = buf[0];
    }
    if (first != 0 && m_received)
        m_received(first);
}

} // namespace platform
