#pragma once
// The server core's surroundings when it runs for real: numbered timers over QTimer,
// and the serial ports the platform names.
// The window, when there is one, takes the window-side reactions.
#include "server/ServerHost.h"

#include <QHash>
#include <QObject>
#include <functional>

class QTimer;

class CServerCoreHost : public QObject, public IServerHost
{
    Q_OBJECT
public:
    // Timer 7 repeats; every other timer fires once per SetTimer.
    static constexpr int kRepeatingTimer = 7;

    explicit CServerCoreHost(std::function<void(int id)> onTimer, QObject *parent = nullptr);
    ~CServerCoreHost() override;

    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    bool IsTimerActive(int id) const;
    // COM n for every n whose device (the platform's n-th serial port) exists.
    QList<int> EnumerateComPorts() override;
    void ReturnFreeMemory() override;
    // A local event loop, looking at done() whenever what had come is handled.
    void WaitUntil(int ms, const std::function<bool()> &done) override;

    // Window side: forwarded when set.
    std::function<void(const QString &)> onConnectTexts;
    std::function<void(const QStringList &)> onClientList;
    std::function<void(int)> onFlashLamp;
    std::function<void()> onComDialog;
    std::function<void(const QString &)> onNotice;
    std::function<void()> onAlert;
    void SetConnectTexts(const QString &text) override;
    void RefreshClientListBox(const QStringList &lines) override;
    void FlashLamp(int control) override;
    void ShowComDialog() override;
    // On standard error, each line with the date and time.
    void Log(const QString &text) override;
    void ShowNotice(const QString &text) override;
    void Alert() override;
    // The window's reactions are dropped: it is going, or its display is.
    void ForgetWindow();

private:
    std::function<void(int)> m_onTimer;
    QHash<int, QTimer *> m_timers;
};
