#include "platform/core/AppMessage.h"

#include <QCoreApplication>

namespace platform {

QEvent::Type AppMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostAppMessage(QObject *target, int message, qintptr wparam, qintptr lparam)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new AppMessageEvent(message, wparam, lparam));
    return true;
}

bool AppMessageReceiver::event(QEvent *e)
{
    if (e->type() == AppMessageEvent::eventType()) {
        auto *m = static_cast<AppMessageEvent *>(e);
        OnAppMessage(m->message, m->wparam, m->lparam);
        return true;
    }
    return QObject::event(e);
}

} // namespace platform
