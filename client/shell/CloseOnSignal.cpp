#include "client/shell/CloseOnSignal.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace net {

namespace {
// The handler may only write: the event loop reads the pipe.
int g_pipe[2] = {-1, -1};

void writeToPipe(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}
} // namespace

CloseOnSignal::CloseOnSignal(QWidget *window, std::function<void()> closed)
    : m_window(window), m_closed(std::move(closed))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // one at a time
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseOnSignal::onSignal);
    struct sigaction sa {};
    sa.sa_handler = writeToPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &m_oldTerm);
    sigaction(SIGINT, &sa, &m_oldInt);
    m_installed = true;
}

CloseOnSignal::~CloseOnSignal()
{
    if (!m_installed)
        return;
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CloseOnSignal::onSignal()
{
    char buf[16];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {}
    if (m_closing || !m_window)
        return;
    m_closing = true;
    const bool closed = m_window->close(); // asks about unsaved work, as the close button
    m_closing = false;
    if (closed && m_closed)
        m_closed();
}

} // namespace net
