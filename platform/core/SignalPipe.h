#pragma once
// Signals handled on the event loop: their handler only writes the signal's number into
// a pipe (keeping errno for the code it interrupted), and the pipe's reader calls back
// on the thread that made this object. A signal that was ignored when this object was
// made stays ignored: nohup's HUP, a background job's INT and QUIT. One at a time per
// process; the dispositions it replaced come back when it goes.
#include <QList>
#include <QObject>
#include <functional>
#include <signal.h>
#include <thread>

class QSocketNotifier;

namespace platform {

class SignalPipe : public QObject
{
public:
    // received runs once for the signals that came since it last ran, with the first.
    SignalPipe(const QList<int> &caught, std::function<void(int)> received, QObject *parent = nullptr);
    ~SignalPipe() override;

    // False when no pipe could be made or another SignalPipe is active.
    bool isActive() const { return m_notifier != nullptr; }
    // The signals it catches: those asked for that were not ignored.
    QList<int> caught() const;
    // Tells each signal also on a thread of its own as it comes, whatever the event
    // loop does meanwhile (it may wait for something that never comes). Set once.
    void alsoOnThread(std::function<void(int)> received);

private:
    void readPipe();

    std::function<void(int)> m_received;
    QSocketNotifier *m_notifier = nullptr;
    QList<QPair<int, struct sigaction>> m_replaced;
    std::thread m_thread;
};

} // namespace platform
