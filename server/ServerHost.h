#pragma once
// What the server core needs of its surroundings besides the link: numbered timers,
// the port probe, and the main window's few reactions (which do nothing
// while the server runs without a window).
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class IServerHost
{
public:
    virtual ~IServerHost() = default;
    // Arms (or re-arms) the timer; its expiry calls CServerCore::OnTimer(id).
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // COM numbers of the serial ports present, ascending.
    virtual QList<int> EnumerateComPorts() = 0;
    // Runs what comes (the line's input, the sockets) until done() or ms have passed:
    // the closing server waits so for the line, whose end it cannot leave to a timer.
    // A host without an event loop returns at once.
    virtual void WaitUntil(int, const std::function<bool()> &) {}
    // A clock in milliseconds that only goes forward (tests keep their own).
    virtual qint64 NowMs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // Memory the clients' queues gave back is returned to the system: the allocator
    // keeps freed memory for itself otherwise.
    virtual void ReturnFreeMemory() {}

    // Window side.
    virtual void SetConnectTexts(const QString &) {}
    virtual void RefreshClientListBox(const QStringList &) {}
    // Lamp controls 1010, 1009 (exchange RX, TX), 1006 (client RX).
    virtual void FlashLamp(int) {}
    // No exchange answered: the COM dialog opens when the user next brings the window up.
    virtual void ShowComDialog() {}
    // A line for the server's log, and a notice its window shows until an empty one
    // takes it away.
    virtual void Log(const QString &) {}
    virtual void ShowNotice(const QString &) {}
    // The notice shown tells of data lost or at risk: the window asks for attention
    // where the user left it, never shown, raised or given the keyboard by it.
    virtual void Alert() {}
};
