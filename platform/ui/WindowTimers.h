#pragma once
// Numbered window timers: SetTimer(id, ms) arms (or re-arms) timer id, which then
// elapses every ms until KillTimer(id); each elapse calls the owner back with the
// id. Tests switch the timers to manual: armed timers then never elapse by
// themselves and the test fires them with Fire(id).
#include <QList>
#include <functional>
#include <map>

class QObject;
class QTimer;

namespace platform {

class WindowTimers
{
public:
    using Callback = std::function<void(int id)>;
    WindowTimers(QObject *owner, Callback callback);
    ~WindowTimers();
    WindowTimers(const WindowTimers &) = delete;
    WindowTimers &operator=(const WindowTimers &) = delete;

    // A negative interval is refused (false); 0 elapses at every pass of the event loop.
    bool SetTimer(int id, int intervalMs);
    // False when the timer was not armed.
    bool KillTimer(int id);
    bool IsSet(int id) const;
    // The interval of an armed timer, -1 when it is not armed.
    int Interval(int id) const;
    QList<int> ArmedIds() const;

    // Delivers one elapse of an armed timer now; false (and nothing) when it is not armed.
    bool Fire(int id);

    // Process-wide: while manual, no timer elapses by itself.
    static bool SetManual(bool manual);
    static bool IsManual();

private:
    struct Entry {
        QTimer *timer = nullptr;
        int interval = -1; // -1: not armed
    };
    QObject *m_owner;
    Callback m_callback;
    std::map<int, Entry> m_entries;
};

} // namespace platform
