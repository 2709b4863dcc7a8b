#include "platform/core/SignalPipe.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
int g_pipe[2] = {-1, -1};
// What the handler writes to: an atomic, as the handler may run on any thread.
std::atomic<int> g_writeEnd{-1};

void writeToPipe(int sig)
{
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char c = char(sig);
        [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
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
