// The main window's construction, its notices, the status panes, the command
// flags of the access level and the walk over the open report windows.
#include "client/shell/MainFrame.h"

#include "platform/core/ProcessWide.h"
#include "platform/widgets/BitmapComboBox.h"
#include "platform/widgets/DockingBar.h"
#include "client/shell/CaptionBar.h"
#include "client/shell/ClientsBar.h"
#include "client/shell/MainMenu.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/views/FatherClassView.h"
#include "settings/CfgIniFile.h"
#include "model/ClientMessages.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DocView.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/Settled.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>

namespace net {

// Whether a test put these hooks back (platform::SameHook).
bool SameHookParts(const ContinuousPrintViews &a, const ContinuousPrintViews &b);

CMainFrame *g_pMainFrame = nullptr;
int g_fileFormatVersion = 0;
QString g_phoneBookFileHeader;

namespace {
// General parameters the frame reads.
constexpr int kNightServiceState = 35; // "764", "1" while the night service is on
constexpr int kLineParamsFirst = 238;  // "451" to "453", one per line

platform::Hook<ContinuousPrintViews> &printViews()
{
    static platform::Hook<ContinuousPrintViews> hook("SetContinuousPrintViews");
    return hook;
}

} // namespace

bool SameHookParts(const ContinuousPrintViews &a, const ContinuousPrintViews &b)
{
    return platform::SameHook(a.page, b.page) && platform::SameHook(a.setup, b.setup);
}

ContinuousPrintViews SetContinuousPrintViews(ContinuousPrintViews views)
{
    return printViews().Set(std::move(views));
}

CMainFrame::CMainFrame(CVeldmark2NetApp *app) : m_app(app)
{
    buildCommandTable();
}

CMainFrame::~CMainFrame()
{
    CServerLink &link = theServerLink();
    if (link.GetMainWindow() == this)
        link.SetMainWindow(nullptr);
    link.SetLogViewSink({});
    if (GetSessionControl() == this)
        SetSessionControl(nullptr);
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
    // The report windows go while the frame is whole.
    for (platform::ChildFrame *child : MDIChildren())
        delete child;
}

bool CMainFrame::Create()
{
    setWindowTitle(QStringLiteral("Veldmark2Net"));
    setWindowIcon(platform::LoadIconResource(CVeldmark2NetApp::kResourceId));
    setObjectName(QStringLiteral("CMainFrame"));

    // The settings decide the language of everything that follows.
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.Load();
    cfg.SyncRememberedLanguage();
    CLocale::SetProgramDefaults(cfg.GetLanguage(), QStringLiteral("LocaleCfg.loc"));
    // A damaged file is kept beside before the one written at close could replace it.
    const QString damaged = cfg.Damaged().KeepAndSay(cfg.GetFilePath());
    if (!damaged.isEmpty())
        platform::MessageBox(damaged, QStringLiteral("Veldmark2Net"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    {
        // Every menu text reaches the translation table, so translators find it.
        CLocale collect(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
        std::unique_ptr<QMenuBar> menu(platform::BuildMenuBar(MainMenuEntries()));
        platform::LocaleUi::CollectMenuTexts(collect, menu.get());
    }
    LoadMainMenu();
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_S), platform::ID_FILE_SAVE);
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_P), platform::ID_FILE_PRINT);
    AddAccelerator(QKeySequence(Qt::Key_F1), platform::ID_HELP);
    AddAccelerator(QKeySequence(Qt::SHIFT | Qt::Key_F1), platform::ID_CONTEXT_HELP);

    if (!createBars())
        return false;

    g_pMainFrame = this;
    platform::SetMainWindow(this);
    CServerLink &link = theServerLink();
    link.SetMainWindow(this);
    link.SetReceiver(this);
    link.SetLogViewSink([this](const QString &line) { AddLineToView(CFatherClassView::KindLogTxRx, line); });
    SetSessionControl(this);
    theConfigModel().SetMainWindow(this);
    platform::PostAppMessage(this, WM_START_CONNECTION);

    // What the system phone-book files carry in their header.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("CMainFrame file formats", [] {
        g_fileFormatVersion = 0;
        g_phoneBookFileHeader.clear();
    });
    g_fileFormatVersion = 1;
    g_phoneBookFileHeader = QStringLiteral("Velto lirna 358 Rubrica di sistema");

    m_toolTipReady = true;
    UpdateToolbarTooltips();

    BuildNavigator();
    OnModelChanged();

    const ViewOptions *view = cfg.GetViewOptions();
    ShowControlBar(m_clientsBar, view->clientsBar != 0);
    ShowControlBar(m_statusBar, view->statusBar != 0);
    ShowControlBar(m_printBar, view->continuousPrintBar != 0);
    UpdateCommandUI();
    return true;
}

void CMainFrame::LoadMainMenu()
{
    QMenuBar *menu = platform::BuildMenuBar(MainMenuEntries());
    platform::LocaleUi::TranslateMenu(menu);
    if (m_app)
        m_app->RecentFiles().UpdateMenu(menu);
    SetMenu(menu);
}

bool CMainFrame::createBars()
{
    m_toolBar = new CCaptionBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setWindowTitle(CLocale::Tr("Barra degli strumenti"));
    m_toolBar->setIconSize(QSize(24, 24));
    platform::AddToolButtons(m_toolBar, MainToolBarButtons());
    AddCommandActions(m_toolBar);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    theConfigModel().SetShowAllDevices(0);

    m_statusBar = new platform::StatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->SetIndicators({2000, 2001, 2002, 2003, 2004});
    const int widths[] = {32, 32, 100, 32, 32};
    for (int i = 0; i < 5; ++i)
        m_statusBar->SetPaneInfo(i, 2000 + i, widths[i]);
    m_statusBar->SetMinHeight(37);
    setStatusBar(m_statusBar);
    setPaneIcon(PANE_NIGHT, IDI_NIGHT_UNKNOWN);
    setPaneIcon(PANE_CONNECTION, IDI_LOGGED_OUT);
    setPaneIcon(PANE_TX, IDI_TX_IDLE);
    setPaneIcon(PANE_RX, IDI_RX_IDLE);

    m_printBar = new CTabbedDockingBar(this);
    m_printBar->setObjectName(QStringLiteral("printBar"));
    m_printBar->setWindowTitle(CLocale::Tr("Stampa continua"));
    m_printBar->m_imageStrip = platform::LoadBitmapResource(510);
    if (!m_printBar->Create(this, QSize(200, 150), IDC_BAR, 0))
        return false;
    addDockWidget(Qt::BottomDockWidgetArea, m_printBar);
    const ContinuousPrintViews &views = printViews().Get();
    auto orEmpty = [](const std::function<QWidget *(QWidget *)> &make) {
        return make ? make : [](QWidget *parent) { return new QWidget(parent); };
    };
    m_printBar->AddView(CLocale::Tr("Stampa continua"), orEmpty(views.page));
    m_printBar->AddView(CLocale::Tr("Proprietà"), orEmpty(views.setup));

    m_clientsBar = new CClientsBar(this);
    m_clientsBar->setObjectName(QStringLiteral("clientsBar"));
    m_clientsBar->setWindowTitle(CLocale::Tr("Client connessi"));
    if (!m_clientsBar->Create(this, QSize(200, 150), IDC_BAR, 0))
        return false;
    addDockWidget(Qt::RightDockWidgetArea, m_clientsBar);

    m_navigatorBar = new QDockWidget(this);
    m_navigatorBar->setObjectName(QStringLiteral("navigatorBar"));
    m_navigatorBar->setWindowTitle(CLocale::Tr("Barra delle configurazioni"));
    m_navigator = new platform::OutlookBar(m_navigatorBar);
    platform::SetControlId(m_navigator, IDC_NAVIGATOR);
    m_navigator->SetCommandTarget([this](int id) { RouteCommand(id); });
    m_navigatorBar->setWidget(m_navigator);
    addDockWidget(Qt::LeftDockWidgetArea, m_navigatorBar);
    const int width = platform::Profile(QStringLiteral("Veldmark2Net"))
                          .GetProfileInt(QStringLiteral("Settings"), QStringLiteral("NavigatorWidth"), 200);
    resizeDocks({m_navigatorBar}, {std::clamp(width, 80, 600)}, Qt::Horizontal);
    return true;
}

void CMainFrame::saveNavigatorWidth()
{
    if (m_navigatorBar && !m_navigatorBar->isHidden())
        platform::Profile(QStringLiteral("Veldmark2Net"))
            .WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("NavigatorWidth"), m_navigatorBar->width());
}

void CMainFrame::setPaneIcon(int pane, int iconId)
{
    m_statusBar->SetPaneIcon(pane, platform::LoadIconResource(iconId), iconId);
}

// ---------------------------------------------------------------- notices

void CMainFrame::OnAppMessage(int message, qintptr wparam, qintptr)
{
    switch (message) {
    case WM_START_CONNECTION:
        // The flow asks the user: a window that was never shown (built for a test,
        // a benchmark) has no one to ask.
        if (isVisible())
            ConnectionFlow();
        break;
    case WM_SERVER_MESSAGE:
        if (wparam == MSG_INFO_FROM_SERVER) {
            QString text;
            if (theServerLink().PopInfoText(text))
                ParseInfo(text);
        } else if (wparam == MSG_PABX_QUERY) {
            QByteArray record(ServerMessage::kRecordSize, '\0');
            theServerLink().PopReplyMessage(record.data());
        }
        break;
    case WM_MODEL_CHANGED:
        // Posted by the model, often from inside an editor or a transfer that a
        // navigator item started: its items are refilled once that has ended.
        if (platform::IsSettled()) {
            OnModelChanged();
        } else {
            updateDeviceFlags();
            platform::RunWhenSettled(this, "navigator", [this] { OnModelChanged(); });
        }
        break;
    case WM_TOOLBAR_LAYOUT:
        UpdateToolbarTooltips();
        break;
    case WM_SERVER_CLOSED: {
        // The server's own reason when it gave one, once.
        CServerLink &link = theServerLink();
        const QString reason = link.ServerReason();
        if (reason.isEmpty() || !link.ServerReasonShown())
            platform::MessageBox(reason.isEmpty() ? CLocale::Tr("ATTENZIONE: Il server è stato chiuso!") : reason,
                                 CLocale::Tr("Messaggio per l'utente"), platform::MB_ICONEXCLAMATION);
        link.SetServerReasonShown();
        DisconnectFromServer(theServerLink(), false);
        break;
    }
    case WM_VIEW_CLOSED:
        if (m_app)
            m_app->ReloadMainMenu();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- report windows

CFatherClassView *CMainFrame::findViewOfKind(int kind)
{
    // From the active child round all the others, as the MDI "next" walks them.
    const QList<platform::ChildFrame *> children = MDIChildren();
    if (children.isEmpty())
        return nullptr;
    const qsizetype start = std::max<qsizetype>(0, children.indexOf(MDIGetActive()));
    for (qsizetype k = 0; k < children.size(); ++k) {
        platform::ChildFrame *child = children.at((start + k) % children.size());
        platform::Document *doc = child->GetActiveDocument();
        if (!doc)
            continue;
        for (platform::View *view : doc->GetViews()) {
            // Views that are no report view (the text file) have no kind.
            auto *report = dynamic_cast<CFatherClassView *>(view);
            if (report && report->GetViewKind() == kind) {
                if (k != 0)
                    MDIActivate(child); // the walk stops with this child active
                return report;
            }
        }
    }
    return nullptr;
}

void CMainFrame::AddLineToView(int kind, const QString &text)
{
    if (CFatherClassView *view = findViewOfKind(kind))
        view->AddLine(text);
}

bool CMainFrame::ActivateViewOfKind(int kind)
{
    CFatherClassView *view = findViewOfKind(kind);
    if (!view)
        return false;
    if (platform::ChildFrame *frame = view->GetParentFrame())
        frame->ActivateFrame();
    return true;
}

void CMainFrame::RetranslateAllViews()
{
    for (platform::ChildFrame *child : MDIChildren())
        if (platform::Document *doc = child->GetActiveDocument())
            for (platform::View *view : doc->GetViews())
                if (auto *report = dynamic_cast<CFatherClassView *>(view))
                    report->RetranslateView();
}

// ---------------------------------------------------------------- access level and panes

void CMainFrame::SetAllCommandFlags()
{
    m_flags = CommandFlags{};
}

void CMainFrame::ApplyAccessLevel(int level)
{
    const bool L = theServerLink().IsLoggedIn();
    CommandFlags f;
    switch (level) {
    case 0:
    case 4:
        f = {false, false, false, false, true, false, true, true, true};
        break;
    case 1:
        f = {L, false, false, false, false, false, false, false, false};
        break;
    case 2:
        f = {L, L, L, L, L, L, true, true, true};
        break;
    case 3:
        f = {L, false, L, L, L, L, true, true, true};
        break;
    default:
        return; // a level above 4 changes nothing
    }
    m_flags = f;
    UpdateCommandUI();
}

void CMainFrame::UpdateStatusIcons()
{
    if (theServerLink().IsLoggedIn()) {
        setPaneIcon(PANE_CONNECTION, IDI_LOGGED_IN);
        const bool night = theConfigModel().GetParam(kNightServiceState).GetValue() == QLatin1String("1");
        setPaneIcon(PANE_NIGHT, night ? IDI_NIGHT_ON : IDI_NIGHT_OFF);
    } else {
        setPaneIcon(PANE_CONNECTION, IDI_LOGGED_OUT);
        setPaneIcon(PANE_NIGHT, IDI_NIGHT_UNKNOWN);
    }
}

void CMainFrame::UpdateTransferIcons()
{
    setPaneIcon(PANE_TX, m_txCount > 0 ? IDI_TX_ACTIVE : IDI_TX_IDLE);
    setPaneIcon(PANE_RX, m_rxCount > 0 ? IDI_RX_ACTIVE : IDI_RX_IDLE);
}

void CMainFrame::UpdateToolbarTooltips()
{
    if (!m_toolTipReady || !m_toolBar)
        return;
    for (const auto &[id, text] : MainToolBarTooltips()) {
        QAction *button = platform::FindAction(m_toolBar, id);
        const QString translated = CLocale::Tr(text);
        // Only a change is written: the bar asks again after each new layout.
        if (button && button->toolTip() != translated) {
            button->setToolTip(translated);
            button->setText(translated);
        }
    }
}

// ---------------------------------------------------------------- model and device choices

int CMainFrame::OnModelChanged()
{
    updateDeviceFlags();
    FillNavigatorFolders();
    if (m_navigator)
        m_navigator->Repaint();
    ShowReceivedInPart();
    return 1;
}

void CMainFrame::ShowReceivedInPart()
{
    QString title = windowTitle();
    if (!m_partMark.isEmpty() && title.endsWith(m_partMark))
        title.chop(m_partMark.size());
    m_partMark.clear();
    const CConfigModel &model = theConfigModel();
    if (model.IsReceivedInPart()) {
        m_partMark = QStringLiteral(" - ") + Loc("programmazione ricevuta in parte");
        title += m_partMark;
        if (m_statusBar)
            m_statusBar->showMessage(Loc("La programmazione è stata ricevuta solo in parte: %1 parametri non sono "
                                         "quelli del centralino.")
                                         .arg(model.NotReceivedCount()));
    } else if (m_statusBar) {
        m_statusBar->clearMessage();
    }
    setWindowTitle(title);
}

void CMainFrame::updateDeviceFlags()
{
    CConfigModel &model = theConfigModel();
    for (int i = 0; i < CConfigModel::kExtensions; ++i) {
        CInternoData ext = model.GetInterno(i);
        ext.SetPresent(g_extensionPresent[i]);
        model.SetInterno(ext, i);
    }
    for (int j = 0; j < 3; ++j)
        model.SetLinePresent(j, g_lineBoardPresent[j] != 0);
    CCitofonoData intercom = model.GetCitofono();
    intercom.SetPresent(g_intercomInterface != 0);
    model.SetCitofono(intercom);
}

int CMainFrame::InitDeviceChoiceTable(DeviceChoiceEntry table[5])
{
    CConfigModel &model = theConfigModel();
    const int showAll = model.GetShowAllDevices();
    for (int e = 0; e < 5; ++e)
        table[e] = DeviceChoiceEntry{};
    table[0].listIndex = DeviceChoiceEntry::kNotListed;
    table[0].showAll = showAll;
    table[0].present = 1;
    table[0].kind = DeviceChoiceEntry::None;
    table[1] = table[0];
    table[1].kind = DeviceChoiceEntry::FirstFreeLine;
    for (int n = 1; n <= 3; ++n) {
        DeviceChoiceEntry &e = table[n + 1];
        e.number = QString::number(n);
        e.numberingPlanNumber = model.GetPncNumberText(32 + n);
        e.listIndex = DeviceChoiceEntry::kNotListed;
        e.showAll = showAll;
        e.present = model.IsLinePresent(n - 1);
        e.kind = DeviceChoiceEntry::Line;
        const QString params = model.GetParam(kLineParamsFirst + n - 1).GetValue();
        const QChar fifth = params.size() > 4 ? params.at(4) : QChar();
        if (fifth == u'1')
            e.state1 = 1;
        else if (fifth == u'2')
            e.state2 = 1;
    }
    return 1;
}

} // namespace net
