#pragma once
// What every window of the suite adds to its Qt base: private window messages
// (posted with platform::PostAppMessage) arrive in OnAppMessage, and numbered
// timers arrive in OnTimer. Use as AppWindow<QWidget>, AppWindow<QMainWindow>, ...
#include "platform/core/AppMessage.h"
#include "platform/ui/WindowTimers.h"

#include <QEvent>
#include <utility>

namespace platform {

template <class Base>
class AppWindow : public Base
{
public:
    template <class... Args>
    explicit AppWindow(Args &&...args)
        : Base(std::forward<Args>(args)...), m_timers(this, [this](int id) { OnTimer(id); })
    {
    }

    virtual void OnAppMessage(int message, qintptr wparam, qintptr lparam)
    {
        Q_UNUSED(message);
        Q_UNUSED(wparam);
        Q_UNUSED(lparam);
    }
    virtual void OnTimer(int id) { Q_UNUSED(id); }

    bool SetTimer(int id, int intervalMs) { return m_timers.SetTimer(id, intervalMs); }
    bool KillTimer(int id) { return m_timers.KillTimer(id); }
    WindowTimers &Timers() { return m_timers; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == AppMessageEvent::eventType()) {
            auto *m = static_cast<AppMessageEvent *>(e);
            OnAppMessage(m->message, m->wparam, m->lparam);
            return true;
        }
        return Base::event(e);
    }

private:
    WindowTimers m_timers;
};

} // namespace platform
