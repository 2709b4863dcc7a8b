#include "server/windows/EndInTime.h"

#include "platform/ui/DisplayWatch.h"

#include <QCoreApplication>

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

void CEndInTime::ClosingAsked()
{
    {
        const std::lock_guard lock(m_mutex);
        m_asked = true;
    }
    m_changed.notify_all();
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
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_closed || m_asked; });
        if (m_stop)
            return;
        if (m_closed) {
            if (m_changed.wait_for(lock, std::chrono::milliseconds(kEndMs), [this] { return m_stop; }))
                return;
            // What the server owed is done: the rest of the end (its window, Qt's
            // connection to the display) is given up. Standard error is unbuffered.
            std::_Exit(m_code);
        }
        // Asked to close: does the main thread's event loop run?
        m_asked = false;
        m_taken = false;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [this] {
                    {
                        const std::lock_guard taken(m_mutex);
                        m_taken = true;
                    }
                    m_changed.notify_all();
                },
                Qt::QueuedConnection);
        }
        const bool came = m_changed.wait_for(lock, std::chrono::milliseconds(kTakeMs),
                                             [this] { return m_stop || m_closed || m_taken; });
        if (!came)
            platform::CutDisplayConnection();
    }
}

} // namespace server
