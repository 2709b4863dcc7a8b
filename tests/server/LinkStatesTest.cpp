#include "platform/core/Profile.h"
#include "pabxsim/ServerProcess.h"
#include "server/ServerCore.h"
#include "tests/common/TestSupport.h"
#include "tests/server/Fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <functional>
#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int ProfileInt(const char *key)
{
    return platform::Profile("Veldmark2").GetProfileInt("CONFIGURATION", key, -1);
}

class LinkStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
        // A start listens on the profile's port: a free one, never the default another
        // program may hold (a case about the port writes its own).
        const quint16 port = pabxsim::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    }
    FakeClient *Connect(unsigned char mode)
    {
        auto client = std::make_unique<FakeClient>(0);
        FakeClient *raw = client.get();
        core.AddClient(std::move(client));
        raw->SetMode(mode);
        return raw;
    }
    void FromPabx(const QByteArray &unit)
    {
        QByteArray copy = unit;
        copy.append('\0');
        core.OnLinkData(reinterpret_cast<const unsigned char *>(copy.constData()), int(unit.size()));
    }
    // The wait on the line that is running lasts ms; it ends now.
    void Elapse(int ms)
    {
        ASSERT_TRUE(core.IsWaiting());
        ASSERT_EQ(host.timers.value(CServerCore::TimerLinkWait), ms);
        core.OnTimer(CServerCore::TimerLinkWait);
    }

    FakeLink link;
    FakeHost host;
    CServerCore core{&link, &host};
};

FakeClient *ConnectTo(CServerCore &server, unsigned char mode)
{
    auto client = std::make_unique<FakeClient>(0);
    FakeClient *raw = client.get();
    server.AddClient(std::move(client));
    raw->SetMode(mode);
    return raw;
}

// A client's text of this type.
ServerMessage Text(int type, const QByteArray &t)
{
    ServerMessage m;
    ServerMessage::MakeText(type, t, &m);
    return m;
}

// A unit from the exchange, as the link gives it (with its 0 after it); switching: a
// frame read while the line is asked into frames.
void UnitFromExchange(CServerCore &server, const QByteArray &unit, bool switching = false)
{
    QByteArray copy = unit + '\0';
    const auto *bytes = reinterpret_cast<const unsigned char *>(copy.constData());
    if (switching)
        server.OnLinkFrame(bytes, int(unit.size()));
    else
        server.OnLinkData(bytes, int(unit.size()));
}

// The exchange's frame of this kind for a client.
QByteArray Frame(int kind, const FakeClient *to, const QByteArray &payload)
{
    return QByteArray(1, char(kind)) + char(to->GetId()) + payload;
}

// A server whose line is framed, with configuration clients.
struct FramedServer {
    FramedServer()
    {
        link.open = true;
        server.SetLinkState(CServerCore::LinkFramed);
    }
    FakeClient *Client() { return ConnectTo(server, CClientSocket::ModeConfig); }
    FakeLink link;
    FakeHost host;
    CServerCore server{&link, &host};
};

const QByteArray kIdentify = "\rATI0\r";
const QByteArray kConfig = "\rATD CONFIG\r";

TEST_F(LinkStatesTest, SearchTriesEachPortAndRemembersTheOneThatAnswers)
{
    host.ports = {1, 2};
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    core.StartSearch();
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkSearching);
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeText);
    EXPECT_EQ(link.configured, QList<int>{1});
    EXPECT_TRUE(link.raw.isEmpty()) << "the port settles for 500 ms first";
    ASSERT_NO_FATAL_FAILURE(Elapse(500));
    EXPECT_EQ(link.raw, QList<QByteArray>{kIdentify});
    EXPECT_EQ(host.timers.value(CServerCore::TimerNextPort), 1000);

    FromPabx("ERROR"); // the first port answers something else: ignored
    core.OnTimer(CServerCore::TimerNextPort);
    EXPECT_EQ(link.stops, 1);
    EXPECT_EQ(link.configured, (QList<int>{1, 2}));
    ASSERT_NO_FATAL_FAILURE(Elapse(500));
    EXPECT_EQ(link.raw, (QList<QByteArray>{kIdentify, kIdentify}));

    FromPabx("Ketra 4850 V2.31");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerNextPort));
    EXPECT_EQ(ProfileInt("COMPORT"), 2);
    EXPECT_EQ(host.connectText, "Disconnetti");
    EXPECT_TRUE(a->sent.isEmpty()) << "no client is told";
    EXPECT_EQ(link.raw.size(), 2) << "framed mode waits for a client";
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

// The search begins with the port where the exchange answered last (COMPORT), then
// tries the others in their order; a port the profile names that is not there, or none,
// leaves the order as it is.
TEST(LinkSearch, BeginsWithThePortThatAnsweredLast)
{
    const struct {
        const char *what;
        int comPort; // 0: none written
        QList<int> tried;
    } cases[] = {
        {"the last of three", 3, {3, 1, 2}}, {"the second of three", 2, {2, 1, 3}},
        {"the first", 1, {1, 2, 3}},         {"one not there", 7, {1, 2, 3}},
        {"none (0)", 0, {1, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        platform::Profile profile("Veldmark2");
        profile.WriteProfileInt("CONFIGURATION", "COMPORT", c.comPort);
        FakeLink link;
        FakeHost host;
        host.ports = {1, 2, 3};
        CServerCore core{&link, &host};
        core.StartSearch();
        for (int n = 0; n < 3; ++n) {
            ASSERT_TRUE(core.IsWaiting());
            core.OnTimer(CServerCore::TimerLinkWait);
            core.OnTimer(CServerCore::TimerNextPort); // silent
        }
        EXPECT_EQ(link.configured, c.tried);
        EXPECT_EQ(link.raw, QList<QByteArray>(3, kIdentify));
    }
    // The exchange answers on the port tried first: found within its settling time and
    // the identify's, with no second spent on a silent port.
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "COMPORT", 3);
    FakeLink link;
    FakeHost host;
    host.ports = {1, 2, 3};
    CServerCore core{&link, &host};
    core.StartSearch();
    core.OnTimer(CServerCore::TimerLinkWait);
    UnitFromExchange(core, "Ketra 4850 V2.31");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    EXPECT_EQ(link.configured, QList<int>{3});
    EXPECT_EQ(ProfileInt("COMPORT"), 3);
}

TEST_F(LinkStatesTest, SearchSkipsPortsThatDoNotOpen)
{
    host.ports = {1, 3, 4};
    link.openable = {4};
    core.StartSearch();
    EXPECT_EQ(link.configured, (QList<int>{1, 3, 4}));
    EXPECT_EQ(core.PortIndex(), 2);
    ASSERT_NO_FATAL_FAILURE(Elapse(500));
    EXPECT_EQ(link.raw, QList<QByteArray>{kIdentify});
}

TEST_F(LinkStatesTest, NoPabxIsReportedWhenNoPortOpensOrNoneAnswers)
{
    host.ports = {1};
    link.openable = {9};
    core.StartSearch();
    // A notice that marks the window, never a box that would take the keyboard.
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_EQ(host.notices.last(),
              "Nessun centralino collegato alle porte seriali.\n"
              "Verificare i collegamenti ed eventualmente selezionare la COM da utilizzare.");
    EXPECT_EQ(host.alerts, 1);
    EXPECT_EQ(host.comDialogs, 1);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);

    link.openable.clear();
    core.StartSearch();
    ASSERT_NO_FATAL_FAILURE(Elapse(500));
    core.OnTimer(CServerCore::TimerNextPort); // the only port stays silent
    EXPECT_EQ(host.alerts, 2);
    EXPECT_TRUE(host.notices.last().startsWith("Nessun centralino collegato")) << host.notices.last().toStdString();
    EXPECT_EQ(host.comDialogs, 2);
    EXPECT_FALSE(link.open);

    // The exchange answers a search at last: the notice goes.
    core.StartSearch();
    ASSERT_NO_FATAL_FAILURE(Elapse(500));
    FromPabx("4850");
    EXPECT_EQ(host.notices.last(), "");
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(LinkStatesTest, ASearchThatFindsThePortsHeldSaysSoAtOnce)
{
    host.ports = {1, 2};
    link.busy = true;
    core.StartSearch();
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_EQ(host.notices.last(),
              "Errore nell'apertura della COM (COM1, COM2)\n"
              "La porta è occupata da un altro programma.\n"
              "Verificare i collegamenti ed eventualmente selezionare la COM da utilizzare.");
    EXPECT_EQ(host.comDialogs, 1);
}

TEST_F(LinkStatesTest, NoOkAfterTheSwitchAssumesFramedMode)
{
    link.open = true;
    core.EnterFramedMode();
    EXPECT_EQ(link.raw, QList<QByteArray>{kConfig});
    core.OnTimer(CServerCore::TimerReply);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeFramed);
}

// An exchange silent for a second after a request (busy with itself) gets its line
// started afresh: the port held through the pause (nothing it sends meanwhile dropped),
// the switch's receive mode, the switch to frames. What reached the exchange is never
// written again: its answer comes late. What never reached it (still queued for the
// line) goes once the line is framed: its "OK", framed mode assumed without one, or a
// late answer in frames, which says the exchange was framed all along. What the clients
// sent meanwhile follows; each client gets one answer to each request.
TEST_F(LinkStatesTest, WhatReachedAnExchangeSilentPastTheWatchdogIsNeverWrittenAgain)
{
    enum Framing { Ok, Assumed, LateAnswer };
    const struct {
        const char *what;
        Framing framing;
    } cases[] = {{"the exchange says OK to the switch", Ok},
                 {"no OK: framed mode assumed", Assumed},
                 {"a late answer comes first", LateAnswer}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FramedServer framed;
        FakeLink &link = framed.link;
        FakeHost &host = framed.host;
        CServerCore &server = framed.server;
        FakeClient *a = framed.Client();
        FakeClient *b = framed.Client();
        FakeClient *late = framed.Client();
        auto fromPabx = [&](const QByteArray &unit, bool switching = false) { UnitFromExchange(server, unit, switching); };
        const auto frame = Frame;
        const auto text = Text;
        server.OnClientMessage(a, text(MSG_PABX_TEXT, "*340#"));
        fromPabx(frame(PABX_FRAME_TEXT, a, "*340*1#"));
        // On the line, unanswered: a text and a query.
        server.OnClientMessage(a, text(MSG_MONITORED_TEXT, "*341#"));
        ServerMessage query;
        ServerMessage::MakeData(MSG_PABX_QUERY, "\x02\x07", 2, &query);
        server.OnClientMessage(b, query);
        // The line takes nothing more: this one stays queued.
        link.holdWrites = true;
        server.OnClientMessage(b, text(MSG_TRACKED_TEXT, "*342#"));
        link.holdWrites = false;
        link.log.clear();
        link.frames.clear();

        server.OnTimer(CServerCore::TimerReply);
        EXPECT_EQ(server.GetLinkState(), CServerCore::LinkNotFramed);
        EXPECT_EQ(link.mode, IPabxLinkControl::ModeSwitch);
        EXPECT_EQ(link.log, QStringList{"flush"}) << "the port stays held through the pause";
        server.OnClientMessage(late, text(MSG_PABX_TEXT, "*343#"));
        ASSERT_TRUE(server.IsWaiting());
        ASSERT_EQ(host.timers.value(CServerCore::TimerLinkWait), CServerCore::kReleasePauseMs);
        server.OnTimer(CServerCore::TimerLinkWait);
        EXPECT_FALSE(link.log.contains("renew")) << "what the exchange sends is not dropped";
        EXPECT_EQ(link.raw.last(), kConfig);
        EXPECT_TRUE(link.frames.isEmpty()) << "nothing before the switch";
        if (c.framing == Ok)
            fromPabx("OK");
        else if (c.framing == Assumed)
            server.OnTimer(CServerCore::TimerReply);
        else
            fromPabx(frame(PABX_FRAME_TEXT, a, "*341*2#"), true);
        ASSERT_EQ(server.GetLinkState(), CServerCore::LinkFramed);
        EXPECT_EQ(link.mode, IPabxLinkControl::ModeFramed);
        EXPECT_EQ(link.frames,
                  (QList<QByteArray>{frame(PABX_FRAME_TEXT, b, "*342#"), frame(PABX_FRAME_TEXT, late, "*343#")}))
            << "what reached the exchange is not written again";
        EXPECT_EQ(host.timers.value(CServerCore::TimerReply), CServerCore::kAnswerMs);
        if (c.framing != LateAnswer)
            fromPabx(frame(PABX_FRAME_TEXT, a, "*341*2#"));
        fromPabx(frame(PABX_FRAME_DATA, b, "\x03\x07\x01"));
        fromPabx(frame(PABX_FRAME_TEXT, b, "*342*3#"));
        fromPabx(frame(PABX_FRAME_TEXT, late, "*343*4#"));
        EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), (QList<QByteArray>{"*340*1#", "*341*2#"}));
        EXPECT_EQ(b->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*342*3#"});
        EXPECT_EQ(b->Types().count(MSG_PABX_QUERY), 1);
        EXPECT_EQ(late->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*343*4#"});
        EXPECT_EQ(link.frames.size(), 2) << "nothing went again";
    }
}

// A client's own resends of its latest request, still owed, at its resend times, are
// answered with it: done once, even behind another client's later write of the same
// item, which stays the last. An exchange that lost it (its "OK" to a later switch comes
// first) gets the resend; the same text sooner goes as it is.
TEST_F(LinkStatesTest, AClientsResendOfWhatTheExchangeStillOwesIsAnsweredWithIt)
{
    const struct {
        const char *what;
        bool lost;
    } cases[] = {{"the exchange paused", false}, {"the exchange lost them", true}};
    auto text = [](const QByteArray &t) { return Text(MSG_PABX_TEXT, t); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FramedServer framed;
        FakeLink &link = framed.link;
        FakeHost &host = framed.host;
        CServerCore &server = framed.server;
        FakeClient *a = framed.Client();
        FakeClient *b = framed.Client();
        auto fromPabx = [&](const QByteArray &unit) { UnitFromExchange(server, unit); };
        auto frame = [](const FakeClient *to, const QByteArray &payload) { return Frame(PABX_FRAME_TEXT, to, payload); };
        const QByteArray writeA = "*400*011*A#", writeB = "*400*011*B#";
        server.OnClientMessage(a, text(writeA));
        host.now = 500;
        server.OnClientMessage(b, text(writeB));
        server.OnClientMessage(b, text(writeB));
        EXPECT_EQ(link.frames, (QList<QByteArray>{frame(a, writeA), frame(b, writeB), frame(b, writeB)}))
            << "a resend before its answer is due goes";
        host.now = 1500;
        server.OnTimer(CServerCore::TimerReply);
        server.OnTimer(CServerCore::TimerLinkWait);
        link.raw.clear();
        host.now = 5000;
        server.OnClientMessage(a, text(writeA));
        host.now = 10000;
        server.OnClientMessage(a, text(writeA));
        EXPECT_EQ(link.frames.size(), 3) << "not written again";
        EXPECT_EQ(link.raw, QList<QByteArray>{kConfig}) << "the switch is asked";
        if (!c.lost) {
            server.OnTimer(CServerCore::TimerReply);
            ASSERT_EQ(server.GetLinkState(), CServerCore::LinkFramed);
            for (const QByteArray &answer : {frame(a, writeA), frame(b, writeB), frame(b, writeB)})
                fromPabx(answer);
            EXPECT_EQ(link.frames.size(), 3);
            EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>(3, writeA)) << "one answer to each send";
            EXPECT_EQ(b->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>(2, writeB));
        } else {
            fromPabx("OK");
            ASSERT_EQ(server.GetLinkState(), CServerCore::LinkFramed);
            EXPECT_EQ(link.frames.mid(3), QList<QByteArray>{frame(a, writeA)}) << "once";
            fromPabx(frame(a, writeA));
            EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>(2, writeA)) << "one answer to each resend";
        }
        // Answered, and past a resend's crossing (and sent three times already): the same
        // text again is a request of its own.
        host.now += CRequestGate::kCrossingMs + 1;
        server.OnClientMessage(a, text(writeA));
        EXPECT_EQ(link.frames.last(), frame(a, writeA));
        EXPECT_EQ(link.frames.size(), c.lost ? 5 : 4);
    }
}

// A client's text that repeats its latest request is written again only when the
// exchange cannot have done it: one that crosses its late answer (sent before the answer
// reached the client) is answered with that answer and never written after another
// client's later write; one whose request the exchange dropped (a later request was
// answered first) goes. A text after an answer that came in time, or well after a late
// one, is a request of its own.
TEST_F(LinkStatesTest, AResendGoesToTheExchangeOnlyWhenItsRequestWasNotDone)
{
    enum Answer { Late, Dropped, InTime, LateLongBefore };
    const struct {
        const char *what;
        Answer answer;
        bool written;
    } cases[] = {
        {"it crosses its late answer", Late, false},
        {"the exchange dropped its request", Dropped, true},
        {"its answer came in time", InTime, true},
        {"its late answer came well before", LateLongBefore, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FramedServer framed;
        FakeLink &link = framed.link;
        FakeHost &host = framed.host;
        CServerCore &server = framed.server;
        FakeClient *a = framed.Client();
        FakeClient *b = framed.Client();
        const QByteArray writeA = "*400*011*A#", writeB = "*400*011*B#";
        auto frame = [](const FakeClient *to, const QByteArray &payload) {
            return Frame(PABX_FRAME_TEXT, to, payload);
        };
        server.OnClientMessage(a, Text(MSG_PABX_TEXT, writeA));
        if (c.answer == InTime) {
            host.now = 100;
            UnitFromExchange(server, frame(a, writeA));
        }
        host.now = 500;
        server.OnClientMessage(b, Text(MSG_PABX_TEXT, writeB));
        if (c.answer == Dropped) {
            host.now = 600;
            UnitFromExchange(server, frame(b, writeB)); // A's came first and was not answered
        }
        host.now = 5000;
        if (c.answer == Late || c.answer == LateLongBefore)
            UnitFromExchange(server, frame(a, writeA));
        if (c.answer == LateLongBefore)
            host.now += CRequestGate::kCrossingMs + 1;
        else
            host.now += 20;
        server.OnClientMessage(a, Text(MSG_PABX_TEXT, writeA)); // A sends it again
        EXPECT_EQ(link.frames.count(frame(a, writeA)), c.written ? 2 : 1);
        if (!c.written) {
            EXPECT_EQ(link.frames.last(), frame(b, writeB)) << "B's later write stays the last";
            EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>(2, writeA)) << "one answer to each send";
        } else {
            EXPECT_EQ(link.frames.last(), frame(a, writeA));
            UnitFromExchange(server, frame(a, writeA));
            EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).count(writeA), c.answer == Dropped ? 1 : 2)
                << "the resend answered";
        }
    }
}

// The same text again from a client is its resend only when its client sent it as a
// resend: at its resend time after its last send (Veldmark2Net's 5 s, less what an early
// timer and a late read take), at most twice, and with no answer yet, or just after an
// answer it crossed with nothing of another client's sent since. Any other repeat is a
// person's (the door relay pressed twice, a value written again) and is done. Whatever
// it is, each send is answered once, and the server's copy of the item ends as the
// exchange's. Timelines: "A" A writes the item, "Z" A writes another, "B" B writes the
// item, "x" the exchange answers the oldest request on the line; then every request
// left is answered.
TEST_F(LinkStatesTest, ASameTextIsAResendOnlyWhenItsClientSentItAsOne)
{
    const int early = CRequestGate::kResendAfterMs;
    const struct {
        const char *what;
        QList<std::pair<int, char>> timeline;
        int writtenA; // A's writes of the item on the line
    } cases[] = {
        {"its resend at its resend time, unanswered", {{0, 'A'}, {5000, 'A'}, {5100, 'x'}}, 1},
        {"a resend read as early as it may come", {{0, 'A'}, {early, 'A'}}, 1},
        {"its two resends", {{0, 'A'}, {5000, 'A'}, {10000, 'A'}, {10100, 'x'}}, 1},
        {"a fourth send after its two resends", {{0, 'A'}, {5000, 'A'}, {10000, 'A'}, {15000, 'A'}}, 2},
        {"pressed again sooner, unanswered", {{0, 'A'}, {early - 1, 'A'}}, 2},
        {"pressed again sooner, just after a late answer", {{0, 'A'}, {1500, 'x'}, {2000, 'A'}}, 2},
        {"a resend that crosses its late answer", {{0, 'A'}, {4950, 'x'}, {5000, 'A'}}, 1},
        {"a resend that crosses its answer, another's write before it",
         {{0, 'A'}, {500, 'B'}, {4950, 'x'}, {4960, 'x'}, {5000, 'A'}},
         1},
        {"the same after an answer that came in time", {{0, 'A'}, {100, 'x'}, {5000, 'A'}}, 2},
        {"the same well after a late answer", {{0, 'A'}, {4500, 'x'}, {5600, 'A'}}, 2},
        {"another's write after the answer", {{0, 'A'}, {4500, 'x'}, {4600, 'B'}, {5000, 'A'}}, 2},
        {"its own other write after the answer", {{0, 'A'}, {4500, 'x'}, {4600, 'Z'}, {5000, 'A'}}, 2},
    };
    const QByteArray writeA = "*110*1#", writeB = "*110*2#", other = "*111*3#";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FramedServer framed;
        CServerCore &server = framed.server;
        FakeClient *a = framed.Client();
        FakeClient *b = framed.Client();
        qsizetype answered = 0; // of the frames on the line, in order
        const auto answerOldest = [&] {
            const QByteArray frame = framed.link.frames.at(answered++);
            UnitFromExchange(server, frame); // a write is answered with itself
        };
        int sentA = 0;
        for (const auto &[at, what] : c.timeline) {
            framed.host.now = at;
            if (what == 'x') {
                answerOldest();
                continue;
            }
            FakeClient *from = what == 'B' ? b : a;
            const QByteArray text = what == 'A' ? writeA : what == 'B' ? writeB : other;
            sentA += what == 'A';
            server.OnClientMessage(from, Text(MSG_TRACKED_TEXT, text));
        }
        framed.host.now += 100;
        while (answered < framed.link.frames.size())
            answerOldest();
        EXPECT_EQ(framed.link.frames.count(Frame(PABX_FRAME_TEXT, a, writeA)), c.writtenA);
        EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).count(writeA), sentA) << "one answer to each send";
        // The exchange holds the last write of the item on the line.
        QByteArray last;
        for (const QByteArray &frame : std::as_const(framed.link.frames))
            if (frame.mid(2).startsWith("*110*"))
                last = frame.mid(2);
        EXPECT_EQ("*110*" + server.DataItems().Find("110")->Value() + '#', last) << "the server's copy";
    }
}

// A record waiting for its turn takes its client's resend of it as Resent says: the same
// text at its resend time is one more send of it (it goes once and is answered for
// each), sooner or a third time it waits as a record of its own; what is not a text the
// exchange answers is never taken for a resend.
TEST(RequestGate, AWaitingRecordTakesItsClientsResendAsAResendDoes)
{
    const struct {
        const char *what;
        int type;
        QList<int> sentAt;
        QList<int> sends; // of each record that goes
    } cases[] = {
        {"at its resend time", MSG_PABX_TEXT, {0, 5000}, {2}},
        {"its two resends, then the same again", MSG_PABX_TEXT, {0, 5000, 10000, 15000}, {3, 1}},
        {"sooner", MSG_PABX_TEXT, {0, CRequestGate::kResendAfterMs - 1}, {1, 1}},
        {"a query", MSG_PABX_QUERY, {0, 5000}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CRequestGate gate;
        ServerMessage record;
        ASSERT_TRUE(ServerMessage::MakeText(c.type, "*RELAY*21#", &record));
        for (int at : c.sentAt)
            gate.Park(7, record, at, c.type != MSG_PABX_QUERY);
        QList<int> sends;
        int id = 0;
        ServerMessage taken;
        CRequestGate::Sends s;
        while (gate.TakeNext([](int, const ServerMessage &, qint64) { return false; }, &id, &taken, &s)) {
            EXPECT_EQ(taken.Text(), record.Text());
            sends.append(s.count);
        }
        EXPECT_EQ(sends, c.sends);
    }
}

TEST_F(LinkStatesTest, AnyFrameKillsTheWatchdog)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkFramed);
    host.SetTimer(CServerCore::TimerReply, 1000);
    FromPabx(QByteArray("\x07\x01", 2));
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerReply));
}

TEST_F(LinkStatesTest, CtsReturningWhileFramedSwitchesAgain)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkFramed);
    core.OnModemLine(0, 0);
    core.OnModemLine(1, 1);
    EXPECT_TRUE(link.raw.isEmpty());
    core.OnModemLine(0, 1);
    EXPECT_TRUE(link.raw.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Elapse(100));
    EXPECT_EQ(link.raw, QList<QByteArray>{kConfig});
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    core.OnModemLine(0, 1); // not framed now: ignored
    EXPECT_EQ(link.raw.size(), 1);
}

TEST_F(LinkStatesTest, UserDisconnectTellsEveryClientAndStopsThePoll)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkFramed);
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect(CClientSocket::ModeNew);
    core.OnClientMessage(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    mon->sent.clear();
    cfg->sent.clear();
    core.OnConnectCommand();
    EXPECT_EQ(cfg->Types(), QList<int>{MSG_PABX_DISCONNECT});
    EXPECT_EQ(mon->Types(), QList<int>{MSG_PABX_DISCONNECT});
    EXPECT_FALSE(link.open);
    EXPECT_TRUE(core.LampEngine().IsIdle());
    EXPECT_FALSE(host.timers.contains(13));
    EXPECT_EQ(host.connectText, "Connetti");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed) << "the state stays; the port is closed";
}

TEST_F(LinkStatesTest, UserDisconnectStopsEveryTimerThatCouldOpenTheLineAgain)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkFramed);
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    ServerMessage text;
    ServerMessage::MakeText(MSG_PABX_TEXT, "*340#", &text);
    core.OnClientMessage(a, text);
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerReply)) << "a reply is due";
    core.OnConnectCommand();
    EXPECT_FALSE(link.open);
    for (int id : {int(CServerCore::TimerReply), int(CServerCore::TimerReopen), int(CServerCore::TimerIdentify),
                   int(CServerCore::TimerNextPort)})
        EXPECT_FALSE(host.timers.contains(id)) << id;
    // A watchdog expiry already on its way changes nothing either.
    link.log.clear();
    core.OnTimer(CServerCore::TimerReply);
    EXPECT_FALSE(core.IsWaiting());
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_FALSE(link.open);
    EXPECT_EQ(host.connectText, "Connetti");
    // So the next press is a connect, not another disconnect.
    core.OnConnectCommand();
    EXPECT_TRUE(link.open);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkConnecting);
}

TEST_F(LinkStatesTest, ALineThatCannotBeHadIsAskedForAgainUntilItIs)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkFramed);
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect(CClientSocket::ModeNew);
    core.OnClientMessage(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    ServerMessage text;
    ServerMessage::MakeText(MSG_PABX_TEXT, "*340#", &text);
    core.OnClientMessage(a, text);
    // The exchange went silent: the cable was pulled and another program holds the new line.
    link.lineLost = true;
    link.busy = true;
    core.OnTimer(CServerCore::TimerReply);
    a->sent.clear();
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_FALSE(link.open);
    EXPECT_EQ(a->Types(), QList<int>{MSG_PABX_DISCONNECT});
    EXPECT_EQ(host.connectText, "Connetti");
    EXPECT_EQ(host.timers.value(CServerCore::TimerReopen), CServerCore::kReopenRetryMs);
    core.OnTimer(CServerCore::TimerReopen);
    EXPECT_FALSE(link.open);
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerReopen)) << "asked for again";
    // The other program lets go: the line is had again and the monitors' poll goes on.
    link.busy = false;
    core.OnTimer(CServerCore::TimerReopen);
    EXPECT_TRUE(link.open);
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerReopen));
    EXPECT_EQ(a->Types(), (QList<int>{MSG_PABX_DISCONNECT, MSG_PABX_CONNECT}));
    EXPECT_EQ(host.connectText, "Disconnetti");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    EXPECT_EQ(link.raw.last(), kConfig) << "the poll switches the exchange to framed mode";
}

// A line lost: a serial device is asked for again by its name until it is back; a
// pseudo-terminal whose other end went is not (its number goes to the next one the
// system makes, another program's), which is said, and the user's Connect does not
// open it either.
TEST_F(LinkStatesTest, ALostSerialDeviceIsAskedForAgainAndAnEndedPseudoTerminalNever)
{
    struct Case {
        const char *path;
        bool pseudoTerminal;
    };
    for (const Case &c : {Case{"/dev/ttyUSB0", false}, Case{"/dev/pts/3", true}}) {
        SCOPED_TRACE(c.path);
        FakeLink line;
        FakeHost clock;
        CServerCore server(&line, &clock);
        server.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
        testsupport::clearMessageBoxes();
        line.open = true;
        line.path = c.path;
        line.pseudoTerminal = c.pseudoTerminal;
        server.SetLinkState(CServerCore::LinkFramed);
        auto client = std::make_unique<FakeClient>(0);
        FakeClient *a = client.get();
        server.AddClient(std::move(client));
        a->SetMode(CClientSocket::ModeConfig);
        ServerMessage text;
        ServerMessage::MakeText(MSG_PABX_TEXT, "*340#", &text);
        server.OnClientMessage(a, text);
        // The other end hangs up in the middle: the reply never comes.
        line.lineLost = true;
        server.OnTimer(CServerCore::TimerReply);
        a->sent.clear();
        ASSERT_EQ(clock.timers.value(CServerCore::TimerLinkWait), CServerCore::kReleasePauseMs);
        server.OnTimer(CServerCore::TimerLinkWait);
        const QStringList said = clock.logs.filter(QStringLiteral("pseudo-terminale"));
        if (!c.pseudoTerminal) {
            EXPECT_TRUE(said.isEmpty());
            EXPECT_TRUE(line.open) << "the device is asked for again under its name";
            continue;
        }
        EXPECT_FALSE(line.open);
        EXPECT_EQ(a->Types(), QList<int>{MSG_PABX_DISCONNECT}) << "the clients learn that the line is gone";
        EXPECT_FALSE(clock.timers.contains(CServerCore::TimerReopen)) << "never asked for again";
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains("/dev/pts/3")) << said[0].toStdString();
        server.OnConnectCommand();
        EXPECT_FALSE(line.open);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains("/dev/pts/3"))
            << testsupport::messageBoxes()[0].text.toStdString();
    }
}

TEST_F(LinkStatesTest, UserConnectIdentifiesAndSwitchesToFramedMode)
{
    link.m_port = 5;
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    core.OnConnectCommand();
    EXPECT_TRUE(link.open);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkConnecting);
    EXPECT_EQ(host.connectText, "Disconnetti");
    EXPECT_TRUE(link.raw.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Elapse(100));
    EXPECT_EQ(link.raw, QList<QByteArray>{kIdentify});
    EXPECT_EQ(host.timers.value(CServerCore::TimerIdentify), 10000);
    FromPabx("4850");
    EXPECT_EQ(cfg->Types(), QList<int>{MSG_PABX_CONNECT});
    EXPECT_EQ(link.raw.last(), kConfig);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    EXPECT_EQ(ProfileInt("COMPORT"), 5);
    FromPabx("OK");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);
}

TEST_F(LinkStatesTest, ConnectGivesUpAfterThreeUnansweredIdentifies)
{
    core.OnConnectCommand();
    ASSERT_NO_FATAL_FAILURE(Elapse(100));
    core.OnTimer(CServerCore::TimerIdentify);
    core.OnTimer(CServerCore::TimerIdentify);
    EXPECT_EQ(link.raw, QList<QByteArray>(3, kIdentify));
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    core.OnTimer(CServerCore::TimerIdentify);
    EXPECT_EQ(link.raw.size(), 3);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_TRUE(host.notices.last().startsWith("Nessun centralino collegato")) << host.notices.last().toStdString();
    EXPECT_EQ(host.alerts, 1);
    EXPECT_FALSE(link.open);
    EXPECT_EQ(host.connectText, "Connetti");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    EXPECT_EQ(host.comDialogs, 0);
}

TEST_F(LinkStatesTest, ConnectThatCannotOpenThePortSaysSo)
{
    link.openable = {9};
    core.OnConnectCommand();
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Errore nell'apertura della COM");
    EXPECT_EQ(host.connectText, "Connetti");

    // Held by another program: the message says so.
    link.busy = true;
    core.OnConnectCommand();
    ASSERT_EQ(testsupport::messageBoxes().size(), 2);
    EXPECT_EQ(testsupport::messageBoxes()[1].text,
              "Errore nell'apertura della COM\nLa porta è occupata da un altro programma.");
}

TEST_F(LinkStatesTest, InitializeListensLoadsItemsAndArmsTheSaveTimer)
{
    platform::Profile profile("Veldmark2");
    const quint16 port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    profile.WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    profile.WriteProfileInt("CONFIGURATION", "MAXFILESMB", 3);
    {
        CDataServer saved;
        saved.SetFilePath(core.DataItems().FilePath());
        saved.Find("PARCL")->SetValue("9");
        ASSERT_TRUE(saved.Save());
    }
    host.ports = {1};
    core.Initialize();
    EXPECT_EQ(core.ListeningPort(), port);
    EXPECT_EQ(core.FileService().FolderLimit(), 3 * 1024 * 1024);
    EXPECT_EQ(core.DataItems().Find("PARCL")->Value(), "9");
    EXPECT_EQ(host.timers.value(CServerCore::TimerSave), 600000);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkSearching);

    core.DataItems().Find("PARCL")->SetValue("10");
    core.OnTimer(CServerCore::TimerSave);
    EXPECT_TRUE(host.timers.contains(CServerCore::TimerSave)) << "timer 7 repeats";
    CDataServer reread;
    reread.SetFilePath(core.DataItems().FilePath());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "10");
}

// A change a client was told is done is written within a few seconds, the changes
// meanwhile in the same write; reading, or a value set to what it holds, writes nothing.
TEST_F(LinkStatesTest, AChangeIsWrittenSoonAndTheChangesMeanwhileInOneWrite)
{
    core.Initialize();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    auto command = [&](const QByteArray &text) {
        ServerMessage m;
        ASSERT_TRUE(ServerMessage::MakeText(MSG_SERVER_COMMAND, text, &m));
        core.OnClientMessage(a, m);
    };
    auto reread = [&](const QByteArray &name) {
        CDataServer file;
        file.SetFilePath(core.DataItems().FilePath());
        file.Load();
        return file.Find(name)->Value();
    };
    command("*PARCL#");
    command("*PARCL*#");
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "nothing changed";
    command("*PARCL*one#");
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon));
    EXPECT_LE(host.timers.value(CServerCore::TimerSaveSoon), 5000);
    host.timers[CServerCore::TimerSaveSoon] = -1; // marks the arming seen
    command("*NTRASF*two#");
    command("*999#");
    command("*NDEV01*three#");
    EXPECT_EQ(host.timers.value(CServerCore::TimerSaveSoon), -1) << "armed once, not pushed back";
    core.OnTimer(CServerCore::TimerSaveSoon);
    EXPECT_EQ(reread("PARCL"), "one");
    EXPECT_EQ(reread("NTRASF"), "");
    EXPECT_EQ(reread("NDEV01"), "three");
    host.timers.remove(CServerCore::TimerSaveSoon);
    command("*PARCL*two#");
    EXPECT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon)) << "armed again after the write";
}

// The session manager's save-yourself writes the change that waits for its delay, at
// once; with nothing waiting it writes nothing.
TEST_F(LinkStatesTest, TheSessionsSaveRequestWritesTheChangeThatWaits)
{
    core.Initialize();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    ServerMessage m;
    ASSERT_TRUE(ServerMessage::MakeText(MSG_SERVER_COMMAND, "*PARCL*waiting#", &m));
    core.OnClientMessage(a, m);
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon));
    core.SaveWaiting();
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "written, not again at the delay";
    CDataServer file;
    file.SetFilePath(core.DataItems().FilePath());
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Find("PARCL")->Value(), "waiting");
    ASSERT_TRUE(QFile::remove(core.DataItems().FilePath()));
    core.SaveWaiting();
    EXPECT_FALSE(QFile::exists(core.DataItems().FilePath())) << "nothing waited";
}

// A damaged file is said in the log and stays in the window's notice, with its path and
// its copy; what was read is written back whole at once.
TEST_F(LinkStatesTest, ADamagedFileIsSaidInTheLogAndTheWindow)
{
    const QString path = core.DataItems().FilePath();
    {
        CDataServer saved;
        saved.SetFilePath(path);
        saved.Find("NTRASF")->SetValue("kept");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(saved.Serialize().chopped(100));
    }
    QFile::remove(path + ".damaged");
    host.ports = {1}; // searched meanwhile: no exchange's notice yet
    ASSERT_TRUE(core.Initialize());
    const QString said = QStringLiteral("Il file dei dati del server %1 era danneggiato: letti %2 record interi. Una "
                                        "copia del file è in %1.damaged.")
                             .arg(path)
                             .arg(CDataServer::kItemCount - 3);
    EXPECT_TRUE(host.logs.contains(said)) << host.logs.join('\n').toStdString();
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_EQ(host.notices.last(), said);
    EXPECT_GE(host.alerts, 1) << "the window comes to the front";
    EXPECT_NE(core.ListeningPort(), CServerCore::kDefaultPort);
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load()) << "written back whole";
    EXPECT_EQ(reread.Find("NTRASF")->Value(), "kept");
}

TEST_F(LinkStatesTest, ChannelZeroIsWrittenBackAs1000)
{
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", 0);
    core.Listen();
    EXPECT_EQ(ProfileInt("CHANNELAS"), 1000);
}

// Another program listens on the profile's port: the server runs on without clients
// and says so on standard error (its log), in its window's notice and, once the
// start has run, in a box: with the port and the system's reason.
TEST_F(LinkStatesTest, APortItCannotListenOnIsSaidWithThePortAndTheSystemsReason)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", other.serverPort());
    host.ports = {1}; // searched meanwhile: no exchange's notice yet
    core.Initialize();
    EXPECT_EQ(core.ListeningPort(), 0);
    // The profile is named by its path, as the user finds it.
    const QString said =
        QStringLiteral("Veldmark2 non può accettare client sulla porta TCP %1: %2. Chiudere il "
                       "programma che la usa o scegliere un'altra porta, CHANNELAS in %3.")
            .arg(other.serverPort())
            .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)), platform::Profile("Veldmark2").fileName());
    EXPECT_EQ(core.ListenFailure(), said);
    EXPECT_TRUE(host.logs.contains(said)) << host.logs.join('\n').toStdString();
    EXPECT_EQ(host.notices, QStringList{said});
    EXPECT_TRUE(testsupport::messageBoxTexts().contains(said))
        << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_TRUE(testsupport::allTranslated({"Veldmark2 non può accettare client sulla porta TCP %1: %2. Chiudere il "
                                            "programma che la usa o scegliere un'altra porta, CHANNELAS in %3."},
                                           "LocaleServ.loc"));
}

// A port below 1024 without the right to bind it (a user's start, the default 1000)
// is no other program's: the server says what such ports need and where to choose another.
TEST_F(LinkStatesTest, APrivilegedPortWithoutTheRightSaysHowToChooseAnother)
{
    // As any user: this thread's effective right to bind such ports is given up meanwhile.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, caps), 0);
    const __user_cap_data_struct kept[2] = {caps[0], caps[1]};
    caps[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
    ASSERT_EQ(::syscall(SYS_capset, &header, caps), 0);
    const auto restore = qScopeGuard([&] { ::syscall(SYS_capset, &header, kept); });
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", 1000);
    EXPECT_FALSE(core.Listen());
    const QString said =
        QStringLiteral(
            "Veldmark2 non può accettare client sulla porta TCP 1000: %1. Le porte sotto 1024 si aprono solo "
            "con il diritto di farlo (utente root o CAP_NET_BIND_SERVICE): scegliere una porta da 1024 in "
            "su, CHANNELAS in %2.")
            .arg(QString::fromLocal8Bit(std::strerror(EACCES)), platform::Profile("Veldmark2").fileName());
    EXPECT_EQ(core.ListenFailure(), said);
    EXPECT_TRUE(testsupport::allTranslated(
        {"Veldmark2 non può accettare client sulla porta TCP %1: %2. Le porte sotto 1024 si aprono solo con il diritto "
         "di farlo (utente root o CAP_NET_BIND_SERVICE): scegliere una porta da 1024 in su, CHANNELAS in %3."},
        "LocaleServ.loc"));
}

TEST_F(LinkStatesTest, ClientsOverTcpGetWholeRecordsAndAreRemovedWhenTheyLeave)
{
    const quint16 port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    ASSERT_TRUE(core.Listen());

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(peer.waitForConnected(5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return core.ClientCount() == 1; }));
    EXPECT_EQ(core.Clients().front()->GetId(), 1);

    ServerMessage ask;
    ServerMessage::MakeText(MSG_SERVER_COMMAND, "*PARCL*77#", &ask);
    const QByteArray bytes = ask.Encode();
    peer.write(bytes.left(1000));
    peer.flush();
    QCoreApplication::processEvents();
    peer.write(bytes.mid(1000));
    QByteArray got;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (peer.bytesAvailable() > 0)
            got += peer.readAll();
        return got.size() >= ServerMessage::kRecordSize;
    }));
    const ServerMessage answer = ServerMessage::Decode(got.constData());
    EXPECT_EQ(answer.type, MSG_SERVER_COMMAND);
    EXPECT_EQ(answer.Text(), "*PARCL*77#");
    EXPECT_EQ(answer.length, 10);

    peer.disconnectFromHost();
    ASSERT_TRUE(testsupport::waitFor([&] { return core.ClientCount() == 0; }));
}

} // namespace

// ---- what a client's record gets in each state of the line ----

namespace {

enum class Line { Searching, Calling, Framed, Switching, Raw, NoPort };

const char *LineName(Line line)
{
    switch (line) {
    case Line::Searching:
        return "looking for the exchange";
    case Line::Calling:
        return "calling it (the user's connect)";
    case Line::Framed:
        return "framed";
    case Line::Switching:
        return "switching to frames";
    case Line::Raw:
        return "passing raw bytes to the client";
    case Line::NoPort:
        return "no port";
    }
    return "";
}

// A server whose line is in the state, reached as the server reaches it, with a
// configuration client that sends (and holds the line passed through raw), another that
// only reads, and a monitor.
struct ServerInState {
    explicit ServerInState(Line line)
    {
        host.ports = {1};
        client = ConnectTo(core, CClientSocket::ModeConfig);
        reader = ConnectTo(core, CClientSocket::ModeConfig);
        monitor = ConnectTo(core, CClientSocket::ModeNew);
        core.OnClientMessage(monitor, ServerMessage::Empty(MSG_MONITOR_HELLO));
        switch (line) {
        case Line::Searching:
            core.StartSearch();
            elapse();
            break;
        case Line::Calling:
            core.OnConnectCommand();
            elapse();
            break;
        case Line::Framed:
            link.open = true;
            core.SetLinkState(CServerCore::LinkFramed);
            break;
        case Line::Switching:
            link.open = true;
            core.EnterFramedMode();
            break;
        case Line::Raw:
            link.open = true;
            core.SetLinkState(CServerCore::LinkFramed);
            core.OnClientMessage(client, ServerMessage::Empty(MSG_RESERV_SERVER));
            elapse();
            EXPECT_EQ(core.GetLinkState(), CServerCore::LinkRaw);
            break;
        case Line::NoPort:
            break;
        }
        settle();
        for (FakeClient *c : {client, reader, monitor})
            c->sent.clear();
        link.frames.clear();
        link.raw.clear();
    }
    void elapse()
    {
        EXPECT_TRUE(core.IsWaiting());
        core.OnTimer(CServerCore::TimerLinkWait);
    }
    // The client lists owed go (their turn comes).
    void settle()
    {
        host.now += 1000;
        for (int id : {int(CServerCore::TimerClientList), int(CServerCore::TimerSenderLists)})
            if (host.timers.contains(id))
                core.OnTimer(id);
    }
    void fromExchange(const QByteArray &unit) { UnitFromExchange(core, unit); }
    // The frames that went for the client.
    int framesOf(int kind, const QByteArray &payload) const
    {
        return int(link.frames.count(QByteArray(1, char(kind)) + char(client->GetId()) + payload));
    }

    FakeLink link;
    FakeHost host;
    CServerCore core{&link, &host};
    FakeClient *client = nullptr;
    FakeClient *reader = nullptr;
    FakeClient *monitor = nullptr;
};

// What a client got, in order: each record's type and bytes.
QStringList Got(const FakeClient *c)
{
    QStringList got;
    for (const SentRecord &r : c->sent)
        got.append(QString::number(r.type) + ':' + QString::fromLatin1(r.data.toHex()));
    return got;
}

} // namespace

// The server's own commands (the data items set and read, the identity and its client
// list, the name and address, a transfer notice, a command the monitors see, the file
// service, a monitor's hello) are done and answered in every state of the line, as when
// it is framed; also to the client that holds the line passed through raw.
TEST(ServerInEveryState, WhatTheServerAnswersItselfIsDoneAndAnsweredWhateverTheLine)
{
    ServerMessage fileRead = ServerMessage::Empty(MSG_FILE_TRANSFER);
    fileRead.payload[0] = char(CFileService::OpRead);
    std::memcpy(fileRead.payload.data() + CFileService::kNameOffset, "../x", 4);
    fileRead.length = CFileService::kBlockSize;
    const struct {
        const char *what;
        ServerMessage record;
    } commands[] = {
        {"a data item set", Text(MSG_SERVER_COMMAND, "*PARCL*set#")},
        {"a data item read", Text(MSG_SERVER_COMMAND, "*PARCL#")},
        {"the identity", Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#")},
        {"the name", Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*Sala#")},
        {"the address", Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*10.0.0.7#")},
        {"a transfer notice", Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#")},
        {"a command the monitors see", Text(MSG_MONITORED_COMMAND, "*PARCL#")},
        {"the file service", fileRead},
        {"a monitor's hello", ServerMessage::Empty(MSG_MONITOR_HELLO)},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.what);
        ServerInState framed(Line::Framed);
        framed.core.OnClientMessage(framed.client, c.record);
        framed.settle();
        const QStringList answered = Got(framed.client);
        ASSERT_FALSE(answered.isEmpty() && framed.host.listBox == QStringList()) << "done in framed mode";
        for (Line line : {Line::Searching, Line::Calling, Line::Switching, Line::Raw, Line::NoPort}) {
            SCOPED_TRACE(LineName(line));
            ServerInState s(line);
            s.core.OnClientMessage(s.client, c.record);
            s.settle();
            EXPECT_EQ(Got(s.client), answered);
            EXPECT_EQ(Got(s.reader), Got(framed.reader));
            EXPECT_EQ(Got(s.monitor), Got(framed.monitor));
            EXPECT_EQ(s.core.DataItems().Find("PARCL")->Value(), framed.core.DataItems().Find("PARCL")->Value());
            EXPECT_EQ(s.host.listBox, framed.host.listBox);
            EXPECT_TRUE(s.link.frames.isEmpty()) << "nothing for the exchange before it is framed";
        }
    }
}

// A request for the exchange (a text, the same pressed again two seconds later, and a
// query) before the line is framed: while the exchange is looked for, called or asked
// into frames it waits, goes once the line is framed, each once, and each is answered;
// refused with the line's notice when none is found, the wait passes its bound, the
// line is passed through raw or there is no port. Never dropped: every send gets its
// answer or its refusal.
TEST(ServerInEveryState, ARequestForTheExchangeBeforeItIsFramedWaitsAndIsAnsweredOnceOrIsRefused)
{
    const auto pastTheBound = [](ServerInState &s) {
        s.host.now += CServerCore::kHeldForLineMs;
        s.core.OnTimer(CServerCore::TimerHeldForLine);
    };
    const struct {
        const char *what;
        Line line;
        std::function<void(ServerInState &)> then;
        bool answered;
    } cases[] = {
        {"the search finds it", Line::Searching,
         [](ServerInState &s) {
             s.fromExchange("Ketra 4850 V2.31");
             EXPECT_EQ(s.link.raw, QList<QByteArray>{kConfig});
             s.fromExchange("OK");
         },
         true},
        {"the user's connect finds it", Line::Calling,
         [](ServerInState &s) {
             s.fromExchange("Ketra 4850 V2.31");
             s.fromExchange("OK");
         },
         true},
        {"the switch is answered", Line::Switching, [](ServerInState &s) { s.fromExchange("OK"); }, true},
        {"the search finds none", Line::Searching, [](ServerInState &s) { s.core.OnTimer(CServerCore::TimerNextPort); },
         false},
        {"the connect gives up", Line::Calling,
         [](ServerInState &s) {
             for (int k = 0; k < 3; ++k)
                 s.core.OnTimer(CServerCore::TimerIdentify);
         },
         false},
        {"looked for past the wait's bound", Line::Searching, pastTheBound, false},
        {"called past the wait's bound", Line::Calling, pastTheBound, false},
        {"passed through raw to its client", Line::Raw, [](ServerInState &) {}, false},
        {"no port", Line::NoPort, [](ServerInState &) {}, false},
    };
    const QByteArray text = "*PWDP*7482#";
    const QByteArray query("\x02\x07", 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServerInState s(c.line);
        s.core.OnClientMessage(s.client, Text(MSG_PABX_TEXT, text));
        if (c.line == Line::Searching || c.line == Line::Calling) {
            EXPECT_EQ(s.host.timers.value(CServerCore::TimerHeldForLine), CServerCore::kHeldForLineMs);
        }
        s.host.now += 2000;
        s.core.OnClientMessage(s.client, Text(MSG_PABX_TEXT, text)); // sooner than a resend
        ServerMessage ask;
        ASSERT_TRUE(ServerMessage::MakeData(MSG_PABX_QUERY, query.constData(), int(query.size()), &ask));
        s.core.OnClientMessage(s.client, ask);
        EXPECT_TRUE(s.link.frames.isEmpty()) << "nothing before the line is framed";
        c.then(s);
        if (c.answered) {
            ASSERT_EQ(s.core.GetLinkState(), CServerCore::LinkFramed);
            EXPECT_EQ(s.framesOf(PABX_FRAME_TEXT, text), 2) << "each once";
            EXPECT_EQ(s.framesOf(PABX_FRAME_DATA, query), 1) << "once";
            for (int n = 0; n < 2; ++n)
                s.fromExchange(QByteArray(1, char(PABX_FRAME_TEXT)) + char(s.client->GetId()) + "*PRIMARY#");
            s.fromExchange(QByteArray(1, char(PABX_FRAME_DATA)) + char(s.client->GetId())
                           + QByteArray("\x02\x07\x01", 3));
            EXPECT_EQ(s.client->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>(2, "*PRIMARY#")) << "one for each send";
            EXPECT_EQ(s.client->Types().count(MSG_PABX_QUERY), 1);
            EXPECT_EQ(s.client->Types().count(MSG_PABX_DISCONNECT), 0);
        } else {
            EXPECT_TRUE(s.link.frames.isEmpty());
            EXPECT_EQ(s.client->Types().count(MSG_PABX_DISCONNECT), 3) << "one for each send";
            EXPECT_EQ(s.client->Types().count(MSG_PABX_TEXT), 0);
        }
        EXPECT_FALSE(s.core.Gate().HasParked()) << "nothing left waiting";
    }
}

// What needs the line while the exchange is looked for or called, and waits past the
// wait's bound (or the search finds none), is refused: a reservation with "KO", raw bytes
// with the line's notice. Nothing of it reaches the port being tried, and the search or
// the call goes on as it was.
TEST(ServerInEveryState, AReservationOrRawBytesWhileTheExchangeIsLookedForAreRefusedAndNeverWritten)
{
    ServerMessage raw;
    ASSERT_TRUE(ServerMessage::MakeData(MSG_PABX_RAW, "\rgetaddr\r", 9, &raw));
    const struct {
        const char *what;
        ServerMessage record;
        int answerType;
    } records[] = {
        {"a reservation", ServerMessage::Empty(MSG_RESERV_SERVER), MSG_RESERV_SERVER},
        {"raw bytes", raw, MSG_PABX_DISCONNECT},
    };
    const struct {
        const char *what;
        Line line;
        bool past; // past the wait's bound, else the search finds none
        int state; // the link state after
    } lines[] = {
        {"looked for past the bound", Line::Searching, true, CServerCore::LinkSearching},
        {"called past the bound", Line::Calling, true, CServerCore::LinkConnecting},
        {"the search finds none", Line::Searching, false, CServerCore::LinkNotFramed},
    };
    for (const auto &r : records) {
        SCOPED_TRACE(r.what);
        for (const auto &l : lines) {
            SCOPED_TRACE(l.what);
            ServerInState s(l.line);
            s.core.OnClientMessage(s.client, r.record);
            EXPECT_TRUE(s.client->sent.isEmpty()) << "it waits for the exchange";
            if (l.past) {
                s.host.now += CServerCore::kHeldForLineMs;
                s.core.OnTimer(CServerCore::TimerHeldForLine);
            } else {
                s.core.OnTimer(CServerCore::TimerNextPort);
            }
            EXPECT_FALSE(s.core.IsWaiting());
            ASSERT_EQ(s.client->Types(), QList<int>{r.answerType});
            if (r.answerType == MSG_RESERV_SERVER) {
                EXPECT_EQ(s.client->sent.first().text, "KO");
            }
            EXPECT_FALSE(s.core.IsReserved());
            EXPECT_TRUE(s.link.raw.isEmpty()) << "nothing written to the port";
            EXPECT_NE(s.link.mode, IPabxLinkControl::ModeRaw);
            EXPECT_EQ(s.core.GetLinkState(), l.state);
        }
    }
}

// A reservation asked while the exchange is looked for waits with the requests parked
// around it, and each is answered in the order asked: the request asked before it goes
// to the exchange and its answer reaches its client, then the reservation is granted,
// then the request asked after it is told the server is reserved.
TEST(ServerInEveryState, AReservationWhileTheExchangeIsLookedForIsAnsweredInTheOrderAsked)
{
    ServerInState s(Line::Searching);
    FakeClient *before = s.client;
    FakeClient *reserving = s.reader;
    FakeClient *after = ConnectTo(s.core, CClientSocket::ModeConfig);
    s.settle();
    for (FakeClient *c : {before, reserving, after})
        c->sent.clear();
    s.core.OnClientMessage(before, Text(MSG_PABX_TEXT, "*PWDP*7482#"));
    s.host.now += 100;
    s.core.OnClientMessage(reserving, ServerMessage::Empty(MSG_RESERV_SERVER));
    s.host.now += 100;
    s.core.OnClientMessage(after, Text(MSG_PABX_TEXT, "*340#"));
    s.fromExchange("Ketra 4850 V2.31");
    s.fromExchange("OK");
    ASSERT_EQ(s.core.GetLinkState(), CServerCore::LinkFramed);
    const auto textFrames = [&s](const FakeClient *c) {
        return std::count_if(s.link.frames.begin(), s.link.frames.end(), [c](const QByteArray &f) {
            return f.size() > 2 && f[0] == char(PABX_FRAME_TEXT) && f[1] == char(c->GetId());
        });
    };
    EXPECT_EQ(textFrames(before), 1);
    EXPECT_EQ(textFrames(after), 0) << "behind the reservation";
    EXPECT_TRUE(reserving->sent.isEmpty()) << "not before the answer asked for before it";
    EXPECT_FALSE(s.core.IsWaiting());

    s.fromExchange(QByteArray(1, char(PABX_FRAME_TEXT)) + char(before->GetId()) + "*PRIMARY#");
    EXPECT_EQ(before->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*PRIMARY#"});
    EXPECT_TRUE(after->sent.isEmpty());
    ASSERT_TRUE(s.core.IsWaiting()) << "the reservation's pause with the line held";
    s.elapse();
    EXPECT_EQ(reserving->TextsOfType(MSG_RESERV_SERVER), QList<QByteArray>{"OK"});
    EXPECT_EQ(s.core.GetLinkState(), CServerCore::LinkRaw);
    EXPECT_EQ(after->Types(), QList<int>{MSG_SERVER_BUSY});
    EXPECT_EQ(textFrames(after), 0);
    EXPECT_FALSE(s.core.Gate().HasParked());
}
