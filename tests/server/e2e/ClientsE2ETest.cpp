// Veldmark2 with many clients and a faulty exchange: what one client or the lamp poll
// makes the server do to the others, and what every client is told when it closes.
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"

#include "pabxsim/SimCalls.h"

#include <QElapsedTimer>

using namespace e2e;

namespace {

int StatusQueries(pabxsim::SimRunner &sim)
{
    int n = 0;
    sim.Simulator().WithCalls([&](pabxsim::SimCalls &c) { n = c.StatusQueries(); });
    return n;
}

} // namespace

// The exchange answers every text but no status query: the poll gives up with
// "NO_CONNECT" and stops, and the configuration client's requests, each sent once,
// are all answered before, while and after it gives up.
TEST_F(ServerE2E, AnExchangeThatAnswersNoStatusQueryKeepsServingItsClientsAndThePollStops)
{
    pabxsim::SimOptions options;
    options.faults.noStatus = true;
    StartAll(options);
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_MONITOR_HELLO));

    int asked = 0;
    QList<int> unanswered;
    auto ask = [&] {
        const int before = a->Count(MSG_PABX_TEXT);
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, "*340#"));
        // Far longer than an answer takes; the request is not repeated.
        if (!a->WaitFor(MSG_PABX_TEXT, before + 1, 3000))
            unanswered.append(asked);
        ++asked;
    };
    // The poll asks three times, a second apart.
    while (monitor->Count(MSG_NO_CONNECT) == 0 && asked < 20000)
        ask();
    ASSERT_EQ(monitor->Count(MSG_NO_CONNECT), 1);
    const int queries = StatusQueries(*sim);
    // Long enough for a restart of the line (300 ms after the poll gives up) or the
    // poll's next question to show.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 2500)
        ask();
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.size() << " of " << asked << " unanswered";
    EXPECT_EQ(StatusQueries(*sim), queries) << "the poll stopped";
    EXPECT_EQ(monitor->Count(MSG_NO_CONNECT), 1);
    EXPECT_TRUE(sim->Simulator().IsFramed());
}

// One client says who it is over and over: the others get nothing more for it, and
// their own round trips carry nothing but their answers.
TEST_F(ServerE2E, OneClientRepeatingItsIdentityAmongOthersMakesTheServerSendThemNothing)
{
    StartAll();
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.push_back(NewClient());
        readers.back()->BecomeConfigClient("10" + QByteArray::number(i));
    }
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_MONITOR_HELLO));
    auto repeater = NewClient();
    repeater->BecomeConfigClient("ADMIN");
    // Every reader has the list that names the repeater and the monitor.
    for (auto &r : readers) {
        ASSERT_TRUE(testsupport::waitFor([&] {
            const QList<QByteArray> texts = r->TextsOfType(MSG_INFO_FROM_SERVER);
            const qsizetype start = texts.lastIndexOf("*INFO*CLIENTCONN*START#");
            return start >= 0 && texts.mid(start).contains("*CFG***ADMIN#") && texts.mid(start).contains("*LMP***#")
                && texts.last() == "*INFO*CLIENTCONN*END#";
        }));
    }
    std::vector<qsizetype> before;
    for (auto &r : readers)
        before.push_back(r->Received().size());
    const int repeaterBefore = repeater->Count(MSG_INFO_FROM_SERVER);

    for (int k = 0; k < 500; ++k)
        ASSERT_TRUE(repeater->SendText(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    // Answered after every one of them was handled.
    ASSERT_TRUE(repeater->SendText(MSG_SERVER_COMMAND, "*PARCL#"));
    ASSERT_TRUE(repeater->WaitFor(MSG_SERVER_COMMAND, 1, 20000));
    EXPECT_EQ(repeater->Count(MSG_INFO_FROM_SERVER), repeaterBefore) << "the repeats gain nothing";

    for (size_t i = 0; i < readers.size(); ++i) {
        TestClient &r = *readers[i];
        ASSERT_TRUE(r.SendText(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(r.WaitFor(MSG_SERVER_COMMAND));
        const QList<ServerMessage> got = r.Received().mid(before[i]);
        ASSERT_EQ(got.size(), 1) << "reader " << i << ": " << got.size() << " records for one answer";
        EXPECT_EQ(got[0].type, MSG_SERVER_COMMAND);
    }
    EXPECT_EQ(monitor->Count(MSG_INFO_FROM_SERVER), 0);
}

// SIGTERM while the monitors are in the middle of a status dump: each one still gets
// the closing record, whole, as the last record before the connection ends.
TEST_F(ServerE2E, EveryMonitorInTheMiddleOfADumpGetsTheClosingRecord)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3", "5:7:FF:B5:1"};
    StartAll(options);
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    std::vector<std::unique_ptr<TestClient>> monitors;
    for (int i = 0; i < 12; ++i) {
        monitors.push_back(NewClient());
        ASSERT_TRUE(monitors.back()->SendType(MSG_MONITOR_HELLO));
    }
    // A dump has begun and not ended: its records go out 10 ms apart.
    auto inDump = [&] {
        bool all = true;
        for (auto &m : monitors) {
            const QList<ServerMessage> &got = m->Received();
            all =
                all && !got.isEmpty() && (got.last().type == MSG_STATUS_BEGIN || got.last().type == MSG_STATUS_DEVICE);
        }
        return all;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return monitors[0]->Count(MSG_STATUS_END) > 0 && inDump(); }, 20000));
    ASSERT_TRUE(StopServer());
    for (size_t i = 0; i < monitors.size(); ++i) {
        TestClient &m = *monitors[i];
        EXPECT_TRUE(m.WaitFor(MSG_SERVER_EXIT, 1, 5000)) << "monitor " << i;
        EXPECT_TRUE(testsupport::waitFor([&] { return m.WasClosedByServer(); })) << "monitor " << i;
        EXPECT_EQ(m.Received().last().type, MSG_SERVER_EXIT) << "monitor " << i;
    }
    EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT));
}
