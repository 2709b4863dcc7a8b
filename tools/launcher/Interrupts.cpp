/*
 * Turns each interrupt into an Action from the state kept between calls; acting on it is the
 * caller's part.
 */
#include "tools/launcher/Interrupts.h"

namespace launcher {

Interrupts::Action Interrupts::Interrupt(qint64 nowMs, Kind kind)
{
    if (kind == Kind::HangUp && m_asking)
        return Action::Nothing;
    // Reminders move m_lastMs too, so the time runs from the latest interrupt.
    const bool again = nowMs - m_lastMs <= m_againMs;
    m_lastMs = nowMs;
    if (!m_asking) {
        m_asking = true;
        return Action::AskClient;
    }
    if (again && !m_othersStopped) {
        m_othersStopped = true;
        return Action::StopOthers;
    }
    return Action::Remind;
}

} // namespace launcher
