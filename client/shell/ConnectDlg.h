#pragma once
// Chooses the server and logs in to the exchange through it. By mode it starts the
// local server and proposes this PC, searches the LAN list for running servers, or
// leaves the address to the user. "Conferma" opens the session and sends the
// exchange's password; the exchange's answer fixes the access level. The same
// dialog serves for a renewed login during a transfer.
#include "client/link/ExchangeNotices.h"
#include "platform/widgets/WaitDlg.h"
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <functional>
#include <memory>

class QEventLoop;

namespace Ui {
class CConnectDlg;
}

namespace net {

class CServerLink;

class CConnectDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 301, IDC_ADDRESS = 1145, IDC_PASSWORD = 1150, IDC_BROWSE = 1181, IDC_EXTENSION = 1410,
        IDC_MAIN_PASSWORD = 1466, IDC_EXTENSION_PASSWORD = 1467, IDC_ICON = 1491, IDC_LOAD = 1542, IDC_HELP = 1457,
    };
    enum Mode : int { ThisPc = 0, SearchLanMode = 1, ManualSearch = 2 };
    enum State : int { Idle = 0, WaitLogin = 2, Connecting = 3 };
    static constexpr int kLoginTimer = 1;
    static constexpr int kLoginTimeoutMs = 5000;
    // How long the server's own answer is waited for after three unanswered logins.
    static constexpr int kServerAnswerMs = net::kServerAnswerMs;
    // A connection attempt (of "Conferma" or a LAN probe) is given up after this.
    static constexpr int kConnectTimer = 7;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kAnimationTimer = 6;
    static constexpr int kAnimationMs = 500;
    static constexpr int kRestIcon = 176;
    static constexpr quint16 kDefaultPort = 1000;

    explicit CConnectDlg(QWidget *parent = nullptr);
    ~CConnectDlg() override;

    void SetMode(int mode) { m_mode = mode; }
    // Set by the caller before DoModal.
    bool m_reLogin = false;
    // The check box "Carica configurazione del centralino": set before, read after.
    int m_loadFlag = 0;

    bool OnInitDialog() override;
    // Its controls choose what Escape declines (a server and a login): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // Searches the LAN list for running servers and lists them; true when one was found.
    bool SearchLan();
    // Starts the server program of this program's folder (a second copy ends at once).
    void StartLocalServer();
    // Ends a session of a link: goodbye, socket closed, access level 4 (no exchange).
    static void CloseSession(CServerLink &link);

    int GetState() const { return m_state; }
    int IconFrame() const { return m_iconFrame; }
    int ShownIcon() const { return m_shownIcon; }
    QStringList Addresses() const;

    // The LAN's computers as "name[a.b.c.d]" with this PC's name and address (tests
    // give their own list); returns the former one, null restores the platform's.
    using LanLister = std::function<void(QStringList &list, QString &name, QString &address)>;
    static LanLister SetLanLister(LanLister lister);
    // Picks one of the LAN's computer names for "Sfoglia" (empty: none chosen).
    using NetworkBrowser = std::function<QString(QWidget *button, const QStringList &names)>;
    static NetworkBrowser SetNetworkBrowser(NetworkBrowser browser);
    // The process id of the last server program this dialog started (0: none).
    static qint64 LastStartedServerPid();

private:
    void showIcon(int id);
    void startAnimation();
    void stopAnimation();
    void sendLogin();
    // "Conferma"'s attempt ended: the login follows, or the failure is told.
    void connected(bool ok);
    void endConnectWait();
    // One LAN probe, window messages served meanwhile; true when a server answered.
    bool probe(CServerLink &probe, const QString &name, quint16 port);
    void loginAnswer(const QString &text);
    // The login is given up: the session ends and the text is said.
    void giveUp(const QString &text);
    void accept(int level);
    quint16 port() const;
    void onBrowse();
    void updatePasswordKind();

    std::unique_ptr<Ui::CConnectDlg> m_ui;
    CWaitDlg m_waitDlg;
    QString m_extension;
    QString m_password;
    QString m_loginCommand;
    int m_iconFrame = 0;
    int m_shownIcon = kRestIcon;
    int m_attempts = 0;
    bool m_serverAsked = false; // the logins went unanswered: the server itself was asked
    int m_state = Idle;
    int m_mode = ThisPc;
    // The loop of the LAN probe that waits, or null.
    QEventLoop *m_probeLoop = nullptr;
    bool m_probeTimedOut = false;
};

} // namespace net
