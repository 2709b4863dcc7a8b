// The lamp-field monitor's server link and device table against the real server and
// the substitute exchange: hello, then status dumps applied to the lamps.
#include "tests/common/ServerE2E.h"
#include "tests/server/e2e/LampMonitor.h"

#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "pabxsim/SimCalls.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace e2e;

namespace {
// Applies every whole dump queued so far; returns how many dumps ended.
int ApplyDumps(CMonitorLink &link, CDeviceTable &table)
{
    int ends = 0;
    ServerMessage m;
    while (link.PopStatusRecord(&m)) {
        if (m.type == MSG_STATUS_DEVICE) {
            EXPECT_TRUE(table.ApplyStatusRecord(m)) << int(quint8(m.payload[0]));
        }
        ends += m.type == MSG_STATUS_END;
    }
    return ends;
}
} // namespace

TEST_F(ServerE2E, MonitorLinkSaysHelloAndItsDeviceTableFollowsTheDumps)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3", "5:7:FF:B5:1"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    // A configuration client's text puts the exchange in framed mode for the poll.
    auto a = NewClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    CMonitorLink link;
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), port));
    link.SetStatusAccepted(true);
    ASSERT_TRUE(link.SendText(QString(), MSG_MONITOR_HELLO));
    ServerMessage hello;
    ASSERT_TRUE(testsupport::waitFor([&] {
        ServerMessage m;
        while (link.PopServerMessage(&m))
            if (m.type == MSG_MONITOR_HELLO)
                hello = m;
        return hello.type == MSG_MONITOR_HELLO;
    }));
    EXPECT_EQ(hello.Text(), "OK");

    CDeviceTable table;
    int dumps = 0;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (dumps += ApplyDumps(link, table)) > 0; }, testsupport::kUntilTheBound));
    EXPECT_EQ(table.Lookup(0xB3)->GetLampState(), LAMP_RED);
    EXPECT_EQ(table.Lookup(0xB5)->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(table.Lookup(0xB1)->GetLampState(), LAMP_IDLE);
    EXPECT_EQ(table.Lookup(0x51)->GetLampState(), LAMP_IDLE);

    sim->Simulator().WithCalls([](pabxsim::SimCalls &c) { c.HangUp(0); });
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            ApplyDumps(link, table);
            return table.Lookup(0xB3)->GetLampState() == LAMP_IDLE;
        },
        testsupport::kUntilTheBound));
    EXPECT_EQ(table.Lookup(0xB5)->GetLampState(), LAMP_GREEN);
    link.Close();
}

// The exchange silent to the poll until NO_CONNECT, then answering again: the monitor
// gets its lamp states without a new hello (the server asks again at a slow pace, here
// a test's own), and NO_CONNECT is said once.
TEST_F(ServerE2E, LampsComeBackWhenASilentExchangeAnswersAgain)
{
    constexpr int kAskAgainMs = 2500;
    qputenv("VELDMARK_LAMP_ASK_AGAIN_MS", QByteArray::number(kAskAgainMs));
    pabxsim::SimOptions options;
    options.faults.noStatus = true;
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_NO_CONNECT, 1, testsupport::kUntilTheBound));
    EXPECT_EQ(monitor->Count(MSG_STATUS_END), 0);
    pabxsim::SimFaults answering = options.faults;
    answering.noStatus = false;
    sim->Simulator().SetFaults(answering);
    // At the next ask: a clock of the check's own.
    EXPECT_TRUE(monitor->WaitFor(MSG_STATUS_END, 1, testsupport::withinPromise(kAskAgainMs)))
        << "a dump without a new hello";
    EXPECT_EQ(monitor->Count(MSG_NO_CONNECT), 1);
    qunsetenv("VELDMARK_LAMP_ASK_AGAIN_MS");
}

// Sixteen lamp monitors of one PC whose windows stall for 10 s (their links read on, as
// the system's buffers would) and then catch up on every dump that came meanwhile: each
// says only the one still current, so nobody is cut off or barred, the dumps go on, and
// another program of the PC starting after is served.
TEST_F(ServerE2E, SixteenMonitorsOfOnePcThatStallTenSecondsAndCatchUpAreNeverCutOrBarred)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3", "5:7:FF:B5:1"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    auto reader = NewClient(QStringLiteral("127.0.0.21"));
    reader->BecomeConfigClient("500");
    std::vector<std::unique_ptr<LampMonitor>> monitors;
    for (int n = 0; n < 16; ++n) {
        monitors.push_back(std::make_unique<LampMonitor>());
        ASSERT_TRUE(monitors.back()->Start(port, QStringLiteral("M%1").arg(n)));
    }
    const auto serve = [&] {
        for (auto &m : monitors)
            m->Serve();
        reader->Received();
    };
    const auto dumpsEach = [&](int atLeast) {
        return std::all_of(monitors.begin(), monitors.end(), [&](const auto &m) { return m->dumps >= atLeast; });
    };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            serve();
            return dumpsEach(2);
        },
        testsupport::kUntilTheBound));
    std::vector<int> before;
    for (auto &m : monitors)
        before.push_back(m->dumps);
    // The windows stall; the dumps keep coming.
    testsupport::runEventsFor(10000, [&] { reader->Received(); });
    // They catch up, and go on for a while.
    testsupport::runEventsFor(4000, serve);
    for (size_t i = 0; i < monitors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(monitors[i]->Cut());
        EXPECT_EQ(monitors[i]->busy, 0);
        EXPECT_GE(monitors[i]->dumps, before[i] + 6) << "the stall's dumps applied, and those after";
    }
    auto probe = NewClient();
    ASSERT_TRUE(probe->SendText(MSG_SERVER_COMMAND, "*PARCL#"));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            serve();
            return probe->Count(MSG_SERVER_COMMAND) > 0 || probe->WasClosedByServer();
        },
        testsupport::kUntilTheBound));
    EXPECT_EQ(probe->Count(MSG_SERVER_BUSY), 0) << "the PC is not barred";
    EXPECT_FALSE(reader->WasClosedByServer());
}
