#pragma once
// SIGTERM and SIGINT close the main window as its close button does: the question
// about unsaved work comes first and may keep the window open. A signal that comes
// while the question is open is ignored (the run script's second Ctrl+C ends the
// program itself). One ignored when the program started (a background job's INT)
// stays ignored.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace net {

class CloseOnSignal : public QObject
{
public:
    // closed runs when the window has accepted the close.
    CloseOnSignal(QWidget *window, std::function<void()> closed = {});

private:
    void onSignal();

    QPointer<QWidget> m_window;
    std::function<void()> m_closed;
    bool m_closing = false;
};

} // namespace net
