// docs/guide.md's steps 2 to 8 in Veldmark2Net, as a user walks them on the
// demonstration's exchange behind the real Veldmark2 (its server and window run in
// this process, so the window's picture is the one the client's login fills): every
// button, menu, page and folder the guide names, held against the window's own text
// on the way (guide text, window, control id), what each step does, and the guide's
// pictures of it.
#include "platform/core/ProcessWide.h"
#include "client/calllog/CallLogParts.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/calllog/SetupPages.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/LogPrinterPage.h"
#include "client/editors/MainFrameEditors.h"
#include "client/editors/Navigator.h"
#include "client/editors/PageAbilitazioniGenerali.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/link/ServerLink.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/NavigatorParts.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TransferDlg.h"
#include "platform/widgets/GradientPainter.h"
#include "client/shell/TariffParts.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/TreePropertySheet.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowTimers.h"
#include "platform/core/Profile.h"
#include "platform/core/SingleInstance.h"
#include "server/ServerApp.h"
#include "server/windows/ServerDlg.h"
#include "server/windows/StatusLamp.h"
#include "settings/CfgIniFile.h"
#include "tests/common/Orphans.h"
#include "tests/common/RunsByItself.h"
#include "tests/common/GuideText.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/Snapshot.h"
#include "tests/guide/GuideWalk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSysInfo>
#include <QTabBar>
#include <csignal>
#include <unistd.h>

using namespace net;

using testsupport::waitFor;

namespace {

// The guide's texts by step, with the window and the control that show them.
const guide::Text kModeTexts[] = {
    {2, "Connetti al centralino collegato al tuo PC", "CConnectModeDlg", CConnectModeDlg::IDC_THIS_PC},
    {2, "Connetti al centralino collegato ad altro PC in LAN", "CConnectModeDlg", CConnectModeDlg::IDC_OTHER_PC},
    {2, "Connetti al centralino con ricerca manuale del server in LAN", "CConnectModeDlg",
     CConnectModeDlg::IDC_MANUAL_SEARCH},
    {2, "Crea nuova configurazione offline", "CConnectModeDlg", CConnectModeDlg::IDC_NEW_OFFLINE},
    {2, "Apri configurazione salvata", "CConnectModeDlg", CConnectModeDlg::IDC_OPEN_SAVED},
    {2, "Conferma", "CConnectModeDlg", platform::IDOK},
};
// A row's number is the step in which the guide names the text, not the order in which the windows
// come up. The load box is therefore a step 3 row although the login dialog of step 2 shows it,
// and one loop over this table checks both steps while that dialog is open.
const guide::Text kLoginTexts[] = {
    {2, "Password Principale", "CConnectDlg", CConnectDlg::IDC_MAIN_PASSWORD},
    {2, "Password Secondaria", "CConnectDlg", CConnectDlg::IDC_EXTENSION_PASSWORD},
    {2, "Conferma", "CConnectDlg", platform::IDOK},
    {3, "Carica configurazione del centralino", "CConnectDlg", CConnectDlg::IDC_LOAD},
};
// These rows are held against the whole menu before the client connects, so no caption here may
// depend on a link or on received data. The step 9 row is matched there too, although the closing
// check for unmatched texts runs only over steps 1 to 8.
const guide::Text kMenuTexts[] = {
    {3, "Ricevi dati di programmazione", "menu", ID_RECEIVE_PROGRAM_DATA},
    {5, "Invia dati di programmazione", "menu", ID_SEND_PROGRAM_DATA},
    {6, "Stampa...", "menu", platform::ID_FILE_PRINT},
    {6, "Anteprima di stampa", "menu", platform::ID_FILE_PRINT_PREVIEW},
    {6, "Salva configurazione", "menu", ID_SAVE_CONFIGURATION},
    {6, "Carica configurazione", "menu", ID_LOAD_CONFIGURATION},
    {8, "Configurazione Applicativo", "menu", ID_APP_SETTINGS},
    {9, "Download file", "menu", ID_DOWNLOAD},
};
// The menus of the menu bar, by a command each holds.
const guide::Text kMenuTitles[] = {
    {3, "Comunicazione", "menu bar", ID_RECEIVE_PROGRAM_DATA},
    {5, "Comunicazione", "menu bar", ID_SEND_PROGRAM_DATA},
    {6, "Stampe", "menu bar", ID_REPORT_GENERALE},
    {6, "File", "menu bar", platform::ID_FILE_PRINT},
    {6, "Configurazione", "menu bar", ID_SAVE_CONFIGURATION},
    {8, "Configurazione", "menu bar", ID_APP_SETTINGS},
};
// Reading and sending use the same dialog class and the same IDOK button, whose caption changes
// with the command that opened it: "Leggi" here, "Invia" in the next table. That is why each
// direction has its own table.
const guide::Text kReceiveTexts[] = {
    {3, "Leggi", "CProgramDataDlg", platform::IDOK},
    {3, "Dettagli >>", "CProgramDataDlg", CProgramDataDlg::IDC_DETAILS},
    {3, "Esci", "CProgramDataDlg", platform::IDCANCEL},
};
const guide::Text kSendTexts[] = {
    {5, "Invia", "CProgramDataDlg", platform::IDOK},
    {5, "Parametri di programmazione", "CProgramDataDlg", CProgramDataDlg::IDC_PARAMETERS},
    {5, "Invia anche i parametri non modificati", "CProgramDataDlg", CProgramDataDlg::IDC_SEND_ALL},
};
// The navigator's folders, in their order.
const guide::Text kFolders[] = {
    {4, "Centralino", "navigator", 0},
    {4, "Interfaccia citofonica", "navigator", 1},
    {4, "Rubriche, gestori e prefissi", "navigator", 2},
    {4, "Linee esterne", "navigator", 3},
    {4, "Interni", "navigator", 4},
    {4, "Report", "navigator", 5},
    {4, "Risponditore", "navigator", 6},
};
// The ids are the commands inside the menu that BuildItemMenu makes for an extension. The walk
// later triggers command 10 to open the extension's sheet, so the number there has to stay the one
// in this table.
const guide::Text kItemMenuTexts[] = {
    {4, "Proprietà", "item menu", 10},
    {5, "Invio dati di programmazione", "item menu", 11},
};
const guide::Text kLogTexts[] = {
    {7, "Entranti", "CPageGestioneTrafficoTelefonico", CPageGestioneTrafficoTelefonico::IDC_REQ_IN},
    {7, "Uscenti", "CPageGestioneTrafficoTelefonico", CPageGestioneTrafficoTelefonico::IDC_REQ_OUT},
    {7, "Non risposte", "CPageGestioneTrafficoTelefonico", CPageGestioneTrafficoTelefonico::IDC_REQ_MISSED},
    {7, "Leggi", "CPageGestioneTrafficoTelefonico", CPageGestioneTrafficoTelefonico::IDC_READ},
};

// What step 8 names in Veldmark2Lamp (the monitor's walk holds them against its windows).
const QStringList kMonitorTexts = {"Veldmark2Lamp - Connessione al server",
                                   "Connetti al centralino collegato al tuo PC",
                                   "Conferma",
                                   "Indirizzo",
                                   "Password",
                                   "Impostazioni",
                                   "Mostra pannello dispositivi",
                                   "Mostra pannello chiamate"};

// The demonstration's first moment: its day of calls in the log, line 83 with 41.
constexpr qint64 kDemoStart = 0;
// Has to agree with the calls that the demonstration script puts in the log at kDemoStart. The
// walk compares it with the count shown on the log page, with the entries read and with the rows
// built from them, so a changed script means a changed number here.
constexpr int kDemoCalls = 36;

// Runs the client, the server and the substitute exchange in one process, so the walk can look
// into each of them directly. SetUp brings up only the client; a case calls StartExchangeAndServer
// itself before it connects. The simulator, its link path and the port come from the base fixture
// and are shared by both sides.
class GuideClientWalk : public e2e::ServerE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&SetNavigatorPartsFactory> keepNavigatorParts;
    platform::ScopedHook<&SetTariffParts> keepTariffParts;
    platform::ScopedHook<&tariffs::SetLogPageFactory> keepLogPage;
    platform::ScopedHook<&SetContinuousPrintViews> keepPrintViews;
    platform::ScopedHook<&SetLogPrinterPageFactory> keepLogPrinterPage;

    // Leaves the client's window shown but not connected. If an ASSERT here fails, the case's body
    // is skipped but TearDown still runs, so TearDown has to cope with members that were not yet
    // set.
    void SetUp() override
    {
        e2e::ServerE2E::SetUp();
        // Read before this case can start a server. TearDown compares it with the latest process
        // id and ends a process only when the two differ, so one left from an earlier case is not
        // touched.
        serverBefore = CConnectDlg::LastStartedServerPid();
        testsupport::clearMessageBoxes();
        // From here on window timers wait for an explicit Fire. This is why the walk itself fires
        // the login watchdog, the lamps' flash and the call log's rebuild; a step that depends on
        // such a timer would otherwise not move on.
        platform::WindowTimers::SetManual(true);
        RegisterConfigurationEditors();
        RegisterTariffs();
        RegisterCallLog();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        // The pictures of the extensions and of the printed report show this whole window, so a
        // different size changes both of them.
        frame->resize(1000, 700);
        frame->show();
        // The connection flow the shown window starts is the walk's own.
        QCoreApplication::removePostedEvents(frame, platform::AppMessageEvent::eventType());
        // The removal above must come before this call. Processing events would deliver the posted
        // message and start the connection flow here, before there is a server and before the walk
        // has set its answers to the dialogs.
        QCoreApplication::processEvents();
        // What the run command writes with cfgini.
        theCfgIniFile().SetServerAddress(QStringLiteral("127.0.0.1"));
        // The same port is written to the server's profile in StartExchangeAndServer, so client
        // and server meet without a fixed number in the test.
        theCfgIniFile().serverPort = port;
    }
    // Step 1 as the run command does it: the substitute exchange, and the server with
    // its window on it. The server holds its single-instance guard, so the server
    // "This PC" starts in case finds it and ends.
    void StartExchangeAndServer()
    {
        // The simulator opens its end at linkPath, and the same path is handed to the server
        // through VELDMARK_SERIAL_PORTS below. The two have to agree, or the server's search has
        // no exchange to find.
        pabxsim::SimOptions options;
        options.linkPath = linkPath;
        sim = std::make_unique<pabxsim::SimRunner>(options);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        serverGuard = std::make_unique<platform::SingleInstance>(QString::fromLatin1(CServerApp::kInstanceName),
                                                                 platform::SingleInstance::DataFolder(),
                                                                 platform::SingleInstance::Hold::DataFolderToo);
        // Fails when another server already holds this name and data folder. The walk cannot go on
        // then, since the guard has to belong to this process before "This PC" is confirmed in the
        // login flow.
        ASSERT_TRUE(serverGuard->isFirst());
        serverGuard->setHolderInfo(CServerApp::HolderInfo(::getpid(), port));
        // Set before the server starts, because its search begins with Start. The variable belongs
        // to the whole process, so TearDown removes it again and a later case does not inherit
        // this link path.
        qputenv("VELDMARK_SERIAL_PORTS", linkPath.toLocal8Bit());
        platform::TrayIcon::SetAvailableForTests(1);
        // Written before the server object is made, so that the value is there whenever the server
        // reads it. The check of ListeningPort after Start confirms that the server really took
        // this port.
        platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
        serverApp = std::make_unique<CServerApp>();
        serverWindow = std::make_unique<server::CServerDlg>(*serverApp);
        serverWindow->Create();
        ASSERT_TRUE(waitFor([&] { return serverWindow->Tray().IsShown(); }));
        serverApp->Start();
        ASSERT_EQ(serverApp->Core().ListeningPort(), port);
        // Its start-up search found the exchange.
        ASSERT_TRUE(waitFor(
            [&] {
                // An open link alone is not enough: the port may be open while the search or the
                // connection is still under way. The wait ends only when the link is open and the
                // state is neither of those two.
                const int state = serverApp->Core().GetLinkState();
                return serverApp->Link().IsOpen() && state != CServerCore::LinkSearching
                    && state != CServerCore::LinkConnecting;
            },
            testsupport::kUntilTheBound))
            << "the server did not find the exchange";
    }
    // Takes things down from the outside in: a started server process, the client's connection,
    // the client, the server's window, the server, then its guard. The base fixture comes last
    // because the exchange and its link path are its own, and the server may use them until it is
    // gone.
    void TearDown() override
    {
        // "This PC" started a server of its own, which found ours and ended; if not, it
        // ends here (only one this case started, adopted by the test's process).
        if (const qint64 pid = CConnectDlg::LastStartedServerPid(); pid != serverBefore)
            testsupport::EndAdoptedProcess(pid);
        // frame is still null when SetUp stopped before InitInstance succeeded. It is a plain
        // pointer obtained from app, so the disconnection has to happen before app is reset, and
        // nothing may use frame afterwards.
        if (frame)
            frame->DisconnectFromServer(theServerLink(), true);
        app.reset();
        // The window was built with a reference to *serverApp, so it must be destroyed first.
        serverWindow.reset();
        serverApp.reset();
        serverGuard.reset();
        qunsetenv("VELDMARK_SERIAL_PORTS");
        platform::TrayIcon::SetAvailableForTests(-1);
        e2e::ServerE2E::TearDown();
    }

    QString StoreValue(const QString &code, const QString &index)
    {
        QString v = QStringLiteral("<none>");
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value(code, index, &v); });
        return v;
    }
    // Pending layouts done before a picture.
    static void settle()
    {
        QCoreApplication::processEvents();
        // Handling ordinary events can queue new layout requests. They are delivered here for all
        // widgets at once, and the second processEvents then handles what the new layouts cause,
        // such as repaints, before the picture is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Runs a command of the window whose modal dialog fn answers.
    void Run(int command, std::function<void(platform::Dialog &)> fn)
    {
        // The responder lasts only for this call, so dialogs opened later are not answered by fn.
        // The dialog is modal and fn works on it inside RouteCommand, which is why callers may
        // capture their locals by reference.
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(std::move(fn));
        ASSERT_TRUE(frame->RouteCommand(command)) << command;
    }
    // The program-data dialog: the groups ticked, its action pressed, its end awaited.
    static void Transfer(CProgramDataDlg &dlg, const QList<int> &groups)
    {
        // Each box is set, not just those wanted, so the result does not depend on what was ticked
        // before. With {IDC_PARAMETERS}, that box ends up ticked and the other section boxes
        // cleared.
        for (const auto &box : CProgramDataDlg::kSectionBoxes)
            dlg.Item<QCheckBox>(box.id)->setChecked(groups.contains(box.id));
        dlg.SendCommand(platform::IDOK);
        // Two waits are needed because IsStarted is false both before and after a transfer:
        // waiting only for false could succeed before anything had begun. A wait that fails leaves
        // this function alone; the callers still send IDCANCEL afterwards, so the dialog closes
        // and the modal call returns.
        ASSERT_TRUE(waitFor([&] { return dlg.IsStarted(); }, testsupport::kUntilTheBound));
        ASSERT_TRUE(waitFor([&] { return !dlg.IsStarted(); }, testsupport::kUntilTheBound));
        EXPECT_TRUE(dlg.Succeeded()) << dlg.ReportLines().join('\n').toStdString();
    }

    std::unique_ptr<platform::SingleInstance> serverGuard;
    std::unique_ptr<CServerApp> serverApp;
    std::unique_ptr<server::CServerDlg> serverWindow;
    std::unique_ptr<CVeldmark2NetApp> app;
    // Not owned here: it is taken from app in SetUp and is valid only as long as app lives.
    CMainFrame *frame = nullptr;
    qint64 serverBefore = 0; // the last server started for "this PC" before this case
    // Collects over the whole case which of the guide's texts were held against a window. The
    // Unmatched checks at the end rest on the Matches calls before them, so dropping one of those
    // can make the closing checks fail far from the change.
    guide::Walk walk;
};

} // namespace

// One long case, because the steps build on each other: the name typed in step 4 is what step 5
// sends, and step 7 first needs an exchange without a district prefix and then one with it. Each
// block sets its own responder for the dialogs it opens, and the previous one returns when the
// block ends.
TEST_F(GuideClientWalk, StepsTwoToEightOnTheDemonstrationsExchange)
{
    // Step 1: the run command's exchange, server and client.
    ASSERT_NO_FATAL_FAILURE(StartExchangeAndServer());
    // With afterMs left at -1 and a limit of 0, the script steps stamped exactly 0 are done: 0 >
    // -1 and 0 <= 0. A step at 5000 ms would be left out, so nothing later in the timeline
    // disturbs the walk.
    ASSERT_NO_FATAL_FAILURE(guide::PlayDemo(*sim, kDemoStart));
    for (const guide::Text &row : kMenuTexts)
        EXPECT_TRUE(walk.Matches(row, *frame->GetMenu()));
    // The row's id is a command, and the title checked is that of the menu holding it. For
    // example, "Stampe" is found through ID_REPORT_GENERALE, so moving a command to another menu
    // fails here even if both titles still exist.
    for (const guide::Text &row : kMenuTitles)
        EXPECT_TRUE(walk.Matches(row, guide::MenuTitleOf(*frame->GetMenu(), row.id)));

    // Step 2: "this PC", the login; step 3: the whole programming received.
    QStringList proposed;
    {
        // One responder answers the whole chain of dialogs that ConnectionFlow opens, telling them
        // apart by class: the choice of connection, the login, the reception, and in the last
        // branch whatever else appears. A new dialog in the flow would land in that last branch,
        // which expects it to end without input.
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                for (const guide::Text &row : kModeTexts)
                    EXPECT_TRUE(walk.Matches(row, d));
                snapshot(d, "guide-connection-mode");
                d.SendCommand(platform::IDOK);
            } else if (auto *login = dynamic_cast<CConnectDlg *>(&d)) {
                for (const guide::Text &row : kLoginTexts)
                    EXPECT_TRUE(walk.Matches(row, d));
                // Copied now because the login dialog belongs to the flow and cannot be asked once
                // ConnectionFlow has returned.
                proposed = login->Addresses();
                EXPECT_TRUE(login->Item<QCheckBox>(CConnectDlg::IDC_LOAD)->isChecked());
                login->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText(QStringLiteral("7482"));
                snapshot(d, "guide-login");
                // The server drops texts until it has framed the exchange: the
                // watchdog sends the login again, as its timer would.
                d.SendCommand(platform::IDOK);
                // A result of 0 means the dialog is still open. Each round waits up to 2000 ms and
                // fires the login timer only while the dialog is in WaitLogin; in another state it
                // just waits again, so a login already being handled is not sent twice. The loop
                // stops on success and on refusal alike, and the check after it tells which it
                // was.
                while (d.Result() == 0) {
                    if (!waitFor([&] { return d.Result() != 0; }, 2000) && login->GetState() == CConnectDlg::WaitLogin)
                        login->Timers().Fire(CConnectDlg::kLoginTimer);
                }
                ASSERT_EQ(d.Result(), platform::IDOK) << testsupport::messageBoxTexts().join('\n').toStdString();
            } else if (auto *transfer = dynamic_cast<CTransferDlg *>(&d)) {
                // The reception runs by itself, and succeeds.
                EXPECT_TRUE(testsupport::runsToItsEnd(
                    d, [&] { return d.Result() != 0; }, [&] { return transfer->Progress()->GetPos(); },
                    CTransferDlg::kWatchdogTimer))
                    << "the reception ended";
                EXPECT_EQ(d.Result(), platform::IDOK) << testsupport::messageBoxTexts().join('\n').toStdString();
            } else {
                // The tariff copy runs by itself.
                EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound))
                    << d.objectName().toStdString() << " ended";
            }
        });
        // Returns only when the whole chain of dialogs has closed, so the checks below see a
        // finished login and a finished reception.
        ASSERT_EQ(frame->ConnectionFlow(), 1);
    }
    EXPECT_EQ(proposed, QStringList{"127.0.0.1"}) << "the login shows where it connects";
    ASSERT_TRUE(theServerLink().IsLoggedIn()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);

    // Step 1's picture: the server's window, opened from its icon, lists the client
    // by this machine's host name, as the client reports it, and the login it has.
    EXPECT_TRUE(walk.Matches({1, "Show", "server's notification menu", server::CServerDlg::ID_SHOW},
                             serverWindow->TrayMenu()));
    serverWindow->OnCommand(server::CServerDlg::ID_SHOW);
    ASSERT_TRUE(waitFor([&] { return serverWindow->isVisible() && !serverWindow->isMinimized(); }));
    auto *listed = serverWindow->Item<QListWidget>(server::CServerDlg::IDC_CLIENTS);
    // The two spaces separate the name from the login in the list's row, and this text serves both
    // as prefix and as offset. With a host called "desk" the row is "desk  ADMIN": it starts with
    // the six characters "desk  ", is longer than six, and mid(6) gives "ADMIN".
    const QString host = QSysInfo::machineHostName() + QStringLiteral("  ");
    // The name comes first, the login after it.
    ASSERT_TRUE(waitFor([&] {
        return listed->count() == 1 && listed->item(0)->text().startsWith(host)
            && listed->item(0)->text().size() > host.size();
    }))
        << (listed->count() ? listed->item(0)->text().toStdString() : "no client listed") << ", not "
        << host.toStdString() << "...";
    EXPECT_TRUE(walk.Matches({1, "ADMIN", "server's client list", server::CServerDlg::IDC_CLIENTS},
                             listed->item(0)->text().mid(host.size())));
    settle();
    // The traffic passed: the lamps are back to rest, as the window shows between records.
    for (int id : {server::CServerDlg::IDC_CLIENT_RX, server::CServerDlg::IDC_CLIENT_TX,
                   server::CServerDlg::IDC_PABX_RX, server::CServerDlg::IDC_PABX_TX}) {
        // With manual timers a lamp lit by the last record would stay lit. Firing the flash timer
        // ends the flash, so the picture does not depend on when the traffic stopped.
        serverWindow->Lamp(id)->Timers().Fire(server::CStatusLamp::TimerFlash);
        EXPECT_EQ(serverWindow->Lamp(id)->Color(), server::CStatusLamp::IdleColor()) << "lamp " << id;
    }
    snapshot(*serverWindow, "guide-server");

    // Step 3: groups read again.
    Run(ID_RECEIVE_PROGRAM_DATA, [&](platform::Dialog &d) {
        auto *data = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(data, nullptr);
        for (const guide::Text &row : kReceiveTexts)
            EXPECT_TRUE(walk.Matches(row, d));
        // As the menu opens it: the user ticks the groups.
        for (const auto &box : CProgramDataDlg::kSectionBoxes)
            EXPECT_FALSE(data->Item<QCheckBox>(box.id)->isChecked()) << "box " << box.id << " ticked at the start";
        EXPECT_FALSE(d.GetDlgItem(platform::IDOK)->isEnabled()) << "\"Leggi\" with nothing to read";
        EXPECT_FALSE(data->IsExpanded()) << "the answers are shown before \"Dettagli >>\"";
        // Taken before Transfer ticks a group, so the picture shows the dialog as the menu opens
        // it.
        snapshot(d, "guide-receive");
        Transfer(*data, {CProgramDataDlg::IDC_PARAMETERS});
        d.SendCommand(platform::IDCANCEL);
    });

    // Step 4: the navigator; every extension of the substitute exchange is there.
    platform::OutlookBar *bar = frame->Navigator();
    // Comparing the count as well as the captions means that an added folder fails here, even when
    // the seven known ones still match at their places.
    ASSERT_EQ(bar->FolderCount(), int(std::size(kFolders)));
    for (const guide::Text &row : kFolders)
        EXPECT_TRUE(walk.Matches(row, bar->FolderCaption(row.id)));
    const int general = bar->FindFolder(QStringLiteral("Centralino"));
    // value(5) is the sixth item; if the folder had fewer, it would give an empty text and so a
    // mismatch, not a read past the end. Item 1007 is the one clicked in step 7 to open the call
    // log.
    EXPECT_TRUE(walk.Matches({4, "Gestione Log", "navigator", 1007}, bar->ItemTexts(general).value(5)));
    const int extensions = bar->FindFolder(QStringLiteral("Interni"));
    bar->SetCurrentFolder(extensions);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->ItemCount(extensions), 12);
    EXPECT_TRUE(walk.Matches({4, "Interno n°41", "navigator", CNavigator::ID_EXTENSION_FIRST},
                             bar->ItemTexts(extensions).value(0)));
    CNavigator &navigator = EditorsOf(*frame)->Navigator();
    // Index 0 is extension 41 and index 11 is extension 52. The icon numbers listed are the
    // pictures of telephones that are present, so an extension not reported by the exchange fails
    // with its number in the message.
    for (int i = 0; i < 12; ++i) {
        // Present: the telephone's picture, not its crossed-out one.
        EXPECT_TRUE(
            QList<int>({476, 478, 491, 485, 487, 489}).contains(navigator.ItemIcon(CNavigator::ID_EXTENSION_FIRST + i)))
            << "extension " << 41 + i << ": picture " << navigator.ItemIcon(CNavigator::ID_EXTENSION_FIRST + i);
    }
    snapshot(*frame, "guide-extensions");
    {
        // The caller owns the menu that BuildItemMenu returns. It has to live until its action has
        // been triggered at the end of this block, and the sheet that the action opens is modal,
        // so it has closed by then.
        std::unique_ptr<QMenu> menu(bar->BuildItemMenu(CNavigator::ID_EXTENSION_FIRST));
        ASSERT_TRUE(menu);
        for (const guide::Text &row : kItemMenuTexts)
            EXPECT_TRUE(walk.Matches(row, *menu));
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            EXPECT_TRUE(walk.Matches({4, "Generale", "extension sheet's tab", 0}, sheet->TabBar()->tabText(0)));
            EXPECT_TRUE(walk.Matches({4, "Conferma", "extension sheet", platform::IDOK}, d));
            ASSERT_TRUE(sheet->SetActivePage(0));
            sheet->GetPage(0)
                ->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_NAME)
                ->setText(QStringLiteral("Reception"));
            d.SendCommand(platform::IDOK);
        });
        platform::FindAction(menu.get(), 10)->trigger();
    }
    // Confirming the sheet changes the client's own data, and the navigator's item goes from
    // "Interno n°41" to the new name at once. The exchange's copy is looked at only after step 5
    // has sent it.
    EXPECT_EQ(bar->ItemTexts(extensions).value(0), QString::fromUtf8("Reception n°41"));

    // Step 5: sent; the name is in the exchange.
    Run(ID_SEND_PROGRAM_DATA, [&](platform::Dialog &d) {
        auto *data = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(data, nullptr);
        for (const guide::Text &row : kSendTexts)
            EXPECT_TRUE(walk.Matches(row, d));
        Transfer(*data, {CProgramDataDlg::IDC_PARAMETERS});
        d.SendCommand(platform::IDCANCEL);
    });
    EXPECT_EQ(StoreValue("NAME", "011"), "Reception");

    // Step 6: a report of what the exchange holds.
    const int reports = bar->FindFolder(QStringLiteral("Report"));
    EXPECT_TRUE(walk.Matches({6, "Report", "navigator", reports}, bar->FolderCaption(reports)));
    bar->SetCurrentFolder(reports);
    // The report opens as a child window and not as a modal dialog, so no responder is needed and
    // the command returns with the window in place.
    ASSERT_TRUE(frame->RouteCommand(ID_REPORT_GENERALE));
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    frame->MDIChildren().first()->showMaximized();
    settle();
    snapshot(*frame, "guide-print");
    // Removed so that the report does not stay behind the later steps; the events processed next
    // let the main window settle without it.
    delete frame->MDIChildren().first();
    QCoreApplication::processEvents();

    // Step 7: the district prefix's place, then the call log as the demonstration gives it.
    bar->SetCurrentFolder(general);
    EXPECT_TRUE(walk.Matches({7, "Centralino", "navigator", general}, bar->FolderCaption(general)));
    EXPECT_TRUE(walk.Matches({7, "Generale", "navigator", 1001}, bar->ItemTexts(bar->CurrentFolder()).value(0)));
    EXPECT_TRUE(walk.Matches({7, "Gestione Log", "navigator", 1007}, bar->ItemTexts(bar->CurrentFolder()).value(5)));
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            // The tab is found by its title, so its position may change. If there is no such tab,
            // at stays -1, for which tabText gives an empty text, and the match below fails.
            int at = -1;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                at = sheet->TabBar()->tabText(i) == QLatin1String("Abilitazioni") ? i : at;
            EXPECT_TRUE(walk.Matches({7, "Abilitazioni", "general sheet's tab", at}, sheet->TabBar()->tabText(at)));
            ASSERT_TRUE(sheet->SetActivePage(at));
            EXPECT_TRUE(walk.Matches({7, "Prefisso proprio distretto", "CPageAbilitazioniGenerali", 1013},
                                     *sheet->GetActivePage()));
            // Cancelled on purpose: this visit only checks where the prefix is set. Confirming a
            // prefix here would spoil the picture of the tariffs page waiting for one.
            d.SendCommand(platform::IDCANCEL);
        });
        bar->ClickItem(1001);
    }
    // Declared outside the block because the page is gone once ClickItem returns; the rows are
    // copied out while the sheet is open and checked afterwards.
    QList<calllog::CallRow> rows;
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            // As large as a user makes it to read the list.
            d.resize(1160, 760);
            EXPECT_TRUE(walk.Matches({7, "Gestione Log e Calcolo Tariffe", "sheet", 0}, d.windowTitle()));
            EXPECT_TRUE(walk.Matches({7, "Gestione Log", "sheet's tab", 0}, sheet->TabBar()->tabText(0)));
            EXPECT_TRUE(walk.Matches({7, "Calcolo Tariffe", "sheet's tab", 1}, sheet->TabBar()->tabText(1)));
            ASSERT_TRUE(sheet->SetActivePage(0));
            auto *page = dynamic_cast<CPageGestioneTrafficoTelefonico *>(sheet->GetPage(0));
            ASSERT_NE(page, nullptr);
            for (const guide::Text &row : kLogTexts)
                EXPECT_TRUE(walk.Matches(row, *page));
            // The page asks the exchange how many calls its log holds.
            ASSERT_TRUE(waitFor([&] {
                return page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_COUNT)
                    == QStringLiteral("%1 chiamate nel log del PABX").arg(kDemoCalls);
            })) << page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_COUNT).toStdString();
            // All three kinds are ticked because the entries read are expected to reach the full
            // count of the log; leaving one out could bring fewer than 36.
            for (int id : {CPageGestioneTrafficoTelefonico::IDC_REQ_IN, CPageGestioneTrafficoTelefonico::IDC_REQ_OUT,
                           CPageGestioneTrafficoTelefonico::IDC_REQ_MISSED})
                page->Item<QCheckBox>(id)->setChecked(true);
            page->Item<QAbstractButton>(CPageGestioneTrafficoTelefonico::IDC_READ)->click();
            ASSERT_TRUE(waitFor([&] { return page->Entries().size() == kDemoCalls; }, testsupport::kUntilTheBound))
                << page->Entries().size();
            // Entries grows as the records arrive, while the rows are built from them on a timer,
            // which is manual here. It is fired once the last record is in, so Rows and the
            // picture hold the complete log.
            page->Timers().Fire(CPageGestioneTrafficoTelefonico::kRebuildTimer);
            settle();
            rows = page->Rows();
            snapshot(*page, "guide-call-log");
            // The demonstration's exchange has no district prefix: the tariffs wait for it.
            ASSERT_TRUE(sheet->SetActivePage(1));
            settle();
            snapshot(*sheet->GetActivePage(), "guide-tariffs-district-prefix");
            d.SendCommand(platform::IDCANCEL);
        });
        bar->ClickItem(1007);
    }
    ASSERT_EQ(rows.size(), kDemoCalls);
    EXPECT_EQ(rows.first().date, "14/12/2026");
    // A cost of eight dashes stands for a call without a price. It is expected in each row,
    // because no district prefix and no provider has been set so far.
    for (const calllog::CallRow &r : rows)
        EXPECT_EQ(r.cost, "--------") << "no tariffs on the demonstration's exchange: " << r.number.toStdString();

    // With the district prefix set and sent, "Calcolo Tariffe" takes it; providers,
    // tables and bands are the user's to make.
    testsupport::clearMessageBoxes();
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            for (int i = 0; i < sheet->GetPageCount(); ++i) {
                if (sheet->TabBar()->tabText(i) == QLatin1String("Abilitazioni")) {
                    ASSERT_TRUE(sheet->SetActivePage(i));
                }
            }
            sheet->GetActivePage()->Item<QLineEdit>(CPageAbilitazioniGenerali::IDC_OWN_PREFIX)->setText("0522");
            d.SendCommand(platform::IDOK);
        });
        bar->ClickItem(1001);
    }
    // Confirming the sheet keeps the prefix in the client only; this sends it to the exchange
    // before the tariffs page is opened again.
    Run(ID_SEND_PROGRAM_DATA, [&](platform::Dialog &d) {
        auto *data = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(data, nullptr);
        Transfer(*data, {CProgramDataDlg::IDC_PARAMETERS});
        d.SendCommand(platform::IDCANCEL);
    });
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            d.resize(1160, 760);
            ASSERT_TRUE(sheet->SetActivePage(1));
            settle();
            auto *page = dynamic_cast<CPageFasceProvider *>(sheet->GetActivePage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetDlgItemText(CPageFasceProvider::IDC_DISTRICT), "Prefisso Locale: 0522");
            EXPECT_EQ(page->Providers().size(), 0u) << "no provider, so no table and no band";
            snapshot(*page, "guide-tariffs-bands");
            d.SendCommand(platform::IDCANCEL);
        });
        bar->ClickItem(1007);
    }
    // The recorded boxes were cleared just before the prefix was set, so a request for the prefix
    // raised during the first visit does not count. Only one raised since then would fail this
    // check.
    EXPECT_TRUE(testsupport::messageBoxTexts().filter("prefisso del proprio distretto").isEmpty())
        << testsupport::messageBoxTexts().join('\n').toStdString();

    // Step 8, Veldmark2Net's part: the lamp fields' caller display, kept by the server
    // and passed on to the monitors that run.
    auto monitorSide = NewClient();
    // The hello, and the answer awaited after it, come before the settings are confirmed: the
    // server passes the change on to monitors it already knows, and this client has to be one of
    // them by then.
    ASSERT_TRUE(monitorSide->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitorSide->WaitFor(MSG_MONITOR_HELLO));
    Run(ID_APP_SETTINGS, [&](platform::Dialog &d) {
        auto *sheet = dynamic_cast<platform::TreePropertySheet *>(&d);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(walk.Matches({8, "OK", "Configurazione applicativo", platform::IDOK}, d));
        QTreeWidgetItem *item = sheet->FindItem(QStringLiteral("Campo lampade"));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(walk.Matches({8, "Campo lampade", "settings tree", 0}, item->text(0)));
        sheet->SelectItem(item);
        platform::PropertyPage *page = sheet->GetActivePage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(walk.Matches({8, "Numero chiamante", "CSetupCampPage", 1537}, *page));
        auto *caller = page->Item<QComboBox>(CSetupCampPage::IDC_CALLER);
        EXPECT_TRUE(walk.Matches({8, "Visualizza numero chiamante", "CSetupCampPage", CSetupCampPage::IDC_CALLER},
                                 caller->itemText(1)));
        EXPECT_TRUE(
            walk.Matches({8, "Visualizza ma nascondi ultime 3 cifre", "CSetupCampPage", CSetupCampPage::IDC_CALLER},
                         caller->itemText(2)));
        // Index 1 shows the caller's number in full, and index 2 would hide its last three digits.
        // The two captions checked above tie these positions to the guide's words.
        caller->setCurrentIndex(1);
        EXPECT_TRUE(walk.Matches(
            {8, "Visualizza durata della chiamata", "CSetupCampPage", CSetupCampPage::IDC_DURATION}, *page));
        page->Item<QCheckBox>(CSetupCampPage::IDC_DURATION)->setChecked(true);
        d.SendCommand(platform::IDOK);
    });
    ASSERT_TRUE(monitorSide->WaitFor(MSG_TRACKED_TEXT));
    // The two ones come from the choices just made: the caller list at index 1 and the duration
    // box ticked. Choosing other values above changes this text and the one checked after the
    // query below.
    EXPECT_EQ(monitorSide->TextsOfType(MSG_TRACKED_TEXT).last(), "*PARCL*11#");
    // The first text showed that the change was passed on; asking for it now shows that the server
    // also kept it, since the answer has to carry the same values.
    ASSERT_TRUE(monitorSide->SendText(MSG_SERVER_COMMAND, "*PARCL#"));
    ASSERT_TRUE(monitorSide->WaitFor(MSG_SERVER_COMMAND));
    EXPECT_EQ(monitorSide->TextsOfType(MSG_SERVER_COMMAND).last(), "*PARCL*11#");

    // Nothing the steps name that no window showed; step 8's monitor texts are the
    // monitor's walk's.
    for (int step = 1; step <= 7; ++step)
        EXPECT_EQ(walk.Unmatched(step), QStringList()) << "named in step " << step << ", shown by no window";
    // The texts passed here are left out of the check because they appear in Veldmark2Lamp, which
    // this walk does not open. A new monitor text in step 8 of the guide has to be added to
    // kMonitorTexts, or it is reported here.
    EXPECT_EQ(walk.Unmatched(8, kMonitorTexts), QStringList()) << "named in step 8, shown by no window";
}
