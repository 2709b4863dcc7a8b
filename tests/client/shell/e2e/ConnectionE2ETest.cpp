// Veldmark2Net's connection flow end to end, driven through its dialogs by control
// id, against the real Veldmark2 on the substitute exchange: a wrong password is
// refused, the right one receives the whole programming, which is saved as a file,
// loaded again into a new offline configuration and sent back into the exchange.
// The local-server choice starts Veldmark2 itself.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/GradientPainter.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConfigFile.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TransferDlg.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Codec.h"
#include "platform/core/Profile.h"
#include "platform/core/System.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/WindowTimers.h"
#include "tests/client/shell/e2e/ClientE2E.h"
#include "tests/client/shell/e2e/ModelItems.h"
#include "tests/common/Orphans.h"
#include "tests/common/RunsByItself.h"
#include "pabxsim/ServerProcess.h"
#include "server/DataItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <csignal>

using namespace net;

using e2e::changedValue;
using e2e::findItem;
using e2e::valueText;
using testsupport::waitFor;

namespace {

// A socket of this machine listens on the port (a server just started is ready).
bool listening(int port)
{
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

class ConnectionE2E : public e2e::ClientE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

protected:
    void SetUp() override
    {
        e2e::ClientE2E::SetUp();
        serverBefore = CConnectDlg::LastStartedServerPid();
        platform::WindowTimers::SetManual(true);
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        QCoreApplication::processEvents();
        theCfgIniFile().serverPort = port;
    }
    void TearDown() override
    {
        // A server the client started in this case (detached, and adopted by the test's
        // process) is ended whatever the test's outcome; one the number of an earlier
        // case's names, or that is no child of this process, is not ours to signal.
        if (const qint64 pid = CConnectDlg::LastStartedServerPid(); pid != serverBefore)
            testsupport::EndAdoptedProcess(pid);
        frame->DisconnectFromServer(theServerLink(), true);
        app.reset();
        e2e::ClientE2E::TearDown();
    }

    // Confirms the login dialog with a password and waits for the exchange's answer.
    // As a user would: a server not listening yet is tried again after a moment, and
    // after the dialog's own time without an answer its watchdog sends the login again
    // (sooner, the server would take it for a second login and do it).
    static void logIn(CConnectDlg &dlg, const QString &password, bool load)
    {
        dlg.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText(password);
        dlg.Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(load);
        auto boxCount = [] { return int(testsupport::messageBoxes().size()); };
        while (dlg.Result() == 0) {
            const int before = boxCount();
            if (dlg.GetState() != CConnectDlg::WaitLogin)
                dlg.SendCommand(platform::IDOK);
            if (waitFor([&] { return dlg.Result() != 0 || boxCount() != before; }, CConnectDlg::kLoginTimeoutMs)) {
                if (dlg.Result() != 0 || !testsupport::messageBoxes().last().text.startsWith("Non è stato possibile"))
                    return; // accepted, or refused with its message
                // Not listening yet: tried again once it is.
                ASSERT_TRUE(waitFor([] { return listening(theCfgIniFile().serverPort); }, testsupport::kUntilTheBound))
                    << "the server listens on port " << theCfgIniFile().serverPort;
                continue;
            }
            if (dlg.GetState() == CConnectDlg::WaitLogin)
                dlg.Timers().Fire(CConnectDlg::kLoginTimer);
        }
    }

    // Answers the flow's dialogs: the mode with its radio button, the login with the
    // address, a wrong password first when asked, then the right one.
    void answerFlow(int mode, bool load, const QString &address, bool wrongFirst = false, int row = 0)
    {
        platform::Dialog::SetModalResponder([=, this](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                // A login given up on comes back here: the flow is left then.
                d.Item<QRadioButton>(mode)->setChecked(true);
                d.SendCommand(++modeDialogs > 3 ? platform::IDCANCEL : platform::IDOK);
            } else if (auto *login = dynamic_cast<CConnectDlg *>(&d)) {
                proposed = login->Addresses();
                if (!address.isEmpty())
                    login->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText(address);
                if (wrongFirst) {
                    logIn(*login, "0000", load);
                    wrongPasswordBoxes = testsupport::messageBoxTexts();
                    wrongPasswordLevel = theConfigModel().GetAccessLevel();
                }
                logIn(*login, "7482", load);
                if (login->Result() == 0)
                    login->SendCommand(platform::IDCANCEL); // no server reached: given up
            } else if (dynamic_cast<CConfigModeDlg *>(&d)) {
                d.Item<QComboBox>(CConfigModeDlg::IDC_CHOICE)->setCurrentIndex(row);
                d.SendCommand(platform::IDOK);
            } else if (auto *data = dynamic_cast<CProgramDataDlg *>(&d)) {
                if (selectAll) {
                    click(*data, CProgramDataDlg::IDC_SELECT_ALL);
                    // The tariff file's copy is no part of these cases (no tariffs here).
                    data->Item<QCheckBox>(CProgramDataDlg::IDC_TARIFF)->setChecked(false);
                    click(*data, platform::IDOK);
                } else {
                    for (const auto &box : CProgramDataDlg::kSectionBoxes)
                        data->Item<QCheckBox>(box.id)->setChecked(box.id != 1204
                                                                  && box.id != CProgramDataDlg::IDC_TARIFF);
                    data->SendCommand(platform::IDOK);
                }
                EXPECT_TRUE(testsupport::runsToItsEnd(
                    *data, [&] { return !data->IsStarted(); }, [&] { return data->Progress()->GetPos(); },
                    CProgramDataDlg::kWatchdogTimer))
                    << "the program data's transfer ended";
                dataSucceeded = data->Succeeded();
                dataReport = data->ReportLines();
                data->SendCommand(platform::IDCANCEL);
            } else if (auto *transfer = dynamic_cast<CTransferDlg *>(&d); transfer && cutReceive) {
                // A few items come in; the exchange then falls silent and the user stops.
                const auto progress = [&] { return transfer->Progress()->GetPos(); };
                ASSERT_TRUE(testsupport::runsToItsEnd(
                    d, [&] { return progress() >= 510 || d.Result() != 0; }, progress, CTransferDlg::kWatchdogTimer));
                ASSERT_EQ(d.Result(), 0) << "the reception ended before the user stopped it";
                pabxsim::SimFaults silent;
                silent.silent = true;
                sim->Simulator().SetFaults(silent);
                ASSERT_TRUE(
                    waitFor([&] { return sim->Simulator().AnswersWithheld() > 0; }, testsupport::kUntilTheBound))
                    << "the exchange withholds an answer";
                transfer->SendCommand(platform::IDCANCEL);
                // Its goodbyes go step by step on its timer, then it ends.
                while (d.Result() == 0 && transfer->Timers().Fire(CTransferDlg::kCancelTimer)) {}
                EXPECT_EQ(d.Result(), platform::IDCANCEL) << "stopped by the user";
                sim->Simulator().SetFaults(pabxsim::SimFaults());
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
    }

    QString StoreValue(const QString &code, const QString &index)
    {
        QString v = "<none>";
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value(code, index, &v); });
        return v;
    }

    // A press where the control is on its window, as the user's click.
    static void click(platform::Dialog &d, int id)
    {
        QWidget *control = d.GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        QWidget *top = control->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
    }

    // Every value of the exchange, "code/index" -> value.
    QMap<QString, QString> ExchangeValues()
    {
        QMap<QString, QString> out;
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
            for (const QString &code : s.Codes())
                for (const QString &index : s.Find(code)->values.keys()) {
                    QString v;
                    s.Value(code, index, &v);
                    out.insert(code + "/" + index, v);
                }
        });
        return out;
    }

    // The exchange as an installer left it: values of its own in nearly every setting,
    // two entries of the system phone book (their notes kept by the server) and the night
    // service on. What it holds is returned.
    void StartWithPhoneBookAndNightService(QMap<QString, QString> &held)
    {
        {
            CDataServer data;
            data.Find("AGS000")->SetValue(platform::toCp1252(QStringLiteral("Rossi")));
            data.Find("AGS001")->SetValue(platform::toCp1252(QString::fromUtf8("Bianchi & c., Forlì")));
            ASSERT_TRUE(data.Save());
        }
        ASSERT_NO_FATAL_FAILURE(StartAll());
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
            int n = 0;
            for (const QString &code : s.Codes())
                for (const QString &index : s.Find(code)->values.keys())
                    if (const QString v = changedValue(code, index, n++); !v.isEmpty())
                        s.SetValue(code, index, v);
            s.SetValue("000", {}, "0612345678");
            s.SetValue("001", {}, "0298765432");
            s.SetValue("764", {}, "1");
        });
        held = ExchangeValues();
    }

    // What the model shows of them.
    static void ExpectPhoneBookAndNightService()
    {
        EXPECT_EQ(valueText(findItem("000", {})), "0612345678");
        EXPECT_EQ(valueText(findItem("AGS000", {})), "Rossi");
        EXPECT_EQ(valueText(findItem("001", {})), "0298765432");
        EXPECT_EQ(valueText(findItem("AGS001", {})), QString::fromUtf8("Bianchi & c., Forlì"));
        EXPECT_EQ(theConfigModel().GetParam(35).GetValue(), "1") << "the night service is on";
    }

    // "Invia" (or "Ricevi") with "Seleziona tutto": it ends well, with no notice.
    void TransferEverything(int command)
    {
        selectAll = true;
        testsupport::clearMessageBoxes();
        ASSERT_TRUE(frame->RouteCommand(command));
        EXPECT_TRUE(dataSucceeded) << dataReport.join('\n').toStdString();
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
            << testsupport::messageBoxTexts().join('\n').toStdString();
    }

    // The exchange holds what it held, but for the user's edits.
    void ExpectExchangeAsItWas(QMap<QString, QString> held, const QMap<QString, QString> &edited)
    {
        for (auto it = edited.cbegin(); it != edited.cend(); ++it)
            held.insert(it.key(), it.value());
        const QMap<QString, QString> now = ExchangeValues();
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
    }

    // Veldmark2Net ends and starts again.
    void Restart()
    {
        frame->DisconnectFromServer(theServerLink(), true);
        app.reset();
        platform::ResetProcessWideObjects();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        QCoreApplication::processEvents();
        theCfgIniFile().serverPort = port;
    }

    std::unique_ptr<CVeldmark2NetApp> app;
    CMainFrame *frame = nullptr;
    qint64 serverBefore = 0; // the last server started for "this PC" before this case
    QStringList proposed;
    int modeDialogs = 0;
    QStringList wrongPasswordBoxes;
    int wrongPasswordLevel = -1;
    bool dataSucceeded = false;
    QStringList dataReport;
    bool selectAll = false;  // the program-data dialog takes "Seleziona tutto"
    bool cutReceive = false; // the connection's receive is cut short
};

} // namespace

TEST_F(ConnectionE2E, ReceiveSaveLoadOfflineAndSendBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    // The exchange's own values (A), and what it held before, to come back to (B).
    QMap<QString, QString> valuesA, valuesB;
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        int n = 0;
        for (const QString &code : s.Codes()) {
            for (const QString &index : s.Find(code)->values.keys()) {
                QString before;
                s.Value(code, index, &before);
                valuesB.insert(code + "/" + index, before);
                const QString v = changedValue(code, index, n++);
                if (!v.isEmpty())
                    s.SetValue(code, index, v);
                QString now;
                s.Value(code, index, &now);
                valuesA.insert(code + "/" + index, now);
            }
        }
    });

    // Connect by address; a wrong password is refused, the right one receives everything.
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, true, "127.0.0.1", true);
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    ASSERT_FALSE(wrongPasswordBoxes.isEmpty());
    EXPECT_TRUE(wrongPasswordBoxes.last().startsWith("Attenzione la password inserita è errata!"))
        << wrongPasswordBoxes.join('\n').toStdString();
    EXPECT_EQ(wrongPasswordLevel, 0);
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);
    EXPECT_TRUE(theServerLink().IsLoggedIn());
    int compared = 0;
    for (auto it = valuesA.cbegin(); it != valuesA.cend(); ++it) {
        const QString code = it.key().section('/', 0, 0), index = it.key().section('/', 1);
        CProgParam *item = findItem(code, index);
        if (!item || code == "390" || code == "7620" || code == "7621")
            continue; // their "not set" forms differ between the two sides
        EXPECT_EQ(valueText(item), it.value()) << it.key().toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 500);

    // Saved as a file.
    const QString path = testsupport::tempRoot() + "/office.lir";
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [path](const platform::FileDialogRequest &) { return QStringList{path}; });
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    ASSERT_TRUE(QFile::exists(path));

    // The exchange goes back to what it held (B); the client starts a new offline configuration.
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        for (auto it = valuesB.cbegin(); it != valuesB.cend(); ++it)
            s.SetValue(it.key().section('/', 0, 0), it.key().section('/', 1), it.value());
    });
    answerFlow(CConnectModeDlg::IDC_NEW_OFFLINE, false, {});
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);

    // The file comes back into the model, then the client connects without receiving.
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - office.lir");
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, false, "127.0.0.1");
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    ASSERT_TRUE(theServerLink().IsLoggedIn());

    // Sent back through the program-data dialog: every value is in the exchange's store again.
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(frame->RouteCommand(ID_SEND_PROGRAM_DATA));
    EXPECT_TRUE(dataSucceeded) << dataReport.join('\n').toStdString()
                               << testsupport::messageBoxTexts().join('\n').toStdString();
    QSet<QString> phoneBook;
    for (CProgParam *item : theConfigModel().GetParamVector())
        if (item->GetSectionMask() == 0x1)
            phoneBook.insert(item->GetCode());
    int sent = 0;
    for (auto it = valuesA.cbegin(); it != valuesA.cend(); ++it) {
        const QString code = it.key().section('/', 0, 0), index = it.key().section('/', 1);
        static const QSet<QString> notWritten{"940", "HW", "910", "920", "764"};
        if (!findItem(code, index) || notWritten.contains(code) || phoneBook.contains(code))
            continue;
        EXPECT_EQ(StoreValue(code, index), it.value()) << it.key().toStdString();
        ++sent;
    }
    EXPECT_GT(sent, 500);
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

TEST_F(ConnectionE2E, TheLocalServerChoiceStartsTheServerAndConnectsToItWhereTheHostNameResolvesNowhere)
{
    // A machine whose name the name service does not know (a container, a virtual
    // machine without its line in /etc/hosts): "this PC" still reaches its server.
    platform::ScopedHook<&platform::SetLocalHostLookup> unknownName([] {
        return platform::HostEntry{QStringLiteral("vm.invalid"), QStringLiteral("10.0.2.15")};
    });
    // Only the exchange: the client starts the server of its own folder, on the
    // test's private profile and port.
    pabxsim::SimOptions options;
    options.linkPath = linkPath;
    sim = std::make_unique<pabxsim::SimRunner>(options);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    qputenv("VELDMARK_SERIAL_PORTS", linkPath.toLocal8Bit());

    answerFlow(CConnectModeDlg::IDC_THIS_PC, false, {});
    const int result = frame->ConnectionFlow();
    const qint64 pid = CConnectDlg::LastStartedServerPid();
    ASSERT_GT(pid, 0) << "the dialog started the server";
    // The dialog shows what it connects to.
    EXPECT_EQ(proposed, QStringList{"127.0.0.1"});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(modeDialogs, 1) << "connected in the first pass";
    EXPECT_TRUE(theServerLink().IsLoggedIn()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);
    EXPECT_EQ(theCfgIniFile().GetComputerName(), "vm.invalid") << "the identity told the server";

    frame->DisconnectFromServer(theServerLink(), true);
    EXPECT_TRUE(testsupport::EndAdoptedProcess(pid)) << "the started server ended";
    qunsetenv("VELDMARK_SERIAL_PORTS");
}

// Veldmark2Net started by hand with the server running and no exchange behind it:
// the login's commands go unanswered, the server answers for itself, and the
// message says that the exchange is what is missing.
TEST_F(ConnectionE2E, WithoutTheExchangeTheLoginSaysTheServerAnswersAndTheExchangeDoesNot)
{
    QString error;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error)) << error.toStdString();
    CConnectDlg dlg(frame);
    dlg.SetMode(CConnectDlg::ManualSearch);
    theServerLink().SetReceiver(&dlg);
    dlg.Create();
    dlg.Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
    dlg.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("7482");
    dlg.SendCommand(platform::IDOK);
    ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CConnectDlg::WaitLogin; }));
    // The watchdog's three turns, as 15 s without an answer bring them.
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_TRUE(dlg.Timers().Fire(CConnectDlg::kLoginTimer)) << turn;
    ASSERT_TRUE(waitFor([] { return !testsupport::messageBoxes().isEmpty(); }, testsupport::kUntilTheBound));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il server risponde, ma il centralino no: controllare che il centralino sia acceso e "
                          "collegato al server."});
    EXPECT_FALSE(theServerLink().IsConnected()) << "the session was ended";
    theServerLink().SetReceiver(nullptr);
}

// Veldmark2Net logged in to the real server, which cuts it off: its link repeats a
// transfer notice past what one PC may make the server repeat to the others. The
// server's reason reaches the user in the main window's message, in place of "the
// server was closed", and the session ends.
TEST_F(ConnectionE2E, AClientTheServerCutsOffShowsTheUserTheServersReason)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_EQ(LogInLink("7482", "ADMIN"), "*PRIMARY#");
    CServerLink &link = theServerLink();
    frame->ApplyAccessLevel(2);
    frame->UpdateStatusIcons();
    ASSERT_TRUE(testsupport::messageBoxTexts().isEmpty());
    for (int n = 0; n < 60 && link.IsConnected(); ++n)
        link.SendText(QStringLiteral("*CMDSERV*STARTTX#"), MSG_SERVER_COMMAND);
    ASSERT_TRUE(waitFor([] { return !testsupport::messageBoxes().isEmpty(); }, testsupport::kUntilTheBound));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il server ha chiuso questa connessione: troppi avvisi per gli altri client da questo "
                          "indirizzo, rifiutato per 60 s."});
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.IsLoggedIn());
}

// The system phone book and the night service live in the exchange (the phone book's notes
// in the server), never in a saved configuration. Saved, loaded and sent with "Seleziona
// tutto", then received again: the exchange holds what it held but for the user's edit.
TEST_F(ConnectionE2E, ALoadedConfigurationSendsWhatItHoldsAndLeavesThePhoneBookAndNightService)
{
    QMap<QString, QString> held;
    ASSERT_NO_FATAL_FAILURE(StartWithPhoneBookAndNightService(held));
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, true, "127.0.0.1");
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectPhoneBookAndNightService());
    ASSERT_TRUE(theConfigModel().SetParam(18, "45")); // "610"

    const QString path = testsupport::tempRoot() + "/v.lir";
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [path](const platform::FileDialogRequest &) { return QStringList{path}; });
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - v.lir");
    ASSERT_NO_FATAL_FAILURE(ExpectPhoneBookAndNightService());

    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_SEND_PROGRAM_DATA));
    ExpectExchangeAsItWas(held, {{"610/", "45"}});
    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_RECEIVE_PROGRAM_DATA));
    ExpectPhoneBookAndNightService();
    EXPECT_EQ(theConfigModel().GetParam(18).GetValue(), "45");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

// The same file opened after a restart ("Apri configurazione salvata", then a connection
// that receives nothing): the model never had the exchange's phone book and night service,
// so the send leaves them out instead of writing its empty ones.
TEST_F(ConnectionE2E, AfterARestartALoadedConfigurationLeavesOutWhatTheModelNeverHad)
{
    QMap<QString, QString> held;
    ASSERT_NO_FATAL_FAILURE(StartWithPhoneBookAndNightService(held));
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, true, "127.0.0.1");
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    const QString path = testsupport::tempRoot() + "/v.lir";
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [path](const platform::FileDialogRequest &) { return QStringList{path}; });
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));

    ASSERT_NO_FATAL_FAILURE(Restart());
    answerFlow(CConnectModeDlg::IDC_OPEN_SAVED, false, {});
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    EXPECT_EQ(theConfigModel().GetParam(18).GetValue(), "45");
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, false, "127.0.0.1");
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    ASSERT_TRUE(theServerLink().IsLoggedIn());

    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_SEND_PROGRAM_DATA));
    ExpectExchangeAsItWas(held, {{"610/", "45"}});
    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_RECEIVE_PROGRAM_DATA));
    ExpectPhoneBookAndNightService();
    EXPECT_FALSE(theConfigModel().IsReceivedInPart());
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

// A receive cut short, an edit of an item that did not come, saved (the notice counts the
// marks the file keeps), loaded and sent: the edit reaches the exchange and loses its
// mark; nothing else that did not come is written.
TEST_F(ConnectionE2E, AReceiveCutShortSavedAndLoadedSendsTheUsersEditAndNothingThatDidNotCome)
{
    QMap<QString, QString> held;
    ASSERT_NO_FATAL_FAILURE(StartWithPhoneBookAndNightService(held));
    cutReceive = true;
    answerFlow(CConnectModeDlg::IDC_MANUAL_SEARCH, true, "127.0.0.1");
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    cutReceive = false;
    CConfigModel &model = theConfigModel();
    CProgParam *name13 = findItem("NAME", "013");
    ASSERT_NE(name13, nullptr);
    ASSERT_TRUE(model.IsReceivedInPart());
    ASSERT_TRUE(model.WasNotReceived(name13));
    ASSERT_TRUE(model.WasNotReceived(findItem("000", {})));

    CInternoData ext = model.GetInterno(2);
    ASSERT_EQ(ext.GetName().CommandIndex(), "013");
    ASSERT_TRUE(ext.SetName("Magazzino"));
    model.SetInterno(ext, 2);
    ASSERT_TRUE(model.SetParam(18, "45"));

    const QString path = testsupport::tempRoot() + "/v.lir";
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [path](const platform::FileDialogRequest &) { return QStringList{path}; });
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int marks = 0;
    for (qsizetype at = configfile::kHeaderSize; at + configfile::kRecordSize <= bytes.size();
         at += configfile::kRecordSize) {
        const QByteArray field = bytes.mid(at, configfile::kRecordSize);
        const bool marked = field.mid(field.indexOf('\0') + 1, 4) == QByteArray("\x01NR\x01", 4);
        marks += marked ? 1 : 0;
        if (field.startsWith("*NAME*013*")) {
            EXPECT_FALSE(marked) << "the user's value";
        }
    }
    ASSERT_GT(marks, 0);
    EXPECT_LT(marks, model.NotReceivedCount()) << "the phone book is in no record";
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("La configurazione salvata è stata ricevuta solo in parte: %1 parametri non "
                                         "sono quelli del centralino. Il file li segna, e un invio li tralascia "
                                         "finché non sono ricevuti o modificati.")
                              .arg(marks)});

    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_SEND_PROGRAM_DATA));
    ExpectExchangeAsItWas(held, {{"610/", "45"}, {"NAME/013", "Magazzino"}});
    EXPECT_FALSE(model.WasNotReceived(name13)) << "the user's value, not marked";
    ASSERT_NO_FATAL_FAILURE(TransferEverything(ID_RECEIVE_PROGRAM_DATA));
    ExpectPhoneBookAndNightService();
    EXPECT_EQ(valueText(name13), "Magazzino");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}
