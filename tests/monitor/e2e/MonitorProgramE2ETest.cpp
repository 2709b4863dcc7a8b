// Veldmark2Lamp's windows, offscreen, on the real server and the substitute exchange:
// the connection flow, the parameters read, then scripted calls followed by the lamp
// field, the calls panel and the calls list dump after dump.
#include "platform/core/ProcessWide.h"
#include "tests/common/ServerE2E.h"

#include "monitor/LampMonitor.h"
#include "monitor/windows/ConnectModeDlg.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/ReadDataDlg.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "pabxsim/SimCalls.h"
#include "platform/core/Profile.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/Snapshot.h"
#include "tests/monitor/windows/WindowsSetUp.h"

#include <QCoreApplication>
#include <QLineEdit>

using namespace monitor;

using namespace e2e;

namespace {

class MonitorProgramE2E : public ServerE2E
{
    monitortest::WindowHooks hooks;

protected:
    void SetUp() override
    {
        ServerE2E::SetUp();
        CServerAddressDlg::Environment env;
        env.localHost = [](QString *name, QString *address) {
            *name = QStringLiteral("postazione-e2e");
            *address = QStringLiteral("127.000.000.001");
        };
        env.startServer = [] {}; // the test has started it
        monitortest::SetUpWindows(env);
    }
    void TearDown() override
    {
        monitortest::TearDownWindows(frame, monitor);
        ServerE2E::TearDown();
    }

    // The server on the exchange, an administrator's client that has put the exchange in
    // framed mode and named two extensions, and the monitor's port in its profile.
    void StartExchange()
    {
        ASSERT_NO_FATAL_FAILURE(StartAll());
        admin = NewClient();
        ASSERT_EQ(admin->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        ASSERT_EQ(admin->AskPabx("*NAME*011*Reception#"), "*NAME*011*Reception#");
        ASSERT_EQ(admin->AskPabx("*NAME*015*Magazzino#"), "*NAME*015*Magazzino#");
        // The caller display as the configuration client sets it: calls panel, with times.
        ASSERT_TRUE(admin->SendText(MSG_MONITORED_COMMAND, "*PARCL*11#"));
        ASSERT_TRUE(admin->WaitFor(MSG_SERVER_COMMAND));
        platform::Profile("Veldmark2Lamp").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    }

    // The user starts the monitor, picks "this PC", gives the password and confirms.
    void StartMonitor()
    {
        frame = std::make_unique<CMainFrame>(*monitor);
        ASSERT_TRUE(frame->OnCreate());
        QCoreApplication::removePostedEvents(frame.get(), platform::AppMessageEvent::eventType());
        frame->resize(760, 560);
        frame->show();
        frame->LampBar()->show();
        // A connection refused asks again: the user confirms a few times, then cancels
        // (a server that cannot connect would be asked for without end). Each dialog's
        // end is waited for until the case's bound.
        int rounds = 0;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&rounds](platform::Dialog &d) {
            const int answer = ++rounds <= kConfirmRounds ? platform::IDOK : platform::IDCANCEL;
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.SendCommand(answer);
                return;
            }
            if (auto *server = dynamic_cast<CServerAddressDlg *>(&d)) {
                server->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD)->setText(QStringLiteral("7482"));
                d.SendCommand(answer);
            }
            EXPECT_TRUE(testsupport::waitFor([&] { return !d.isVisible(); })) << "the dialog, answered, ended";
        });
        ASSERT_EQ(frame->OnStartConnection(), 1) << rounds << " dialogs answered";
        ASSERT_TRUE(monitor->link.IsStatusAccepted());
    }

    void Place(const QString &spec)
    {
        pabxsim::SimConnection c;
        QString error;
        ASSERT_TRUE(pabxsim::ParseConnection(spec, &c, &error)) << error.toStdString();
        sim->Simulator().WithCalls([&](pabxsim::SimCalls &calls) { calls.Place(c); });
    }
    CLampDevice *Device(int code) { return monitor->table.Lookup(static_cast<unsigned char>(code)); }
    // Parties of a tile as device codes.
    QList<int> Parties(int tile)
    {
        QList<int> out;
        const CCallTile &t = frame->View()->Panel().Tile(tile);
        for (int i = 0; i < t.GetPartyCount(); ++i)
            out << t.GetParty(i).code;
        return out;
    }
    bool WaitForLamps(const QMap<int, int> &states)
    {
        return testsupport::waitFor([&] {
            for (auto it = states.cbegin(); it != states.cend(); ++it) {
                if (Device(it.key())->GetLampState() != it.value())
                    return false;
            }
            return true;
        });
    }

    static constexpr int kConfirmRounds = 4; // dialogs: two rounds of two
    std::unique_ptr<TestClient> admin;
    std::unique_ptr<CLampMonitor> monitor = std::make_unique<CLampMonitor>();
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(MonitorProgramE2E, LampsAndCallsFollowTheExchangeDumpAfterDump)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    ASSERT_NO_FATAL_FAILURE(StartMonitor());

    // What was read after connecting.
    EXPECT_EQ(Device(0xB1)->GetName(), "Reception");
    EXPECT_EQ(Device(0xB5)->GetName(), "Magazzino");
    for (int code : {0x51, 0x52, 0x53, 0xB1, 0xBC, 0x80, 0x83, 0xA3})
        EXPECT_TRUE(Device(code)->IsPresent()) << code;
    EXPECT_EQ(monitor->settings.callsPanelMode, 1);
    EXPECT_EQ(monitor->settings.callerDisplayDetail, 1);

    // An internal call, an external call, a three-party call and a line ringing at an
    // extension.
    // Each with the number its parties see, as the exchange gives it.
    ASSERT_NO_FATAL_FAILURE(Place("0:3:B1:B2=42"));
    ASSERT_NO_FATAL_FAILURE(Place("1:3:B3:51=0612345678"));
    ASSERT_NO_FATAL_FAILURE(Place("2:3:B4:B5=45"));
    ASSERT_NO_FATAL_FAILURE(Place("3:17:B6:B4:0:0:2"));
    ASSERT_NO_FATAL_FAILURE(Place("4:4:52:FF:0:00020000=0698765432"));
    ASSERT_TRUE(WaitForLamps({{0xB1, LAMP_RED_TIMED}, {0xB2, LAMP_RED_TIMED}, {0xB3, LAMP_RED_TIMED},
                              {0x51, LAMP_RED_TIMED}, {0xB4, LAMP_RED_TIMED}, {0xB5, LAMP_RED_TIMED},
                              {0xB6, LAMP_RED_TIMED}, {0x52, LAMP_RED}, {0xB7, LAMP_BLINKING}}));
    EXPECT_EQ(Device(0xB8)->GetLampState(), LAMP_IDLE);
    EXPECT_EQ(Device(0x53)->GetLampState(), LAMP_IDLE);
    // The panel is rebuilt at the dump's end.
    ASSERT_TRUE(testsupport::waitFor([&] { return Parties(2).size() == 3; }, testsupport::kUntilTheBound));
    EXPECT_EQ(Parties(0), (QList<int>{0xB1, 0xB2}));
    EXPECT_EQ(Parties(1), (QList<int>{0x51, 0xB3}));
    EXPECT_EQ(Parties(2), (QList<int>{0xB4, 0xB5, 0xB6}));
    EXPECT_TRUE(frame->View()->Panel().Tile(2).IsActive());
    EXPECT_EQ(Parties(3), QList<int>{}); // the ringing line has a slot but talks to nobody
    frame->CallsBar()->show();
    // The external caller's number, as the exchange gives it, in the calls list.
    EXPECT_EQ(Device(0xB3)->GetStatusText(), "0612345678");
    QStringList listed;
    for (int i = 0; i < frame->CallsBar()->List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = frame->CallsBar()->List()->topLevelItem(i);
        listed << row->text(0) + '|' + row->text(1);
    }
    EXPECT_TRUE(listed.contains("43|0612345678")) << listed.join(' ').toStdString();
    frame->View()->Timers().Fire(CCallsPanel::TimerTick);
    frame->LampBar()->Wnd()->Timers().Fire(CLampField::kBlinkTimer);
    snapshot(*frame, "Veldmark2Lamp-e2e-calls");

    // The internal call ends: its lamps go out and its tile goes; the rest stays.
    sim->Simulator().WithCalls([](pabxsim::SimCalls &c) { c.HangUp(0); });
    ASSERT_TRUE(WaitForLamps({{0xB1, LAMP_IDLE}, {0xB2, LAMP_IDLE}}));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return Parties(0) == QList<int>{0x51, 0xB3};
        },
        testsupport::kUntilTheBound));
    EXPECT_EQ(Parties(1), (QList<int>{0xB4, 0xB5, 0xB6}));
    EXPECT_EQ(Device(0xB7)->GetLampState(), LAMP_BLINKING);

    // The server goes away: the monitor says so and closes.
    ASSERT_TRUE(StopServer());
    ASSERT_TRUE(testsupport::waitFor([&] { return !frame->isVisible(); }, testsupport::kUntilTheBound));
    ASSERT_FALSE(testsupport::messageBoxes().isEmpty());
    EXPECT_EQ(testsupport::messageBoxes().last().text, "ATTENZIONE: Il server è stato chiuso!");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

TEST_F(MonitorProgramE2E, AnIdleExchangeShowsEveryLampIdle)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    // Lamps left lit from before (as after a call the exchange no longer reports):
    // the next dump of the idle exchange puts every one of them out.
    for (CLampDevice *d : monitor->table.GetDeviceList())
        d->SetState(LAMP_GREEN);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            for (const CLampDevice *d : monitor->table.GetDeviceList()) {
                if (d->GetLampState() != LAMP_IDLE)
                    return false;
            }
            return true;
        },
        testsupport::kUntilTheBound));
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}
