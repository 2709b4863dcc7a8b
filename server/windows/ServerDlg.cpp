#include "server/windows/ServerDlg.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "settings/Utility.h"
#include "platform/core/Profile.h"
#include "platform/ui/AboutDialog.h"
#include "platform/ui/DisplayWatch.h"
#include "platform/ui/LocaleUi.h"
#include "server/CoreHost.h"
#include "server/LinkInterface.h"
#include "server/ServerApp.h"
#include "server/ServerCore.h"
#include "server/windows/ComDlg.h"
#include "server/windows/OptionsDlg.h"
#include "settings/ServIniFile.h"
#include "server/windows/StatusLamp.h"
#include "server/windows/TrayAnimation.h"
#include "ui_CServerDlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace server {

namespace {
const QString kProgram = QStringLiteral("Veldmark2");
const QString kSection = QStringLiteral("CONFIGURATION");
enum : int { SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060 };

} // namespace

CServerDlg::CServerDlg(IServerControl &server, QWidget *parent)
    : Dialog(parent), m_server(server), m_ui(std::make_unique<Ui::CServerDlg>()), m_tray(this, WM_TRAY_NOTIFY, 0)
{
    theServIniFile().Load();
    CLocale::SetProgramDefaults(theServIniFile().GetLanguage(), QString::fromLatin1(kLocaleFile));
    m_ui->setupUi(this);
    // A damaged file is kept beside before a save could replace it; said in the log
    // and above the client list until the server closes.
    m_settingsNotice = theServIniFile().Damaged().KeepAndSayLater(theServIniFile().GetFilePath());
    if (m_settingsNotice) {
        std::fprintf(stderr, "%s\n", qPrintable(m_settingsNotice()));
        ShowNotice({});
    }

    m_icon = QApplication::windowIcon();
    if (m_icon.isNull())
        m_icon = style()->standardIcon(QStyle::SP_DriveNetIcon);

    // Tray menu: "Show" is the default item.
    addMenuItem(m_trayMenu, ID_COM, "Com");
    addMenuItem(m_trayMenu, ID_CONNECT, "Connetti");
    m_trayMenu.setDefaultAction(addMenuItem(m_trayMenu, ID_SHOW, "Show"));
    addMenuItem(m_trayMenu, ID_CLOSE, "Chiudi");
    ConnectCommands(&m_trayMenu);
}

CServerDlg::CServerDlg(CServerCore &core, IPabxLinkControl &link, QWidget *parent)
    : CServerDlg(std::make_unique<CLocalServer>(core, link,
                                                [&core] {
                                                    if (!core.Shutdown())
                                                        return false;
                                                    core.CloseClients();
                                                    return true;
                                                }),
                 parent)
{}

CServerDlg::CServerDlg(CServerApp &app, QWidget *parent)
    : CServerDlg(std::make_unique<CLocalServer>(app.Core(), app.Adapter(), [&app] { return app.Quit(); }), parent)
{
    AttachHost(app.Host());
}

CServerDlg::CServerDlg(std::unique_ptr<IServerControl> local, QWidget *parent) : CServerDlg(*local, parent)
{
    m_local = std::move(local);
}

CServerDlg::~CServerDlg()
{
    if (m_host)
        m_host->ForgetWindow();
    m_tray.Remove();
    theServIniFile().Save();
}

QAction *CServerDlg::addMenuItem(QMenu &menu, int id, const char *italian)
{
    QAction *action = menu.addAction(QString::fromUtf8(italian));
    platform::SetControlId(action, id);
    return action;
}

void CServerDlg::AttachHost(CServerCoreHost &host)
{
    m_host = &host;
    host.onConnectTexts = [this](const QString &text) { SetConnectTexts(text); };
    host.onClientList = [this](const QStringList &lines) { RefreshClientList(lines); };
    host.onFlashLamp = [this](int control) { FlashLamp(control); };
    host.onComDialog = [this] { ShowComDialog(); };
    host.onNotice = [this](const QString &text) { ShowNotice(text); };
    host.onAlert = [this] { Alert(); };
}

void CServerDlg::Start()
{
    // Initialised, not shown: its start's "to the tray" shows it where needed.
    EnsureInitialized();
}

CStatusLamp *CServerDlg::Lamp(int control) const
{
    if (QWidget *known = m_lamps.value(control))
        return static_cast<CStatusLamp *>(known);
    CStatusLamp *lamp = dynamic_cast<CStatusLamp *>(GetDlgItem(control));
    if (lamp)
        m_lamps.insert(control, lamp);
    return lamp;
}

void CServerDlg::translateLamps()
{
    for (int id : {IDC_PABX_RX, IDC_CLIENT_RX})
        Lamp(id)->SetCaption(Loc("RX"));
    for (int id : {IDC_PABX_TX, IDC_CLIENT_TX})
        Lamp(id)->SetCaption(Loc("TX"));
}

bool CServerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    translateLamps();

    // The window's own menu (the title bar's menu of the desktop it came from).
    m_sysMenu.clear();
    addMenuItem(m_sysMenu, SC_MINIMIZE, "Riduci a icona");
    addMenuItem(m_sysMenu, SC_CLOSE, "Chiudi");
    m_sysMenu.addSeparator();
    addMenuItem(m_sysMenu, IDM_ABOUTBOX, "Informazioni su Veldmark2...");
    m_sysMenu.addSeparator();
    addMenuItem(m_sysMenu, IDM_COM, "Com");
    addMenuItem(m_sysMenu, IDM_CONNECT, "Connetti");
    addMenuItem(m_sysMenu, IDM_OPTIONS, "Opzioni");
    for (QAction *action : m_sysMenu.actions()) {
        if (const int id = platform::ControlId(action))
            connect(action, &QAction::triggered, this, [this, id] { OnSysCommand(id); });
    }
    SetConnectTexts(Loc(m_server.LinkOpen() ? "Disconnetti" : "Connetti"));
    for (QMenu *menu : {&m_sysMenu, &m_trayMenu}) {
        CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
        platform::LocaleUi::CollectMenuTexts(locale, menu);
        platform::LocaleUi::TranslateMenu(locale, menu);
    }

    setWindowIcon(m_icon);
    platform::PaintWhenDisplayAnswers(this);
    // Start hidden in the notification area (on screen without one).
    platform::PostAppMessage(this, WM_TO_TRAY, 0, 0);
    return true;
}

// ---- what the core asks of the window ----

void CServerDlg::SetConnectTexts(const QString &text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { SetConnectTexts(text); }, Qt::QueuedConnection);
        return;
    }
    platform::RunWhenDisplayAnswers(this, "connect", [this, text] { setConnectTextsNow(text); });
}

void CServerDlg::setConnectTextsNow(const QString &text)
{
    if (QAction *action = platform::FindAction(&m_trayMenu, ID_CONNECT))
        action->setText(text);
    if (QAction *action = platform::FindAction(&m_sysMenu, IDM_CONNECT))
        action->setText(text);
    SetDlgItemText(IDC_CONNECT, text);
    // The port may change only while disconnected.
    GetDlgItem(IDC_COM)->setEnabled(text != Loc("Disconnetti"));
}

void CServerDlg::RefreshClientList(const QStringList &lines)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, lines] { RefreshClientList(lines); }, Qt::QueuedConnection);
        return;
    }
    platform::RunWhenDisplayAnswers(this, "clients", [this, lines] {
        QListWidget *list = Item<QListWidget>(IDC_CLIENTS);
        list->clear();
        list->addItems(lines);
    });
}

void CServerDlg::ShowNotice(const QString &coreText)
{
    platform::RunWhenDisplayAnswers(this, "notice", [this, coreText] { showNoticeNow(coreText); });
}

void CServerDlg::showNoticeNow(const QString &coreText)
{
    QStringList lines;
    for (const QString &line : {m_settingsNotice ? m_settingsNotice() : QString(), coreText}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    const QString text = lines.join(QLatin1Char('\n'));
    Item<QLabel>(IDC_NOTICE)->setText(text);
    fitNotice();
    // The tray's warning tells the notice as it reads now (cleared, or in a new language).
    if (m_urgent)
        trayWarning();
}

void CServerDlg::fitNotice()
{
    // A minimised window is not grown for a notice: a window manager restores and
    // activates a minimised window whose size changes, and the keys typed in another
    // program would reach it. Its notice is fitted when it is restored.
    if (isMinimized()) {
        m_noticeUnfitted = true;
        return;
    }
    m_noticeUnfitted = false;
    QLabel *notice = Item<QLabel>(IDC_NOTICE);
    const QString text = notice->text();
    // Every line of it shows (the client list gives way): a wrapped label's height
    // follows its width, which the layout does not ask for by itself.
    const int width = Item<QListWidget>(IDC_CLIENTS)->width();
    notice->setMinimumHeight(text.isEmpty() ? 0 : notice->heightForWidth(width));
    notice->setVisible(!text.isEmpty());
}

void CServerDlg::FlashLamp(int control)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, control] { FlashLamp(control); }, Qt::QueuedConnection);
        return;
    }
    // Flashed once for all that came while the display was silent.
    m_lampsToFlash.insert(control);
    platform::RunWhenDisplayAnswers(this, "lamps", [this] {
        for (int id : std::exchange(m_lampsToFlash, {})) {
            if (CStatusLamp *lamp = Lamp(id))
                lamp->Flash();
        }
    });
}

void CServerDlg::ShowComDialog()
{
    // The core asks when no exchange answered (its notice says so and marks the
    // window). Opened now it would take the keyboard from the program the user types
    // in (a window manager activates the window it belongs to): it opens when the
    // user brings the window from the tray; on screen, the window's COM button is
    // under the notice.
    m_comDialogWaits = true;
}

void CServerDlg::userCame()
{
    if (!std::exchange(m_comDialogWaits, false))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_running)
                OnComSettings();
        },
        Qt::QueuedConnection);
}

void CServerDlg::restoreForUser()
{
    CTrayAnimation::RestoreFromTray(this);
    userCame();
}

void CServerDlg::Alert()
{
    // Queued behind the start's "to the tray", so the tray icon it marks is there.
    if (m_alertPending)
        return;
    m_alertPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            platform::RunWhenDisplayAnswers(this, "alert", [this] {
                m_alertPending = false;
                if (m_running)
                    markUrgent();
            });
        },
        Qt::QueuedConnection);
}

void CServerDlg::markUrgent()
{
    // Where the user left it: a window shown, raised or restored by the desktop is
    // activated by many window managers, and the keys typed in another program (Esc
    // asks to close, Enter and "s" answer the box in front) would reach it. The
    // desktop marks it (its task bar entry flashes) until it is activated.
    QApplication::alert(this);
    m_urgent = true;
    trayWarning();
}

void CServerDlg::trayWarning()
{
    if (!m_tray.IsShown())
        return;
    const QString notice = Item<QLabel>(IDC_NOTICE)->text();
    m_tray.Modify(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                  notice.isEmpty() ? kProgram : kProgram + QLatin1Char('\n') + notice);
}

// ---- commands ----

void CServerDlg::OnComSettings()
{
    platform::Profile profile(kProgram);
    CComDlg dlg(this);
    dlg.m_port = profile.GetProfileInt(kSection, QStringLiteral("COMPORT"), 1);
    if (dlg.DoModal() != platform::IDOK)
        return;
    profile.WriteProfileInt(kSection, QStringLiteral("COMPORT"), dlg.m_port);
    // Used from the next connect; an open port is not reopened.
    m_server.ConfigurePort(dlg.m_port);
}

void CServerDlg::OnOptions()
{
    CServIniFile &settings = theServIniFile();
    COptionsDlg dlg(this);
    dlg.m_language = settings.GetLanguage();
    if (dlg.DoModal() != platform::IDOK || dlg.m_language == settings.GetLanguage())
        return;
    settings.SetPreviousLanguage(settings.GetLanguage());
    const QString file = QString::fromLatin1(kLocaleFile);
    // The texts shown are in the former language: look them up by it.
    CLocale locale(dlg.m_language, file);
    locale.SetKeyLanguage(settings.GetPreviousLanguage());
    CLocale::SetProgramDefaults(dlg.m_language, file);
    platform::LocaleUi::TranslateMenu(locale, &m_sysMenu);
    platform::LocaleUi::TranslateMenu(locale, &m_trayMenu);
    platform::LocaleUi::TranslateWindow(locale, this);
    translateLamps();
    // The notice is no text of the layout: said again, in the new language.
    m_server.LanguageChanged(dlg.m_language);
    settings.SetLanguage(dlg.m_language);
    // Written now: a server ended by a kill or a power cut keeps the choice, and the
    // run command speaks it next time.
    QString why;
    if (!settings.Save(&why))
        platform::MessageBox(Loc("La lingua scelta non può essere salvata in %1 (%2).")
                                 .arg(QDir::toNativeSeparators(settings.GetFilePath()), why),
                             kProgram, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void CServerDlg::OnAbout()
{
    platform::AboutDialog about(QStringLiteral("Informazioni su Veldmark2"), this);
    about.SetStaticText(QStringLiteral("Veldmark2 Versione 1.0"));
    about.DoModal();
}

void CServerDlg::OnSysCommand(int id)
{
    switch (id) {
    case IDM_ABOUTBOX: OnAbout(); break;
    case IDM_COM: OnComSettings(); break;
    case IDM_CONNECT:
        m_server.ConnectCommand();
        break;
    case IDM_OPTIONS: OnOptions(); break;
    case SC_MINIMIZE: toTray(); break;
    case SC_CLOSE: OnClose(); break;
    default: break;
    }
}

void CServerDlg::OnClose()
{
    if (!m_running)
        return;
    if (!m_server.Quit())
        return; // the user kept the server running
    EndByServer();
}

void CServerDlg::EndByServer()
{
    if (!std::exchange(m_running, false))
        return;
    m_tray.Remove();
    EndDialog(platform::IDCANCEL);
}

void CServerDlg::OnHelp()
{
    CUtility::ShowHelp(QString::fromLatin1(kHelpPage), theServIniFile().GetLanguage(), kProgram,
                       QString::fromLatin1(kLocaleFile));
}

bool CServerDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_CONNECT:
    case ID_CONNECT:
        m_server.ConnectCommand();
        return true;
    case IDC_COM:
    case ID_COM: OnComSettings(); return true;
    case IDC_HELP: OnHelp(); return true;
    case ID_SHOW: restoreForUser(); return true;
    case ID_CLOSE:
        QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
        return true;
    default: return false;
    }
}

void CServerDlg::toTray()
{
    m_tray.Add(m_icon, kProgram);
    CTrayAnimation::HideToTray(this, m_tray);
}

void CServerDlg::OnAppMessage(int message, qintptr, qintptr lparam)
{
    if (message == WM_TO_TRAY) {
        // Without a notification area the window stays on screen: a window that starts
        // minimised is never mapped where nothing lists it, and its notices (a failed
        // save, refused clients) would never be seen. The user may minimise it.
        if (m_running && platform::TrayIcon::IsAvailable())
            toTray();
        else if (m_running)
            // Never activated or raised: the program that started the server (a
            // client's login, its password field in front) keeps the keyboard.
            platform::TrayIcon::ShowUnderTheUsersWork(this);
        return;
    }
    if (message != WM_TRAY_NOTIFY)
        return;
    if (lparam == platform::WM_LBUTTONDBLCLK) {
        restoreForUser();
    } else if (lparam == platform::WM_RBUTTONUP) {
        activateWindow();
        m_trayMenu.popup(QCursor::pos());
    }
}

void CServerDlg::askAndClose()
{
    if (!m_running)
        return;
    // With clients connected the close asks whether to leave them.
    if (m_server.ClientCount() == 0) {
        const int answer = platform::MessageBox(Loc("Vuoi chiudere il server?"), kProgram,
                                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
        // A signal meanwhile closed the server already.
        if (answer != platform::IDYES || !m_running)
            return;
    }
    OnClose();
}

bool CServerDlg::PreTranslateMessage(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A key typed for another program, or a client about to connect to the server
        // it started: Esc never ends the server without a question.
        askAndClose();
        return true;
    }
    if (event->key() == Qt::Key_F1) {
        // The program's help, without a page.
        CUtility::ShowHelp({}, theServIniFile().GetLanguage(), kProgram, QString::fromLatin1(kLocaleFile));
        return true;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        m_sysMenu.popup(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    return false;
}

void CServerDlg::changeEvent(QEvent *event)
{
    Dialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        clearUrgent();
    }
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_noticeUnfitted)
        fitNotice();
    // Minimising goes to the tray; without a notification area the window stays minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_running && platform::TrayIcon::IsAvailable()) {
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized())
                return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            toTray();
        });
    }
}

void CServerDlg::showEvent(QShowEvent *event)
{
    Dialog::showEvent(event);
    // Shown (by the user, or with the COM dialog), it is seen: a notice never shows it.
    clearUrgent();
}

void CServerDlg::clearUrgent()
{
    // The user looked: the tray icon is the program's own again.
    if (!m_urgent)
        return;
    m_urgent = false;
    m_tray.Modify(m_icon, kProgram);
}

void CServerDlg::contextMenuEvent(QContextMenuEvent *event)
{
    m_sysMenu.popup(event->globalPos());
}

} // namespace server
