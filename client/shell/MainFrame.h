#pragma once
// The configuration client's main window: menu, tool bar, five status panes, the
// navigator, the continuous-print bar and the connected-clients bar around the
// MDI area of report windows and the data-traffic monitor. Every command enters
// here; between dialogs the window is the server link's receiver: it reads the
// server's INFO texts and learns that the server closed.
#include "client/link/SessionControl.h"
#include "platform/ui/MDIFrame.h"

#include <QPointer>
#include <QString>
#include <functional>

class CTabbedDockingBar;
class QDockWidget;
struct DeviceChoiceEntry;

namespace platform {
class OutlookBar;
class StatusBar;
} // namespace platform

namespace net {

class CCaptionBar;
class CClientsBar;
class CServerLink;
class CVeldmark2NetApp;

// The two views of the continuous-print bar ("Stampa continua", "Proprietà"),
// given by the call log before the main window is created; without them
// the tabs are empty.
struct ContinuousPrintViews {
    std::function<QWidget *(QWidget *parent)> page;
    std::function<QWidget *(QWidget *parent)> setup;
};
ContinuousPrintViews SetContinuousPrintViews(ContinuousPrintViews views);

class CMainFrame : public platform::MDIFrame, public CSessionControl
{
public:
    // Status panes (ids 2000 to 2004) and their pictures.
    enum : int { PANE_NIGHT = 0, PANE_CONNECTION = 1, PANE_TEXT = 2, PANE_TX = 3, PANE_RX = 4 };
    enum : int {
        IDI_LOGGED_IN = 176, IDI_NIGHT_ON = 284, IDI_NIGHT_OFF = 285, IDI_LOGGED_OUT = 286, IDI_NIGHT_UNKNOWN = 296,
        IDI_TX_IDLE = 321, IDI_TX_ACTIVE = 322, IDI_RX_ACTIVE = 323, IDI_RX_IDLE = 324,
    };
    enum : int { IDC_NAVIGATOR = 100, IDC_BAR = 101 };

    explicit CMainFrame(CVeldmark2NetApp *app = nullptr);
    ~CMainFrame() override;

    // Builds the window: settings, menu, bars, panes, navigator; posts itself the
    // start of the connection flow. False when a bar could not be made.
    bool Create();

    // --- operations other parts use
    // Hands the text to the first open report view of the kind.
    void AddLineToView(int kind, const QString &text);
    // Activates the frame of the first open view of the kind; false when none is open.
    bool ActivateViewOfKind(int kind);
    void RetranslateAllViews();
    // The nine command flags for an access level (0 to 4; above 4 changes nothing).
    void ApplyAccessLevel(int level);
    void UpdateStatusIcons();
    void UpdateTransferIcons();
    void UpdateToolbarTooltips();
    // Device flags into the model's sections, then the navigator's folders again.
    int OnModelChanged();
    // A programming received in part says so in the title and the status bar until
    // a receive, a file or a new configuration settles it.
    void ShowReceivedInPart();
    static int InitDeviceChoiceTable(DeviceChoiceEntry table[5]);

    // --- the session
    // Ends the session: goodbye message when asked, socket closed, access level 4,
    // disconnected icons, commands of level 0, clients bar emptied. 1.
    int DisconnectFromServer(CServerLink &link, bool goodbye);
    void DisconnectFromServer(bool goodbye) override;
    int ReLogin() override;
    // Reads one INFO text of the server (client list, other clients' transfers).
    int ParseInfo(const QString &text);
    // The connection flow of the start and of "Connetti al centralino"; 1 when a pass completed.
    int ConnectionFlow();
    void FetchTariffFile();

    // --- commands (the table is in MainFrameCommands.cpp)
    void OpenReport(int kind);
    void OnReportGenerale();
    void OnReportNumerazione();
    void OnReportCitofono();
    void OnReportInterni();
    void OnReportRubrica();
    void OnReportLinee();
    void OnReportNumeriTelefonici();
    void OnReportGestori();
    void OnTrafficMonitor();
    void OnSendCommand();
    // "Gestione Log e Calcolo Tariffe" (1007): the call-log and tariff sheet.
    void OnLogTariffSheet();
    void OnSendProgramData();
    void OnReceiveProgramData();
    // What follows a reception: device flags decoded again, navigator, status icons;
    // the configuration counts as unsaved while any item still holds an unsent change.
    void AfterReception();
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnConnect();
    void OnDownload();
    void OnAudioPlayer();
    void OnAppSettings();
    void OnShowAllDevices();
    void OnTogglePrintBar();
    void OnToggleClientsBar();
    void OnToggleStatusBar();
    void OnToggleToolBar();
    void OnToggleNavigator();
    void OnHelp();
    void OnAppExit();
    // Builds menu 128 in the current language and puts it on the window.
    void LoadMainMenu();
    // Sets a general parameter and sends its write command at once (with the
    // item's message type), so the server and the monitors take the new value.
    bool StoreAndSendParam(int n, const QString &value);

    // --- unsaved work
    // The user's work and where it is kept: the configuration's items in a saved
    // configuration (.lir, g_configModified), the system phone book in files of its own
    // (.rub, CConfigModel::HasUnkeptPhoneBookEdits), the tariffs in theirs (.trf,
    // CConfigModel::tariffSaved). The night-service state is a command of the moment,
    // kept in no file. Each is asked about before a road drops it.
    // Whether the configuration holds changes neither saved nor sent.
    static bool HasUnsavedConfiguration();
    // After a reception or a send: the configuration is no longer unsaved when no
    // item it saves holds a change the exchange has not taken.
    static void ClearModifiedWhenAllSent();
    // Asks whether to save the configuration before it is replaced or the program
    // ends (question: the Italian text). True to go on; false when the user
    // cancelled or the save did not happen.
    bool QuerySaveConfiguration(const QString &question);
    // The same, before the configuration's sections are replaced (a reception, a file, a
    // new one); with the phone book among them, its unkept edits are asked about too.
    // keepSession: a login's receive follows, on the exchange's session the login opened.
    bool QueryReplaceConfiguration(quint32 sections = 0xFFFFFFFFu, bool keepSession = false);
    // The phone book's edits neither sent nor in a file: sent (a login with the main
    // password on the exchange they were made on), saved to their file, or dropped, as
    // the user says; false to stop.
    bool QueryPhoneBookEdits(bool keepSession = false);
    // The save of a configuration file; true when the file was written.
    bool SaveConfiguration();
    // The save of the tariff data into a file the user chooses; true when written.
    bool SaveTariffFile();

    // --- navigator (MainFrameNavigator.cpp)
    int BuildNavigator();
    // The seven fills below, in this order.
    void FillNavigatorFolders();
    void FillNavCentralino();
    void FillNavCitofono();
    void FillNavRubriche();
    void FillNavLinee();
    void FillNavInterni();
    void FillNavReport();
    void FillNavRisponditore();
    // "Visualizza" of an item's menu: a report item opens its report (ReportParts.cpp).
    void OnNavView();

    // --- state
    struct CommandFlags {
        bool canReceive = true;
        bool canDownload = true;
        bool canPrintContinuous = true;
        bool canSendCommand = true;
        bool canMonitor = true;
        bool canSend = true;
        bool canShowAll = true;
        bool canReports = true;
        bool canSaveLoad = true;
        bool operator==(const CommandFlags &) const = default;
    };
    const CommandFlags &Flags() const { return m_flags; }
    void SetAllCommandFlags();
    int RxCount() const { return m_rxCount; }
    int TxCount() const { return m_txCount; }
    bool IsFirstStart() const { return m_firstStart; }
    void SetFirstStart(bool first) { m_firstStart = first; }
    int m_navSelection[2] = {-1, -1};

    CClientsBar *ClientsBar() const { return m_clientsBar; }
    CTabbedDockingBar *PrintBar() const { return m_printBar; }
    platform::StatusBar *StatusPanes() const { return m_statusBar; }
    CCaptionBar *ToolBar() const { return m_toolBar; }
    QDockWidget *NavigatorBar() const { return m_navigatorBar; }
    platform::OutlookBar *Navigator() const { return m_navigator; }
    CVeldmark2NetApp *App() const { return m_app; }

protected:
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    // WM_CLOSE: the questions about unsaved work, the settings file, the goodbye.
    bool OnClose() override;
    // Files dropped on the window open as the command line's would.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildCommandTable();
    // The model's present flags of extensions, lines and intercom from the device flags.
    void updateDeviceFlags();
    bool createBars();
    void setPaneIcon(int pane, int iconId);
    // The report view of the kind in the active child and the others (walking the
    // children as the MDI "next" does); null when none. activate: leave its child active.
    class CFatherClassView *findViewOfKind(int kind);
    bool canOpenReport(int kind) const;
    void toggleBar(QWidget *bar, qint32 *flag);
    void tileHorizontally();
    void applyLanguage(const QString &language);
    void saveNavigatorWidth();

    CVeldmark2NetApp *m_app;
    CClientsBar *m_clientsBar = nullptr;
    CTabbedDockingBar *m_printBar = nullptr;
    platform::StatusBar *m_statusBar = nullptr;
    QString m_partMark; // what ShowReceivedInPart added to the title
    CCaptionBar *m_toolBar = nullptr;
    QDockWidget *m_navigatorBar = nullptr;
    platform::OutlookBar *m_navigator = nullptr;
    bool m_firstStart = true;
    bool m_toolTipReady = false;
    CommandFlags m_flags;
    int m_rxCount = 0;
    int m_txCount = 0;
};

// The program's main window, set right after it was created.
extern CMainFrame *g_pMainFrame;
// Written into the header of every system phone-book file: set while the main
// window is created.
extern int g_fileFormatVersion;
extern QString g_phoneBookFileHeader;

} // namespace net
