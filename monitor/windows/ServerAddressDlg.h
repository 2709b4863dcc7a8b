#pragma once
// "Connessione al server": finds or takes the server's address, connects the
// monitor's link, introduces the monitor (name, address, hello) and waits for the
// server's "OK", three hellos five seconds apart at most.
#include "platform/widgets/WaitDlg.h"
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class CServerAddressDlg;
}
class CMonitorLink;

namespace monitor {

class CServerAddressDlg : public platform::Dialog
{
public:
    enum : int {
        IDC_SERVER = 1005, IDC_ADDRESS_LABEL = 1006, IDC_PASSWORD_LABEL = 1007, IDC_PASSWORD = 1008,
        IDC_ADDRESS = 1009, IDC_BROWSE = 1010, IDC_ICON = 1011,
    };
    enum : int { TimerHello = 1, TimerAnimate = 6, kHelloMs = 5000, kAnimateMs = 500, kHelloResends = 2 };
    // 0 the exchange is on this PC, 1 search the LAN, 2 the user gives the address.
    enum SearchMode : int { SearchLocal = 0, SearchNetwork = 1, SearchManual = 2 };
    static constexpr quint16 kDefaultPort = 1000;

    // What the dialog asks of the machine; tests give their own.
    struct Environment {
        // "name[a.b.c.d]" for every computer of the LAN.
        std::function<QStringList()> lanComputers;
        // This PC's name and its zero-padded address.
        std::function<void(QString *name, QString *address)> localHost;
        // Starts the server from the monitor's own folder.
        std::function<void()> startServer;
        // The computer the user picks; false when the network cannot be browsed.
        std::function<bool(QString *chosen)> browse;
    };
    static Environment SetEnvironmentForTests(Environment environment);

    explicit CServerAddressDlg(CMonitorLink &link, QWidget *parent = nullptr);
    ~CServerAddressDlg() override;

    void SetSearchMode(int mode) { m_searchMode = mode; }
    int GetSearchMode() const { return m_searchMode; }
    // The exchange's password the user typed (empty: none).
    QString GetPassword() const;
    // True when at least one computer of the LAN took a connection on the server port.
    bool SearchLan();
    // "Conferma": connects and introduces the monitor. A text that is no computer's
    // name or address is refused before anything is stored.
    void Connect();
    // A computer's name, or an IPv4 (zero-padded too) or IPv6 address.
    static bool IsServerAddress(const QString &text);
    // Nothing typed or picked since the dialog was shown: a close request ends it
    // without asking.
    bool HoldsNothingToLose() const override;
    // Its controls choose what Escape declines (a server and its password): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    bool IsBeforeHello() const { return m_beforeHello; }
    int GetHelloRetries() const { return m_helloRetries; }
    int GetAnimationPhase() const { return m_phase; }
    // The server's TCP port from the profile (0 or missing: 1000, written back).
    static quint16 ProfilePort();

    bool OnInitDialog() override;
    void OnOK() override { Connect(); }
    void OnCancel() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

private:
    static const Environment &environment();
    void selectSaved(const QString &saved);
    void showIcon(int id);
    void browse();
    void stopTimers();

    CMonitorLink &m_link;
    std::unique_ptr<Ui::CServerAddressDlg> m_ui;
    CWaitDlg m_wait;
    int m_searchMode = SearchLocal;
    bool m_beforeHello = true;
    int m_phase = 0;
    int m_helloRetries = 0;
    QString m_shownAddress; // the address as the dialog was shown
};

} // namespace monitor
