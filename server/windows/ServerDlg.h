#pragma once
// The server's window: the connected clients, the connect and COM buttons, help,
// and four lamps that flash with the traffic. It starts hidden in the notification
// area and works the server core it is given; closing it shuts the server down.
#include "platform/ui/Dialog.h"
#include "platform/ui/TrayIcon.h"
#include "server/windows/ServerControl.h"

#include <QIcon>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class CServerDlg;
}
class CServerApp;
class CServerCore;
class CServerCoreHost;
class IPabxLinkControl;

namespace server {

class CStatusLamp;

class CServerDlg : public platform::Dialog
{
public:
    // Controls.
    enum : int {
        IDC_CONNECT = 1002,
        IDC_CLIENT_TX = 1005,
        IDC_CLIENT_RX = 1006,
        IDC_COM = 1007,
        IDC_PABX_TX = 1009,
        IDC_PABX_RX = 1010,
        IDC_CLIENTS = 1011,
        IDC_NOTICE = 1020,
        IDC_HELP = 300,
    };
    // Tray-menu commands.
    enum : int { ID_SHOW = 32771, ID_COM = 32772, ID_CONNECT = 32773, ID_CLOSE = 32774 };
    // System-menu items.
    enum : int { IDM_ABOUTBOX = 16, IDM_COM = 32, IDM_CONNECT = 48, IDM_OPTIONS = 64 };
    // Private messages: tray notifications, and "hide into the tray" after start.
    static constexpr int WM_TRAY_NOTIFY = platform::WM_APP + 2;
    static constexpr int WM_TO_TRAY = platform::WM_APP + 3;
    static constexpr const char *kHelpPage = "ModalitDiConfigurazioneEConnessioneAlCentralino.html";
    static constexpr const char *kLocaleFile = "LocaleServ.loc";

    // Reads the settings file and takes its language for every text of the server.
    // The window of server, which lives as long as it.
    explicit CServerDlg(IServerControl &server, QWidget *parent = nullptr);
    // The window of a core and its link in this process.
    CServerDlg(CServerCore &core, IPabxLinkControl &link, QWidget *parent = nullptr);
    // The window of the running server in this process: its host's calls reach the
    // window, and closing the window quits the server.
    explicit CServerDlg(CServerApp &app, QWidget *parent = nullptr);
    // Writes the settings file.
    ~CServerDlg() override;

    // Makes this window the one the host's window-side calls reach (until it is destroyed).
    void AttachHost(CServerCoreHost &host);
    // The server's start: the window goes to the notification area unseen, or, where the
    // desktop has none, is shown without the keyboard (the program that started the
    // server, a client's login, keeps it).
    void Start();

    // ---- what the core asks of the window ----
    // Each is done once the display answers (platform::RunWhenDisplayAnswers): a
    // display that stalls never holds the server's answers, saves or close.
    // Text of the connect button, tray item and system-menu item; COM only while disconnected.
    void SetConnectTexts(const QString &text);
    void RefreshClientList(const QStringList &lines);
    // A notice under the client list (every client id taken); empty hides it.
    void ShowNotice(const QString &text);
    void FlashLamp(int control);
    // Out of the tray and the COM dialog, once the current work is done.
    void ShowComDialog();
    // A notice tells of data lost or at risk: once the current work is done the window
    // is marked urgent, and the tray icon shows a warning with the notice as its tip
    // until the window is activated. Its state stays as the user left it (in the tray,
    // minimised, covered): never shown, raised or activated by a notice.
    void Alert();

    // ---- the window's commands ----
    void OnComSettings();
    void OnOptions();
    void OnAbout();
    // A system-menu item (or minimise / close).
    void OnSysCommand(int id);
    // Asks the core to shut down; when it agrees, removes the icon and ends the window.
    void OnClose();
    // The server has closed by other means (a closing signal, the session's end): the
    // window goes, asking nothing.
    void EndByServer();

    bool OnInitDialog() override;
    void OnOK() override {}                  // Enter does not end the server
    // The title bar's close, Alt+F4 (the window manager's close): asked as Esc asks.
    void OnCancel() override { askAndClose(); }
    void OnHelp() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    bool PreTranslateMessage(QKeyEvent *event) override;

    CStatusLamp *Lamp(int control) const;
    platform::TrayIcon &Tray() { return m_tray; }
    QMenu &TrayMenu() { return m_trayMenu; }
    QMenu &SystemMenu() { return m_sysMenu; }
    QIcon Icon() const { return m_icon; }
    // False once the server has shut down.
    bool IsRunning() const { return m_running; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CServerDlg(std::unique_ptr<IServerControl> local, QWidget *parent);
    void setConnectTextsNow(const QString &text);
    void showNoticeNow(const QString &coreText);
    void toTray();
    // Esc and the window manager's close: the close, asked about even without clients
    // connected.
    void askAndClose();
    void markUrgent();
    // The user brought the window from the tray: a COM dialog the core asked for
    // meanwhile opens now.
    void userCame();
    void restoreForUser();
    // The tray icon as a warning whose tip is the notice (where there is a tray).
    void trayWarning();
    // Sizes the notice to its text (later, once restored, for a minimised window).
    void fitNotice();
    void clearUrgent();
    void translateLamps();
    QAction *addMenuItem(QMenu &menu, int id, const char *italian);

    // The server in this process, when the window was made over its parts.
    std::unique_ptr<IServerControl> m_local;
    IServerControl &m_server;
    CServerCoreHost *m_host = nullptr;
    std::unique_ptr<Ui::CServerDlg> m_ui;
    platform::TrayIcon m_tray;
    QMenu m_trayMenu;
    QMenu m_sysMenu;
    QIcon m_icon;
    bool m_running = true;
    // The core asked for the COM dialog: it opens once the user brings the window
    // from the tray.
    bool m_comDialogWaits = false;
    // The settings file found damaged, said until the server closes.
    std::function<QString()> m_settingsNotice;
    bool m_alertPending = false;
    bool m_urgent = false; // marked by a notice, until the window is activated
    bool m_noticeUnfitted = false; // a notice came while minimised
    // The lamps as found once: every record flashes one, and the search walks the window.
    mutable QHash<int, QPointer<QWidget>> m_lamps;
    QSet<int> m_lampsToFlash; // flashed once the display answers
};

} // namespace server
