#include "platform/core/Codec.h"
// The main window: what it shows at start, which commands each session state
// enables, the status panes, the server's INFO texts in the clients bar, the
// report windows it finds, and the bars it shows and hides.
#include "platform/core/ProcessWide.h"
#include "Fixture.h"

#include "platform/widgets/BitmapComboBox.h"
#include "platform/widgets/ListCtrls.h"
#include "client/shell/CaptionBar.h"
#include "client/shell/ClientsBar.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainMenu.h"
#include "model/ConfigModel.h"
#include "model/SectionData.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/OutlookBar.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <unistd.h>

using namespace net;

using namespace platform;

namespace {

// A report view of some kind, as the reports will register them.
class KindView : public CFatherClassView
{
public:
    explicit KindView(int kind) : kind(kind) {}
    void OnInitialUpdate() override
    {
        CFatherClassView::OnInitialUpdate();
        m_viewKind = kind;
        GetDocument()->SetTitle(QString("Report %1").arg(kind));
    }
    void AddLine(QString text) override { lines << text; }
    void RetranslateView() override { ++retranslated; }
    int kind;
    QStringList lines;
    int retranslated = 0;
};

QString states(const QList<bool> &enabled)
{
    QString s;
    for (bool e : enabled)
        s += e ? '1' : '0';
    return s;
}

} // namespace

TEST_F(NetApp, StartsWithMenuToolBarPanesAndBars)
{
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net");
    QStringList menus;
    for (QAction *a : frame->GetMenu()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Visualizza", "&Stampe", "&Comunicazione", "C&onfigurazione",
                                  "Fi&nestra", "&?"}));
    EXPECT_EQ(menuItem(ID_APP_ABOUT)->text(), "Infor&mazioni su Veldmark2Net...");

    // The tool bar's buttons, in order, each with its picture and its tooltip.
    QList<int> buttons;
    for (QAction *a : frame->ToolBar()->actions()) {
        if (a->isSeparator())
            continue;
        buttons << ControlId(a);
        EXPECT_FALSE(a->icon().isNull()) << ControlId(a);
    }
    EXPECT_EQ(buttons, (QList<int>{32780, 57603, 57607, 57609, 32776, 32778, 32791, 32800, 32788, 32772, 57667, 57664}));
    EXPECT_EQ(FindAction(frame->ToolBar(), 32788)->toolTip(), "Connetti al centralino");
    EXPECT_EQ(FindAction(frame->ToolBar(), 57664)->toolTip(), "Informazioni sull'applicativo");

    // Panes: night service unknown, not logged in, text, no transfers of others.
    StatusBar *panes = frame->StatusPanes();
    ASSERT_EQ(panes->PaneCount(), 5);
    const QList<int> icons = {panes->PaneIconId(0), panes->PaneIconId(1), panes->PaneIconId(2),
                              panes->PaneIconId(3), panes->PaneIconId(4)};
    EXPECT_EQ(icons, (QList<int>{296, 286, 0, 321, 324}));
    EXPECT_EQ(panes->CommandToIndex(2004), 4);
    EXPECT_GE(panes->minimumHeight(), 37);

    // Bars: navigator with its folders, the continuous-print tabs; clients and
    // print bars hidden by the first start's settings.
    EXPECT_EQ(ControlId(frame->Navigator()), 100);
    EXPECT_EQ(frame->Navigator()->FolderCount(), 7);
    EXPECT_EQ(frame->Navigator()->FolderCaption(2), "Rubriche, gestori e prefissi");
    ASSERT_EQ(frame->PrintBar()->ViewCount(), 2);
    EXPECT_EQ(frame->PrintBar()->TabCtrl()->tabText(0), "Stampa continua");
    EXPECT_EQ(frame->PrintBar()->TabCtrl()->tabText(1), "Proprietà");
    EXPECT_FALSE(MDIFrame::IsBarVisible(frame->ClientsBar()));
    EXPECT_FALSE(MDIFrame::IsBarVisible(frame->PrintBar()));
    EXPECT_TRUE(MDIFrame::IsBarVisible(frame->StatusPanes()));
    EXPECT_TRUE(MDIFrame::IsBarVisible(frame->NavigatorBar()));
    EXPECT_EQ(g_pMainFrame, frame);
    EXPECT_EQ(theServerLink().GetMainWindow(), frame);
    EXPECT_EQ(g_fileFormatVersion, 1);
    EXPECT_EQ(g_phoneBookFileHeader, "Velto lirna 358 Rubrica di sistema");

    frame->ShowControlBar(frame->ClientsBar(), true);
    frame->show();
    pump();
    snapshot(*frame, "CMainFrame_empty");
}

TEST_F(NetApp, EachCommandFollowsItsRuleInEverySessionState)
{
    // The commands whose windows come later are plugged in as their windows will.
    int ran = 0;
    for (int id : {int(ID_SEND_PROGRAM_DATA), int(ID_RECEIVE_PROGRAM_DATA), int(ID_DOWNLOAD),
                   int(ID_SAVE_CONFIGURATION), int(ID_LOAD_CONFIGURATION)})
        frame->Commands().SetHandler(id, [&](int) { ++ran; });
    // A report template, as the reports register theirs.
    DocTemplate reports(128, [] { return new Document; }, [] { return new KindView(1); });
    reports.SetFrameWindow(frame);
    app->m_pConfigTemplate = &reports;

    struct State {
        int level;
        bool loggedIn;
    };
    // offline, refused, no password (in, out), main password (in, out), extension password (in, out)
    const State sessionStates[] = {{4, false}, {0, false}, {1, true}, {1, false},
                                   {2, true},  {2, false}, {3, true}, {3, false}};
    const QList<std::pair<int, QString>> expected = {
        {ID_RECEIVE_PROGRAM_DATA, "00101010"},
        {ID_DOWNLOAD, "00001000"},
        {ID_PRINT_CONTINUOUS, "00001010"},
        {ID_SEND_COMMAND, "00001010"},
        {ID_TRAFFIC_MONITOR, "11001010"},
        {ID_SEND_PROGRAM_DATA, "00001010"},
        {ID_SHOW_ALL_DEVICES, "11001111"},
        {ID_REPORT_GENERALE, "11001111"},
        {ID_NAV_REPORT_GENERALE, "11001111"},
        {ID_SAVE_CONFIGURATION, "11001111"},
        {ID_LOAD_CONFIGURATION, "11001111"},
        // Every report follows the same rule.
        {ID_REPORT_INTERNI, "11001111"},
        {ID_CONNECT, "11111111"},
        {ID_AUDIO_PLAYER, "11111111"},
        {ID_APP_SETTINGS, "11111111"},
        {ID_CLIENTS_BAR, "11111111"},
        {ID_VIEW_TOOLBAR, "11111111"},
        {ID_VIEW_STATUS_BAR, "11111111"},
        {ID_NAVIGATOR_BAR, "11111111"},
        {ID_APP_ABOUT, "11111111"},
        {ID_HELP_FINDER, "11111111"},
        // No report window open: nothing to save or print; no mail here.
        {ID_FILE_SAVE, "00000000"},
        {ID_FILE_PRINT, "00000000"},
        {ID_FILE_SEND_MAIL, "00000000"},
        // The navigator's editors come with the editors.
        {ID_NAV_GENERALE, "00000000"},
        {ID_NAV_PASTE, "00000000"},
    };
    QMap<int, QList<bool>> seen;
    for (const State &s : sessionStates) {
        ASSERT_NO_FATAL_FAILURE(session(s.level, s.loggedIn));
        for (const auto &[id, _] : expected) {
            // Menu items and tool-bar buttons agree with the route's answer.
            const bool enabled = frame->QueryCommand(id).IsEnabled();
            if (QAction *item = menuItem(id)) {
                EXPECT_EQ(item->isEnabled(), enabled) << id;
            }
            if (QAction *button = FindAction(frame->ToolBar(), id)) {
                EXPECT_EQ(button->isEnabled(), enabled) << id;
            }
            seen[id] << enabled;
        }
    }
    for (const auto &[id, want] : expected)
        EXPECT_EQ(states(seen[id]), want) << "command " << id;

    // A level above 4 changes nothing.
    const CMainFrame::CommandFlags before = frame->Flags();
    frame->ApplyAccessLevel(7);
    EXPECT_TRUE(frame->Flags() == before);

    // A disabled command never runs, whatever sends it.
    ASSERT_NO_FATAL_FAILURE(session(1, true));
    EXPECT_FALSE(frame->RouteCommand(ID_SEND_PROGRAM_DATA));
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(frame->RouteCommand(ID_RECEIVE_PROGRAM_DATA));
    EXPECT_EQ(ran, 1);
    app->m_pConfigTemplate = nullptr;
}

TEST_F(NetApp, CommandsWithoutTheirWindowStayDisabledAndDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    for (int id : {int(ID_FILE_SEND_MAIL), 1001, 1013, 1025, 1039, int(ID_NAV_PROPERTIES)}) {
        EXPECT_FALSE(frame->QueryCommand(id).IsEnabled()) << id;
        EXPECT_FALSE(frame->RouteCommand(id)) << id;
    }
    // The navigator's report items are the report commands: they open their windows.
    EXPECT_TRUE(frame->RouteCommand(ID_NAV_REPORT_LINEE));
    EXPECT_EQ(frame->MDIChildren().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(NetApp, StatusPanesFollowTheLoginTheNightServiceAndOthersTransfers)
{
    struct Case {
        bool loggedIn;
        QString night;
        int pane0, pane1;
    };
    const Case cases[] = {{true, "1", 284, 176}, {true, "0", 285, 176}, {false, "1", 296, 286}};
    for (const Case &c : cases) {
        theConfigModel().SetParam(35, c.night);
        theServerLink().SetLoggedIn(c.loggedIn);
        frame->UpdateStatusIcons();
        EXPECT_EQ(frame->StatusPanes()->PaneIconId(0), c.pane0) << c.night.toStdString();
        EXPECT_EQ(frame->StatusPanes()->PaneIconId(1), c.pane1);
    }
}

TEST_F(NetApp, InfoTextsFillTheClientsBarAndCountOthersTransfers)
{
    CClientsBar *bar = frame->ClientsBar();
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < bar->List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *r = bar->List()->topLevelItem(i);
            out << QStringList{r->text(0), r->text(1), r->text(2), r->text(3)}.join('|');
        }
        return out;
    };
    auto colour = [&](int row) { return bar->List()->topLevelItem(row)->foreground(0).color(); };
    auto info = [&](const QString &text) { return frame->ParseInfo(text); };

    bar->AddClient("vecchio", "1", "x", "y");
    EXPECT_EQ(info("*INFO*CLIENTCONN*START#"), 1);
    EXPECT_TRUE(rows().isEmpty());
    info("*CFG*UFFICIO*192.168.001.010*ADMIN#");
    info("*CFG*PORTINERIA*192.168.001.011*#"); // no identity: the administrator
    info("*LMP*SALA*192.168.001.012*12#");     // a monitor never shows one
    info("*LCR*TARIFFE*192.168.001.013#");
    info("*CFG*100%*192.168.001.014*011*oltre*il*quinto#");
    info("*INFO*CLIENTCONN*END#");
    EXPECT_EQ(rows(), (QStringList{"UFFICIO|192.168.001.010|Configuratore|ADMIN",
                                   "PORTINERIA|192.168.001.011|Configuratore|ADMINISTRATOR",
                                   "SALA|192.168.001.012|Campo lampade|", "TARIFFE|192.168.001.013|LCR|",
                                   "100%|192.168.001.014|Configuratore|011"}));
    EXPECT_EQ(info("INFO*CLIENTCONN*START#"), 0); // without '*' nothing happens
    EXPECT_EQ(rows().size(), 5);

    // Another client sends: its row turns red, the tx pane shows activity.
    info("*CLIENTTX*START*192.168.001.010*CFG*ADMIN#");
    EXPECT_EQ(colour(0), QColor(255, 0, 0));
    EXPECT_EQ(frame->TxCount(), 1);
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(3), 322);
    info("*CLIENTTX*END*192.168.001.010*CFG*ADMIN#");
    EXPECT_EQ(colour(0), QColor(0, 0, 0));
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(3), 321);
    info("*CLIENTTX*END*192.168.001.010*CFG*ADMIN#"); // never below 0
    EXPECT_EQ(frame->TxCount(), 0);

    // An unlisted client's reception still counts; an empty identity is the administrator.
    info("*CLIENTRX*START*10.0.0.9*CFG*ADMIN#");
    EXPECT_EQ(frame->RxCount(), 1);
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(4), 323);
    info("*CLIENTRX*START*192.168.001.011*CFG*#");
    EXPECT_EQ(colour(1), QColor(0, 255, 0));
    info("*CLIENTRX*BOH*192.168.001.011*CFG*#");
    EXPECT_EQ(frame->RxCount(), 2);

    // Two rows alike: only the first changes.
    bar->AddClient("copia", "192.168.001.010", "Configuratore", "ADMIN");
    info("*CLIENTTX*START*192.168.001.010*CFG*ADMIN#");
    EXPECT_EQ(colour(0), QColor(255, 0, 0));
    EXPECT_EQ(colour(5), QColor(0, 0, 0));

    frame->ShowControlBar(bar, true);
    bar->setFloating(true);
    bar->resize(450, 220);
    pump();
    snapshot(*bar, "CClientsBar");
    bar->setFloating(false);

    // The session ends: the bar is emptied, the counters and panes reset.
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    ASSERT_TRUE(theServerLink().IsConnected());
    EXPECT_EQ(frame->DisconnectFromServer(theServerLink(), true), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(frame->RxCount(), 0);
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(4), 324);
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(1), 286);
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);
    EXPECT_FALSE(theServerLink().IsLoggedIn());
    EXPECT_TRUE(testsupport::waitFor([&] {
        return !server->received.isEmpty() && server->received.last().type == MSG_GOODBYE;
    }));
}

TEST_F(NetApp, DisconnectingWhileNotConnectedChangesNothing)
{
    theConfigModel().SetAccessLevel(2);
    theServerLink().SetLoggedIn(true);
    frame->UpdateStatusIcons();
    frame->ClientsBar()->AddClient("a", "b", "c", "d");
    EXPECT_EQ(frame->DisconnectFromServer(theServerLink(), true), 1);
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(1), 176);
    EXPECT_EQ(frame->ClientsBar()->Records().size(), 1);
}

TEST_F(NetApp, InfoRecordsAreReadAndQueryAnswersDroppedButRepliesWait)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    CServerLink &link = theServerLink();
    server->SendRecord(MSG_INFO_FROM_SERVER, "*CFG*UFFICIO*192.168.001.010*ADMIN#");
    ASSERT_TRUE(testsupport::waitFor([&] { return frame->ClientsBar()->Records().size() == 1; }));
    EXPECT_EQ(link.InfoCount(), 0);
    QByteArray query(4, '\0');
    query[1] = 2;
    server->SendRecord(MSG_PABX_QUERY, query);
    server->SendRecord(MSG_PABX_TEXT, "*910*0123#");
    ASSERT_TRUE(testsupport::waitFor([&] { return link.ReplyCount() == 1 && theServerLink().Socket(); }));
    pump();
    QString text;
    ASSERT_TRUE(link.PopReplyText(text));
    EXPECT_EQ(text, "*910*0123#");
}

// A server that cuts this PC off says why as it closes: that is shown, not that the
// server was closed.
TEST_F(NetApp, AServerThatSaysWhyItClosedTheSessionIsShownWithItsReason)
{
    startServer();
    session(2, true);
    const QString reason = QStringLiteral("Il server ha chiuso questa connessione: troppi avvisi per gli altri client "
                                          "da questo indirizzo, rifiutato per 60 s.");
    server->SendRecord(MSG_SERVER_BUSY, platform::toCp1252(reason));
    server->CloseClient();
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{reason});
    EXPECT_FALSE(theServerLink().IsLoggedIn());
}

TEST_F(NetApp, TheServerClosingEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    server->CloseClient();
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);
    EXPECT_FALSE(theServerLink().IsLoggedIn());
    // No goodbye to a server that has gone.
    for (const auto &r : server->received)
        EXPECT_NE(r.type, MSG_GOODBYE);
}

TEST_F(NetApp, ReportWindowsAreFoundByKindAndOpenedOnce)
{
    DocTemplate reports(128, [] { return new Document; }, [] { return new KindView(1); });
    reports.SetFrameWindow(frame);
    app->m_pConfigTemplate = &reports;
    EXPECT_FALSE(frame->ActivateViewOfKind(9)); // no child at all

    // The monitor twice: one window, then activated.
    frame->RouteCommand(ID_TRAFFIC_MONITOR);
    frame->RouteCommand(ID_REPORT_GENERALE);
    ASSERT_EQ(frame->MDIChildren().size(), 2);
    platform::ChildFrame *monitor = frame->MDIChildren()[0];
    platform::ChildFrame *general = frame->MDIChildren()[1];
    EXPECT_EQ(frame->MDIGetActive(), general);
    frame->RouteCommand(ID_TRAFFIC_MONITOR);
    EXPECT_EQ(frame->MDIChildren().size(), 2);
    EXPECT_EQ(frame->MDIGetActive(), monitor);

    // A line for the monitor while another report is in front makes the monitor the active one.
    frame->MDIActivate(general);
    frame->AddLineToView(1, "to the general report");
    EXPECT_EQ(frame->MDIGetActive(), general);
    frame->AddLineToView(9, ">> *910#");
    EXPECT_EQ(frame->MDIGetActive(), monitor);
    auto *monitorView = dynamic_cast<CLogTxRxView *>(monitor->GetActiveView());
    ASSERT_NE(monitorView, nullptr);
    EXPECT_TRUE(monitorView->Timers().Fire(CLogTxRxView::kFlushTimer));
    EXPECT_EQ(monitorView->LineCount(), 1);
    auto *generalView = dynamic_cast<KindView *>(general->GetActiveView());
    EXPECT_EQ(generalView->lines, QStringList{"to the general report"});

    frame->RetranslateAllViews();
    EXPECT_EQ(generalView->retranslated, 1);
    EXPECT_FALSE(frame->ActivateViewOfKind(4));

    // Closing a report window reloads the menu (WM_APP+7).
    QMenuBar *before = frame->GetMenu();
    general->close();
    pump();
    EXPECT_NE(frame->GetMenu(), before);
    EXPECT_EQ(frame->MDIChildren().size(), 1);
    app->m_pConfigTemplate = nullptr;
}

TEST_F(NetApp, BarTogglesStoreTheirFlagsForTheNextStart)
{
    ViewOptions *view = theCfgIniFile().GetViewOptions();
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    ASSERT_TRUE(frame->RouteCommand(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(MDIFrame::IsBarVisible(frame->StatusPanes()));
    EXPECT_EQ(view->statusBar, 0);
    EXPECT_FALSE(menuItem(ID_VIEW_STATUS_BAR)->isChecked());
    ASSERT_TRUE(frame->RouteCommand(ID_CLIENTS_BAR));
    EXPECT_EQ(view->clientsBar, 1);
    EXPECT_TRUE(menuItem(ID_CLIENTS_BAR)->isChecked());
    ASSERT_TRUE(frame->RouteCommand(ID_PRINT_CONTINUOUS));
    EXPECT_EQ(view->continuousPrintBar, 1);
    ASSERT_TRUE(frame->RouteCommand(ID_NAVIGATOR_BAR));
    EXPECT_EQ(view->navigatorBar, 0);
    EXPECT_FALSE(MDIFrame::IsBarVisible(frame->NavigatorBar()));
    ASSERT_TRUE(frame->RouteCommand(ID_VIEW_TOOLBAR));
    EXPECT_EQ(view->toolBar, 0);

    // Show all devices: the model's option and the check mark.
    ASSERT_TRUE(frame->RouteCommand(ID_SHOW_ALL_DEVICES));
    EXPECT_EQ(theConfigModel().GetShowAllDevices(), 1);
    EXPECT_TRUE(FindAction(frame->ToolBar(), ID_SHOW_ALL_DEVICES)->isChecked());

    // A normal close writes the settings; the next start keeps the status bar hidden.
    ASSERT_NO_FATAL_FAILURE(session(4, false));
    ASSERT_TRUE(frame->close());
    app.reset();
    theCfgIniFile().GetViewOptions()->statusBar = 1;
    app = std::make_unique<CVeldmark2NetApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    frame = app->GetMainFrame();
    EXPECT_FALSE(MDIFrame::IsBarVisible(frame->StatusPanes()));
    EXPECT_TRUE(MDIFrame::IsBarVisible(frame->ClientsBar()));
    EXPECT_TRUE(MDIFrame::IsBarVisible(frame->PrintBar()));
}

TEST_F(NetApp, DeviceChoicesFollowTheLineParameters)
{
    struct Case {
        QString value;
        int state1, state2;
    };
    const Case cases[] = {{"00010010", 0, 0}, {"00011010", 1, 0}, {"00012010", 0, 1}, {"0001", 0, 0}};
    for (const Case &c : cases) {
        theConfigModel().SetParam(238, c.value);
        DeviceChoiceEntry table[5];
        EXPECT_EQ(CMainFrame::InitDeviceChoiceTable(table), 1);
        EXPECT_EQ(table[2].state1, c.state1) << c.value.toStdString();
        EXPECT_EQ(table[2].state2, c.state2) << c.value.toStdString();
        EXPECT_EQ(table[2].number, "1");
        EXPECT_EQ(table[2].numberingPlanNumber, theConfigModel().GetPncNumberText(33));
        EXPECT_EQ(table[2].kind, DeviceChoiceEntry::Line);
        EXPECT_EQ(table[0].listIndex, DeviceChoiceEntry::kNotListed);
        EXPECT_EQ(table[1].kind, DeviceChoiceEntry::FirstFreeLine);
        EXPECT_EQ(table[4].number, "3");
    }
}

TEST_F(NetApp, TheAudioPlayerIsTheSettingsProgramElseTheDesktopPlaysAChosenFile)
{
    EXPECT_EQ(CCfgIniFile().GetAudioPlayerPath(), QString()) << "no player by default";
    const QString root = testsupport::tempRoot();
    const auto file = [&](const QString &name, const QByteArray &text, bool executable) {
        const QString path = root + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        f.setPermissions(perms);
        return path;
    };
    const auto readBack = [&](const QString &name) {
        QFile f(root + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };
    // The desktop's opener, found on PATH: one that plays (and says what), one that has
    // nothing for the file (as xdg-open's "no method available", exit 3), or none at all.
    const QString desktop = root + "/desktop";
    ASSERT_TRUE(QDir().mkpath(desktop + "/plays") && QDir().mkpath(desktop + "/nothing")
                && QDir().mkpath(desktop + "/none"));
    // Each notes its session: what the user opened is in one of its own, never this
    // program's (a signal to the program's group must not end it).
    const QByteArray noteSession = "read -r pid name state parent group session rest </proc/$$/stat; echo $session > '"
        + root.toUtf8() + "/session'\n";
    const auto session = [&] { return readBack("session").toLongLong(); };
    file("desktop/plays/xdg-open", "#!/bin/sh\n" + noteSession + "echo \"$1\" > '" + root.toUtf8() + "/opened'\n",
         true);
    file("desktop/nothing/xdg-open", "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n", true);
    const QByteArray path = qgetenv("PATH");
    const auto desktopIs = [&](const char *kind) { qputenv("PATH", (desktop + "/" + kind).toUtf8()); };

    QStringList asked;
    QString chosen = root + "/messaggio.wav";
    file("messaggio.wav", "RIFF", false);
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const platform::FileDialogRequest &r) {
        asked << r.filter;
        EXPECT_FALSE(r.save);
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    });

    // The settings' player starts on its own.
    const QString player =
        file("player", "#!/bin/sh\n" + noteSession + "echo started > '" + root.toUtf8() + "/played'\n", true);
    theCfgIniFile().SetAudioPlayerPath(player);
    ASSERT_TRUE(frame->RouteCommand(ID_AUDIO_PLAYER));
    EXPECT_TRUE(testsupport::waitFor([&] { return readBack("played") == "started"; }));
    EXPECT_NE(session(), 0);
    EXPECT_NE(session(), ::getsid(0)) << "the settings' player in the client's session";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());

    // A player that is there but cannot run: the user is told, nothing else happens.
    const QString broken = file("broken-player", "#!/bin/sh\n", false);
    theCfgIniFile().SetAudioPlayerPath(broken);
    ASSERT_TRUE(frame->RouteCommand(ID_AUDIO_PLAYER));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Il lettore audio %1 non può essere avviato: controllare il programma scelto "
                                         "nelle impostazioni.")
                              .arg(broken)});
    EXPECT_TRUE(asked.isEmpty());
    testsupport::clearMessageBoxes();

    // A player that is not there (moved, or on a disk not mounted): said, nothing else.
    theCfgIniFile().SetAudioPlayerPath(root + "/gone");
    ASSERT_TRUE(frame->RouteCommand(ID_AUDIO_PLAYER));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Il lettore audio %1 non è stato trovato: controllare il programma scelto "
                                         "nelle impostazioni.")
                              .arg(root + "/gone")});
    EXPECT_TRUE(asked.isEmpty());
    testsupport::clearMessageBoxes();

    // No player, or one that plays only a file it is given: the user picks a file and
    // the desktop's player for its kind gets it.
    desktopIs("plays");
    for (const QString &none : {QString(), file("aplay", "", true), file("paplay", "", true)}) {
        asked.clear();
        QFile::remove(root + "/opened");
        theCfgIniFile().SetAudioPlayerPath(none);
        ASSERT_TRUE(frame->RouteCommand(ID_AUDIO_PLAYER));
        EXPECT_EQ(asked, QStringList{"File audio (*.wav;*.mp3)|*.wav;*.mp3|Tutti i file (*.*)|*.*||"}) << none.toStdString();
        EXPECT_TRUE(testsupport::waitFor([&] { return readBack("opened") == chosen; })) << none.toStdString();
        EXPECT_NE(session(), 0);
        EXPECT_NE(session(), ::getsid(0)) << "the desktop's opener in the client's session";
    }
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());

    // Cancelled: nothing. The desktop has nothing to play it, or no opener at all: the user is told.
    QFile::remove(root + "/opened");
    chosen.clear();
    frame->RouteCommand(ID_AUDIO_PLAYER);
    chosen = root + "/messaggio.wav";
    for (const char *kind : {"nothing", "none"}) {
        SCOPED_TRACE(kind);
        desktopIs(kind);
        testsupport::clearMessageBoxes();
        frame->RouteCommand(ID_AUDIO_PLAYER);
        EXPECT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); }));
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{QStringLiteral("Nessun programma può riprodurre il file %1.").arg(chosen)});
    }
    EXPECT_FALSE(QFile::exists(root + "/opened"));
    qputenv("PATH", path);
}

// The program keeps the folder of each kind of file in its settings: the
// configuration's dialogs open where the last configuration file was.
TEST_F(NetApp, TheConfigurationFileDialogsOpenInTheFolderOfTheLastConfigurationFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("impianti")));
    QString answer = dir.filePath("impianti/centralino.lir");
    QString offered;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const platform::FileDialogRequest &r) {
        offered = r.folder;
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    });
    ASSERT_TRUE(frame->SaveConfiguration());
    EXPECT_EQ(theCfgIniFile().GetLastFolder("lir"), dir.filePath("impianti"));
    answer.clear();
    g_configModified = 0;
    frame->OnLoadConfiguration();
    EXPECT_EQ(offered, dir.filePath("impianti"));
    frame->SaveConfiguration();
    EXPECT_EQ(offered, dir.filePath("impianti"));
}

// A settings file cut short (here between two records) is said at start and kept
// beside under the first free name; the client goes on from the defaults.
TEST_F(NetApp, ACutSettingsFileIsSaidAtStartAndKeptBeside)
{
    app.reset();
    CCfgIniFile sound;
    sound.serverPort = 34104;
    ASSERT_EQ(sound.Save(), 1);
    const QString path = sound.GetFilePath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cut = f.readAll().left(56 + 8 + 9); // the language record, nothing after it
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cut);
    f.close();
    theCfgIniFile() = CCfgIniFile();
    testsupport::clearMessageBoxes();

    app = std::make_unique<CVeldmark2NetApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    frame = app->GetMainFrame();
    ASSERT_FALSE(testsupport::messageBoxes().isEmpty());
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains(path + ".damaged"))
        << testsupport::messageBoxes()[0].text.toStdString();
    EXPECT_EQ(theCfgIniFile().serverPort, 1000);
    QFile copy(path + ".damaged");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), cut);
    EXPECT_FALSE(QFile::exists(path)) << "a new one is begun at close";
}

// A programming received in part says so in the title and the status bar, beside the
// file's name, until what was missing is settled (a receive, a restore). A file saved
// from it keeps the mark, and says so: loaded, the items that did not come are marked
// again and left out of the next send.
TEST_F(NetApp, AProgrammingReceivedInPartSaysSoUntilItIsSettled)
{
    CConfigModel &model = theConfigModel();
    ProgParamList general;
    model.SelectItems(general, 2, 1, QString(), section::General);
    ASSERT_GT(general.size(), 3u);
    frame->setWindowTitle("Veldmark2Net - prova.cfg");
    model.NoteReceived(model.GetParamVector(), {general[1], general[2]});
    frame->OnModelChanged();
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - prova.cfg - programmazione ricevuta in parte");
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              "La programmazione è stata ricevuta solo in parte: 2 parametri non sono quelli del centralino.");
    // Said once, however often the model changes.
    frame->OnModelChanged();
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - prova.cfg - programmazione ricevuta in parte");

    // Saved: the file keeps the mark and the user is told.
    QTemporaryDir dir;
    const QString file = dir.filePath("parte.lir");
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [&](const platform::FileDialogRequest &) { return QStringList{file}; });
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(frame->SaveConfiguration());
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"La configurazione salvata è stata ricevuta solo in parte: 2 parametri non sono quelli del "
                          "centralino. Il file li segna, e un invio li tralascia finché non sono ricevuti o "
                          "modificati."});
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - parte.lir - programmazione ricevuta in parte");

    model.NoteReceived(general, {});
    frame->OnModelChanged();
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - parte.lir");
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString());

    // Loaded into a session that holds none of the values: marked again, and only what
    // came is armed for the next send (over values this session holds, a marked record
    // is left out: ConfigFileTest).
    model.RestoreSavedValues(0xFFFFFFFFu);
    frame->OnLoadConfiguration();
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - parte.lir - programmazione ricevuta in parte");
    EXPECT_EQ(model.NotReceivedCount(), 2);
    EXPECT_TRUE(model.WasNotReceived(general[1]));
    EXPECT_TRUE(model.WasNotReceived(general[2]));
    EXPECT_FALSE(general[1]->IsModified());
    EXPECT_FALSE(general[2]->IsModified());
    EXPECT_TRUE(general[0]->IsModified());
    EXPECT_TRUE(general[3]->IsModified());

    model.NoteReceived(general, {});
    frame->setWindowTitle("Veldmark2Net - prova.cfg");
    frame->OnModelChanged();
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - prova.cfg");

    model.NoteReceived(general, {general[0]});
    model.RestoreSavedValues(0xFFFFFFFFu);
    frame->OnModelChanged();
    EXPECT_FALSE(model.IsReceivedInPart());
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - prova.cfg");
}
