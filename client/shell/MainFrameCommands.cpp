// The main window's command table: every command of the menu, the tool bar, the
// accelerators and the navigator, with its handler and its enabling rule; then
// the handlers of the commands the frame runs itself, and the closing.
//
// A command whose window is not there yet is listed with a null handler: it
// stays disabled. The code that brings the window defines the CMainFrame member
// declared for it and puts it into its line here.
#include "client/shell/MainFrame.h"

#include "platform/widgets/DockingBar.h"
#include "client/shell/AppSettingsPages.h"
#include "client/shell/CaptionBar.h"
#include "client/shell/ClientsBar.h"
#include "client/shell/ConnectionTexts.h"
#include "client/shell/MainMenu.h"
#include "client/shell/PageCfgApp.h"
#include "client/shell/PhoneBookEdits.h"
#include "client/shell/SendCommandDlg.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/views/FatherClassView.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "settings/Utility.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/System.h"
#include "platform/ui/DocView.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/TreePropertySheet.h"

#include <QBitmap>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace net {

using platform::CmdUI;

namespace {
using Handler = void (CMainFrame::*)();
constexpr int kHardwareParam = 125; // the hardware string, "HW"

// A program that plays only a file named on its command line, started alone,
// plays nothing: such a path (an older default of the settings) counts as none.
bool playsWithoutAFile(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    return name != QLatin1String("aplay") && name != QLatin1String("paplay");
}
} // namespace

void CMainFrame::buildCommandTable()
{
    platform::CommandTable &table = Commands();
    // One command: its handler (null: not there yet), when it is enabled, when checked.
    auto on = [&](int id, Handler handler, std::function<bool()> enabled = {}, std::function<bool()> checked = {}) {
        platform::CommandTable::Handler run;
        if (handler)
            run = [this, handler](int) { (this->*handler)(); };
        platform::CommandTable::Rule rule;
        if (enabled || checked)
            rule = [enabled, checked](CmdUI &ui) {
                if (enabled && !enabled())
                    ui.Enable(false);
                if (checked)
                    ui.SetCheck(checked());
            };
        table.On(id, std::move(run), std::move(rule));
    };
    auto report = [this](int kind) { return [this, kind] { return canOpenReport(kind); }; };
    auto always = std::function<bool()>();

    // "&File": save, print and preview belong to the active report window.
    table.On(platform::ID_FILE_PRINT_SETUP, [this](int) {
        if (m_app)
            m_app->OnFilePrintSetup();
    });
    table.On(platform::ID_FILE_SEND_MAIL, {}); // no mail here: listed, disabled
    table.OnRange(
        platform::ID_FILE_MRU_FILE1, platform::ID_FILE_MRU_FILE1 + 3,
        [this](int id) {
            if (m_app)
                m_app->OnOpenRecentFile(id);
        },
        [this](CmdUI &ui) {
            const int index = ui.Id() - platform::ID_FILE_MRU_FILE1;
            ui.Enable(m_app && index < m_app->RecentFiles().Count() && m_app->CanOpenFiles());
        });
    on(platform::ID_APP_EXIT, &CMainFrame::OnAppExit);

    // "&Visualizza"
    on(platform::ID_VIEW_TOOLBAR, &CMainFrame::OnToggleToolBar, always, [this] { return IsBarVisible(m_toolBar); });
    on(platform::ID_VIEW_STATUS_BAR, &CMainFrame::OnToggleStatusBar, always,
       [this] { return IsBarVisible(m_statusBar); });
    on(ID_CLIENTS_BAR, &CMainFrame::OnToggleClientsBar, always, [this] { return IsBarVisible(m_clientsBar); });
    on(ID_SHOW_ALL_DEVICES, &CMainFrame::OnShowAllDevices, [this] { return m_flags.canShowAll; },
       [] { return theConfigModel().GetShowAllDevices() != 0; });
    on(ID_NAVIGATOR_BAR, &CMainFrame::OnToggleNavigator, always, [this] { return IsBarVisible(m_navigatorBar); });

    // "&Stampe", and the navigator's report items
    on(ID_REPORT_NUMERAZIONE, &CMainFrame::OnReportNumerazione, report(CFatherClassView::KindConfigNumerazione));
    on(ID_REPORT_GENERALE, &CMainFrame::OnReportGenerale, report(CFatherClassView::KindConfig));
    on(ID_REPORT_INTERNI, &CMainFrame::OnReportInterni, report(CFatherClassView::KindConfigInt));
    on(ID_REPORT_LINEE, &CMainFrame::OnReportLinee, report(CFatherClassView::KindConfigLinee));
    on(ID_REPORT_CITOFONO, &CMainFrame::OnReportCitofono, report(CFatherClassView::KindConfigCitofono));
    on(ID_REPORT_RUBRICA, &CMainFrame::OnReportRubrica, report(CFatherClassView::KindSysRub));
    on(ID_REPORT_NUMERI_TELEFONICI, &CMainFrame::OnReportNumeriTelefonici,
       report(CFatherClassView::KindEmergencyNum));
    on(ID_REPORT_GESTORI, &CMainFrame::OnReportGestori, report(CFatherClassView::KindPrefGestori));
    on(ID_NAV_NUMERAZIONE, &CMainFrame::OnReportNumerazione, report(CFatherClassView::KindConfigNumerazione));
    on(ID_NAV_REPORT_GENERALE, &CMainFrame::OnReportGenerale, report(CFatherClassView::KindConfig));
    on(ID_NAV_REPORT_INTERNI, &CMainFrame::OnReportInterni, report(CFatherClassView::KindConfigInt));
    on(ID_NAV_REPORT_LINEE, &CMainFrame::OnReportLinee, report(CFatherClassView::KindConfigLinee));
    on(ID_NAV_REPORT_CITOFONO, &CMainFrame::OnReportCitofono, report(CFatherClassView::KindConfigCitofono));
    on(ID_NAV_REPORT_RUBRICA, &CMainFrame::OnReportRubrica, report(CFatherClassView::KindSysRub));
    on(ID_NAV_REPORT_NUMERI, &CMainFrame::OnReportNumeriTelefonici, report(CFatherClassView::KindEmergencyNum));
    on(ID_NAV_REPORT_GESTORI, &CMainFrame::OnReportGestori, report(CFatherClassView::KindPrefGestori));
    on(ID_PRINT_CONTINUOUS, &CMainFrame::OnTogglePrintBar, [this] { return m_flags.canPrintContinuous; },
       [this] { return IsBarVisible(m_printBar); });

    // "&Comunicazione"
    on(ID_SEND_COMMAND, &CMainFrame::OnSendCommand, [this] { return m_flags.canSendCommand; });
    on(ID_SEND_PROGRAM_DATA, &CMainFrame::OnSendProgramData, [this] { return m_flags.canSend; });
    on(ID_RECEIVE_PROGRAM_DATA, &CMainFrame::OnReceiveProgramData, [this] { return m_flags.canReceive; });
    on(ID_CONNECT, &CMainFrame::OnConnect);
    on(ID_DOWNLOAD, &CMainFrame::OnDownload, [this] { return m_flags.canDownload; });
    on(ID_AUDIO_PLAYER, &CMainFrame::OnAudioPlayer);
    on(ID_TRAFFIC_MONITOR, &CMainFrame::OnTrafficMonitor,
       [this] { return m_flags.canMonitor && canOpenReport(CFatherClassView::KindLogTxRx); });

    // "C&onfigurazione"
    on(ID_SAVE_CONFIGURATION, &CMainFrame::OnSaveConfiguration, [this] { return m_flags.canSaveLoad; });
    on(ID_LOAD_CONFIGURATION, &CMainFrame::OnLoadConfiguration, [this] { return m_flags.canSaveLoad; });
    on(ID_APP_SETTINGS, &CMainFrame::OnAppSettings);

    // "Fi&nestra"
    auto children = [this] { return !MDIChildren().isEmpty(); };
    table.On(platform::ID_WINDOW_CASCADE, [this](int) { MdiClient()->cascadeSubWindows(); },
             [children](CmdUI &ui) { ui.Enable(children()); });
    table.On(platform::ID_WINDOW_TILE_HORZ, [this](int) { tileHorizontally(); },
             [children](CmdUI &ui) { ui.Enable(children()); });

    // "&?"
    for (int id : {int(platform::ID_HELP_FINDER), int(platform::ID_CONTEXT_HELP), int(platform::ID_HELP),
                   int(platform::ID_DEFAULT_HELP)})
        on(id, &CMainFrame::OnHelp);
    table.On(platform::ID_APP_ABOUT, [this](int) {
        if (m_app)
            m_app->OnAppAbout();
    });

    // The navigator's editors, launchers and item menu (the configuration editors).
    table.OnRange(1001, 1003, {});
    table.OnRange(ID_NAV_RESET, 1013, {});
    on(ID_NAV_LOG_TARIFF, &CMainFrame::OnLogTariffSheet);
    table.OnRange(ID_NAV_RISPONDITORE_FIRST, ID_NAV_RISPONDITORE_LAST, {});
    table.OnRange(ID_NAV_LINE_FIRST, ID_NAV_LINE_LAST, {});
    table.OnRange(ID_NAV_EXTENSION_FIRST, ID_NAV_EXTENSION_LAST, {});
    table.OnRange(ID_NAV_PROPERTIES, ID_NAV_PASTE, {});
    on(ID_NAV_VIEW, &CMainFrame::OnNavView);
}

bool CMainFrame::canOpenReport(int kind) const
{
    return m_flags.canReports && m_app && m_app->TemplateOfKind(kind);
}

void CMainFrame::tileHorizontally()
{
    // One above the other, each the whole width.
    const QList<platform::ChildFrame *> children = MDIChildren();
    if (children.isEmpty())
        return;
    const QRect area = MdiClient()->viewport()->rect();
    const int height = area.height() / int(children.size());
    for (int i = 0; i < children.size(); ++i) {
        children[i]->showNormal();
        children[i]->setGeometry(0, i * height, area.width(), height);
    }
}

// ---------------------------------------------------------------- reports and dialogs

void CMainFrame::OpenReport(int kind)
{
    if (ActivateViewOfKind(kind))
        return;
    platform::DocTemplate *tmpl = m_app ? m_app->TemplateOfKind(kind) : nullptr;
    if (!tmpl)
        return;
    tmpl->OpenDocumentFile();
    m_app->ReloadMainMenu();
}

void CMainFrame::OnReportGenerale() { OpenReport(CFatherClassView::KindConfig); }
void CMainFrame::OnReportNumerazione() { OpenReport(CFatherClassView::KindConfigNumerazione); }
void CMainFrame::OnReportCitofono() { OpenReport(CFatherClassView::KindConfigCitofono); }
void CMainFrame::OnReportInterni() { OpenReport(CFatherClassView::KindConfigInt); }
void CMainFrame::OnReportRubrica() { OpenReport(CFatherClassView::KindSysRub); }
void CMainFrame::OnReportLinee() { OpenReport(CFatherClassView::KindConfigLinee); }
void CMainFrame::OnReportNumeriTelefonici() { OpenReport(CFatherClassView::KindEmergencyNum); }
void CMainFrame::OnReportGestori() { OpenReport(CFatherClassView::KindPrefGestori); }
void CMainFrame::OnTrafficMonitor() { OpenReport(CFatherClassView::KindLogTxRx); }

void CMainFrame::OnSendCommand()
{
    {
        CSendCommandDlg dlg(this);
        dlg.DoModal();
    }
    theServerLink().SetReceiver(this);
}

void CMainFrame::AfterReception()
{
    CConfigModel &model = theConfigModel();
    // The hardware string set to itself decodes the device flags again (and posts WM_MODEL_CHANGED).
    model.SetParam(kHardwareParam, model.GetParam(kHardwareParam).GetValue());
    OnModelChanged();
    UpdateStatusIcons();
    // The model now equals the exchange for what was received.
    ClearModifiedWhenAllSent();
}

void CMainFrame::ClearModifiedWhenAllSent()
{
    // Changes still waiting to be sent keep the configuration unsaved; the phone book's
    // are no part of it (they are asked about on their own).
    if (!g_configModified)
        return;
    for (CProgParam *item : theConfigModel().GetParamVector())
        if (item->IsModified() && !CConfigModel::IsPhoneBookItem(item))
            return;
    g_configModified = 0;
}

void CMainFrame::OnConnect()
{
    CServerLink &link = theServerLink();
    if (link.IsConnected()) {
        const QString text = QStringLiteral("%1 %2.\n%3")
                                 .arg(CLocale::Tr("Connessione in corso con il server"), link.GetServerAddress(),
                                      CLocale::Tr("Premere OK per eliminare la vecchia connessione e iniziarne una nuova o "
                                         "annulla per mantenere quella esistente."));
        if (platform::MessageBox(text, CLocale::Tr("Messaggio per l'utente"), platform::MB_OKCANCEL) != platform::IDOK)
            return;
        // The phone book's edits can reach their exchange only over this link: offered
        // before it goes (the road after it asks about their file).
        const bool goOn = OfferPhoneBookEditsBeforeDisconnect(this);
        link.SetReceiver(this);
        ClearModifiedWhenAllSent();
        if (!goOn)
            return;
        DisconnectFromServer(link, true);
    }
    ConnectionFlow();
}

void CMainFrame::OnAudioPlayer()
{
    // The settings' player; without one, an audio file the user picks goes to the
    // desktop's player for its kind.
    const QString program = theCfgIniFile().GetAudioPlayerPath();
    const QFileInfo info(program);
    if (!program.isEmpty() && playsWithoutAFile(program)) {
        const char *problem = nullptr;
        if (!info.exists())
            problem = "Il lettore audio %1 non è stato trovato: controllare il programma scelto nelle impostazioni.";
        else if (!info.isFile() || !info.isReadable() || !platform::startDetachedProgram(program))
            problem = "Il lettore audio %1 non può essere avviato: controllare il programma scelto nelle impostazioni.";
        if (problem)
            UserMessageText(Loc(problem).arg(QDir::toNativeSeparators(program)), platform::MB_ICONEXCLAMATION);
        return;
    }
    platform::FileDialogRequest request;
    request.filter = CLocale::Tr(QStringLiteral("File audio (*.wav;*.mp3)|*.wav;*.mp3|Tutti i file (*.*)|*.*||"));
    request.kind = QStringLiteral("audio");
    request.parent = this;
    const QString path = platform::GetFileName(request);
    if (path.isEmpty())
        return;
    // The desktop's answer comes later: the window goes on meanwhile.
    platform::openDocumentWatched(path, this, [path](bool opened) {
        if (!opened)
            platform::MessageBox(CLocale::Tr(QStringLiteral("Nessun programma può riprodurre il file %1.")).arg(path),
                                 CLocale::Tr("Messaggio per l'utente"), platform::MB_ICONEXCLAMATION);
    });
}

void CMainFrame::OnShowAllDevices()
{
    CConfigModel &model = theConfigModel();
    model.SetShowAllDevices(model.GetShowAllDevices() ? 0 : 1);
    OnModelChanged();
}

void CMainFrame::toggleBar(QWidget *bar, qint32 *flag)
{
    const bool show = !IsBarVisible(bar);
    if (flag)
        *flag = show ? 1 : 0;
    ShowControlBar(bar, show);
}

void CMainFrame::OnTogglePrintBar() { toggleBar(m_printBar, &theCfgIniFile().GetViewOptions()->continuousPrintBar); }
void CMainFrame::OnToggleClientsBar() { toggleBar(m_clientsBar, &theCfgIniFile().GetViewOptions()->clientsBar); }
void CMainFrame::OnToggleStatusBar() { toggleBar(m_statusBar, &theCfgIniFile().GetViewOptions()->statusBar); }
void CMainFrame::OnToggleToolBar() { toggleBar(m_toolBar, &theCfgIniFile().GetViewOptions()->toolBar); }
void CMainFrame::OnToggleNavigator() { toggleBar(m_navigatorBar, &theCfgIniFile().GetViewOptions()->navigatorBar); }

void CMainFrame::OnHelp()
{
    CUtility::ShowHelp();
}

void CMainFrame::OnAppExit()
{
    close();
}

// ---------------------------------------------------------------- application settings

namespace {
// The 16-pixel pictures of a strip whose teal (0, 128, 128) is transparent.
QList<QIcon> stripImages(const QPixmap &strip)
{
    QList<QIcon> out;
    for (int x = 0; x + 16 <= strip.width(); x += 16) {
        QPixmap image = strip.copy(x, 0, 16, strip.height());
        image.setMask(image.createMaskFromColor(QColor(0, 128, 128), Qt::MaskInColor));
        out << QIcon(image);
    }
    return out;
}
} // namespace

void CMainFrame::OnAppSettings()
{
    CCfgIniFile &cfg = theCfgIniFile();
    const QList<QIcon> images = stripImages(platform::LoadBitmapResource(329));
    platform::TreePropertySheet sheet(CLocale::Tr("Configurazione applicativo"), this);
    CPageCfgApp appPage;
    appPage.SetTitle(CLocale::Tr("Applicativo"));
    appPage.m_language = cfg.GetLanguage();
    appPage.SetAudioPlayerPath(cfg.GetAudioPlayerPath());
    sheet.AddPage(&appPage);
    QList<QIcon> pageImages{images.value(0)};
    std::vector<std::unique_ptr<CAppSettingsPage>> pages;
    for (const AppSettingsPageInfo &info : RegisteredAppSettingsPages()) {
        std::unique_ptr<CAppSettingsPage> page = info.make ? info.make() : nullptr;
        if (!page)
            continue;
        page->Load();
        page->Page().SetTitle(TranslateTitlePath(info.title));
        sheet.AddPage(&page->Page());
        pageImages << images.value(info.image);
        pages.push_back(std::move(page));
    }
    sheet.SetTreeImages(pageImages);
    sheet.SetEmptyPageText(CLocale::Tr("Selezionare la voce desiderata di") + QStringLiteral(" %s"));
    sheet.resize(620, 380);
    if (sheet.DoModal() != platform::IDOK)
        return;
    cfg.SetAudioPlayerPath(appPage.GetAudioPlayerPath());
    for (const auto &page : pages)
        page->Store();
    if (!appPage.m_language.isEmpty() && appPage.m_language != cfg.GetLanguage())
        applyLanguage(appPage.m_language);
}

void CMainFrame::applyLanguage(const QString &language)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetRememberedLanguage(cfg.GetLanguage());
    cfg.SetLanguage(language);
    CLocale::SetProgramDefaults(language, QStringLiteral("LocaleCfg.loc"));
    LoadMainMenu();
    if (m_navigator) {
        m_navigator->RemoveAllFolders();
        BuildNavigator();
    }
    UpdateToolbarTooltips();
    m_printBar->TranslateTabs();
    m_clientsBar->RetranslateHeaders();
    m_toolBar->setWindowTitle(CLocale::Tr("Barra degli strumenti"));
    m_printBar->setWindowTitle(CLocale::Tr("Stampa continua"));
    m_clientsBar->setWindowTitle(CLocale::Tr("Client connessi"));
    m_navigatorBar->setWindowTitle(CLocale::Tr("Barra delle configurazioni"));
    cfg.SyncRememberedLanguage();
    update();
    RetranslateAllViews();
}

bool CMainFrame::StoreAndSendParam(int n, const QString &value)
{
    CConfigModel &model = theConfigModel();
    if (!model.SetParam(n, value))
        return false;
    CGeneralParam param = model.GetParam(n);
    QString command;
    param.BuildWriteCommand(command);
    if (!command.isEmpty())
        theServerLink().SendText(command, param.GetMessageType());
    return true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && m_app && m_app->CanOpenFiles())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile() && m_app)
            m_app->OpenDocumentFile(url.toLocalFile());
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- closing

bool CMainFrame::HasUnsavedConfiguration()
{
    return g_configModified != 0;
}

bool CMainFrame::QuerySaveConfiguration(const QString &question)
{
    if (!HasUnsavedConfiguration())
        return true;
    switch (platform::MessageBox(CLocale::Tr(question), CLocale::Tr("Messaggio per l'utente"),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
    case platform::IDCANCEL:
        return false;
    case platform::IDYES:
        return SaveConfiguration(); // a save that did not happen keeps the work here
    default:
        return true;
    }
}

bool CMainFrame::OnClose()
{
    // Calls the log file could not take yet are written now, or their loss is asked.
    if (CCallRecordSink *log = theServerLink().ContinuousPrintPage(); log && !log->QueryCloseWithUnwritten())
        return false;
    if (!QuerySaveConfiguration(
            QStringLiteral("Vuoi salvare la configurazione del centralino prima di uscire dall'applicativo?")))
        return false;
    if (!QueryPhoneBookEdits())
        return false;
    if (theConfigModel().tariffSaved == 0) {
        switch (platform::MessageBox(
            CLocale::Tr("Vuoi salvare la configurazione delle tariffazioni prima di uscire dall'applicativo?"),
            CLocale::Tr("Messaggio per l'utente"), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
        case platform::IDCANCEL:
            return false;
        case platform::IDYES:
            if (!SaveTariffFile())
                return false;
            break;
        default:
            break;
        }
    }
    saveNavigatorWidth();
    // The settings go with the program: a file that cannot take them is said.
    if (CCfgIniFile &cfg = theCfgIniFile(); !cfg.Save() && cfg.Damaged().MayWrite())
        platform::MessageBox(platform::CannotWriteText(cfg.GetFilePath(), cfg.LastSaveError()),
                             CLocale::Tr("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    DisconnectFromServer(theServerLink(), true);
    return true;
}

} // namespace net
