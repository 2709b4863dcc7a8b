#pragma once
// Hands the events of one widget to a function first (true consumes the event).
#include <QObject>
#include <functional>

namespace lcr {

class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    EventHook(QObject *watched, Handler handler)
        : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    Handler m_handler;
};

} // namespace lcr
