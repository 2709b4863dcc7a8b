#pragma once
// Private window messages (WM_APP + n) posted to a QObject as Qt events, so code
// without widgets can post them. Order of posting is order of delivery.
#include <QEvent>
#include <QObject>
#include <QtGlobal>

namespace platform {

constexpr int WM_APP = 0x8000;

class AppMessageEvent : public QEvent
{
public:
    static QEvent::Type eventType();
    AppMessageEvent(int message, qintptr wparam, qintptr lparam)
        : QEvent(eventType()), message(message), wparam(wparam), lparam(lparam) {}
    const int message;
    const qintptr wparam;
    const qintptr lparam;
};

// Queues the message for target on its thread's event loop; false when target is null.
bool PostAppMessage(QObject *target, int message, qintptr wparam = 0, qintptr lparam = 0);

// A QObject that hands posted messages to OnAppMessage (windowless receivers).
class AppMessageReceiver : public QObject
{
public:
    using QObject::QObject;
    virtual void OnAppMessage(int message, qintptr wparam, qintptr lparam) = 0;

protected:
    bool event(QEvent *e) override;
};

} // namespace platform
