#include "platform/ui/WindowTimers.h"

#include "platform/core/ProcessWide.h"
#include <QObject>
#include <QTimer>

namespace platform {
namespace {
platform::Hook<bool> &manualFlag()
{
    static platform::Hook<bool> hook("WindowTimers::SetManual", false);
    return hook;
}
} // namespace

WindowTimers::WindowTimers(QObject *owner, Callback callback)
    : m_owner(owner), m_callback(std::move(callback))
{
}

WindowTimers::~WindowTimers()
{
    for (auto &[id, entry] : m_entries)
        delete entry.timer;
}

bool WindowTimers::SetManual(bool manual)
{
    return manualFlag().Set(manual);
}

bool WindowTimers::IsManual()
{
    return manualFlag().Get();
}

bool WindowTimers::SetTimer(int id, int intervalMs)
{
    if (intervalMs < 0)
        return false;
    Entry &entry = m_entries[id];
    if (!entry.timer) {
        // Stopped, never deleted, while armed: OnTimer may kill its own timer.
        entry.timer = new QTimer(m_owner);
        QObject::connect(entry.timer, &QTimer::timeout, m_owner, [this, id] { Fire(id); });
    }
    entry.interval = intervalMs;
    entry.timer->stop();
    if (!IsManual())
        entry.timer->start(intervalMs);
    return true;
}

bool WindowTimers::KillTimer(int id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.interval < 0)
        return false;
    it->second.interval = -1;
    it->second.timer->stop();
    return true;
}

bool WindowTimers::IsSet(int id) const
{
    return Interval(id) >= 0;
}

int WindowTimers::Interval(int id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? -1 : it->second.interval;
}

QList<int> WindowTimers::ArmedIds() const
{
    QList<int> ids;
    for (const auto &[id, entry] : m_entries)
        if (entry.interval >= 0)
            ids.append(id);
    return ids;
}

bool WindowTimers::Fire(int id)
{
    if (!IsSet(id))
        return false;
    if (m_callback)
        m_callback(id);
    return true;
}

} // namespace platform
