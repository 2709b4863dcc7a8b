/*
 * Drives the monitor's main window from start to close. OnCreate loads the settings, builds the
 * view and the bars, and posts WM_START_CONNECTION to itself; OnStartConnection then runs the
 * mode, server and reading dialogs in rounds until one ends the loop. After that, status and reply
 * notices from OnAppMessage and ticks from OnTimer go to m_feed, which acts back on the window
 * through FeedHost. ShowSettings, ApplyLayout and OnCallerDisplay share the settings object, and
 * closeEvent writes it unless destroyFrame has set m_destroyed.
 */
#include "monitor/windows/MainFrame.h"

#include "monitor/LampMonitor.h"
#include "monitor/MonitorMessages.h"
#include "monitor/windows/ConnectModeDlg.h"
#include "monitor/windows/LampApp.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/MonitorTexts.h"
#include "monitor/windows/ReadDataDlg.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "monitor/windows/SettingsSheet.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/OnScreen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLayout>
#include <QContextMenuEvent>
#include <QShortcut>

namespace monitor {

namespace {
// The id travels on the action itself, so buildSystemMenu can read it back with ControlId when it
// wires the triggers. The caption is the Italian text as UTF-8, which the translation step
// replaces later.
QAction *addItem(QMenu &menu, int id, const char *italian)
{
    QAction *action = menu.addAction(QString::fromUtf8(italian));
    platform::SetControlId(action, id);
    return action;
}
} // namespace

// ---- feed host ----

bool CMainFrame::FeedHost::Send(const QString &text, int type)
{
    return m_frame->m_monitor.link.SendText(text, type);
}

// Ticks of a timer started here arrive in CMainFrame::OnTimer, which hands them back to the feed
// with the same id.
void CMainFrame::FeedHost::SetTimer(int id, int ms)
{
    m_frame->SetTimer(id, ms);
}

void CMainFrame::FeedHost::KillTimer(int id)
{
    m_frame->KillTimer(id);
}

void CMainFrame::FeedHost::PostToView(int message)
{
    platform::PostAppMessage(m_frame->m_view, message);
}

void CMainFrame::FeedHost::PostToSelf(int message, int wparam)
{
    platform::PostAppMessage(m_frame, message, wparam);
}

void CMainFrame::FeedHost::RefreshLampField()
{
    // The bar is null until OnCreate has made it. Tooltips are rebuilt after the relayout, in the
    // same order as at the end of the connection flow.
    if (m_frame->m_lampBar) {
        m_frame->m_lampBar->Relayout();
        m_frame->m_lampBar->RebuildTooltips();
    }
}

// The flag is set first because UpdateTitle reads it to add or drop the suffix.
void CMainFrame::FeedHost::ExchangeLost(bool lost)
{
    m_frame->m_exchangeLost = lost;
    m_frame->UpdateTitle();
}

// ---- frame ----

CMainFrame::CMainFrame(CLampMonitor &monitor, QWidget *parent)
    : AppWindow<QMainWindow>(parent), m_monitor(monitor),
      m_feed(monitor.link, monitor.table, monitor.store, m_feedHost)
{
    setObjectName(QStringLiteral("CMainFrame"));
    // No menu bar: the frame has none.
    resize(700, 520);
}

CMainFrame::~CMainFrame()
{
    // The link outlives the window: it must not post to it any more.
    CMonitorLink &link = m_monitor.link;
    // Each role is released only while it still points here, since another window may hold it by
    // now.
    if (link.GetStatusWindow() == this)
        link.SetStatusWindow(nullptr);
    if (link.GetReplyWindow() == this)
        link.SetReplyWindow(nullptr);
    if (link.GetServerWindow() == this)
        link.SetServerWindow(nullptr);
    m_monitor.store.SetMainWindow(nullptr);
}

bool CMainFrame::OnCreate()
{
    resize(width() + kWiden, height());
    CClampIniFile &settings = m_monitor.settings;
    settings.Load();
    CLocale::SetProgramDefaults(settings.GetLanguage(), QString::fromLatin1(monitorui::kLocaleFile));
    // A damaged file is kept beside before the one written at close could replace it.
    const QString damaged = settings.Damaged().KeepAndSay(settings.GetFilePath());
    if (!damaged.isEmpty())
        platform::MessageBox(damaged, QString::fromLatin1(monitorui::kProgram),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    m_monitor.store.SetMainWindow(this);

    m_view = new CVeldmark6LampView(m_monitor.table, settings, this, this);
    setCentralWidget(m_view);

    m_lampBar = new CLampFieldBar(m_monitor.table, settings);
    m_callsBar = new CCallsBar(settings);
    if (!m_lampBar->Create(this, QSize(CLampFieldBar::kNormalVertical, CLampFieldBar::kNormalHorizontal),
                           CLampFieldBar::kBarId, 0)
        || !m_callsBar->Create(this, QSize(220, 160), CCallsBar::kBarId, 0))
        return false;
    addDockWidget(Qt::TopDockWidgetArea, m_lampBar);
    addDockWidget(Qt::BottomDockWidgetArea, m_callsBar);
    // A monitor mostly sits inactive beside other programs: its lamps and tiles show
    // their tooltips all the same, docked or floating.
    for (QWidget *window : std::initializer_list<QWidget *>{this, m_lampBar, m_callsBar})
        window->setAttribute(Qt::WA_AlwaysShowToolTips);
    m_lampBar->UpdateOrientation();
    m_view->SetCallsBar(m_callsBar);

    // The saved bar state comes first and the shown flags after it, so the settings decide the
    // visibility even where the restored state says otherwise.
    restoreBarState();
    applyBarVisibility();
    buildSystemMenu();
    UpdateTitle();

    auto *help = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { monitorui::ShowHelp(); });
    auto *menu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menu, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });

    // Posted so that the modal dialogs of the connection flow run from the event loop, once
    // OnCreate has returned with the view, the bars and m_normalRect in place. A direct call would
    // run them in a half-built window.
    platform::PostAppMessage(this, monitor::WM_START_CONNECTION);
    m_monitor.link.SetStatusWindow(this);
    // The size ApplyLayout goes back to for the normal view, recorded here so that it is valid
    // even if the small view is never entered.
    m_normalRect = geometry();
    m_view->OnInitialUpdate();
    return true;
}

void CMainFrame::restoreBarState()
{
    // Read once at start, never written: a state saved by hand or by an installer.
    const QByteArray state =
        platform::Profile(QString::fromLatin1(monitorui::kProgram)).GetProfileBinary(QStringLiteral("BarState"),
                                                                                      QStringLiteral("State"));
    if (!state.isEmpty())
        restoreState(state);
}

void CMainFrame::applyBarVisibility()
{
    CClampIniFile &settings = m_monitor.settings;
    settings.SetPreviousLanguage(settings.GetLanguage());
    m_lampBar->setVisible(settings.lampBarShown != 0);
    m_callsBar->setVisible(settings.callsBarShown != 0);
}

// Clearing first keeps a second call from doubling the items. Each action with an id gets a
// handler that picks the command by that id; the separator has none and is passed over. The
// captions are collected and translated last, when all of them are in the menu.
void CMainFrame::buildSystemMenu()
{
    m_sysMenu.clear();
    addItem(m_sysMenu, SC_MINIMIZE, "Riduci a icona");
    addItem(m_sysMenu, SC_CLOSE, "Chiudi");
    m_sysMenu.addSeparator();
    addItem(m_sysMenu, ID_APP_ABOUT, "Informazioni su Veldmark2Lamp...");
    for (QAction *action : m_sysMenu.actions()) {
        const int id = platform::ControlId(action);
        if (!id)
            continue;
        connect(action, &QAction::triggered, this, [this, id] {
            if (id == SC_MINIMIZE)
                showMinimized();
            else if (id == SC_CLOSE)
                close();
            else if (id == ID_APP_ABOUT)
                ShowAbout();
        });
    }
    CLocale locale(m_monitor.settings.GetLanguage(), QString::fromLatin1(monitorui::kLocaleFile));
    platform::LocaleUi::CollectMenuTexts(locale, &m_sysMenu);
    platform::LocaleUi::TranslateMenu(locale, &m_sysMenu);
}

void CMainFrame::ShowSystemMenu(const QPoint &globalPos)
{
    m_sysMenu.popup(globalPos);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent *event)
{
    ShowSystemMenu(event->globalPos());
}

void CMainFrame::UpdateTitle()
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the translated
    // text is not taken for a placeholder.
    QString title = QStringLiteral("%1 - %2").arg(Loc("Campo lampade"), QString::fromLatin1(monitorui::kProgram));
    if (m_exchangeLost)
        title += QStringLiteral(" - ") + Loc("Centralino non collegato");
    setWindowTitle(title);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

// Ends the window without saving: m_destroyed must be set before close(), because closeEvent runs
// inside that call and skips SaveSettings when it finds the flag set.
void CMainFrame::destroyFrame()
{
    m_destroyed = true;
    close();
}

// A cancelled server dialog or a refused password starts the next round. A cancelled mode dialog,
// a program close the user confirmed, or a server dialog that ends without registration destroys
// the frame and returns 0. Leaving the loop by break reaches the common end, where the frame takes
// over the server notices.
int CMainFrame::OnStartConnection()
{
    CMonitorLink &link = m_monitor.link;
    for (;;) {
        CConnectModeDlg modeDlg(this);
        if (modeDlg.DoModal() != platform::IDOK || modeDlg.GetMode() == CConnectModeDlg::ModeNone) {
            destroyFrame();
            return 0;
        }
        const int mode = modeDlg.GetMode();
        // Another mode skips the server and reading dialogs, and the window stays open without a
        // connection being made here.
        if (mode != CConnectModeDlg::ModeLan && mode != CConnectModeDlg::ModeLocal
            && mode != CConnectModeDlg::ModeManual)
            break;
        // Each showing of the server dialog starts afresh, as a new window would.
        CServerAddressDlg serverDlg(link, this);
        serverDlg.SetSearchMode(mode == CConnectModeDlg::ModeLan     ? CServerAddressDlg::SearchNetwork
                                : mode == CConnectModeDlg::ModeLocal ? CServerAddressDlg::SearchLocal
                                                                     : CServerAddressDlg::SearchManual);
        link.SetServerWindow(&serverDlg);
        if (serverDlg.DoModal() == platform::IDCANCEL) {
            // A close the user confirmed ended it: the program ends, as the mode
            // dialog's Annulla ends it, instead of asking for the road again.
            if (platform::CloseOnSignals::IsClosing()) {
                destroyFrame();
                return 0;
            }
            continue;
        }
        if (!link.IsMonitorRegistered()) {
            destroyFrame();
            return 0;
        }
        {
            // The password is handed over before DoModal, because the session starts while the
            // dialog initialises. The end of this block destroys the dialog, whose destructor
            // gives up the link's notices before the frame registers for the replies below.
            CReadDataDlg readDlg(link, m_monitor.store, this, this);
            readDlg.SetPassword(serverDlg.GetPassword());
            readDlg.DoModal();
            if (platform::CloseOnSignals::IsClosing()) {
                destroyFrame();
                return 0;
            }
            if (readDlg.Session().IsRefused()) {
                // A wrong password: connect again with another one rather than
                // monitor an exchange none of whose devices were read.
                link.Close();
                continue;
            }
        }
        link.SetReplyWindow(this);
        link.SetStatusAccepted(true);
        m_lampBar->Relayout();
        m_lampBar->RebuildTooltips();
        break;
    }
    // Set after the loop, when both dialogs are gone and neither can hold the role any more.
    link.SetServerWindow(this);
    // Back in front once its dialogs are done: where the desktop placed it (a window
    // manager may place it with its lower edge past the screen), it comes back whole.
    platform::KeepOnScreen(this);
    return 1;
}

void CMainFrame::OnAppMessage(int message, qintptr wparam, qintptr)
{
    switch (message) {
    case monitor::WM_START_CONNECTION:
        OnStartConnection();
        break;
    case monitor::WM_QUEUE_NOTICE:
        // Status notices form a range of codes, and both ends belong to it. They go to the feed
        // without a pop here, while another notice has its record taken off the queue first, so
        // that it is not left there unread.
        if (wparam >= MSG_STATUS_BEGIN && wparam <= MSG_STATUS_END) {
            m_feed.OnStatusDump();
            break;
        }
        m_monitor.link.PopServerMessage(nullptr);
        // The other notices mean nothing here, but for an exchange that is gone.
        if (wparam == MSG_NO_CONNECT || wparam == MSG_PABX_DISCONNECT)
            m_feed.OnExchangeLost();
        break;
    case monitor::WM_REPLY_NOTICE:
        m_feed.OnPabxText(int(wparam));
        break;
    case monitor::WM_APPLY_LAYOUT:
        ApplyLayout();
        break;
    case monitor::WM_SHOW_SETTINGS:
        platform::PostAppMessage(m_view, monitor::WM_SHOW_SETTINGS);
        break;
    case monitor::WM_CALLER_DISPLAY:
        OnCallerDisplay(int(wparam));
        break;
    case monitor::WM_SERVER_CLOSED:
        OnServerClosed(int(wparam));
        break;
    default:
        break;
    }
}

void CMainFrame::OnTimer(int id)
{
    m_feed.OnTimer(id);
}

// Qt hides a window whose flags change, so it is shown again if it was visible. Nothing is done
// when the flag already has the wanted value, which spares that hide and show.
void CMainFrame::setTopmost(bool on)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();
}

// The title bar and borders are what the frame geometry has beyond the client size. With 1920x1040
// available and a frame of 16x39 the room is 1904x1001; a negative result is raised to 0. Without
// a screen 1024x768 is assumed.
QSize CMainFrame::screenRoom() const
{
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize available = where ? where->availableGeometry().size() : QSize(1024, 768);
    const QSize frame = frameGeometry().size() - size();
    return (available - frame).expandedTo(QSize(0, 0));
}

void CMainFrame::ApplyLayout()
{
    CClampIniFile &s = m_monitor.settings;
    if (s.smallView) {
        // Only the change into the small view records the geometry. Applying the settings again
        // while small would otherwise store the shrunken size as the normal one.
        if (s.smallViewApplied != s.smallView)
            m_normalRect = geometry();
        m_lampBar->SetCompact(1);
        m_callsBar->hide();
        layout()->activate(); // the smaller bar's minimum, before the window shrinks to it
        setTopmost(s.alwaysOnTop != 0);
        // The sizes come from a file anyone can edit: the window stays on the screen.
        const QSize room = screenRoom();
        // A horizontal field keeps the normal width and takes the small height, a vertical one the
        // reverse. With a room height of 1001, a stored smallHeight of 5000 becomes 1001 and -20
        // becomes 0.
        if (s.horizontal)
            resize(m_normalRect.width(), qBound(0, s.smallHeight, room.height()));
        else
            resize(qBound(0, s.smallWidth, room.width()), m_normalRect.height());
    } else {
        m_lampBar->SetCompact(0);
        if (s.callsPanelMode != 1)
            m_callsBar->show();
        setTopmost(s.alwaysOnTop != 0);
        resize(m_normalRect.size());
    }
    platform::KeepOnScreen(this);
    s.smallViewApplied = s.smallView;
}

// Zero hides the bar at once. Another value shows it only if callsBarShown and callsPanelMode are
// both set and the small view is off, so a request to show can end in no change.
void CMainFrame::OnCallerDisplay(int wparam)
{
    const CClampIniFile &s = m_monitor.settings;
    if (wparam == 0)
        m_callsBar->hide();
    else if (s.callsBarShown && s.callsPanelMode && !s.smallView) // the small view shows the lamps alone
        m_callsBar->show();
}

void CMainFrame::OnServerClosed(int)
{
    // The timers stop before the warning, because the message box runs an event loop of its own
    // and ticks would go on reaching the feed meanwhile.
    KillTimer(CMonitorFeed::TimerRefresh);
    KillTimer(CMonitorFeed::TimerDump);
    // The server's own reason when it gave one (this PC barred for too many notices).
    const QString reason = m_monitor.link.ServerReason();
    monitorui::Warn(reason.isEmpty() ? Loc("ATTENZIONE: Il server è stato chiuso!") : reason,
                    platform::MB_ICONEXCLAMATION);
    // Queued, so the window closes after this handler has returned.
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

void CMainFrame::SaveSettings()
{
    CClampIniFile &s = m_monitor.settings;
    // isVisibleTo(this) asks whether the bar would show if the frame were shown, so a hidden frame
    // does not make its bars count as switched off.
    s.lampBarShown = m_lampBar && m_lampBar->isVisibleTo(this) ? 1 : 0;
    s.callsBarShown = m_callsBar && m_callsBar->isVisibleTo(this) ? 1 : 0;
    // A file that cannot be written is said: the choices would otherwise be gone unseen.
    QString why;
    if (!s.Save(&why) && s.Damaged().MayWrite())
        monitorui::Warn(platform::CannotWriteText(s.GetFilePath(), why), platform::MB_ICONEXCLAMATION);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!m_destroyed)
        SaveSettings();
    // The object may outlive its closing, so server notices are detached here and not only in the
    // destructor.
    m_monitor.link.SetServerWindow(nullptr);
    event->accept();
}

void CMainFrame::ShowSettings(QWidget *parent)
{
    CClampIniFile &s = m_monitor.settings;
    const QString file = QString::fromLatin1(monitorui::kLocaleFile);
    CPageDimIcon display;
    display.SetTitle(Loc("Visualizzazione"));
    display.SetTileWidth(s.tileWidth);
    display.SetTileHeight(s.tileHeight);
    display.m_smallView = s.smallView;
    display.m_alwaysOnTop = s.alwaysOnTop;
    // The small view hides the calls list; the box still shows what the user chose.
    display.m_callsPanel = s.smallView ? (s.callsBarShown ? 1 : 0) : (m_callsBar && m_callsBar->isVisibleTo(this) ? 1 : 0);
    display.m_lampPanel = m_lampBar && m_lampBar->isVisibleTo(this) ? 1 : 0;
    display.m_language = s.GetLanguage();
    display.m_callsPanelMode = s.callsPanelMode;
    CIonDescriptor devices;
    devices.SetTitle(Loc("Dispositivi"));
    CDialInfo info;
    info.SetTitle(Loc("Informazioni"));
    CCustomPropertysheet sheet(Loc("Impostazioni"), parent, 0);
    sheet.AddPage(&display);
    sheet.AddPage(&devices);
    sheet.AddPage(&info);
    if (sheet.DoModal() != platform::IDOK)
        return;

    if (display.m_language != s.GetLanguage() && !display.m_language.isEmpty()) {
        const QString old = s.GetLanguage();
        s.SetWorkingLanguage(old);
        // The menu still shows the old language, so its texts are looked up with that language as
        // the key and replaced by the new one. The title, bars and tooltips follow only after
        // SetProgramDefaults has switched the program's language.
        CLocale locale(display.m_language, file);
        locale.SetKeyLanguage(old);
        locale.SetLanguage(display.m_language);
        platform::LocaleUi::TranslateMenu(locale, &m_sysMenu, file);
        s.SetLanguage(display.m_language);
        CLocale::SetProgramDefaults(s.GetLanguage(), file);
        UpdateTitle();
        if (m_callsBar)
            m_callsBar->Retranslate();
        if (m_lampBar) {
            m_lampBar->RetranslateTitle();
            m_lampBar->RebuildTooltips();
        }
    }
    s.smallView = display.m_smallView;
    s.alwaysOnTop = display.m_alwaysOnTop;
    s.tileWidth = display.GetTileWidth();
    s.tileHeight = display.GetTileHeight();
    m_view->LayoutTiles();
    // Both messages are handled after this function returns, when callsBarShown below is already
    // stored. The layout goes first because it may show the calls bar again: with the box cleared
    // and a callsPanelMode of 2, ApplyLayout shows the bar in the normal view and
    // OnCallerDisplay(0) then hides it.
    platform::PostAppMessage(this, monitor::WM_APPLY_LAYOUT);
    platform::PostAppMessage(this, monitor::WM_CALLER_DISPLAY, display.m_callsPanel ? 1 : 0);
    s.callsBarShown = display.m_callsPanel ? 1 : 0;
    if (m_lampBar) {
        m_lampBar->setVisible(display.m_lampPanel != 0);
        s.lampBarShown = display.m_lampPanel ? 1 : 0;
    }
    s.SyncRememberedLanguage();
}

} // namespace monitor
