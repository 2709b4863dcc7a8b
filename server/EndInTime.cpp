#include "server/EndInTime.h"

#include <chrono>
#include <cstdlib>

namespace server {

CEndInTime::CEndInTime() : m_thread([this] { run(); }) {}

CEndInTime::~CEndInTime()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CEndInTime::Closed(int code)
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_code = code;
    }
    m_changed.notify_all();
}

void CEndInTime::run()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || m_closed; });
    if (m_stop)
        return;
    if (m_changed.wait_for(lock, std::chrono::milliseconds(kEndMs), [this] { return m_stop; }))
        return;
    // What the server owed is done: the rest of the end is given up. Standard error
    // is unbuffered.
    std::_Exit(m_code);
}

} // namespace server
