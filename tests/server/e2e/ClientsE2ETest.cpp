// Veldmark2 with many clients and a faulty exchange: what one client or the lamp poll
// makes the server do to the others, and what every client is told when it closes.
#include "tests/common/CaseBound.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"
#include "tests/server/e2e/LampMonitor.h"

#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "pabxsim/SimCalls.h"

#include <QElapsedTimer>
#include <QMap>
#include <functional>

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
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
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
        // Until it comes (or the case's bound): the request is not repeated.
        if (!a->WaitFor(MSG_PABX_TEXT, before + 1))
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

// The client list goes to every client but the monitors after each identity, each
// monitor's hello and each leaving, whether its rows changed or not. Each client comes
// from an address of its own, so that no address's allowance for lists holds one back.
TEST_F(ServerE2E, EveryNonMonitorGetsTheClientListAfterEachIdentityHelloAndLeavingSameRowsOrNot)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient("127.0.0.2");
    a->BecomeConfigClient("ADMIN");
    auto b = NewClient("127.0.0.3");
    b->BecomeConfigClient("011");
    auto monitor = NewClient("127.0.0.4");
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_MONITOR_HELLO));
    // Before its hello it was a client like any other (a list sent then, say for the
    // server's start probe leaving, reached it too); a monitor gets none.
    const int monitorLists = monitor->Count(MSG_INFO_FROM_SERVER);
    const QList<QByteArray> rows = {"*INFO*CLIENTCONN*START#", "*CFG***ADMIN#", "*CFG***011#", "*LMP***#",
                                    "*INFO*CLIENTCONN*END#"};
    auto lists = [&](TestClient &c) { return int(c.TextsOfType(MSG_INFO_FROM_SERVER).count(rows.first())); };
    auto lastList = [&](TestClient &c) {
        const QList<QByteArray> texts = c.TextsOfType(MSG_INFO_FROM_SERVER);
        return texts.mid(texts.lastIndexOf(rows.first()));
    };
    for (TestClient *c : {a.get(), b.get()})
        ASSERT_TRUE(testsupport::waitFor([&] { return lastList(*c) == rows; }));

    struct Case {
        const char *name;
        std::function<void()> trigger;
    };
    std::unique_ptr<TestClient> remote;
    const QList<Case> cases = {
        {"the same identity again", [&] { a->SendText(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"); }},
        {"an unlisted client's CFGREMOTE",
         [&] {
             remote = NewClient("127.0.0.5");
             remote->SendText(MSG_SERVER_COMMAND, "*IDCL*CFGREMOTE#");
         }},
        {"the monitor's hello again", [&] { monitor->SendType(MSG_MONITOR_HELLO); }},
        {"an unlisted client leaving", [&] { remote->Close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int beforeA = lists(*a);
        const int beforeB = lists(*b);
        c.trigger();
        EXPECT_TRUE(testsupport::waitFor([&] { return lists(*a) > beforeA && lists(*b) > beforeB; }));
        EXPECT_EQ(lastList(*a), rows);
        EXPECT_EQ(lastList(*b), rows);
    }
    EXPECT_EQ(monitor->Count(MSG_INFO_FROM_SERVER), monitorLists);
}

// One client repeats a record the server passes on to all, in a loop: it is cut off,
// and the clients reading stay, each having got a bounded part of the flood. Each
// comes from an address of its own, as from its own PC.
TEST_F(ServerE2E, OnePeerFloodingWhatTheServerRepeatsToAllIsCutOffAndTheReadersStay)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int i = 0; i < 5; ++i) {
        readers.push_back(NewClient(QStringLiteral("127.0.0.%1").arg(2 + i)));
        readers.back()->BecomeConfigClient("10" + QByteArray::number(i));
    }
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_MONITOR_HELLO));
    struct Case {
        const char *name;
        QByteArray text;
        QByteArray other; // sent in turn with text when not empty
        int type;
    };
    const QList<Case> cases = {
        {"transfer notices", "*CMDSERV*STARTTX#", "*CMDSERV*ENDTX#", MSG_SERVER_COMMAND},
        {"two identities in turn", "*IDCL*ADMIN#", "*IDCL*011#", MSG_SERVER_COMMAND},
        {"texts for the monitors", "*PARCL#", {}, MSG_MONITORED_COMMAND},
    };
    const int flood = 500;
    int address = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qsizetype> before;
        for (auto &r : readers)
            before.push_back(r->Received().size());
        const qsizetype monitorBefore = monitor->Received().size();
        auto flooder = NewClient(QStringLiteral("127.0.0.%1").arg(address++));
        // Until the server closes it: the last writes may find it closed.
        for (int k = 0; k < flood && flooder->IsConnected(); ++k)
            flooder->SendText(c.type, k % 2 && !c.other.isEmpty() ? c.other : c.text);
        ASSERT_TRUE(testsupport::waitFor([&] { return flooder->WasClosedByServer(); }, testsupport::kUntilTheBound));
        for (size_t i = 0; i < readers.size(); ++i) {
            TestClient &r = *readers[i];
            // Still served, after whatever the flood left for it.
            ASSERT_TRUE(r.SendText(MSG_SERVER_COMMAND, "*PARCL#"));
            const int answers = r.Count(MSG_SERVER_COMMAND);
            ASSERT_TRUE(r.WaitFor(MSG_SERVER_COMMAND, answers + 1));
            EXPECT_FALSE(r.WasClosedByServer()) << "reader " << i;
            const qsizetype got = r.Received().size() - before[i] - 1;
            EXPECT_LT(got, flood / 2) << "reader " << i;
        }
        EXPECT_LT(monitor->Received().size() - monitorBefore, flood / 2);
        EXPECT_FALSE(monitor->WasClosedByServer());
    }
}

// Five readers, each from its own address, and a peer that comes back again and again
// from one: what it makes the server send the readers is what its address may, however
// many connections it opens. Counted by what the readers got.
TEST_F(ServerE2E, APeerThatReconnectsOrChurnsCostsTheReadersNoMoreThanItsAddressMay)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int i = 0; i < 5; ++i) {
        readers.push_back(NewClient(QStringLiteral("127.0.0.%1").arg(2 + i)));
        readers.back()->BecomeConfigClient("10" + QByteArray::number(i));
    }
    auto count = [&](TestClient &r, const QByteArray &prefix) {
        const QList<QByteArray> texts = r.TextsOfType(MSG_INFO_FROM_SERVER);
        return int(
            std::count_if(texts.begin(), texts.end(), [&](const QByteArray &t) { return t.startsWith(prefix); }));
    };

    // Connects, states an identity, sends 80 transfer notices and closes, six times:
    // 40 notices at once and 8 a second after that; once past it, it is cut off and
    // its address refused for a minute.
    QElapsedTimer clock;
    clock.start();
    bool past = false;
    int servedAfter = 0;
    for (int cycle = 0; cycle < 6; ++cycle) {
        auto flooder = NewClient("127.0.0.9");
        flooder->SendText(MSG_SERVER_COMMAND, "*IDCL*999#");
        for (int k = 0; k < 80 && flooder->IsConnected(); ++k)
            flooder->SendText(MSG_SERVER_COMMAND, k % 2 ? "*CMDSERV*ENDTX#" : "*CMDSERV*STARTTX#");
        // Served or refused: the server's answer to its last record, or its closing.
        flooder->SendText(MSG_SERVER_COMMAND, "*PARCL#");
        ASSERT_TRUE(
            testsupport::waitFor([&] { return flooder->Count(MSG_SERVER_COMMAND) > 0 || flooder->WasClosedByServer(); },
                                 testsupport::kUntilTheBound));
        if (flooder->WasClosedByServer() || flooder->Count(MSG_SERVER_BUSY) > 0)
            past = true;
        else if (past)
            ++servedAfter;
        flooder->Close();
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    // However slowly the machine went (480 notices are past the allowance unless a
    // minute went by).
    EXPECT_TRUE(past || seconds > (480 - 40) / 8.0) << seconds << " s";
    if (seconds < 60) {
        EXPECT_EQ(servedAfter, 0) << "its address is refused once past it";
    }
    for (size_t i = 0; i < readers.size(); ++i) {
        TestClient &r = *readers[i];
        ASSERT_TRUE(r.SendText(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(r.WaitFor(MSG_SERVER_COMMAND, r.Count(MSG_SERVER_COMMAND) + 1));
        const int notices = count(r, "*CLIENTTX*");
        EXPECT_GE(notices, 40) << "reader " << i;
        EXPECT_LE(notices, 40 + int(8 * seconds) + 1) << "reader " << i << " in " << seconds << " s";
    }

    // Comes and goes from another address, a quarter of a second apart (each reader's
    // turn for the list has come each time), saying nothing or its identity: the lists
    // its coming and going sends are 8 at once and one every 5 s after that.
    struct Churn {
        const char *name;
        QString from;
        QByteArray hello;
        // Reset at once, before the server may have taken the connection: it is
        // still its address's.
        bool reset = false;
    };
    const QList<Churn> churns = {{"saying nothing", "127.0.0.10", {}},
                                 {"saying its identity", "127.0.0.11", "*IDCL*998#"},
                                 {"saying its identity and reset at once", "127.0.0.12", "*IDCL*997#", true}};
    for (const Churn &churn : churns) {
        SCOPED_TRACE(churn.name);
        std::vector<int> before;
        for (auto &r : readers)
            before.push_back(count(*r, "*INFO*CLIENTCONN*START#"));
        clock.restart();
        for (int cycle = 0; cycle < 24; ++cycle) {
            auto peer = NewClient(churn.from);
            if (!churn.hello.isEmpty()) {
                peer->SendText(MSG_SERVER_COMMAND, churn.hello);
                if (!churn.reset)
                    testsupport::runEventsFor(250);
            }
            if (churn.reset)
                peer->Reset();
            else
                peer->Close();
            testsupport::runEventsFor(250);
        }
        const double churned = double(clock.elapsed()) / 1000.0;
        // What waited goes within 5 s: the readers' last list is the right one.
        const QList<QByteArray> rows = {
            "*INFO*CLIENTCONN*START#", "*CFG***100#", "*CFG***101#", "*CFG***102#", "*CFG***103#", "*CFG***104#",
            "*INFO*CLIENTCONN*END#"};
        for (size_t i = 0; i < readers.size(); ++i) {
            TestClient &r = *readers[i];
            EXPECT_TRUE(testsupport::waitFor(
                [&] {
                    const QList<QByteArray> texts = r.TextsOfType(MSG_INFO_FROM_SERVER);
                    return texts.mid(texts.lastIndexOf(rows.first())) == rows;
                },
                testsupport::kUntilTheBound))
                << "reader " << i;
            const int lists = count(r, "*INFO*CLIENTCONN*START#") - before[i];
            EXPECT_GT(lists, 0) << "reader " << i;
            EXPECT_LE(lists, 8 + int(churned / 5) + 2) << "reader " << i << " in " << churned << " s";
        }
    }
    for (auto &r : readers)
        EXPECT_FALSE(r->WasClosedByServer());
}

// Sixteen lamp monitors and sixteen configuration clients on one PC (one address)
// doing their normal work: each monitor says the start and end of every status dump it
// gets, each client logs in, receives, and some reconnect. Nobody is refused or cut
// off, the list of their logins reaches every reader, and a reader on another PC gets
// no more than a flood may cost it (0.1 MB/s).
TEST_F(ServerE2E, SixteenMonitorsAndSixteenClientsOnOnePcWorkWithoutBeingBarred)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    const QString pc = QStringLiteral("127.0.0.20");
    auto outside = NewClient(QStringLiteral("127.0.0.21"));
    outside->BecomeConfigClient("500");
    std::vector<std::unique_ptr<TestClient>> monitors;
    std::vector<std::unique_ptr<TestClient>> clients;
    // The dump starts and ends each monitor has said.
    std::vector<int> starts;
    std::vector<int> ends;
    auto serve = [&] {
        for (size_t i = 0; i < monitors.size(); ++i) {
            TestClient &m = *monitors[i];
            const int begun = m.Count(MSG_STATUS_BEGIN);
            const int ended = m.Count(MSG_STATUS_END);
            for (; starts[i] < begun; ++starts[i])
                m.SendText(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#");
            for (; ends[i] < ended; ++ends[i])
                m.SendText(MSG_SERVER_COMMAND, "*CMDSERV*ENDRX#");
        }
        for (auto &c : clients)
            c->Received();
        outside->Received();
    };
    // Serves the monitors while waiting for done (or for ms to pass, with done null).
    auto serveUntil = [&](const std::function<bool()> &done, int ms) {
        QElapsedTimer clock;
        clock.start();
        return testsupport::waitFor(
            [&] {
                serve();
                return done ? done() : clock.elapsed() >= ms;
            },
            ms);
    };
    auto login = [&](std::unique_ptr<TestClient> &c, int n) {
        c = NewClient(pc);
        c->SendText(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*C" + QByteArray::number(n) + "#");
        c->SendText(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(200 + n) + "#");
    };
    for (int n = 0; n < 16; ++n) {
        monitors.push_back(NewClient(pc));
        starts.push_back(0);
        ends.push_back(0);
        monitors.back()->SendText(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*M" + QByteArray::number(n) + "#");
        monitors.back()->SendType(MSG_MONITOR_HELLO);
        clients.emplace_back();
        login(clients.back(), n);
        serveUntil({}, 100);
    }
    // Every reader's last list names all of them.
    // Its rows, the notices that came after it aside.
    auto lastList = [](TestClient &c) {
        const QList<QByteArray> texts = c.TextsOfType(MSG_INFO_FROM_SERVER);
        const qsizetype start = texts.lastIndexOf("*INFO*CLIENTCONN*START#");
        const qsizetype end = texts.indexOf("*INFO*CLIENTCONN*END#", start);
        return start < 0 || end < 0 ? QList<QByteArray>() : texts.mid(start, end - start + 1);
    };
    auto complete = [&](TestClient &c) {
        const QList<QByteArray> list = lastList(c);
        if (list.size() != 1 + 33 + 1)
            return false;
        for (int n = 0; n < 16; ++n) {
            if (!list.contains("*LMP*M" + QByteArray::number(n) + "**#")
                || !list.contains("*CFG*C" + QByteArray::number(n) + "**" + QByteArray::number(200 + n) + "#"))
                return false;
        }
        return true;
    };
    auto allComplete = [&] {
        return complete(*outside)
            && std::all_of(clients.begin(), clients.end(), [&](const auto &c) { return complete(*c); });
    };
    ASSERT_TRUE(serveUntil(allComplete, testsupport::kUntilTheBound))
        << "the list of every login reaches every reader: " << lastList(*outside).join(' ').toStdString();

    // Their work: every client receives in turn, two of them reconnect on the way.
    const qsizetype outsideBefore = outside->Received().size();
    const std::vector<int> dumpsBefore = starts;
    QElapsedTimer work;
    work.start();
    for (int n = 0; n < 16; ++n) {
        TestClient &c = *clients[size_t(n)];
        c.SendText(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#");
        const int before = c.Count(MSG_PABX_TEXT);
        c.SendText(MSG_PABX_TEXT, "*PWDP*7482#");
        EXPECT_TRUE(serveUntil([&] { return c.Count(MSG_PABX_TEXT) > before; }, testsupport::kUntilTheBound))
            << "client " << n;
        c.SendText(MSG_SERVER_COMMAND, "*CMDSERV*ENDRX#");
        if (n % 8 == 7) {
            clients[size_t(n)]->Close();
            login(clients[size_t(n)], n);
        }
        serveUntil({}, 500);
    }
    serveUntil({}, 5000);
    ASSERT_TRUE(serveUntil(allComplete, testsupport::kUntilTheBound)) << "the reconnected ones listed again";
    const double seconds = double(work.elapsed()) / 1000.0;

    for (size_t i = 0; i < monitors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(monitors[i]->WasClosedByServer());
        EXPECT_EQ(monitors[i]->Count(MSG_SERVER_BUSY), 0);
        EXPECT_GT(starts[i], dumpsBefore[i]) << "the dumps went on";
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(clients[i]->WasClosedByServer());
        EXPECT_EQ(clients[i]->Count(MSG_SERVER_BUSY), 0);
    }
    // The outside reader saw the monitors' notices, and no more than its share.
    const QList<QByteArray> texts = outside->TextsOfType(MSG_INFO_FROM_SERVER);
    EXPECT_GT(texts.count("*CLIENTRX*START**LMP*#"), 16);
    const double share = double(outside->Received().size() - outsideBefore) * ServerMessage::kRecordSize / seconds;
    EXPECT_LT(share, 100000.0) << seconds << " s";
}

// Sixteen lamp monitors and sixteen configuration clients of one PC, all started within
// 3 s as after a server restart, every client at once receiving part of the programming
// from the exchange (the configuration model's reads: type-4 texts, which the monitors
// are told of, type-5 ones and plain ones; each sent when the one before was answered)
// and then sending it back, each transfer announced as the program does; the monitors
// (Veldmark2Lamp's link and feed) saying the start and end of the dumps they get, for 20 s
// at least. Together the type-4 texts pass the address's allowance several times over
// while the notices come. Nobody is cut off, barred or refused, every request is
// answered, every transfer's notices reach a reader on another PC, and that reader gets
// less than 0.1 MB/s. The transfers are small (the one exchange answers the clients in
// turn, so their round trips grow with the machine's load); what bounds the wait is
// progress, an answer at least every minute.
TEST_F(ServerE2E, SixteenMonitorsAndSixteenClientsOfOnePcReceivingAndSendingAtOnceAreNeverCutOff)
{
    struct Command {
        int type;
        QByteArray text;
    };
    // The model's read and write commands of each type.
    QMap<int, QList<Command>> reads;
    QMap<int, QList<Command>> writes;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        QString read;
        QString write;
        item->BuildReadCommand(read);
        item->BuildWriteCommand(write);
        const int type = item->GetMessageType();
        if (type < MSG_PABX_TEXT || type > MSG_MONITORED_COMMAND)
            continue;
        if (!read.isEmpty())
            reads[type].append({type, read.toLatin1()});
        if (!write.isEmpty())
            writes[type].append({type, write.toLatin1()});
    }
    ASSERT_GT(reads.value(MSG_MONITORED_TEXT).size(), 30);
    ASSERT_GT(writes.value(MSG_MONITORED_TEXT).size(), 30);
    ASSERT_GT(reads.value(MSG_MONITORED_COMMAND).size(), 0);
    ASSERT_GT(reads.value(MSG_PABX_TEXT).size(), 2);
    // Client n's share: 16 type-4 texts (each client its own), two type-5 and two plain
    // ones, read then written. 512 type-4 texts in all, against 80 the address may have
    // relayed at once.
    const auto share = [](const QList<Command> &all, int n, int count) {
        QList<Command> part;
        for (int k = 0; k < count && !all.isEmpty(); ++k)
            part.append(all.at((n * count + k) % all.size()));
        return part;
    };
    const auto transfer = [&](const QMap<int, QList<Command>> &commands, int n) {
        return share(commands.value(MSG_MONITORED_TEXT), n, 16) + share(commands.value(MSG_MONITORED_COMMAND), n, 2)
            + share(commands.value(MSG_PABX_TEXT), n, 2);
    };

    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto outside = NewClient(QStringLiteral("127.0.0.21"));
    outside->BecomeConfigClient("500");

    struct Programmer {
        std::unique_ptr<TestClient> client;
        QList<Command> script;
        int next = 0;
        bool waiting = false;
        qsizetype seen = 0;
        QElapsedTimer sent; // since the text waiting for its answer went
    };
    constexpr int kWorkMs = 20000;
    std::vector<std::unique_ptr<LampMonitor>> monitors;
    std::vector<Programmer> programmers;
    QElapsedTimer progress; // since the last answer
    progress.start();
    QElapsedTimer work;
    work.start();
    // Each monitor handles what came; each client sends its next command once the
    // exchange answered the one before (the server answers its own commands at once).
    auto serve = [&] {
        for (auto &m : monitors)
            m->Serve();
        for (Programmer &p : programmers) {
            const QList<ServerMessage> &got = p.client->Received();
            for (; p.seen < got.size(); ++p.seen) {
                if (got[p.seen].type == MSG_PABX_TEXT) {
                    p.waiting = false;
                    progress.restart();
                }
            }
            // An answer the line lost: sent again after 5 s, as the program's watchdog does.
            if (p.waiting && p.sent.elapsed() >= 5000) {
                const Command &c = p.script[p.next - 1];
                p.client->SendText(c.type, c.text);
                p.sent.restart();
            }
            while (!p.waiting && p.next < p.script.size()) {
                const Command &c = p.script[p.next++];
                p.client->SendText(c.type, c.text);
                p.waiting = c.type == MSG_PABX_TEXT || c.type == MSG_TRACKED_TEXT || c.type == MSG_MONITORED_TEXT;
                p.sent.restart();
            }
        }
        outside->Received();
    };
    const auto done = [&] {
        return work.elapsed() >= kWorkMs
            && std::all_of(programmers.begin(), programmers.end(),
                           [&](const Programmer &p) { return !p.waiting && p.next == p.script.size(); });
    };
    for (int n = 0; n < 16; ++n) {
        monitors.push_back(std::make_unique<LampMonitor>());
        ASSERT_TRUE(monitors.back()->Start(port, QStringLiteral("M%1").arg(n)));
        QList<Command> script;
        script.append({MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#"});
        script.append({MSG_PABX_TEXT, "*PWDP*7482#"});
        script += transfer(reads, n);
        script.append({MSG_SERVER_COMMAND, "*CMDSERV*ENDRX#"});
        script.append({MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"});
        script += transfer(writes, n);
        script.append({MSG_SERVER_COMMAND, "*CMDSERV*ENDTX#"});
        Programmer p{NewClient(), script, 0, false, 0, {}};
        p.client->SendText(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*C" + QByteArray::number(n) + "#");
        p.client->SendText(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(200 + n) + "#");
        programmers.push_back(std::move(p));
        testsupport::runEventsFor(150, serve);
    }
    // Another program of the PC starting now and then: never refused.
    int probes = 0;
    QElapsedTimer probeClock;
    probeClock.start();
    const bool ended = testsupport::waitFor(
        [&] {
            serve();
            if (probeClock.elapsed() >= 5000) {
                probeClock.restart();
                auto probe = NewClient();
                probe->SendText(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*P#");
                probe->SendText(MSG_SERVER_COMMAND, "*PARCL#");
                EXPECT_TRUE(testsupport::waitFor(
                    [&] { return probe->Count(MSG_SERVER_COMMAND) > 0 || probe->WasClosedByServer(); },
                    testsupport::kUntilTheBound));
                EXPECT_EQ(probe->Count(MSG_SERVER_COMMAND), 1) << "a start at " << work.elapsed() << " ms answered";
                EXPECT_EQ(probe->Count(MSG_SERVER_BUSY), 0) << "a start at " << work.elapsed() << " ms refused";
                probe->Close();
                ++probes;
            }
            return done();
        },
        testsupport::kUntilTheBound);
    const double seconds = double(work.elapsed()) / 1000.0;
    int left = 0;
    for (const Programmer &p : programmers)
        left += int(p.script.size()) - p.next + (p.waiting ? 1 : 0);
    ASSERT_TRUE(ended && done()) << left << " commands not answered or sent after " << seconds
                                 << " s, none answered in the last " << progress.elapsed() / 1000 << " s";
    // The last notices on their way to the reader.
    const auto told = [&](int n, const char *notice) {
        const QList<QByteArray> texts = outside->TextsOfType(MSG_INFO_FROM_SERVER);
        const QByteArray id = "*CFG*" + QByteArray::number(200 + n) + "#";
        return std::count_if(texts.begin(), texts.end(),
                             [&](const QByteArray &t) { return t.startsWith(notice) && t.endsWith(id); });
    };
    // Notices past the address's allowance wait for it: every one of them comes.
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            serve();
            for (int n = 0; n < 16; ++n)
                for (const char *notice : {"*CLIENTRX*START*", "*CLIENTRX*END*", "*CLIENTTX*START*", "*CLIENTTX*END*"})
                    if (told(n, notice) == 0)
                        return false;
            return true;
        },
        testsupport::kUntilTheBound))
        << "every notice reached the reader";

    for (size_t i = 0; i < monitors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(monitors[i]->Cut());
        EXPECT_EQ(monitors[i]->busy, 0);
        EXPECT_GT(monitors[i]->dumps, 0);
    }
    for (size_t i = 0; i < programmers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(programmers[i].client->WasClosedByServer());
        EXPECT_EQ(programmers[i].client->Count(MSG_SERVER_BUSY), 0);
    }
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        for (const char *notice : {"*CLIENTRX*START*", "*CLIENTRX*END*", "*CLIENTTX*START*", "*CLIENTTX*END*"})
            EXPECT_EQ(told(n, notice), 1) << notice;
    }
    EXPECT_GT(monitors.front()->texts, 0) << "the texts the monitors are told of still reach them";
    const double reader = double(outside->Received().size()) * ServerMessage::kRecordSize / seconds;
    EXPECT_LT(reader, 100000.0) << seconds << " s";
    RecordProperty("seconds", int(seconds));
    RecordProperty("probes", probes);
}

// SIGTERM while the monitors are in the middle of a status dump: each one still gets
// the closing record, whole, as the last record before the connection ends.
TEST_F(ServerE2E, EveryMonitorInTheMiddleOfADumpGetsTheClosingRecord)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3", "5:7:FF:B5:1"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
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
    ASSERT_TRUE(testsupport::waitFor([&] { return monitors[0]->Count(MSG_STATUS_END) > 0 && inDump(); },
                                     testsupport::kUntilTheBound));
    ASSERT_TRUE(StopServer());
    // The server has ended: every goodbye went before, and is read at once (a clock of
    // the check's own, not the case's bound, for one that never went).
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return a->Count(MSG_SERVER_EXIT) > 0
                && std::all_of(monitors.begin(), monitors.end(), [](const std::unique_ptr<TestClient> &m) {
                       return m->Count(MSG_SERVER_EXIT) > 0 && m->WasClosedByServer();
                   });
        },
        testsupport::withinPromise(0)))
        << "a goodbye missing";
    for (size_t i = 0; i < monitors.size(); ++i) {
        TestClient &m = *monitors[i];
        EXPECT_EQ(m.Count(MSG_SERVER_EXIT), 1) << "monitor " << i;
        EXPECT_TRUE(m.WasClosedByServer()) << "monitor " << i;
        EXPECT_EQ(m.Received().last().type, MSG_SERVER_EXIT) << "monitor " << i;
    }
    EXPECT_EQ(a->Count(MSG_SERVER_EXIT), 1);
}
