#include "client/shell/CloseOnSignal.h"

#include "platform/core/SignalPipe.h"

#include <csignal>

namespace net {

CloseOnSignal::CloseOnSignal(QWidget *window, std::function<void()> closed)
    : m_window(window), m_closed(std::move(closed))
{
    new platform::SignalPipe(
        {SIGTERM, SIGINT}, [this](int) { onSignal(); }, this);
}

void CloseOnSignal::onSignal()
{
    if (m_closing || !m_window)
        return;
    m_closing = true;
    const bool closed = m_window->close(); // asks about unsaved work, as the close button
    m_closing = false;
    if (closed && m_closed)
        m_closed();
}

} // namespace net
