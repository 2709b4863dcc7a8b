#include "platform/core/Profile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include "server/ServerCore.h"
#include "tests/common/Files.h"
#include "tests/common/TestSupport.h"
#include "tests/server/Fakes.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace {

ServerMessage Text(int type, const QByteArray &text)
{
    ServerMessage m;
    EXPECT_TRUE(ServerMessage::MakeText(type, text, &m));
    return m;
}

ServerMessage Data(int type, const QByteArray &bytes)
{
    ServerMessage m;
    EXPECT_TRUE(ServerMessage::MakeData(type, bytes.constData(), int(bytes.size()), &m));
    return m;
}

// A block of the file service: op 1 asks to read name, op 0 writes data as block seq.
ServerMessage FileBlock(unsigned char op, unsigned char seq, const QByteArray &name, const QByteArray &data)
{
    ServerMessage m = ServerMessage::Empty(MSG_FILE_TRANSFER);
    m.payload[0] = char(op);
    m.payload[1] = char(seq);
    std::memcpy(m.payload.data() + 2, name.constData(), size_t(name.size()));
    m.payload[132] = char(data.size());
    std::memcpy(m.payload.data() + 136, data.constData(), size_t(data.size()));
    m.length = CFileService::kBlockSize;
    return m;
}

QByteArray Frame(int kind, int id, const QByteArray &payload)
{
    return QByteArray(1, char(kind)) + char(id) + payload;
}

class ServerCoreTest : public ::testing::Test
{
protected:
    FakeClient *Connect(unsigned char mode = CClientSocket::ModeNew)
    {
        auto client = std::make_unique<FakeClient>(0);
        FakeClient *raw = client.get();
        if (!core.AddClient(std::move(client)))
            return nullptr;
        raw->SetMode(mode);
        return raw;
    }
    void Framed()
    {
        link.open = true;
        core.SetLinkState(CServerCore::LinkFramed);
    }
    void FromPabx(const QByteArray &unit)
    {
        QByteArray copy = unit;
        copy.append('\0');
        core.OnLinkData(reinterpret_cast<const unsigned char *>(copy.constData()), int(unit.size()));
    }
    void Send(CClientSocket *c, const ServerMessage &m) { core.OnClientMessage(c, m); }
    // The wait on the line that is running lasts ms; it ends now.
    void Elapse(int ms)
    {
        ASSERT_TRUE(core.IsWaiting());
        ASSERT_EQ(host.timers.value(CServerCore::TimerLinkWait), ms);
        core.OnTimer(CServerCore::TimerLinkWait);
    }
    // A monitor said hello and the exchange answered the poll's status on.
    FakeClient *PolledMonitor()
    {
        FakeClient *mon = Connect();
        Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
        FromPabx(Frame(2, 255, QByteArray("\x02\x02\x01", 3)));
        return mon;
    }
    // The pauses of the status dump going out elapse.
    void FinishDump()
    {
        for (int k = 0; k < 100 && host.timers.contains(CLampEngine::TimerDumpPause); ++k)
            core.OnTimer(CLampEngine::TimerDumpPause);
    }
    void Close(FakeClient *c)
    {
        c->SetClosed();
        core.OnClientClosed();
    }
    // The client list's next turn comes.
    void ListTurn()
    {
        host.now += CServerCore::kClientListMs;
        if (host.timers.contains(CServerCore::TimerClientList))
            core.OnTimer(CServerCore::TimerClientList);
    }

    FakeLink link;
    FakeHost host;
    CServerCore core{&link, &host};
};

// A core of its own, with clients from addresses the test names (the fixture's have none).
struct AddressedCore {
    FakeLink link;
    FakeHost host;
    CServerCore core{&link, &host};
    AddressedCore()
    {
        link.open = true;
        core.SetLinkState(CServerCore::LinkFramed);
    }
    // The connection, or nullptr when refused.
    FakeClient *Connect(const QString &from, unsigned char mode = CClientSocket::ModeNew)
    {
        auto client = std::make_unique<FakeClient>(0);
        client->peer = from;
        FakeClient *raw = client.get();
        if (!core.AddClient(std::move(client)))
            return nullptr;
        raw->SetMode(mode);
        return raw;
    }
    void Close(FakeClient *c)
    {
        c->SetClosed();
        core.OnClientClosed();
    }
    void Send(FakeClient *c, const ServerMessage &m) { core.OnClientMessage(c, m); }
    bool Logged(const QString &part) const { return !host.logs.filter(part).isEmpty(); }
};

// ---- client ids and bookkeeping ----

TEST_F(ServerCoreTest, ClientIdsGrowAndAreNotReusedAtOnce)
{
    FakeClient *a = Connect();
    FakeClient *b = Connect();
    FakeClient *c = Connect();
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(b->GetId(), 2);
    EXPECT_EQ(c->GetId(), 3);
    Close(b);
    EXPECT_EQ(core.ClientCount(), 2);
    EXPECT_EQ(Connect()->GetId(), 4);
}

TEST_F(ServerCoreTest, ClientIdsStayWithinOneByteAndNeverCollide)
{
    QList<FakeClient *> clients;
    for (int k = 0; k < 254; ++k)
        clients.append(Connect());
    EXPECT_EQ(clients.last()->GetId(), 254);
    // Every id is taken: the next connection is refused, never given 255 or a duplicate.
    EXPECT_EQ(Connect(), nullptr);
    EXPECT_EQ(core.ClientCount(), 254);
    Close(clients[9]);   // id 10
    Close(clients[2]);   // id 3
    EXPECT_EQ(Connect()->GetId(), 3) << "after 254 the ids start again at 1, skipping those in use";
    EXPECT_EQ(Connect()->GetId(), 10);
    QSet<int> ids;
    for (const auto &cl : core.Clients()) {
        EXPECT_GE(cl->GetId(), 1);
        EXPECT_LE(cl->GetId(), 254);
        ids.insert(cl->GetId());
    }
    EXPECT_EQ(ids.size(), core.ClientCount());
}

TEST_F(ServerCoreTest, ClosedClientsAreRemovedOnePerMessage)
{
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    FakeClient *c = Connect(CClientSocket::ModeConfig);
    a->SetClosed();
    b->SetClosed();
    core.OnClientClosed();
    EXPECT_EQ(core.ClientCount(), 2);
    // The remaining client hears of it.
    EXPECT_EQ(c->TextsOfType(MSG_INFO_FROM_SERVER).first(), "*INFO*CLIENTCONN*START#");
    core.OnClientClosed();
    EXPECT_EQ(core.ClientCount(), 1);
    EXPECT_EQ(core.Clients().front()->GetId(), 3);
    core.OnClientClosed();
    EXPECT_EQ(core.ClientCount(), 1);
}

TEST_F(ServerCoreTest, ListBoxShowsNameOrAddressAndIdentity)
{
    FakeClient *a = Connect();
    FakeClient *b = Connect();
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*192.168.001.010#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*INDEXCLIENT*7#"));
    Send(b, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*UFFICIO#"));
    Send(b, Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*10.0.0.2#"));
    EXPECT_EQ(host.listBox, (QStringList{"192.168.001.010  7", "UFFICIO  "}));
    EXPECT_TRUE(a->TextsOfType(MSG_SERVER_COMMAND).isEmpty()) << "CMDSERV is never answered";
}

// ---- reply text within its payload ----

TEST_F(ServerCoreTest, TextsAreReadWithinTheirPayload)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    // A monitor leaves the length 0: the text counts all the same.
    ServerMessage zeroLength = Text(MSG_SERVER_COMMAND, "*PARCL*12#");
    zeroLength.length = 0;
    Send(a, zeroLength);
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND).last(), "*PARCL*12#");

    // A payload without NUL ends at the payload's end.
    ServerMessage full = ServerMessage::Empty(MSG_SERVER_COMMAND);
    const QByteArray start = "*AGS001*";
    full.payload.fill('v');
    std::memcpy(full.payload.data(), start.constData(), size_t(start.size()));
    full.length = 5000;
    Send(a, full);
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND).last(), "*ER*1#") << "too long for the item";

    ServerMessage fullText = full;
    fullText.type = MSG_PABX_TEXT;
    Send(a, fullText);
    EXPECT_TRUE(link.frames.isEmpty()) << "2048 bytes do not fit a frame";
}

// ---- framed mode and relays ----

TEST_F(ServerCoreTest, TextBeforeFramedModeTriggersTheSwitchAndGoesOnceTheExchangeSaysOk)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkNotFramed);
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_PABX_TEXT, "*PWDP*1234#"));
    EXPECT_TRUE(a->sent.isEmpty());
    EXPECT_TRUE(link.frames.isEmpty());
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeSwitch);
    EXPECT_EQ(host.timers.value(CServerCore::TimerReply), 1000);

    FromPabx("OK");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeFramed);
    // The text waited for the switch: it goes now, without the client sending it again.
    ASSERT_EQ(link.frames.size(), 1);
    EXPECT_EQ(link.frames[0], Frame(1, 1, "*PWDP*1234#"));
    EXPECT_EQ(host.timers.value(CServerCore::TimerReply), 1000);

    FromPabx(Frame(1, 1, "*PRIMARY#"));
    EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*PRIMARY#"});
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerReply));
}

TEST_F(ServerCoreTest, ServerCommandsAreAnsweredBeforeFramedMode)
{
    link.open = true;
    core.SetLinkState(CServerCore::LinkNotFramed);
    FakeClient *a = Connect();
    Send(a, Text(MSG_SERVER_COMMAND, "*NOSUCH#"));
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*ER*01#"});
    EXPECT_TRUE(link.raw.isEmpty());
}

TEST_F(ServerCoreTest, ForwardingKeepsAFramedReceiverRunning)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    link.mode = IPabxLinkControl::ModeFramed;
    Send(a, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_EQ(link.setModeCalls, 0) << "a frame half received for another client survives";
    link.mode = IPabxLinkControl::ModeText;
    Send(a, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeFramed);
    EXPECT_EQ(link.frames.size(), 2);
}

TEST_F(ServerCoreTest, ExitIsForwardedWithoutWatchdog)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_PABX_TEXT, "*EXIT#"));
    EXPECT_EQ(link.frames.size(), 1);
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerReply));
    Send(a, Text(MSG_PABX_TEXT, "*EXIT#*"));
    EXPECT_EQ(host.timers.value(CServerCore::TimerReply), 1000);
}

TEST_F(ServerCoreTest, RepliesFindTheirClientByIdAndFeedTheDataItems)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    core.DataItems().Find("AGS013")->SetValue("note");
    FromPabx(Frame(1, 2, "*123*7#"));
    EXPECT_TRUE(a->sent.isEmpty());
    EXPECT_EQ(b->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*123*7#"});
    EXPECT_EQ(core.DataItems().Find("123")->Value(), "7");
    EXPECT_EQ(core.DataItems().Find("AGS013")->Value(), "");
    FromPabx(Frame(1, 9, "*124*1#")); // nobody has id 9
    EXPECT_EQ(core.DataItems().Find("124")->Value(), "");
    FromPabx(QByteArray(1, '\1')); // too short to be a frame
    EXPECT_EQ(a->sent.size() + b->sent.size(), 1);
}

TEST_F(ServerCoreTest, TrackedTextsSeeTheDataItemsFirst)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_TRACKED_TEXT, "*PARCL*4#"));
    EXPECT_EQ(core.DataItems().Find("PARCL")->Value(), "4");
    EXPECT_TRUE(a->sent.isEmpty()) << "the items' answer is dropped";
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(1, 1, "*PARCL*4#")});
}

TEST_F(ServerCoreTest, MonitoredTextsAndCommandsReachTheMonitors)
{
    Framed();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    ServerMessage monitored = Text(MSG_MONITORED_TEXT, "*205*1#");
    monitored.length = 3; // goes on unchanged
    Send(cfg, monitored);
    ASSERT_EQ(mon->sent.size(), 1);
    EXPECT_EQ(mon->sent[0].type, MSG_MONITORED_TEXT);
    EXPECT_EQ(mon->sent[0].length, 3);
    EXPECT_EQ(mon->sent[0].text, "*205*1#");
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(1, 1, "*205*1#")});

    Send(cfg, Text(MSG_MONITORED_COMMAND, "*PARCL*3#"));
    EXPECT_EQ(mon->sent.last().type, MSG_TRACKED_TEXT);
    EXPECT_EQ(mon->sent.last().text, "*PARCL*3#");
    EXPECT_EQ(cfg->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*3#"});
    EXPECT_TRUE(cfg->TextsOfType(MSG_MONITORED_COMMAND).isEmpty());
}

TEST_F(ServerCoreTest, NumberedSetsAreNotAnswered)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_SERVER_COMMAND, "*123*5#"));
    EXPECT_TRUE(a->sent.isEmpty());
    EXPECT_EQ(core.DataItems().Find("123")->Value(), "5");
}

TEST_F(ServerCoreTest, TextsWhileThePortIsClosedAreRefusedWithTheLinesNotice)
{
    core.SetLinkState(CServerCore::LinkFramed);
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_EQ(a->Types(), QList<int>{MSG_PABX_DISCONNECT});
    EXPECT_TRUE(link.frames.isEmpty());
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerReply));
}

TEST_F(ServerCoreTest, RawPayloadsAreBoundedToAFrame)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Data(MSG_PABX_QUERY, QByteArray(2046, 'q')));
    EXPECT_TRUE(link.frames.isEmpty());
    Send(a, Data(MSG_PABX_QUERY, QByteArray(2045, 'q')));
    ASSERT_EQ(link.frames.size(), 1);
    EXPECT_EQ(link.frames[0].size(), 2047);
    EXPECT_EQ(link.frames[0].left(2), QByteArray("\x03\x01", 2));

    ServerMessage lying = Data(MSG_PABX_QUERY, "12");
    lying.length = 100000;
    Send(a, lying);
    EXPECT_EQ(link.frames.size(), 1);

    Send(a, Data(MSG_PABX_KIND7, "k"));
    EXPECT_EQ(link.frames.last(), Frame(7, 1, "k"));
    Send(a, Data(MSG_BULK_DATA, "bulk"));
    EXPECT_EQ(link.frames.last(), Frame(4, 1, "bulk"));
    EXPECT_EQ(host.timers.value(CServerCore::TimerReply), 4000);
    Send(a, Data(MSG_UNROUTED, "u"));
    EXPECT_EQ(link.frames.size(), 3);
}

// ---- reservation ----

TEST_F(ServerCoreTest, ReservationPassesRawBytesAndKeepsOthersOut)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    link.log.clear();
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    EXPECT_TRUE(link.log.isEmpty()) << "the port stays held through the pause";
    EXPECT_TRUE(link.open);
    EXPECT_TRUE(a->sent.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), QList<QByteArray>{"OK"});
    EXPECT_EQ(link.log, QStringList{"renew"});
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeRaw);
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkRaw);

    Send(b, ServerMessage::Empty(MSG_GOODBYE));
    EXPECT_TRUE(b->sent.isEmpty());
    Send(b, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_EQ(b->Types(), QList<int>{MSG_SERVER_BUSY});
    Send(b, ServerMessage::Empty(MSG_RELEASE_SERVER));
    EXPECT_EQ(b->Types(), (QList<int>{MSG_SERVER_BUSY, MSG_SERVER_BUSY}));

    Send(a, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_TRUE(link.frames.isEmpty());
    Send(a, Data(MSG_PABX_RAW, "\ratd debug\r"));
    EXPECT_EQ(link.raw, QList<QByteArray>{"\ratd debug\r"});

    QByteArray big(3000, 'x');
    big[2999] = 'z';
    FromPabx(big);
    const QList<SentRecord> raw = [&] {
        QList<SentRecord> r;
        for (const SentRecord &s : a->sent)
            if (s.type == MSG_PABX_RAW)
                r.append(s);
        return r;
    }();
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw[0].length + raw[1].length, 3000);
    EXPECT_EQ(raw[0].data + raw[1].data, big);
    EXPECT_TRUE(b->TextsOfType(MSG_PABX_RAW).isEmpty());
}

TEST_F(ServerCoreTest, ReleaseReturnsToFramedMode)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, ServerMessage::Empty(MSG_RELEASE_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RELEASE_SERVER), QList<QByteArray>{"KO"});
    EXPECT_FALSE(core.IsReserved());

    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER)); // again while holding it
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), (QList<QByteArray>{"OK", "OK"}));
    link.raw.clear();
    Send(a, ServerMessage::Empty(MSG_RELEASE_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(a->TextsOfType(MSG_RELEASE_SERVER), (QList<QByteArray>{"KO", "OK"}));
    EXPECT_FALSE(core.IsReserved());
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkNotFramed);
    FromPabx("OK");
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);
}

TEST_F(ServerCoreTest, ReservationNeedsAnOpenPort)
{
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), QList<QByteArray>{"KO"});
    EXPECT_FALSE(core.IsReserved());
}

TEST_F(ServerCoreTest, AReservationWithoutTheLineIsRefusedAndTheLineAskedForAgain)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    // The line hung up and another program holds it now.
    link.lineLost = true;
    link.busy = true;
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), QList<QByteArray>{"KO"});
    EXPECT_FALSE(core.IsReserved());
    EXPECT_NE(core.GetLinkState(), CServerCore::LinkRaw);
    EXPECT_EQ(b->Types(), QList<int>{MSG_PABX_DISCONNECT});
    EXPECT_TRUE(host.timers.contains(CServerCore::TimerReopen));
    link.busy = false;
    core.OnTimer(CServerCore::TimerReopen);
    ASSERT_TRUE(link.open);
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), (QList<QByteArray>{"KO", "OK"}));
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkRaw);
}

TEST_F(ServerCoreTest, ReservingClientLeavingEndsTheReservationAndReturnsToFramedMode)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    link.raw.clear();
    Close(a);
    EXPECT_FALSE(core.IsReserved());
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    EXPECT_EQ(link.mode, IPabxLinkControl::ModeSwitch);
    FromPabx("OK");
    b->sent.clear();
    Send(b, Text(MSG_PABX_TEXT, "*PWDP*#"));
    EXPECT_TRUE(b->Types().isEmpty()) << "served again, no busy answer";
    EXPECT_EQ(link.frames.last(), Frame(1, 2, "*PWDP*#"));
}

// Every id taken, 250 of them by one address: a newcomer from another address takes the
// place of that address's quietest connection, unless it awaits something or holds
// the line, then of the next quietest. Each case checks which connection closed.
TEST_F(ServerCoreTest, WhoMayAndMayNotGiveItsPlaceToANewcomer)
{
    struct Case {
        const char *name;
        // Done to the quietest connection of the address (first), with others at hand.
        std::function<void(CServerCore &, FakeLink &, FakeHost &, FakeClient *first, const QList<FakeClient *> &others)>
            make;
        bool firstGoes;
    };
    auto ask = [](CServerCore &core, FakeClient *c) { core.OnClientMessage(c, Text(MSG_PABX_TEXT, "*340#")); };
    auto answer = [](CServerCore &core, int id) {
        const QByteArray unit = Frame(1, id, "*340*1#") + '\0';
        core.OnLinkData(reinterpret_cast<const unsigned char *>(unit.constData()), int(unit.size()) - 1);
    };
    const QList<Case> cases = {
        {"awaits nothing", [](auto &, auto &, auto &, auto *, auto &) {}, true},
        {"awaits an answer", [&](auto &core, auto &, auto &, auto *first, auto &) { ask(core, first); }, false},
        {"holds a request waiting for its turn",
         [&](auto &core, auto &, auto &, auto *first, auto &others) {
             for (int k = 0; k < CRequestGate::kTotal; ++k)
                 ask(core, others[k / CRequestGate::kPerClient]);
             ask(core, first);
             ASSERT_TRUE(core.Gate().HasParked(first->GetId()));
         },
         false},
        {"holds the line",
         [](auto &core, auto &, auto &host, auto *first, auto &) {
             core.OnClientMessage(first, ServerMessage::Empty(MSG_RESERV_SERVER));
             host.timers.remove(CServerCore::TimerLinkWait);
             core.OnTimer(CServerCore::TimerLinkWait);
             ASSERT_EQ(core.ReservingId(), first->GetId());
         },
         false},
        {"was answered a moment ago",
         [&](auto &core, auto &, auto &host, auto *first, auto &) {
             ask(core, first);
             answer(core, first->GetId());
             host.now += CServerCore::kLateAnswerMs - 1;
         },
         false},
        {"was answered long ago",
         [&](auto &core, auto &, auto &host, auto *first, auto &) {
             ask(core, first);
             answer(core, first->GetId());
             host.now += CServerCore::kLateAnswerMs;
         },
         true},
        {"was heard last",
         [](auto &core, auto &, auto &host, auto *first, auto &) {
             host.now += 1000;
             core.OnClientData(first, Text(MSG_SERVER_COMMAND, "*PARCL#"));
         },
         false},
        {"is in the middle of a download",
         [](auto &core, auto &, auto &, auto *first, auto &) {
             QFile file(core.FileService().Folder() + "/evict.trf");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(3000, 'x'));
             file.close();
             core.OnClientMessage(first, FileBlock(1, 0, "evict.trf", {}));
             ASSERT_TRUE(core.FileService().IsReading(first->GetId()));
         },
         false},
        {"is in the middle of an upload",
         [](auto &core, auto &, auto &, auto *first, auto &) {
             core.OnClientMessage(first, FileBlock(0, 1, "evict.trf", "abc"));
             ASSERT_TRUE(core.FileService().IsWriting(first->GetId()));
         },
         false},
        {"has a record waiting for the end of a wait on the line",
         [](auto &core, auto &, auto &host, auto *first, auto &others) {
             // Another client's release starts the wait (the line held and started afresh).
             core.OnClientMessage(others[0], ServerMessage::Empty(MSG_RESERV_SERVER));
             host.timers.remove(CServerCore::TimerLinkWait);
             core.OnTimer(CServerCore::TimerLinkWait);
             core.OnClientMessage(others[0], ServerMessage::Empty(MSG_RELEASE_SERVER));
             ASSERT_TRUE(core.IsWaiting());
             core.OnClientMessage(first, Text(MSG_PABX_TEXT, "*340#"));
             ASSERT_EQ(core.DeferredCount(), 1);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The connections closed: id, the last record each got (the core outlives none).
        QList<std::pair<int, int>> closed;
        FakeLink link;
        FakeHost host;
        CServerCore core{&link, &host};
        link.open = true;
        core.SetLinkState(CServerCore::LinkFramed);
        QList<FakeClient *> crowd;
        QList<FakeClient *> others;
        for (int k = 0; k < CServerCore::kMaxClientId; ++k) {
            auto client = std::make_unique<FakeClient>(0, CClientSocket::ModeConfig);
            client->onShutDown = [&closed](const FakeClient &f) {
                closed.append({f.GetId(), f.sent.isEmpty() ? 0 : f.sent.last().type});
            };
            client->peer = k < 250 ? "10.0.0.2" : "10.0.0.1";
            (k < 250 ? crowd : others).append(client.get());
            host.now += 10;
            ASSERT_TRUE(core.AddClient(std::move(client)));
        }
        host.now += 60000;
        c.make(core, link, host, crowd[0], others);
        const int gone = (c.firstGoes ? crowd[0] : crowd[1])->GetId();
        auto newcomer = std::make_unique<FakeClient>(0);
        newcomer->peer = "10.0.0.9";
        FakeClient *raw = newcomer.get();
        ASSERT_TRUE(core.AddClient(std::move(newcomer)));
        EXPECT_EQ(closed, (QList<std::pair<int, int>>{{gone, MSG_SERVER_BUSY}}));
        EXPECT_EQ(raw->GetId(), gone) << "the only id free, found by the rotation";
    }
}

// The ids are shared among the addresses connected, the newcomer's counted: one from
// an address within its share takes the place of a connection of the address most
// beyond its share; one past its own share is refused.
TEST_F(ServerCoreTest, TheIdsAreSharedAmongTheAddressesConnectedTheNewcomersCounted)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, int>> holders; // address, connections (254 in all)
        QString newcomer;
        QString gives; // the address whose connection goes; empty: the newcomer is refused
    };
    const QList<Case> cases = {
        {"one address holds every id, a newcomer from another", {{"10.0.0.2", 254}}, "10.0.0.9", "10.0.0.2"},
        {"one address holds every id, a newcomer from it", {{"10.0.0.2", 254}}, "10.0.0.2", {}},
        {"two halves, a third address", {{"10.0.0.2", 127}, {"10.0.0.3", 127}}, "10.0.0.9", "10.0.0.2"},
        {"two halves, a newcomer from one", {{"10.0.0.2", 127}, {"10.0.0.3", 127}}, "10.0.0.3", {}},
        {"within its share with the newcomer", {{"10.0.0.2", 128}, {"10.0.0.3", 126}}, "10.0.0.3", "10.0.0.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString gone; // outlives the core, whose end closes the rest
        AddressedCore a;
        QList<FakeClient *> all;
        for (const auto &[address, count] : c.holders) {
            for (int k = 0; k < count; ++k) {
                a.host.now += 10;
                all.append(a.Connect(address, CClientSocket::ModeConfig));
            }
        }
        ASSERT_EQ(a.core.ClientCount(), CServerCore::kMaxClientId);
        a.host.now += 60000;
        for (FakeClient *f : std::as_const(all))
            f->onShutDown = [&gone](const FakeClient &f) { gone = f.peer; };
        FakeClient *served = a.Connect(c.newcomer);
        EXPECT_EQ(served != nullptr, !c.gives.isEmpty());
        EXPECT_EQ(gone, c.gives);
        EXPECT_EQ(a.core.ClientCount(), CServerCore::kMaxClientId);
    }
}

// ---- INFO texts ----

TEST_F(ServerCoreTest, IdentityCommandSendsTheClientListToEveryNonMonitor)
{
    Framed();
    FakeClient *a = Connect();
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    FakeClient *fresh = Connect();
    Send(mon, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*LAMP#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*PC1#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*10.0.0.1#"));
    const int refreshes = host.listBoxRefreshes;
    Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    const QList<QByteArray> expected = {"*INFO*CLIENTCONN*START#", "*CFG*PC1*10.0.0.1*ADMIN#", "*LMP*LAMP**#",
                                        "*INFO*CLIENTCONN*END#"};
    EXPECT_EQ(a->TextsOfType(MSG_INFO_FROM_SERVER), expected);
    EXPECT_EQ(fresh->TextsOfType(MSG_INFO_FROM_SERVER), expected);
    EXPECT_TRUE(mon->TextsOfType(MSG_INFO_FROM_SERVER).isEmpty());
    EXPECT_GT(host.listBoxRefreshes, refreshes);
    EXPECT_TRUE(a->TextsOfType(MSG_SERVER_COMMAND).isEmpty());

    // A remote configuration client is not listed.
    ListTurn();
    Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*CFGREMOTE#"));
    EXPECT_EQ(a->TextsOfType(MSG_INFO_FROM_SERVER).mid(4),
              (QList<QByteArray>{"*INFO*CLIENTCONN*START#", "*LMP*LAMP**#", "*INFO*CLIENTCONN*END#"}));
}

TEST_F(ServerCoreTest, LongNamesAddressesAndIdentitiesAreCutSoTheListKeepsEveryClient)
{
    struct Case {
        QByteArray name, address, listedName, listedAddress;
    };
    const QByteArray longName(2000, 'n');
    const QByteArray longAddress(2000, '1');
    const QList<Case> cases = {
        {"PC1", "192.168.001.010", "PC1", "192.168.001.010"},
        {longName, "192.168.001.010", longName.left(299), "192.168.001.010"},
        {"PC1", longAddress, "PC1", longAddress.left(15)},
        {longName, longAddress, longName.left(299), longAddress.left(15)},
        {QByteArray(299, 'x'), "1.2.3.4", QByteArray(299, 'x'), "1.2.3.4"},
    };
    Framed();
    for (const Case &c : cases) {
        SCOPED_TRACE((QByteArray::number(c.name.size()) + "/" + QByteArray::number(c.address.size())).toStdString());
        FakeClient *other = Connect();
        Send(other, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*OTHER#"));
        ListTurn();
        Send(other, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
        FakeClient *a = Connect();
        Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*" + c.name + "#"));
        Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*" + c.address + "#"));
        ListTurn();
        other->sent.clear();
        Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray(2000, '7') + "#"));
        ListTurn();
        const QList<QByteArray> expected = {
            "*INFO*CLIENTCONN*START#", "*CFG*OTHER**ADMIN#",
            "*CFG*" + c.listedName + "*" + c.listedAddress + "*" + QByteArray(256, '7') + "#", "*INFO*CLIENTCONN*END#"};
        EXPECT_EQ(other->TextsOfType(MSG_INFO_FROM_SERVER), expected);
        Close(a);
        Close(other);
    }
}

// The list goes to every client but the monitors each time it is sent, rows changed
// or not; to one client at most every kClientListMs, as it stands when its turn comes.
TEST_F(ServerCoreTest, TheClientListGoesToEveryNonMonitorEachTimeAndToOneAtMostEveryQuarterSecond)
{
    Framed();
    FakeClient *a = Connect();
    FakeClient *b = Connect();
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    auto lists = [](FakeClient *c) {
        return int(c->TextsOfType(MSG_INFO_FROM_SERVER).count("*INFO*CLIENTCONN*START#"));
    };
    const int quarter = CServerCore::kClientListMs;
    Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    EXPECT_EQ(lists(a), 1) << "at once";
    EXPECT_EQ(lists(b), 1);
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerClientList));

    // Repeated within the quarter: one more each when the turn comes, never none.
    host.now += quarter / 5;
    for (int k = 0; k < 5; ++k)
        Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    EXPECT_EQ(lists(a), 1);
    EXPECT_EQ(host.timers.value(CServerCore::TimerClientList), quarter - quarter / 5);
    host.now += quarter - quarter / 5;
    core.OnTimer(CServerCore::TimerClientList);
    EXPECT_EQ(lists(a), 2);
    EXPECT_EQ(lists(b), 2);
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerClientList));
    host.now += 10 * quarter;
    Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    EXPECT_EQ(lists(a), 3) << "the same rows, long after: at once";
    EXPECT_EQ(lists(b), 3);

    // Changes in quick succession: a newcomer's list at once, the others' with the
    // last state at their turn.
    host.now += quarter / 5;
    FakeClient *c = Connect();
    Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*012#"));
    EXPECT_EQ(lists(c), 1);
    Send(mon, Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*LAMP#"));
    Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    Close(b);
    EXPECT_EQ(lists(a), 3);
    host.now += quarter - quarter / 5;
    core.OnTimer(CServerCore::TimerClientList);
    const QList<QByteArray> expected = {"*INFO*CLIENTCONN*START#", "*CFG***ADMIN#", "*LMP*LAMP**#", "*CFG***012#",
                                        "*INFO*CLIENTCONN*END#"};
    EXPECT_EQ(lists(a), 4);
    EXPECT_EQ(a->TextsOfType(MSG_INFO_FROM_SERVER).mid(4 + 4 + 4), expected);
    EXPECT_EQ(host.timers.value(CServerCore::TimerClientList), quarter / 5) << "c's turn comes later";
    host.now += quarter / 5;
    core.OnTimer(CServerCore::TimerClientList);
    EXPECT_EQ(lists(c), 2);
    EXPECT_EQ(c->TextsOfType(MSG_INFO_FROM_SERVER).mid(5), expected);
    EXPECT_TRUE(mon->TextsOfType(MSG_INFO_FROM_SERVER).isEmpty());
}

// What one address makes the server repeat to the others (transfer notices, texts
// relayed to the monitors) is charged to the address, whatever connections it comes
// by: 40 at once and 8 a second after that. Past it the connection is cut off and
// neither served nor answered any more, the address's new connections are refused for
// a minute, and what its other connections send is not repeated.
TEST_F(ServerCoreTest, WhatOneAddressMakesTheServerRepeatIsChargedToItWhateverConnectionsItComesBy)
{
    struct Case {
        const char *name;
        ServerMessage record;
        // What a reader gets for it (its client lists aside).
        int readerType;
        QByteArray readerText;
        unsigned char readerMode;
    };
    const QList<Case> cases = {
        {"transfer notices", Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"), MSG_INFO_FROM_SERVER, "*CLIENTTX*START***#",
         CClientSocket::ModeConfig},
        {"type-5 texts for the monitors", Text(MSG_MONITORED_COMMAND, "*CMDSERV*NAMECLIENT*X#"), MSG_TRACKED_TEXT,
         "*CMDSERV*NAMECLIENT*X#", CClientSocket::ModeMonitor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddressedCore a;
        FakeClient *reader = a.Connect("10.0.0.1", c.readerMode);
        auto got = [&] { return reader->TextsOfType(c.readerType).count(c.readerText); };
        auto send = [&](FakeClient *from, int n) {
            for (int k = 0; k < n; ++k) {
                const qsizetype asked = a.link.frames.size();
                a.Send(from, c.record);
                if (a.link.frames.size() > asked) {
                    QByteArray answer = Frame(1, from->GetId(), "*630*1#");
                    answer.append('\0');
                    a.core.OnLinkData(reinterpret_cast<const unsigned char *>(answer.constData()),
                                      int(answer.size() - 1));
                }
            }
        };

        // At the allowed pace, over connection after connection, for long: all of it goes.
        FakeClient *steady = nullptr;
        for (int k = 0; k < 160; ++k) {
            if (k % 10 == 0) {
                if (steady)
                    a.Close(steady);
                steady = a.Connect("10.0.0.9");
                ASSERT_TRUE(steady);
            }
            a.host.now += 125;
            send(steady, 1);
        }
        EXPECT_EQ(got(), 160);
        EXPECT_FALSE(steady->cutOff);
        a.Close(steady);
        reader->sent.clear();

        // 40 at once, the connection closed, another from the same address: no more.
        FakeClient *first = a.Connect("10.0.0.7");
        send(first, 40);
        EXPECT_EQ(got(), 40);
        EXPECT_FALSE(first->cutOff);
        a.Close(first);
        FakeClient *second = a.Connect("10.0.0.7");
        FakeClient *sibling = a.Connect("10.0.0.7");
        ASSERT_TRUE(second && sibling);
        send(second, 1);
        EXPECT_TRUE(second->cutOff);
        ASSERT_FALSE(second->sent.isEmpty());
        EXPECT_EQ(second->sent.last().type, MSG_SERVER_BUSY) << "told why, the last it gets";
        EXPECT_TRUE(second->sent.last().text.contains("troppi avvisi")) << second->sent.last().text.toStdString();
        EXPECT_FALSE(reader->cutOff);
        EXPECT_EQ(got(), 40);
        EXPECT_TRUE(a.Logged("troppi avvisi")) << a.host.logs.join('\n').toStdString();
        EXPECT_TRUE(a.Logged("da 10.0.0.7: le sue nuove connessioni sono rifiutate per 60 s"))
            << a.host.logs.join('\n').toStdString();

        // Cut off: neither served nor answered, whatever it sends.
        second->sent.clear();
        const qsizetype frames = a.link.frames.size();
        a.Send(second, Text(MSG_SERVER_COMMAND, "*PARCL#"));
        a.Send(second, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
        a.Send(second, Text(MSG_PABX_TEXT, "*340#"));
        a.Send(second, ServerMessage::Empty(MSG_MONITOR_HELLO));
        EXPECT_TRUE(second->sent.isEmpty());
        EXPECT_NE(second->m_identity, "ADMIN");
        EXPECT_EQ(a.link.frames.size(), frames) << "nothing went to the exchange";
        // Its address's other connection is served, its notices go to nobody.
        send(sibling, 3);
        EXPECT_EQ(got(), 40);
        EXPECT_FALSE(sibling->cutOff);
        a.Send(sibling, Text(MSG_SERVER_COMMAND, "*PARCL#"));
        EXPECT_FALSE(sibling->TextsOfType(MSG_SERVER_COMMAND).isEmpty());

        // New connections from it are refused for a minute; others' are taken.
        a.host.now += 59999;
        EXPECT_FALSE(a.Connect("10.0.0.7"));
        EXPECT_TRUE(a.Connect("10.0.0.8"));
        a.host.now += 1;
        FakeClient *back = a.Connect("10.0.0.7");
        ASSERT_TRUE(back);

        // Full again after the minute: 40 at once, then 8 a second.
        send(back, 40);
        a.host.now += 1000;
        send(back, 8);
        EXPECT_FALSE(back->cutOff);
        EXPECT_EQ(got(), 88);
        send(back, 1);
        EXPECT_TRUE(back->cutOff);
        EXPECT_EQ(got(), 88);
    }
}

// Type-4 texts go to the exchange, and unchanged to every monitor: charged to their
// sender's allowance as type-5 ones are, but only to its spare half (20 at once and 8 a
// second for one program). They are the client's own requests (a whole receive sends
// hundreds): past it they still go to the exchange but not to the monitors, nobody is
// cut off or barred for them, and the notices of the transfers they belong to all go.
TEST_F(ServerCoreTest, TypeFourTextsReachTheMonitorsWithinTheirSendersAllowanceAndLeaveItsNoticesTheirs)
{
    AddressedCore a;
    FakeClient *monitor = a.Connect("10.0.0.1");
    a.Send(monitor, ServerMessage::Empty(MSG_MONITOR_HELLO));
    FakeClient *other = a.Connect("10.0.0.1");
    a.Send(other, ServerMessage::Empty(MSG_MONITOR_HELLO));
    FakeClient *reader = a.Connect("10.0.0.2");
    a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    FakeClient *sender = a.Connect("10.0.0.7");
    a.Send(sender, Text(MSG_SERVER_COMMAND, "*IDCL*100#"));
    auto relayed = [&] { return int(monitor->TextsOfType(MSG_MONITORED_TEXT).size()); };
    auto send = [&](int n) {
        for (int k = 0; k < n; ++k) {
            const qsizetype asked = a.link.frames.size();
            a.Send(sender, Text(MSG_MONITORED_TEXT, "*630#"));
            ASSERT_EQ(a.link.frames.size(), asked + 1) << "it goes to the exchange";
            QByteArray answer = Frame(1, sender->GetId(), "*630*1#");
            answer.append('\0');
            a.core.OnLinkData(reinterpret_cast<const unsigned char *>(answer.constData()), int(answer.size() - 1));
        }
    };
    ASSERT_NO_FATAL_FAILURE(send(50));
    EXPECT_EQ(relayed(), 20);
    a.host.now += 1000;
    ASSERT_NO_FATAL_FAILURE(send(10));
    EXPECT_EQ(relayed(), 28);
    EXPECT_EQ(sender->TextsOfType(MSG_PABX_TEXT).size(), 60) << "every one answered";

    // A receive and a send at once, each of 60 texts, announced as the client does.
    reader->sent.clear();
    for (const char *phase : {"RX", "TX"}) {
        a.Send(sender, Text(MSG_SERVER_COMMAND, QByteArray("*CMDSERV*START") + phase + "#"));
        a.Send(sender, Text(MSG_MONITORED_COMMAND, "*PARCL#"));
        ASSERT_NO_FATAL_FAILURE(send(60));
        a.Send(sender, Text(MSG_SERVER_COMMAND, QByteArray("*CMDSERV*END") + phase + "#"));
    }
    QList<QByteArray> notices = reader->TextsOfType(MSG_INFO_FROM_SERVER);
    notices.removeIf([](const QByteArray &t) { return !t.startsWith("*CLIENT"); });
    EXPECT_EQ(notices,
              (QList<QByteArray>{"*CLIENTRX*START**CFG*100#", "*CLIENTRX*END**CFG*100#", "*CLIENTTX*START**CFG*100#",
                                 "*CLIENTTX*END**CFG*100#"}));
    EXPECT_EQ(monitor->TextsOfType(MSG_TRACKED_TEXT).count("*PARCL#"), 2);
    EXPECT_FALSE(sender->cutOff);
    EXPECT_FALSE(a.Logged("troppi avvisi")) << a.host.logs.join('\n').toStdString();
    EXPECT_TRUE(a.Connect("10.0.0.7")) << "nobody is barred for them";
}

// A refused connection is told why in a busy record, and closed.
TEST_F(ServerCoreTest, AConnectionFromABarredAddressIsToldWhyAndClosed)
{
    AddressedCore a;
    FakeClient *flooder = a.Connect("10.0.0.7");
    for (int k = 0; k <= 40; ++k)
        a.Send(flooder, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
    ASSERT_TRUE(flooder->cutOff);
    QList<SentRecord> told;
    auto client = std::make_unique<FakeClient>(0);
    client->peer = "10.0.0.7";
    bool shut = false;
    client->onShutDown = [&](const FakeClient &f) {
        told = f.sent;
        shut = true;
    };
    EXPECT_FALSE(a.core.AddClient(std::move(client)));
    EXPECT_TRUE(shut);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].type, MSG_SERVER_BUSY);
    EXPECT_TRUE(told[0].text.contains("troppi avvisi")) << told[0].text.toStdString();
}

// The client list that an address's connections make the server send (their identities,
// hellos and leaving) is charged to the address, 8 at once and one every 5 s
// after that, whatever programs it shows; past it the list waits for the address's
// next one, unless another goes first. Nothing is cut off for it.
TEST_F(ServerCoreTest, TheClientListsAnAddressCausesAreChargedToItAndPastItsAllowanceWait)
{
    struct Case {
        const char *name;
        // The n-th thing of the address's (from 0) that sends the list; one that
        // leaves is nulled in own (the core deletes it).
        std::function<void(AddressedCore &, QList<FakeClient *> &, int n)> event;
        // Connections of the address there before: listed or not.
        int before;
        unsigned char beforeMode;
        // Lists that go at once of the twelve.
        int atOnce;
    };
    const QList<Case> cases = {
        {"identities of new connections",
         [](AddressedCore &a, QList<FakeClient *> &own, int n) {
             own.append(a.Connect("10.0.0.7"));
             a.Send(own.last(), Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + n) + "#"));
         },
         0, CClientSocket::ModeNew, 8},
        {"hellos of new monitors",
         [](AddressedCore &a, QList<FakeClient *> &own, int) {
             own.append(a.Connect("10.0.0.7"));
             a.Send(own.last(), ServerMessage::Empty(MSG_MONITOR_HELLO));
         },
         0, CClientSocket::ModeNew, 8},
        {"listed connections leaving",
         [](AddressedCore &a, QList<FakeClient *> &own, int n) { a.Close(std::exchange(own[n], nullptr)); }, 12,
         CClientSocket::ModeConfig, 8},
        {"connections that said nothing leaving",
         [](AddressedCore &a, QList<FakeClient *> &own, int n) { a.Close(std::exchange(own[n], nullptr)); }, 12,
         CClientSocket::ModeNew, 8},
        {"one connection coming with its identity and going, again and again",
         [](AddressedCore &a, QList<FakeClient *> &own, int n) {
             if (n % 2) {
                 a.Close(std::exchange(own.last(), nullptr));
                 return;
             }
             own.append(a.Connect("10.0.0.7"));
             a.Send(own.last(), Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + n) + "#"));
         },
         0, CClientSocket::ModeNew, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddressedCore a;
        FakeClient *reader = a.Connect("10.0.0.1");
        a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
        QList<FakeClient *> own;
        for (int k = 0; k < c.before; ++k)
            own.append(a.Connect("10.0.0.7", c.beforeMode));
        auto lists = [&] { return int(reader->TextsOfType(MSG_INFO_FROM_SERVER).count("*INFO*CLIENTCONN*START#")); };
        const int before = lists();
        // Twelve, a quarter of a second apart: the reader's turn has come each time.
        for (int n = 0; n < 12; ++n) {
            a.host.now += 250;
            if (a.host.timers.contains(CServerCore::TimerClientList))
                a.core.OnTimer(CServerCore::TimerClientList);
            c.event(a, own, n);
        }
        EXPECT_EQ(lists() - before, c.atOnce);
        for (FakeClient *f : std::as_const(own))
            EXPECT_TRUE(!f || !f->cutOff);
        EXPECT_TRUE(a.Connect("10.0.0.7")) << "nobody is barred for it";
        // The ninth goes when the address has one again: 5 s after its first was drawn.
        ASSERT_TRUE(a.host.timers.contains(CServerCore::TimerSenderLists));
        const qint64 due = 250 + 5000;
        EXPECT_EQ(a.host.now + a.host.timers.value(CServerCore::TimerSenderLists), due);
        a.host.now = due - 1;
        a.core.OnTimer(CServerCore::TimerSenderLists);
        EXPECT_EQ(lists() - before, 8);
        a.host.now = due;
        if (a.host.timers.contains(CServerCore::TimerSenderLists))
            a.core.OnTimer(CServerCore::TimerSenderLists);
        EXPECT_EQ(lists() - before, 9) << "the list as it stands now, once";
        EXPECT_FALSE(a.host.timers.contains(CServerCore::TimerSenderLists));
        const QList<QByteArray> texts = reader->TextsOfType(MSG_INFO_FROM_SERVER);
        const QList<QByteArray> last = texts.mid(texts.lastIndexOf("*INFO*CLIENTCONN*START#"));
        EXPECT_EQ(last.first(), "*INFO*CLIENTCONN*START#");
        EXPECT_EQ(last.last(), "*INFO*CLIENTCONN*END#");
        const auto listed = std::count_if(
            own.begin(), own.end(), [](const FakeClient *f) { return f && f->GetMode() != CClientSocket::ModeNew; });
        EXPECT_EQ(last.size(), 1 + 1 + listed + 1) << "the reader and every one of the address's still there";
    }
}

// An address's notices are allowed 40 at once for each of its programs the others see
// (configuration clients and monitors still connected), at most kMostPrograms of them
// and one at least: connections that never said who they are are no programs, however
// many it holds.
TEST_F(ServerCoreTest, AnAddressIsAllowedNoticesForTheProgramsItShowsNotForItsSilentConnections)
{
    struct Case {
        const char *name;
        int clients;
        int monitors;
        int silent;
        int allowed;
    };
    const QList<Case> cases = {
        {"ten connections that said nothing", 0, 0, 10, 40},
        {"a client and ten connections that said nothing", 1, 0, 10, 40},
        {"two clients, a monitor and ten that said nothing", 2, 1, 10, 120},
        {"three clients and three monitors", 3, 3, 0, 40 * CServerCore::kMostPrograms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddressedCore a;
        FakeClient *reader = a.Connect("10.0.0.1");
        a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
        QList<FakeClient *> own;
        for (int n = 0; n < c.clients + c.monitors + c.silent; ++n) {
            own.append(a.Connect("10.0.0.7"));
            ASSERT_TRUE(own.last());
            if (n < c.clients)
                a.Send(own.last(), Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + n) + "#"));
            else if (n < c.clients + c.monitors)
                a.Send(own.last(), ServerMessage::Empty(MSG_MONITOR_HELLO));
        }
        // Round all of them, the silent ones first, until one is cut off.
        std::reverse(own.begin(), own.end());
        int sent = 0;
        for (; sent < 1000; ++sent) {
            FakeClient *from = own[sent % own.size()];
            a.Send(from, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
            if (from->cutOff)
                break;
        }
        EXPECT_EQ(sent, c.allowed);
        const QList<QByteArray> got = reader->TextsOfType(MSG_INFO_FROM_SERVER);
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const QByteArray &t) { return t.startsWith("*CLIENTTX"); }),
                  c.allowed);
    }
}

// A client list costs its address one for each 32 clients it lists, a part of 32
// counted whole: with 34 listed each costs two of the address's 8, so four go at once
// and the next when two are refilled (10 s after the first), carrying all of them.
TEST_F(ServerCoreTest, AListOfMoreThanThirtyTwoClientsCostsTheAddressOneForEachThirtyTwoBegun)
{
    AddressedCore a;
    auto turn = [&](int ms) {
        a.host.now += ms;
        for (int id : {int(CServerCore::TimerClientList), int(CServerCore::TimerSenderLists)}) {
            if (a.host.Due(id))
                a.core.OnTimer(id);
        }
    };
    FakeClient *reader = a.Connect("10.0.0.1");
    a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    // 32 more, each of its own PC: 33 listed.
    for (int n = 0; n < 32; ++n) {
        FakeClient *c = a.Connect(QStringLiteral("10.0.1.%1").arg(n + 1));
        ASSERT_TRUE(c);
        a.Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(200 + n) + "#"));
        turn(250);
    }
    for (int k = 0; k < 40; ++k)
        turn(250);
    ASSERT_FALSE(a.host.timers.contains(CServerCore::TimerSenderLists));
    auto lists = [&] { return int(reader->TextsOfType(MSG_INFO_FROM_SERVER).count("*INFO*CLIENTCONN*START#")); };
    const int before = lists();
    // The address's six logins, each list of 34 to 39 clients.
    const qint64 first = a.host.now;
    for (int n = 0; n < 6; ++n) {
        FakeClient *c = a.Connect("10.0.0.7");
        a.Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + n) + "#"));
        turn(250);
    }
    EXPECT_EQ(lists() - before, 4);
    ASSERT_TRUE(a.host.timers.contains(CServerCore::TimerSenderLists));
    EXPECT_EQ(a.host.setAt.value(CServerCore::TimerSenderLists) + a.host.timers.value(CServerCore::TimerSenderLists),
              first + 10000);
    while (a.host.now < first + 10000)
        turn(250);
    EXPECT_EQ(lists() - before, 5) << "it goes when the address has two again";
    const QList<QByteArray> texts = reader->TextsOfType(MSG_INFO_FROM_SERVER);
    EXPECT_EQ(texts.size() - texts.lastIndexOf("*INFO*CLIENTCONN*START#"), 1 + 39 + 1) << "every login listed";
}

// Sixteen monitors and sixteen configuration clients on one PC (one address) at their
// honest pace, for two minutes: the monitors' notices of each status dump and the
// clients' logins and transfers all reach the reader, nobody is cut off or barred, and
// the list of their logins goes within the address's wait. One of them flooding is
// still cut off within what the address's programs together may send.
TEST_F(ServerCoreTest, SixteenMonitorsAndSixteenClientsOnOnePcAreNeverBarredAndAFloodStillIs)
{
    AddressedCore a;
    FakeClient *reader = a.Connect("10.0.0.1");
    a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    QList<FakeClient *> monitors;
    QList<FakeClient *> clients;
    auto turn = [&](int ms) {
        a.host.now += ms;
        for (int id : {int(CServerCore::TimerClientList), int(CServerCore::TimerSenderLists)}) {
            if (a.host.Due(id))
                a.core.OnTimer(id);
        }
    };
    for (int n = 0; n < 16; ++n) {
        turn(250);
        monitors.append(a.Connect("10.0.0.7"));
        a.Send(monitors.last(), ServerMessage::Empty(MSG_MONITOR_HELLO));
        turn(250);
        clients.append(a.Connect("10.0.0.7"));
        a.Send(clients.last(), Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + n) + "#"));
    }
    // The lists past the address's allowance wait for its next one: within 10 s.
    for (int k = 0; k < 40 && a.host.timers.contains(CServerCore::TimerSenderLists); ++k)
        turn(250);
    turn(250);
    const QList<QByteArray> texts = reader->TextsOfType(MSG_INFO_FROM_SERVER);
    const QList<QByteArray> last = texts.mid(texts.lastIndexOf("*INFO*CLIENTCONN*START#"));
    EXPECT_EQ(last.size(), 1 + 1 + 32 + 1) << "every login listed";
    EXPECT_FALSE(a.host.timers.contains(CServerCore::TimerSenderLists));

    auto notices = [&] {
        const QList<QByteArray> got = reader->TextsOfType(MSG_INFO_FROM_SERVER);
        return int(std::count_if(got.begin(), got.end(), [](const QByteArray &t) { return t.startsWith("*CLIENT"); }));
    };
    const int before = notices();
    int sent = 0;
    // A dump every 1.2 s (the server's fastest: a second after each dump's end, and the
    // dump's own records), its start and end said by each monitor; a transfer by one
    // client or another every 2.4 s.
    for (int step = 0; step < 100; ++step) {
        turn(1000);
        for (FakeClient *m : std::as_const(monitors)) {
            a.Send(m, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#"));
            ++sent;
        }
        turn(200);
        for (FakeClient *m : std::as_const(monitors)) {
            a.Send(m, Text(MSG_SERVER_COMMAND, "*CMDSERV*ENDRX#"));
            ++sent;
        }
        if (step % 2 == 0) {
            FakeClient *c = clients[(step / 2) % 16];
            a.Send(c, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
            a.Send(c, Text(MSG_SERVER_COMMAND, "*CMDSERV*ENDTX#"));
            sent += 2;
        }
    }
    EXPECT_EQ(notices() - before, sent);
    for (FakeClient *f : monitors + clients)
        ASSERT_FALSE(f->cutOff);
    EXPECT_FALSE(a.Logged("troppi avvisi")) << a.host.logs.join('\n').toStdString();

    // One of them floods: cut off within what the address's programs may send at once.
    FakeClient *flooder = clients.first();
    const int flooded = notices();
    for (int k = 0; k < CServerCore::kMostPrograms * 40 + 1 && !flooder->cutOff; ++k)
        a.Send(flooder, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
    EXPECT_TRUE(flooder->cutOff);
    EXPECT_LE(notices() - flooded, CServerCore::kMostPrograms * 40);
    EXPECT_FALSE(a.Connect("10.0.0.7"));
}

// Sixteen monitors and sixteen configuration clients of one PC, all started within 3 s
// as after a server restart, every client receiving the whole programming at once and
// then sending it back, again and again, for two minutes of the test's clock: a
// programming of 600 items, a third of them type-4 texts and one a type-5 one, each
// sent when the one before was answered, the exchange answering one text every 5 ms.
// The type-4 texts relayed to the monitors never leave the transfers' notices and the
// monitors' without their allowance: nobody is cut off, barred or refused, and every
// notice reaches the reader. A flood from one of them is still cut off.
TEST_F(ServerCoreTest, SixteenMonitorsAndSixteenClientsOfOnePcReceivingAndSendingAtOnceAreNeverCutOff)
{
    constexpr qint64 kStepMs = 5;
    constexpr qint64 kRunMs = 120000;
    constexpr int kItems = 600;
    AddressedCore a;
    const QString pc = QStringLiteral("10.0.0.7");
    FakeClient *reader = a.Connect("10.0.0.1");
    a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    // The n-th item's read or write: the first a type-5 text, every third a type-4 one.
    auto item = [](int n, bool write) {
        const QByteArray code = "*" + QByteArray::number(500 + n);
        return Text(n == 0           ? MSG_MONITORED_COMMAND
                        : n % 3 == 1 ? MSG_MONITORED_TEXT
                                     : MSG_PABX_TEXT,
                    n == 0      ? QByteArray("*PARCL#")
                        : write ? code + "*1#"
                                : code + "#");
    };
    struct Programmer {
        FakeClient *client = nullptr;
        bool sending = false;
        int next = -1; // -1: its notice of the start goes next; kItems: of the end
        bool asked = false;
        qsizetype seen = 0; // of its records, those looked at
        int transfers = 0;
    };
    std::vector<Programmer> programmers;
    QList<FakeClient *> monitors;
    int notices = 0;
    auto notice = [&](FakeClient *c, const QByteArray &what) {
        a.Send(c, Text(MSG_SERVER_COMMAND, "*CMDSERV*" + what + "#"));
        ++notices;
    };
    // Its next step, once what it asked was answered.
    auto work = [&](Programmer &p) {
        for (; p.seen < p.client->sent.size(); ++p.seen) {
            const int type = p.client->sent[p.seen].type;
            if (type == MSG_PABX_TEXT || type == MSG_SERVER_COMMAND)
                p.asked = false;
        }
        if (p.asked)
            return;
        const QByteArray phase = p.sending ? "TX" : "RX";
        if (p.next < 0) {
            notice(p.client, "START" + phase);
        } else if (p.next == kItems) {
            notice(p.client, "END" + phase);
            p.sending = !p.sending;
            p.next = -1;
            ++p.transfers;
            return;
        } else {
            p.asked = true;
            a.Send(p.client, item(p.next, p.sending));
        }
        ++p.next;
    };
    qsizetype answered = 0;
    int refused = 0;
    for (qint64 t = 0; t < kRunMs; t += kStepMs) {
        a.host.now = t;
        for (int id : {int(CServerCore::TimerClientList), int(CServerCore::TimerSenderLists)}) {
            if (a.host.Due(id))
                a.core.OnTimer(id);
        }
        // One of the 32 starts every 90 ms, monitors and clients in turn.
        if (t % 90 == 0 && monitors.size() + qsizetype(programmers.size()) < 32) {
            FakeClient *c = a.Connect(pc);
            if (!c) {
                ++refused;
            } else if (monitors.size() == qsizetype(programmers.size())) {
                a.Send(c,
                       Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*M" + QByteArray::number(monitors.size()) + "#"));
                a.Send(c, ServerMessage::Empty(MSG_MONITOR_HELLO));
                monitors.append(c);
            } else {
                a.Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + programmers.size()) + "#"));
                programmers.push_back({c});
                programmers.back().seen = c->sent.size();
            }
        }
        // A status dump every 1.2 s, its start and end said by each monitor.
        if (t % 1200 == 0 || t % 1200 == 200) {
            for (FakeClient *m : std::as_const(monitors))
                notice(m, t % 1200 == 0 ? "STARTRX" : "ENDRX");
        }
        // Now and then another program of the PC starts and goes at once.
        if (t % 10000 == 5000) {
            if (FakeClient *c = a.Connect(pc))
                a.Close(c);
            else
                ++refused;
        }
        // The exchange answers the oldest text it was sent.
        while (answered < a.link.frames.size()) {
            const QByteArray frame = a.link.frames[answered++];
            if (frame.size() < 3 || frame[0] != char(PABX_FRAME_TEXT))
                continue;
            QByteArray answer = Frame(1, static_cast<unsigned char>(frame[1]), frame.mid(2).chopped(1) + "*1#");
            answer.append('\0');
            a.core.OnLinkData(reinterpret_cast<const unsigned char *>(answer.constData()), int(answer.size() - 1));
            break;
        }
        for (Programmer &p : programmers)
            work(p);
    }
    const auto cutOff = [](const FakeClient *c) { return c->cutOff; };
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(std::none_of(monitors.begin(), monitors.end(), cutOff));
    for (const Programmer &p : programmers) {
        EXPECT_FALSE(p.client->cutOff);
        EXPECT_GE(p.transfers, 2) << "each received all and sent it back";
    }
    EXPECT_EQ(programmers.size(), 16u);
    EXPECT_FALSE(a.Logged("troppi avvisi")) << a.host.logs.join('\n').toStdString();
    const QList<QByteArray> got = reader->TextsOfType(MSG_INFO_FROM_SERVER);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const QByteArray &t) { return t.startsWith("*CLIENT"); }),
              notices)
        << "every notice reached the reader";
    EXPECT_GT(monitors.first()->TextsOfType(MSG_MONITORED_TEXT).size(), 0) << "type-4 texts still reach the monitors";

    // One of them floods (a monitor: no request of its waits for the exchange): cut off
    // within what the address's programs may send at once.
    FakeClient *flooder = monitors.first();
    for (int k = 0; k < CServerCore::kMostPrograms * 40 + 1 && !flooder->cutOff; ++k)
        a.Send(flooder, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
    EXPECT_TRUE(flooder->cutOff);
    EXPECT_FALSE(a.Connect(pc));
}

// Twenty-four lamp monitors of one computer (a terminal server, one monitor for each
// operator), nothing else of it connected, for two minutes of the test's clock: the
// exchange answers every poll, the server sends a status dump every 1.2 s, and each
// monitor says the start and the end of every dump it gets. They never use more than
// their address may: nobody is cut off or barred, whatever their number. What a reader
// elsewhere is told of them stays under 0.1 MB/s, each start with its end; a monitor
// that says starts no dump explains is still cut off.
TEST_F(ServerCoreTest, TwentyFourMonitorsOfOnePcAnsweringEveryDumpAreNeverCutOff)
{
    constexpr qint64 kStepMs = 10;
    constexpr qint64 kRunMs = 120000;
    constexpr int kMonitors = 24;
    AddressedCore a;
    FakeClient *reader = a.Connect("10.0.0.1");
    a.Send(reader, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    QList<FakeClient *> monitors;
    QList<qsizetype> seen;
    for (int n = 0; n < kMonitors; ++n) {
        monitors.append(a.Connect("10.0.0.7"));
        ASSERT_TRUE(monitors.last());
        a.Send(monitors.last(), Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*OP" + QByteArray::number(n) + "#"));
        a.Send(monitors.last(), ServerMessage::Empty(MSG_MONITOR_HELLO));
        seen.append(monitors.last()->sent.size());
    }
    qsizetype polled = 0;
    int dumps = 0;
    for (qint64 t = 0; t < kRunMs; t += kStepMs) {
        a.host.now = t;
        for (int id : a.host.timers.keys()) {
            if (id != CServerCore::TimerSave && id != CServerCore::TimerSaveSoon && a.host.Due(id))
                a.core.OnTimer(id);
        }
        // The exchange answers the poll: status on, and no connection in progress.
        while (polled < a.link.frames.size()) {
            const QByteArray frame = a.link.frames[polled++];
            QByteArray answer;
            if (frame == Frame(2, 255, QByteArray("\x01\x01", 2)))
                answer = Frame(2, 255, QByteArray("\x02\x02\x01", 3));
            else if (frame == Frame(2, 255, QByteArray("\x01\x03", 2)))
                answer = Frame(2, 255, QByteArray("\x02\x03\x00", 3));
            if (answer.isEmpty())
                continue;
            answer.append('\0');
            a.core.OnLinkData(reinterpret_cast<const unsigned char *>(answer.constData()), int(answer.size() - 1));
        }
        // Each monitor says the start and the end of the dumps it got.
        for (int n = 0; n < kMonitors; ++n) {
            FakeClient *m = monitors[n];
            for (; seen[n] < m->sent.size(); ++seen[n]) {
                const int type = m->sent[seen[n]].type;
                if (type == MSG_STATUS_BEGIN && n == 0)
                    ++dumps;
                if (type == MSG_STATUS_BEGIN || type == MSG_STATUS_END)
                    a.Send(
                        m,
                        Text(MSG_SERVER_COMMAND, type == MSG_STATUS_BEGIN ? "*CMDSERV*STARTRX#" : "*CMDSERV*ENDRX#"));
            }
        }
    }
    EXPECT_GE(dumps, 90) << "a dump every 1.2 s";
    for (FakeClient *m : std::as_const(monitors))
        EXPECT_FALSE(m->cutOff);
    EXPECT_FALSE(a.Logged("troppi avvisi")) << a.host.logs.join('\n').toStdString();
    EXPECT_EQ(a.core.ClientCount(), kMonitors + 1);
    const QList<QByteArray> told = reader->TextsOfType(MSG_INFO_FROM_SERVER);
    const auto count = [&](const char *what) {
        return std::count_if(told.begin(), told.end(), [what](const QByteArray &t) { return t.startsWith(what); });
    };
    const auto starts = count("*CLIENTRX*START*");
    const auto ends = count("*CLIENTRX*END*");
    EXPECT_GT(ends, 0) << "the reader is told of them";
    EXPECT_GE(starts, ends);
    EXPECT_LE(starts, ends + kMonitors) << "each start with its end";
    EXPECT_LT(double(reader->sent.size()) * ServerMessage::kRecordSize * 1000 / kRunMs, 100000.0);
    EXPECT_TRUE(a.Connect("10.0.0.7")) << "the address is not barred";

    // One says starts of dumps it never got: cut off within what its address may send.
    FakeClient *flooder = monitors.first();
    for (int k = 0; k < CServerCore::kMostPrograms * 40 + 1 && !flooder->cutOff; ++k)
        a.Send(flooder, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#"));
    EXPECT_TRUE(flooder->cutOff);
}

// What a flooding peer makes each reader get, over a minute of the test's clock: under
// 0.1 MB/s (kRecordSize bytes a record), however it floods and whatever programs it
// shows, its address its own or shared with sixteen monitors and sixteen clients that
// sit there. Each reader is a program of its own PC: eight configuration clients and
// two monitors.
TEST_F(ServerCoreTest, EveryFloodCostsEachReaderUnderATenthOfAMegabyteASecond)
{
    constexpr qint64 kStepMs = 125;
    constexpr qint64 kRunMs = 60000;
    constexpr qint64 kBound = 100000; // bytes a second to each reader
    struct Run {
        AddressedCore a;
        // The flood's connections, oldest first; one cut off or closed is taken out.
        std::deque<FakeClient *> own;
        int identities = 0;
        FakeClient *Connect() { return a.Connect("10.0.0.9"); }
        FakeClient *Identified()
        {
            FakeClient *c = Connect();
            if (c) {
                a.Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + identities++ % 800) + "#"));
                own.push_back(c);
            }
            return c;
        }
        void Close(FakeClient *c)
        {
            own.erase(std::remove(own.begin(), own.end(), c), own.end());
            a.Close(c);
        }
        // A type-4 text from its first connection, answered by the exchange at once.
        void TypeFour()
        {
            if (own.empty())
                return;
            FakeClient *c = own.front();
            a.Send(c, Text(MSG_MONITORED_TEXT, "*630#"));
            QByteArray answer = Frame(1, c->GetId(), "*630*1#");
            answer.append('\0');
            a.core.OnLinkData(reinterpret_cast<const unsigned char *>(answer.constData()), int(answer.size() - 1));
        }
        // A transfer notice from the n-th connection (round the ones it holds).
        void Notice(int n)
        {
            if (own.empty())
                return;
            FakeClient *c = own[size_t(n) % own.size()];
            a.Send(c, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
            // Cut off: the peer sees its connection end, the server then its close.
            if (c->cutOff)
                Close(c);
        }
    };
    struct Flood {
        const char *name;
        // Monitors and clients of the flood's address, each half, that only sit there.
        int honest;
        std::function<void(Run &, int step)> step;
    };
    const QList<Flood> floods = {
        {"one connection, notices as fast as it can, again as soon as it may", 0,
         [](Run &r, int) {
             if (r.own.empty())
                 r.Identified();
             for (int k = 0; k < 40; ++k)
                 r.Notice(0);
         }},
        {"reconnecting: identity and notices, the server seeing each close a second late", 0,
         [](Run &r, int) {
             r.Identified();
             for (int k = 0; k < 8; ++k)
                 r.Notice(int(r.own.size()) - 1);
             if (r.own.size() > 8)
                 r.Close(r.own.front());
         }},
        {"connections reset at once", 32,
         [](Run &r, int) {
             for (int k = 0; k < 4; ++k) {
                 if (FakeClient *c = r.Connect())
                     r.a.Close(c);
             }
         }},
        {"joining and leaving", 32,
         [](Run &r, int) {
             for (int k = 0; k < 2; ++k) {
                 if (FakeClient *c = r.Identified())
                     r.Close(c);
             }
         }},
        {"50 identified connections of one program, notices as fast as they show", 0,
         [](Run &r, int step) {
             if (step == 0) {
                 for (int k = 0; k < 50; ++k)
                     r.Identified();
             }
             for (int k = 0; k < 50; ++k)
                 r.Notice(step * 50 + k);
         }},
        {"50 identified connections of one program, notices at what the address keeps", 0,
         [](Run &r, int step) {
             if (step == 0) {
                 for (int k = 0; k < 50; ++k)
                     r.Identified();
             }
             for (int k = 0; k < CServerCore::kMostPrograms * 8 * kStepMs / 1000; ++k)
                 r.Notice(step * 4 + k);
         }},
        {"200 identified connections re-sending their identity", 0,
         [](Run &r, int step) {
             if (step == 0) {
                 for (int k = 0; k < 200; ++k)
                     r.Identified();
             }
             // Each once every 5 s: what one connection may.
             for (int k = 0; k < 5 && !r.own.empty(); ++k)
                 r.a.Send(r.own[size_t(step * 5 + k) % r.own.size()], Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
         }},
        {"type-4 texts as fast as the exchange answers them", 32,
         [](Run &r, int) {
             if (r.own.empty())
                 r.Identified();
             for (int k = 0; k < 40; ++k)
                 r.TypeFour();
         }},
        {"type-4 texts and transfer notices in turn, again as soon as it may", 32,
         [](Run &r, int) {
             if (r.own.empty())
                 r.Identified();
             for (int k = 0; k < 40; ++k) {
                 r.TypeFour();
                 r.Notice(0);
             }
         }},
        {"a monitor's hello, its notices, and its connection gone, again and again", 32,
         [](Run &r, int) {
             FakeClient *c = r.Connect();
             if (!c)
                 return;
             r.a.Send(c, ServerMessage::Empty(MSG_MONITOR_HELLO));
             r.own.push_back(c);
             for (int k = 0; k < 8; ++k)
                 r.Notice(int(r.own.size()) - 1);
             if (!r.own.empty() && r.own.back() == c)
                 r.Close(c);
         }},
    };
    for (const Flood &f : floods) {
        SCOPED_TRACE(f.name);
        Run r;
        auto turn = [&](qint64 ms) {
            r.a.host.now += ms;
            for (int id : {int(CServerCore::TimerClientList), int(CServerCore::TimerSenderLists)}) {
                if (r.a.host.Due(id))
                    r.a.core.OnTimer(id);
            }
        };
        QList<FakeClient *> readers;
        for (int n = 1; n <= 10; ++n) {
            FakeClient *c = r.a.Connect(QStringLiteral("10.0.1.%1").arg(n));
            ASSERT_TRUE(c);
            if (n <= 8)
                r.a.Send(c, Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(n) + "#"));
            else
                r.a.Send(c, ServerMessage::Empty(MSG_MONITOR_HELLO));
            readers.append(c);
        }
        QList<FakeClient *> honest;
        for (int n = 0; n < f.honest; ++n) {
            honest.append(r.a.Connect("10.0.0.9"));
            ASSERT_TRUE(honest.last());
            if (n % 2)
                r.a.Send(honest.last(), ServerMessage::Empty(MSG_MONITOR_HELLO));
            else
                r.a.Send(honest.last(), Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(500 + n) + "#"));
            turn(250);
        }
        // Their lists gone, the clock starts.
        for (int k = 0; k < 80; ++k)
            turn(250);
        ASSERT_FALSE(r.a.host.timers.contains(CServerCore::TimerSenderLists));
        for (FakeClient *c : std::as_const(readers))
            c->sent.clear();
        for (int step = 0; step * kStepMs < kRunMs; ++step) {
            f.step(r, step);
            turn(kStepMs);
        }
        for (FakeClient *c : std::as_const(readers)) {
            const qint64 perSecond = qint64(c->sent.size()) * ServerMessage::kRecordSize * 1000 / kRunMs;
            EXPECT_LT(perSecond, kBound) << c->peer.toStdString() << " got " << c->sent.size() << " records";
            EXPECT_FALSE(c->cutOff);
        }
        for (FakeClient *c : std::as_const(honest))
            EXPECT_FALSE(c->cutOff) << "a program that only sits there is never cut off";
    }
}

// One connection's own identities and hellos (one a login) past 8 at once and one
// every 5 s: it is cut off and its address barred.
TEST_F(ServerCoreTest, OneConnectionRepeatingItsIdentityOrHelloIsCutOffAndItsAddressBarred)
{
    const QList<std::pair<const char *, ServerMessage>> cases = {
        {"identities", Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#")},
        {"hellos", ServerMessage::Empty(MSG_MONITOR_HELLO)},
    };
    for (const auto &[name, record] : cases) {
        SCOPED_TRACE(name);
        AddressedCore a;
        FakeClient *c = a.Connect("10.0.0.7");
        for (int k = 0; k < 8; ++k)
            a.Send(c, record);
        a.host.now += 5000;
        a.Send(c, record);
        EXPECT_FALSE(c->cutOff);
        a.Send(c, record);
        EXPECT_TRUE(c->cutOff);
        ASSERT_FALSE(c->sent.isEmpty());
        EXPECT_EQ(c->sent.last().type, MSG_SERVER_BUSY) << "told why, the last it gets";
        EXPECT_FALSE(a.Connect("10.0.0.7"));
        EXPECT_TRUE(a.Logged("più di 12 al minuto")) << a.host.logs.join('\n').toStdString();
    }
}

TEST_F(ServerCoreTest, TransferNoticesGoToEveryNonMonitor)
{
    Framed();
    FakeClient *a = Connect();
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*10.0.0.1#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*IDCL*205#"));
    a->sent.clear();
    b->sent.clear();
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*CMDSERV*ENDTX#"));
    const QList<QByteArray> expected = {"*CLIENTTX*START*10.0.0.1*CFG*205#", "*CLIENTTX*END*10.0.0.1*CFG*205#"};
    EXPECT_EQ(a->TextsOfType(MSG_INFO_FROM_SERVER), expected);
    EXPECT_EQ(b->TextsOfType(MSG_INFO_FROM_SERVER), expected);

    // A monitor's own reception notices reach the configuration clients, not itself.
    Send(mon, Text(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#"));
    EXPECT_EQ(b->TextsOfType(MSG_INFO_FROM_SERVER).last(), "*CLIENTRX*START**LMP*#");
    EXPECT_TRUE(mon->TextsOfType(MSG_INFO_FROM_SERVER).isEmpty());
}

TEST_F(ServerCoreTest, BroadcastSelectsByModeMask)
{
    FakeClient *fresh = Connect();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    FakeClient *remote = Connect(CClientSocket::ModeRemoteConfig);
    EXPECT_TRUE(core.BroadcastText(2, MSG_NO_CONNECT, "NO_CONNECT"));
    EXPECT_EQ(fresh->Types(), QList<int>{MSG_NO_CONNECT});
    EXPECT_TRUE(cfg->sent.isEmpty());
    EXPECT_EQ(mon->TextsOfType(MSG_NO_CONNECT), QList<QByteArray>{"NO_CONNECT"});
    EXPECT_TRUE(remote->sent.isEmpty());
    EXPECT_FALSE(core.BroadcastText(255, 30, "x"));
    EXPECT_EQ(cfg->sent.size(), 0);
    EXPECT_TRUE(core.BroadcastType(255, MSG_PABX_CONNECT));
    EXPECT_EQ(remote->Types(), QList<int>{MSG_PABX_CONNECT});
}

// ---- data frames and bulk ----

TEST_F(ServerCoreTest, DataFramesAreAcknowledgedAndDelivered)
{
    Framed();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FakeClient *remote = Connect(CClientSocket::ModeRemoteConfig);
    FakeClient *mon = Connect(CClientSocket::ModeMonitor);
    const QByteArray call = QByteArray("\xFF\x03", 2) + QByteArray(26, 'c');
    FromPabx(Frame(3, 255, call));
    EXPECT_EQ(link.frames, QList<QByteArray>{QByteArray("\x03\xFF\x01\x04", 4)});
    ASSERT_EQ(cfg->sent.size(), 1);
    EXPECT_EQ(cfg->sent[0].type, MSG_PABX_BROADCAST);
    EXPECT_EQ(cfg->sent[0].data, call);
    EXPECT_TRUE(remote->sent.isEmpty());
    EXPECT_TRUE(mon->sent.isEmpty());

    // Acknowledged even when no client has that id.
    FromPabx(Frame(3, 77, QByteArray("\x4D\x03\x00", 3)));
    EXPECT_EQ(link.frames.last(), QByteArray("\x03\x4D\x01\x04", 4));

    FromPabx(Frame(3, 1, QByteArray("\x01\x02zz", 4)));
    EXPECT_EQ(cfg->sent.last().type, MSG_PABX_QUERY);
    EXPECT_EQ(cfg->sent.last().data, QByteArray("\x01\x02zz", 4));
    EXPECT_EQ(link.frames.size(), 2) << "kind 2 data is not acknowledged";
    FromPabx(Frame(3, 2, QByteArray("\x02\x02", 2)));
    EXPECT_TRUE(remote->sent.isEmpty()) << "remote clients do not get their answers";
}

TEST_F(ServerCoreTest, BulkFramesAreReassembledForTheirClient)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    auto bulk = [&](unsigned char h3, unsigned char h4, const QByteArray &chunk) {
        QByteArray f = Frame(4, 1, QByteArray());
        f.append(char(chunk.size() + 2));
        f.append(char(h3));
        f.append(char(h4));
        f.append(chunk);
        FromPabx(f);
    };
    // A first part and further ones until more than 1028 bytes are held.
    bulk(0x10, 0x20, QByteArray(1, '\x02') + QByteArray(252, 'a'));
    EXPECT_TRUE(a->sent.isEmpty());
    for (int k = 0; k < 3; ++k)
        bulk(0x10, 0x05, QByteArray(253, char('b' + k)));
    EXPECT_TRUE(a->sent.isEmpty());
    bulk(0x10, 0x05, QByteArray(100, 'e'));
    ASSERT_EQ(a->sent.size(), 1);
    const SentRecord &r = a->sent[0];
    EXPECT_EQ(r.type, MSG_BULK_DATA);
    EXPECT_EQ(r.length, 3 + 253 + 3 * 253 + 100);
    const auto *u = reinterpret_cast<const unsigned char *>(r.data.constData());
    EXPECT_EQ(u[0], 0x10);
    EXPECT_EQ(u[1] | (u[2] << 8), 0x20 + 4 * 5);
    EXPECT_EQ(u[3], 0x02);
    EXPECT_EQ(r.data.mid(256, 253), QByteArray(253, 'b'));

    // The short answer of a chunk starting with 4.
    bulk(0x33, 0x44, QByteArray(1, '\x04'));
    EXPECT_EQ(a->sent.last().data, QByteArray("\x33\x44\x00\x04", 4));
    // A count running past the frame is ignored.
    FromPabx(Frame(4, 1, QByteArray("\x40\x00\x00\x02", 4)));
    EXPECT_EQ(a->sent.size(), 2);
}

// ---- monitors and the lamp poll ----

TEST_F(ServerCoreTest, MonitorHelloStartsThePollOnce)
{
    Framed();
    FakeClient *m1 = Connect();
    FakeClient *m2 = Connect();
    Send(m1, ServerMessage::Empty(MSG_MONITOR_HELLO));
    EXPECT_EQ(m1->GetMode(), CClientSocket::ModeMonitor);
    EXPECT_EQ(m1->TextsOfType(MSG_MONITOR_HELLO), QList<QByteArray>{"OK"});
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(2, 255, QByteArray("\x01\x01", 2))});
    EXPECT_EQ(core.MonitorCount(), 1);
    EXPECT_TRUE(m2->TextsOfType(MSG_INFO_FROM_SERVER).contains("*LMP***#"));

    Send(m2, ServerMessage::Empty(MSG_MONITOR_HELLO));
    EXPECT_EQ(link.frames.size(), 1) << "a running poll is not restarted";
    EXPECT_EQ(core.MonitorCount(), 2);
    Send(m2, ServerMessage::Empty(MSG_MONITOR_HELLO));
    EXPECT_EQ(core.MonitorCount(), 2) << "a monitor is counted once";

    Close(m1);
    EXPECT_EQ(link.frames.size(), 1);
    Close(m2);
    EXPECT_EQ(link.frames.last(), Frame(2, 255, QByteArray("\x01\x05", 2)));
    EXPECT_TRUE(core.LampEngine().IsIdle());
}

TEST_F(ServerCoreTest, StatusFramesDriveTheDumpToMonitors)
{
    Framed();
    FakeClient *mon = PolledMonitor();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FromPabx(Frame(2, 255, QByteArray("\x02\x03\x00", 3)));
    FinishDump(); // the idle dump of the first cycle
    core.OnTimer(14);
    FromPabx(Frame(2, 255, QByteArray("\x02\x03\x80", 3)));
    QByteArray conn(74, '\0');
    conn[0] = 73;
    conn[1] = 4;
    conn[3] = 2;
    conn[5] = char(0xB3);
    mon->sent.clear();
    FromPabx(Frame(2, 255, conn));
    FinishDump();
    ASSERT_EQ(mon->sent.size(), 22);
    EXPECT_EQ(mon->sent.first().type, MSG_STATUS_BEGIN);
    EXPECT_EQ(mon->sent.last().type, MSG_STATUS_END);
    EXPECT_EQ(static_cast<unsigned char>(mon->sent[1].data[0]), 0xB3);
    EXPECT_TRUE(cfg->TextsOfType(MSG_STATUS_DEVICE).isEmpty());
    EXPECT_EQ(host.timers.value(14), 1000);
}

TEST_F(ServerCoreTest, ReservationStopsThePollAndFramedModeRestartsIt)
{
    Framed();
    FakeClient *mon = Connect();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    Send(cfg, ServerMessage::Empty(MSG_RESERV_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_TRUE(core.LampEngine().IsIdle());
    EXPECT_FALSE(host.timers.contains(13));
    link.frames.clear();
    Send(cfg, ServerMessage::Empty(MSG_RELEASE_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    FromPabx("OK");
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(2, 255, QByteArray("\x01\x01", 2))});
    EXPECT_EQ(host.timers.value(13), 1000);

    // The monitor leaving during a download sends nothing into the raw stream.
    Send(cfg, ServerMessage::Empty(MSG_RESERV_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    link.frames.clear();
    Close(mon);
    EXPECT_TRUE(link.frames.isEmpty());
}

// An exchange that answers the clients but not the poll keeps its line and the requests
// on it; the poll stops after "NO_CONNECT". A port that was lost is started afresh once.
TEST_F(ServerCoreTest, AnUnansweredPollStopsWithNoConnectAndOnlyALostPortStartsTheLineAfresh)
{
    Framed();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    FakeClient *mon = Connect();
    Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    Send(cfg, Text(MSG_PABX_TEXT, "*340#"));
    link.log.clear();
    link.frames.clear();
    for (int k = 0; k < 3; ++k)
        core.OnTimer(13);
    EXPECT_EQ(mon->TextsOfType(MSG_NO_CONNECT), QList<QByteArray>{"NO_CONNECT"});
    EXPECT_EQ(link.frames.size(), 2) << "status on asked twice more, then nothing";
    EXPECT_TRUE(core.LampEngine().IsIdle());
    EXPECT_FALSE(host.timers.contains(13));
    EXPECT_FALSE(core.IsWaiting());
    EXPECT_EQ(link.log, QStringList(link.frames.size(), "frame")) << "nothing flushed, the line kept";
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);
    // The request on its way is answered, and the next ones go out.
    FromPabx(Frame(1, cfg->GetId(), "*340*1#"));
    EXPECT_EQ(cfg->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*340*1#"});
    Send(cfg, Text(MSG_PABX_TEXT, "*341#"));
    EXPECT_EQ(link.frames.last(), Frame(1, cfg->GetId(), "*341#"));
    EXPECT_TRUE(link.raw.isEmpty()) << "no switch to framed mode";

    // A monitor's hello starts the poll again; this time the cable was pulled.
    Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    ASSERT_FALSE(core.LampEngine().IsIdle());
    link.lineLost = true;
    link.log.clear();
    for (int k = 0; k < 3; ++k)
        core.OnTimer(13);
    EXPECT_EQ(mon->TextsOfType(MSG_NO_CONNECT).size(), 2);
    EXPECT_EQ(link.log.filter("flush").size(), 1);
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(link.log.filter("renew").size(), 1) << "started afresh once";
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    link.frames.clear();
    FromPabx("OK");
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(2, 255, QByteArray("\x01\x01", 2))})
        << "the poll goes on; the request that went before the cable was pulled is not written again";
    // The exchange said "OK" before answering it: it was lost, and the client's own
    // resend goes.
    Send(cfg, Text(MSG_PABX_TEXT, "*341#"));
    EXPECT_EQ(link.frames.last(), Frame(1, cfg->GetId(), "*341#"));
}

TEST_F(ServerCoreTest, IdleExchangeStillGivesTheMonitorItsDump)
{
    Framed();
    FakeClient *mon = PolledMonitor();
    mon->sent.clear();
    FromPabx(Frame(2, 255, QByteArray("\x02\x03\x00", 3))); // no connection in progress
    FinishDump();
    ASSERT_EQ(mon->sent.size(), 22);
    EXPECT_EQ(mon->Types().first(), MSG_STATUS_BEGIN);
    EXPECT_EQ(mon->Types().last(), MSG_STATUS_END);
    EXPECT_EQ(mon->Types().count(MSG_STATUS_DEVICE), 20);
    EXPECT_EQ(host.timers.value(CLampEngine::TimerNextCycle), 1000);
}

// ---- nothing holds the server up ----

TEST_F(ServerCoreTest, OtherClientsAreServedDuringADump)
{
    Framed();
    FakeClient *mon = PolledMonitor();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    mon->sent.clear();
    FromPabx(Frame(2, 255, QByteArray("\x02\x03\x00", 3)));
    ASSERT_TRUE(core.LampEngine().IsSendingDump());
    ASSERT_EQ(mon->Types(), (QList<int>{MSG_STATUS_BEGIN, MSG_STATUS_DEVICE}));

    // A relay goes to the line and its answer back while the dump is paced.
    link.frames.clear();
    Send(cfg, Text(MSG_PABX_TEXT, "*340#"));
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(1, 2, "*340#")});
    FromPabx(Frame(1, 2, "*340*5#"));
    EXPECT_EQ(cfg->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*340*5#"});
    Send(cfg, Text(MSG_SERVER_COMMAND, "*PARCL#"));
    EXPECT_EQ(cfg->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*#"});

    // What else goes to the monitor waits behind the dump, in order.
    Send(cfg, Text(MSG_MONITORED_TEXT, "*601#"));
    EXPECT_EQ(mon->sent.size(), 2);
    FinishDump();
    const QList<int> types = mon->Types();
    ASSERT_EQ(types.size(), 23);
    EXPECT_EQ(types[21], MSG_STATUS_END);
    EXPECT_EQ(types[22], MSG_MONITORED_TEXT);
    EXPECT_EQ(mon->sent.last().text, "*601#");
    // Sent again at once once the dump is out.
    Send(cfg, Text(MSG_MONITORED_TEXT, "*602#"));
    EXPECT_EQ(mon->sent.last().text, "*602#");
}

TEST_F(ServerCoreTest, OtherClientsAreAnsweredDuringAReopenAndTheRestWaitsInOrder)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    // Twenty reservations in a row: each reopens the port for 300 ms.
    for (int k = 0; k < 20; ++k)
        Send(a, ServerMessage::Empty(MSG_RESERV_SERVER));
    EXPECT_TRUE(core.IsWaiting());
    EXPECT_TRUE(core.HoldsRecordsOf(a)) << "read no more from the client until its records are done";
    EXPECT_FALSE(core.HoldsRecordsOf(b));
    // The other client has its busy answer at once, not after six seconds.
    Send(b, Text(MSG_PABX_TEXT, "*340#"));
    EXPECT_EQ(b->Types(), QList<int>{MSG_SERVER_BUSY});
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).size(), k);
        ASSERT_NO_FATAL_FAILURE(Elapse(300));
    }
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER), QList<QByteArray>(20, "OK"));
    EXPECT_FALSE(core.IsWaiting());
    EXPECT_FALSE(core.HoldsRecordsOf(a));

    // A silent exchange: the reset reopens the port. A server command of another
    // client is answered meanwhile; what needs the exchange follows the reopen.
    Send(a, ServerMessage::Empty(MSG_RELEASE_SERVER));
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    FromPabx("OK");
    Send(a, Text(MSG_PABX_TEXT, "*340#"));
    core.OnTimer(CServerCore::TimerReply);
    ASSERT_TRUE(core.IsWaiting());
    b->sent.clear();
    link.raw.clear();
    Send(b, Text(MSG_PABX_TEXT, "*341#"));
    Send(b, Text(MSG_SERVER_COMMAND, "*PARCL#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL#"));
    EXPECT_TRUE(b->sent.isEmpty()) << "behind its own record that needs the exchange";
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*#"});
    EXPECT_TRUE(link.raw.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"}) << "the line is switched to frames again";
    EXPECT_TRUE(b->sent.isEmpty()) << "its text waits for the switch, its command behind it";
    link.frames.clear();
    FromPabx("OK");
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(1, b->GetId(), "*341#")})
        << "what reached the exchange is not written again; what waited goes";
    EXPECT_EQ(b->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*#"});
}

TEST_F(ServerCoreTest, TimersAndLineInputDuringAWaitComeAfterIt)
{
    Framed();
    FakeClient *mon = Connect();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(mon, ServerMessage::Empty(MSG_MONITOR_HELLO));
    Send(a, Text(MSG_PABX_TEXT, "*340#"));
    core.OnTimer(CServerCore::TimerReply); // the reset: the line is started afresh
    link.frames.clear();
    link.raw.clear();
    core.OnTimer(13);                        // the poll's status-on watchdog
    FromPabx("OK");
    EXPECT_TRUE(link.frames.isEmpty());
    EXPECT_EQ(core.DeferredCount(), 2);
    ASSERT_NO_FATAL_FAILURE(Elapse(300));
    // Then in the order they came: the watchdog asks again, which switches the unframed
    // exchange first, and what the exchange said meanwhile is kept (it only paused):
    // its "OK" says it is framed.
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    EXPECT_EQ(link.frames, QList<QByteArray>{Frame(2, 255, QByteArray("\x01\x01", 2))})
        << "the poll; the request the reset found unanswered had reached the exchange";
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed);

    // Any other wait: the line's input is handled after it, in the order it came.
    link.raw.clear();
    core.OnModemLine(0, 1); // CTS back: 100 ms, then the switch
    FromPabx("OK");
    EXPECT_EQ(core.DeferredCount(), 1);
    ASSERT_NO_FATAL_FAILURE(Elapse(100));
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"});
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkFramed) << "the OK that came during the wait";

    // A timer armed again meanwhile drops the expiry that waited.
    Send(a, Text(MSG_PABX_TEXT, "*340#"));
    core.OnTimer(CServerCore::TimerReply);
    core.OnTimer(13);
    core.KillTimer(13);
    EXPECT_EQ(core.DeferredCount(), 0);
}

TEST_F(ServerCoreTest, AFloodWaitsForItsOwnAnswersAndTheOthersKeepTheirTurn)
{
    Framed();
    // Enough clients flood to fill what the exchange may owe in all.
    QList<FakeClient *> floods;
    for (int sent = 0; sent < CRequestGate::kTotal; sent += CRequestGate::kPerClient)
        floods.append(Connect(CClientSocket::ModeConfig));
    FakeClient *d = Connect(CClientSocket::ModeConfig);
    // Each gets its share of requests to the exchange; the rest waits (its connection
    // is read no further) instead of being answered busy.
    for (FakeClient *f : std::as_const(floods))
        for (int k = 0; k < 10; ++k)
            Send(f, Text(MSG_PABX_TEXT, "*340#"));
    EXPECT_EQ(link.frames.size(), CRequestGate::kTotal);
    for (FakeClient *f : std::as_const(floods)) {
        EXPECT_LE(core.Gate().InFlight(f->GetId()), CRequestGate::kPerClient);
        EXPECT_TRUE(f->sent.isEmpty());
        EXPECT_TRUE(core.HoldsRecordsOf(f));
    }
    // Another client's login waits for its turn.
    Send(d, Text(MSG_PABX_TEXT, "*PWDP*7482#"));
    EXPECT_EQ(link.frames.size(), CRequestGate::kTotal);
    // The exchange answers in the order the requests came; every answer lets exactly
    // one waiting request through, and the login's turn comes after at most one
    // request of each flooding client.
    int answered = 0;
    auto answerOldest = [&] {
        const qsizetype before = link.frames.size();
        const int id = quint8(link.frames.at(answered++)[1]);
        FromPabx(Frame(1, id, id == d->GetId() ? "*PRIMARY#" : "*340*1#"));
        EXPECT_EQ(link.frames.size(), before + 1);
        EXPECT_EQ(core.Gate().InFlight(), CRequestGate::kTotal);
    };
    const QByteArray login = Frame(1, d->GetId(), "*PWDP*7482#");
    while (answered < 20 && !link.frames.contains(login))
        answerOldest();
    EXPECT_LE(answered, int(floods.size())) << "one client after the other";
    EXPECT_FALSE(core.HoldsRecordsOf(d));
    // Its answer comes after those ahead of it at the exchange, not after the floods.
    const qsizetype ahead = link.frames.indexOf(login) - answered;
    EXPECT_LT(ahead, CRequestGate::kTotal);
    for (qsizetype k = 0; k <= ahead; ++k)
        answerOldest();
    EXPECT_EQ(d->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*PRIMARY#"});
    int floodAnswers = 0;
    for (FakeClient *f : std::as_const(floods))
        floodAnswers += int(f->TextsOfType(MSG_PABX_TEXT).size());
    EXPECT_EQ(floodAnswers, answered - 1) << "each answer went to its own client";
}

TEST_F(ServerCoreTest, ARequestWaitsBehindWhatItsClientSentBefore)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    const int share = CRequestGate::kPerClient;
    for (int k = 0; k <= share; ++k)
        Send(a, Text(MSG_PABX_TEXT, "*340#"));
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL#"));
    Send(a, Text(MSG_PABX_TEXT, "*EXIT#"));
    EXPECT_TRUE(a->sent.isEmpty()) << "the server's own answer comes after the texts before it";
    EXPECT_EQ(link.frames.size(), share);
    FromPabx(Frame(1, 1, "*340*1#"));
    // The last text went, then the command was answered and "*EXIT#", which awaits
    // no answer, went too.
    EXPECT_EQ(a->Types(), (QList<int>{MSG_PABX_TEXT, MSG_SERVER_COMMAND}));
    EXPECT_EQ(link.frames.mid(share), (QList<QByteArray>{Frame(1, 1, "*340#"), Frame(1, 1, "*EXIT#")}));
    EXPECT_FALSE(core.HoldsRecordsOf(a));
    EXPECT_EQ(core.Gate().InFlight(1), share);
}

TEST_F(ServerCoreTest, AnAnswerThatNeverComesFreesItsPlaceWhenDueAndALeavingClientFreesItsOwn)
{
    Framed();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    const int share = CRequestGate::kPerClient;
    for (int k = 0; k <= share; ++k)
        Send(a, Data(MSG_PABX_QUERY, QByteArray(12, 'q')));
    EXPECT_EQ(link.frames.size(), share);
    EXPECT_EQ(host.timers.value(CServerCore::TimerAnswers), CServerCore::kAnswerMs);
    host.now = CServerCore::kAnswerMs - 1;
    core.OnTimer(CServerCore::TimerAnswers);
    EXPECT_EQ(link.frames.size(), share) << "not due yet";
    host.now = CServerCore::kAnswerMs;
    core.OnTimer(CServerCore::TimerAnswers);
    EXPECT_EQ(link.frames.size(), share + 1) << "the answers were lost: the last query goes";
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerAnswers)) << "nothing waits any more";

    // Texts of b wait behind its share; b leaves: its places are free for a.
    for (int k = 0; k < 4; ++k)
        Send(b, Text(MSG_PABX_TEXT, "*340#"));
    for (int k = 0; k < 5; ++k)
        Send(a, Text(MSG_PABX_TEXT, "*341#"));
    const int before = int(link.frames.size());
    Close(b);
    EXPECT_EQ(core.Gate().InFlight(2), 0);
    EXPECT_FALSE(core.Gate().HasParked(2));
    FromPabx(Frame(3, 1, QByteArray("\x01\x02", 2)));
    EXPECT_EQ(link.frames.size(), before + 1);
    EXPECT_EQ(link.frames.last(), Frame(1, 1, "*341#"));
}

TEST_F(ServerCoreTest, WithSecondsOfWorkQueuedForTheLineWhatNeedsItIsAnsweredBusy)
{
    Framed();
    link.queueLimit = 3 * 11520;
    FakeClient *b = Connect(CClientSocket::ModeConfig);
    // A reservation's raw bytes, say, fill the queue: the protocol's busy answer.
    link.queuedBytes = link.queueLimit;
    Send(b, Data(MSG_PABX_QUERY, QByteArray(12, 'q')));
    Send(b, ServerMessage::Empty(MSG_MONITOR_HELLO));
    Send(b, Text(MSG_SERVER_COMMAND, "*PARCL#"));
    EXPECT_EQ(b->Types(), (QList<int>{MSG_SERVER_BUSY, MSG_SERVER_BUSY, MSG_SERVER_COMMAND}));
    EXPECT_TRUE(link.frames.isEmpty());
    // Once the line has drained, the next record is taken.
    link.queuedBytes = 0;
    Send(b, Text(MSG_PABX_TEXT, "*340#"));
    EXPECT_EQ(link.frames.size(), 1);
}

TEST_F(ServerCoreTest, FileRecordsAreServedInEveryLinkStateAndForgottenWithTheClient)
{
    core.SetLinkState(CServerCore::LinkSearching);
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    ServerMessage block = ServerMessage::Empty(MSG_FILE_TRANSFER);
    std::memcpy(block.payload.data() + 2, "../x", 5);
    block.length = CFileService::kBlockSize;
    block.payload[0] = 1;
    Send(a, block);
    EXPECT_EQ(a->sent.last().data, QByteArray("\x01\x00", 2));

    std::memcpy(block.payload.data() + 2, "t.trf", 6);
    block.payload[0] = 0;
    block.payload[1] = 1;
    block.payload[132] = 2;
    block.payload[136] = 'h';
    block.payload[137] = 'i';
    Send(a, block);
    EXPECT_EQ(a->sent.last().data, QByteArray("\x00\x01", 2));
    EXPECT_TRUE(core.FileService().IsWriting(a->GetId()));
    Close(a);
    EXPECT_FALSE(core.FileService().IsWriting(1));
}

// ---- what all clients together hold ----

// A connection whose backlog the test sets, reported to the core as a real one does.
class BackloggedClient : public FakeClient
{
public:
    BackloggedClient(CServerCore *core, const QByteArray &name) : m_core(core) { m_name = name; }
    void Queue(qint64 bytes)
    {
        queued += bytes;
        m_core->BacklogChanged(bytes);
    }
    qint64 Queued() const override { return queued; }
    qint64 Unread() const override { return queued; }
    bool Overrun() const override { return cut; }
    void CutOff() override
    {
        cut = true;
        Queue(-queued);
    }
    void ShutDown() override
    {
        FakeClient::ShutDown();
        Queue(-queued);
    }
    qint64 queued = 0;
    bool cut = false;

private:
    CServerCore *m_core;
};

TEST_F(ServerCoreTest, PastTheBoundForAllClientsTheOneHoldingMostIsCutOffFirstAndTheMemoryGoesBack)
{
    constexpr qint64 MiB = 1024 * 1024;
    auto add = [&](const QByteArray &name, qint64 queued) {
        auto client = std::make_unique<BackloggedClient>(&core, name);
        BackloggedClient *raw = client.get();
        EXPECT_TRUE(core.AddClient(std::move(client)));
        raw->SetMode(CClientSocket::ModeConfig);
        raw->Queue(queued);
        return raw;
    };
    BackloggedClient *a = add("A", 10 * MiB);
    BackloggedClient *b = add("B", 30 * MiB);
    BackloggedClient *c = add("C", 20 * MiB);
    EXPECT_EQ(core.TotalBacklog(), 60 * MiB);
    EXPECT_FALSE(a->cut || b->cut || c->cut) << "within the bound";
    BackloggedClient *d = add("D", 5 * MiB);
    ASSERT_EQ(core.TotalBacklog(), 35 * MiB) << "past it, the largest went";
    EXPECT_TRUE(b->cut);
    EXPECT_FALSE(a->cut || c->cut || d->cut);
    EXPECT_EQ(host.timers.value(CServerCore::TimerConnections, -1), 0) << "removed on the watch's next pass";
    EXPECT_EQ(host.logs.filter("Client B disconnesso: 30720 KB in attesa, oltre il limite di 64 MB").size(), 1)
        << host.logs.join('\n').toStdString();
    EXPECT_EQ(host.memoryReturns, 0);
    const int bId = b->GetId();
    core.OnTimer(CServerCore::TimerConnections);
    EXPECT_EQ(core.ClientCount(), 3);
    EXPECT_EQ(core.FindClient(bId), nullptr);
    EXPECT_EQ(host.logs.size(), 1) << "said once";
    EXPECT_EQ(host.memoryReturns, 1) << "30 MiB went with it";

    // The one holding most goes, whether it passed the bound or another did.
    c->Queue(40 * MiB);
    EXPECT_TRUE(c->cut);
    EXPECT_FALSE(a->cut || d->cut);
    a->Queue(30 * MiB);
    d->Queue(20 * MiB);
    EXPECT_TRUE(a->cut) << "40 MiB of 65";
    EXPECT_FALSE(d->cut);
    EXPECT_EQ(core.TotalBacklog(), 25 * MiB);
    core.OnTimer(CServerCore::TimerConnections);
    ASSERT_EQ(core.ClientCount(), 1);
    EXPECT_EQ(core.Clients().front().get(), d);
    EXPECT_EQ(host.memoryReturns, 2);
}

// ---- shutdown ----

TEST_F(ServerCoreTest, ShutdownAsksOnceAndSaysGoodbyeToClientsAndExchange)
{
    Framed();
    core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    FakeClient *b = Connect(CClientSocket::ModeMonitor);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDNO});
    EXPECT_FALSE(core.Shutdown());
    EXPECT_TRUE(a->sent.isEmpty());
    EXPECT_TRUE(link.open);
    EXPECT_FALSE(QFile::exists(core.DataItems().FilePath())) << "asked before saving";

    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    EXPECT_TRUE(core.Shutdown());
    EXPECT_TRUE(QFile::exists(core.DataItems().FilePath())) << "saved once the answer is yes";
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "2 utenti connessi! Vuoi chiudere ugualmente il server?");
    EXPECT_EQ(testsupport::messageBoxes()[0].title, "Veldmark2");
    EXPECT_EQ(a->Types(), QList<int>{MSG_SERVER_EXIT});
    EXPECT_EQ(b->Types(), QList<int>{MSG_SERVER_EXIT});
    EXPECT_EQ(link.frames, (QList<QByteArray>{Frame(1, 1, "*EXIT#"), Frame(1, 2, "*EXIT#")}));
    // Until the goodbyes are on the line, and never a second.
    EXPECT_EQ(link.log.mid(link.log.size() - 3), (QStringList{"frame", "frame", "drain"}));
    ASSERT_EQ(link.drainWaits.size(), 1);
    EXPECT_LT(link.drainWaits[0], 1000);
    EXPECT_FALSE(link.open);

    core.CloseClients();
    EXPECT_EQ(core.ClientCount(), 0);
}

TEST_F(ServerCoreTest, ShutdownTellsAMonitorInTheMiddleOfADumpAheadOfWhatWaitsBehindIt)
{
    Framed();
    core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
    FakeClient *mon = PolledMonitor();
    FakeClient *cfg = Connect(CClientSocket::ModeConfig);
    mon->sent.clear();
    FromPabx(Frame(2, 255, QByteArray("\x02\x03\x00", 3)));
    ASSERT_TRUE(core.LampEngine().IsSendingDump());
    Send(cfg, Text(MSG_MONITORED_TEXT, "*601#"));
    ASSERT_EQ(mon->HeldCount(), 1);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    ASSERT_TRUE(core.Shutdown());
    EXPECT_EQ(mon->Types(), (QList<int>{MSG_STATUS_BEGIN, MSG_STATUS_DEVICE, MSG_SERVER_EXIT}));
    EXPECT_EQ(cfg->Types(), QList<int>{MSG_SERVER_EXIT});
    FinishDump();
    EXPECT_EQ(mon->Types().last(), MSG_SERVER_EXIT) << "nothing after the closing record";
}

TEST_F(ServerCoreTest, ShutdownWithoutClientsDoesNotAsk)
{
    core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
    core.DataItems().Load();
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(core.Shutdown());
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_FALSE(core.ClosingSaveFailed());
}

// Items that were never loaded would replace the file's values with empty ones.
TEST_F(ServerCoreTest, AShutdownBeforeTheItemsWereLoadedKeepsTheFile)
{
    const QString path = testsupport::tempRoot() + "/DataServer358.dts";
    {
        CDataServer saved;
        saved.SetFilePath(path);
        saved.Find("PARCL")->SetValue("precious");
        ASSERT_TRUE(saved.Save());
    }
    core.DataItems().SetFilePath(path);
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(core.Shutdown());
    EXPECT_TRUE(core.ClosingSaveFailed());
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "precious");
}

// A save that fails is said with the file's path and the system's reason: while running
// once (log and window) until a save succeeds again; on closing in a box, and the
// program ends with its own code (CServerApp::ExitCode).
TEST_F(ServerCoreTest, ASaveThatFailsIsSaidWithItsPathAndReason)
{
    const QString folder = testsupport::tempRoot() + "/Config";
    const QString path = folder + "/DataServer358.dts";
    // A file where the folder should be: what a full disk is to the save, with a real reason.
    auto block = [&] {
        QDir(folder).removeRecursively();
        QFile in(folder);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    };
    block();
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    ASSERT_TRUE(core.DataItems().IsLoaded()) << "nothing saved yet";
    const QString failed = QStringLiteral("Impossibile salvare i dati del server in %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    const QString savedAgain = QStringLiteral("Dati del server salvati di nuovo in %1.").arg(path);

    for (int k = 0; k < 3; ++k)
        core.OnTimer(CServerCore::TimerSave);
    EXPECT_EQ(host.logs, QStringList{failed}) << "once, not at every turn of the timer";
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_EQ(host.notices.last(), failed);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    core.DataItems().Find("PARCL")->SetValue("kept");
    core.OnTimer(CServerCore::TimerSave);
    EXPECT_EQ(host.logs, (QStringList{failed, savedAgain}));
    EXPECT_EQ(host.notices.last(), "");
    EXPECT_TRUE(QFile::exists(path));

    block();
    core.OnTimer(CServerCore::TimerSave);
    EXPECT_EQ(host.logs, (QStringList{failed, savedAgain, failed})) << "a new episode";
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(core.Shutdown());
    EXPECT_TRUE(core.ClosingSaveFailed());
    EXPECT_EQ(host.logs.last(), failed);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, failed);
}

// A save whose rename is done but whose folder cannot be synced is on disk: no failed
// save is shown, the window is not alerted and nothing is tried again; the log says it
// once, as long as it lasts.
TEST_F(ServerCoreTest, AFolderThatCannotBeSyncedAfterTheRenameIsASaveNotAFailure)
{
    const QString folder = testsupport::tempRoot() + "/Config";
    const QString path = folder + "/DataServer358.dts";
    ASSERT_TRUE(QDir().mkpath(folder));
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    platform::ScopedHook<&platform::SetFolderSyncCall> sync(FailingFolderSync);
    const QString notSynced =
        QStringLiteral("Il file %1 è stato salvato, ma non è stato possibile sincronizzare la sua cartella: %2.")
            .arg(path, platform::SystemReason(EIO));
    for (const QByteArray value : {"acknowledged", "again"}) {
        SCOPED_TRACE(value.constData());
        Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*" + value + "#"));
        ASSERT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon));
        core.OnTimer(CServerCore::TimerSaveSoon);
        CDataServer reread;
        reread.SetFilePath(path);
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.Find("PARCL")->Value(), value);
        EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "nothing to try again";
        EXPECT_EQ(host.alerts, 0);
        EXPECT_TRUE(host.notices.isEmpty() || host.notices.last().isEmpty()) << host.notices.last().toStdString();
        EXPECT_EQ(host.logs, QStringList{notSynced}) << "once";
    }
    // The closing save too (the box is the question about the connected client).
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(core.Shutdown());
    EXPECT_FALSE(core.ClosingSaveFailed());
    for (const auto &box : testsupport::messageBoxes())
        EXPECT_FALSE(box.text.contains("Impossibile")) << box.text.toStdString();
}

// The data folder renamed while the server runs: the set acknowledged afterwards is saved
// in the folder where it is now, which the log says once and the window's notice keeps,
// no failure shown; the folder back under its name, the notice goes and the log says so.
TEST_F(ServerCoreTest, ADataFolderRenamedWhileTheServerRunsIsSaidWithWhereTheFileIsNow)
{
    const QString folder = testsupport::tempRoot() + "/Config";
    const QString moved = testsupport::tempRoot() + "/Config.old";
    const QString path = folder + "/DataServer358.dts";
    ASSERT_TRUE(QDir().mkpath(folder));
    core.DataItems().SetFilePath(path);
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        core.DataItems().SetHeldFolder(platform::HeldFolder(fd));
        ::close(fd);
    }
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    ASSERT_TRUE(QDir().rename(folder, moved));
    const QString said = QStringLiteral("La cartella dei dati è stata spostata: i dati del server previsti in %1 sono "
                                        "salvati in %2.")
                             .arg(path, QDir(moved).canonicalPath() + "/DataServer358.dts");
    for (const QByteArray value : {"moved", "again"}) {
        SCOPED_TRACE(value.constData());
        Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*" + value + "#"));
        ASSERT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon));
        core.OnTimer(CServerCore::TimerSaveSoon);
        CDataServer reread;
        reread.SetFilePath(moved + "/DataServer358.dts");
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.Find("PARCL")->Value(), value);
        EXPECT_EQ(host.logs, QStringList{said}) << "once";
        ASSERT_FALSE(host.notices.isEmpty());
        EXPECT_EQ(host.notices.last(), said);
        EXPECT_EQ(host.alerts, 0);
        EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "nothing to try again";
    }
    ASSERT_TRUE(QDir().rename(moved, folder));
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*back#"));
    core.OnTimer(CServerCore::TimerSaveSoon);
    EXPECT_EQ(host.logs, (QStringList{said, QStringLiteral("Dati del server salvati di nuovo in %1.").arg(path)}));
    EXPECT_EQ(host.notices.last(), QString());
    EXPECT_TRUE(testsupport::readAll(path).contains("back"));
}

// What was acknowledged and could not be written is tried again within a second, then
// twice as late each time up to a minute, until it is on disk; the window comes to the
// front once for the failure, and the success is said.
TEST_F(ServerCoreTest, AFailedSaveIsTriedAgainSoonBackingOffToAMinuteUntilItSucceeds)
{
    const QString folder = testsupport::tempRoot() + "/Config";
    const QString path = folder + "/DataServer358.dts";
    auto block = [&] {
        QDir(folder).removeRecursively();
        QFile in(folder);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    };
    block();
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*acknowledged#"));
    ASSERT_EQ(a->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*acknowledged#"});
    QList<int> waits;
    for (int k = 0; k < 9; ++k) {
        ASSERT_TRUE(host.timers.contains(CServerCore::TimerSaveSoon)) << k;
        waits.append(host.timers.value(CServerCore::TimerSaveSoon));
        core.OnTimer(CServerCore::TimerSaveSoon);
    }
    EXPECT_EQ(waits, (QList<int>{CServerCore::kSaveDelayMs, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    EXPECT_EQ(host.alerts, 1) << "once for the failure, not at every try";
    EXPECT_EQ(host.logs.size(), 1);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    core.OnTimer(CServerCore::TimerSaveSoon);
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "acknowledged");
    EXPECT_EQ(host.logs.last(), QStringLiteral("Dati del server salvati di nuovo in %1.").arg(path));
    EXPECT_EQ(host.notices.last(), "");
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "nothing more to write";

    // A new failure starts again within a second.
    block();
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*again#"));
    core.OnTimer(CServerCore::TimerSaveSoon);
    EXPECT_EQ(host.timers.value(CServerCore::TimerSaveSoon), 1000);
    EXPECT_EQ(host.alerts, 2);
}

// While saves fail, a newly acknowledged change is tried at once, but never sooner than
// a second after the last try: space that comes back is found by the next change, not
// at the end of a minute's backoff; a stream of changes does not push the try back.
TEST_F(ServerCoreTest, AChangeWhileSavesFailIsTriedAtOnceButNotTwiceInASecond)
{
    const QString folder = testsupport::tempRoot() + "/Config";
    const QString path = folder + "/DataServer358.dts";
    {
        QFile in(folder);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    }
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*first#"));
    for (int k = 0; k < 7; ++k) {
        host.now += host.timers.value(CServerCore::TimerSaveSoon);
        core.OnTimer(CServerCore::TimerSaveSoon);
    }
    ASSERT_EQ(host.timers.value(CServerCore::TimerSaveSoon), 60000) << "backing off";

    struct Step {
        qint64 afterLastTry; // when the change comes
        int armed;           // the wait the save is armed with
    };
    for (const Step step : {Step{0, 1000}, Step{300, 700}, Step{5000, 0}}) {
        SCOPED_TRACE(step.afterLastTry);
        const qint64 lastTry = host.now;
        host.now = lastTry + step.afterLastTry;
        Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*at-" + QByteArray::number(step.afterLastTry) + "#"));
        EXPECT_EQ(host.timers.value(CServerCore::TimerSaveSoon), step.armed);
        host.now += 200;
        Send(a, Text(MSG_SERVER_COMMAND, "*NTRASF*more-" + QByteArray::number(step.afterLastTry) + "#"));
        EXPECT_EQ(host.timers.value(CServerCore::TimerSaveSoon), qMax(0, step.armed - 200)) << "not pushed back";
        host.now += host.timers.value(CServerCore::TimerSaveSoon);
        core.OnTimer(CServerCore::TimerSaveSoon);
    }

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    host.now += 1;
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*space-back#"));
    ASSERT_EQ(host.timers.value(CServerCore::TimerSaveSoon), 999);
    host.now += 999;
    core.OnTimer(CServerCore::TimerSaveSoon);
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "space-back");
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon)) << "nothing more to write";

    // Saves that succeed: a change is written after the usual delay, as before.
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*later#"));
    EXPECT_EQ(host.timers.value(CServerCore::TimerSaveSoon), CServerCore::kSaveDelayMs);
}

// A signal while the close question is open ends the box's loop, and the box reads no:
// the close goes on as on "Sì" (the save, the goodbye), for the signal decided it.
TEST_F(ServerCoreTest, ACloseDecidedWhileItsQuestionIsOpenGoesOnWhateverTheBoxReads)
{
    const QString path = testsupport::tempRoot() + "/DataServer358.dts";
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*acknowledged#"));
    unsigned flags = 0;
    const platform::MessageBoxHandler before =
        platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest &r) {
            flags = r.flags;
            core.ConfirmClose();
            return int(platform::IDNO);
        });
    const bool closed = core.Shutdown();
    platform::SetMessageBoxHandler(before);
    EXPECT_EQ(flags & 0xF00, unsigned(platform::MB_DEFBUTTON2)) << "Enter keeps the server running";
    ASSERT_TRUE(closed);
    EXPECT_FALSE(core.ClosingSaveFailed());
    EXPECT_EQ(a->Types().last(), MSG_SERVER_EXIT);
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "acknowledged");
}

// The resets empty other items than themselves: the save is armed all the same, so
// what they emptied is what the file holds a moment later.
TEST_F(ServerCoreTest, AResetIsSavedAsAnyChange)
{
    struct Case {
        const char *reset;
        QByteArray emptied;
        QByteArray kept;
    };
    for (const Case &c : {Case{"*988#", "AGS007", "NDEV01"}, Case{"*999#", "NDEV01", "AGS007"}}) {
        SCOPED_TRACE(c.reset);
        const QString path = testsupport::tempRoot() + "/DataServer358.dts";
        {
            CDataServer saved;
            saved.SetFilePath(path);
            saved.Find("AGS007")->SetValue("note");
            saved.Find("NDEV01")->SetValue("device");
            ASSERT_TRUE(saved.Save());
        }
        FakeLink resetLink;
        FakeHost resetHost;
        CServerCore fresh(&resetLink, &resetHost);
        fresh.DataItems().SetFilePath(path);
        ASSERT_TRUE(fresh.ReadItems());
        auto client = std::make_unique<FakeClient>(0);
        FakeClient *a = client.get();
        ASSERT_TRUE(fresh.AddClient(std::move(client)));
        ASSERT_FALSE(resetHost.timers.contains(CServerCore::TimerSaveSoon));
        fresh.OnClientMessage(a, Text(MSG_SERVER_COMMAND, c.reset));
        ASSERT_TRUE(resetHost.timers.contains(CServerCore::TimerSaveSoon));
        fresh.OnTimer(CServerCore::TimerSaveSoon);
        CDataServer reread;
        reread.SetFilePath(path);
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.Find(c.emptied)->Value(), "");
        EXPECT_FALSE(reread.Find(c.kept)->Value().isEmpty());
        fresh.CloseClients();
    }
}

// While the close question is open the clients are served and what they set is saved;
// once "Sì" is answered nothing they send is answered or kept: what was saved is what
// they were last told.
TEST_F(ServerCoreTest, NothingSentAfterTheCloseQuestionsYesIsAnsweredOrKept)
{
    const QString path = testsupport::tempRoot() + "/DataServer358.dts";
    core.DataItems().SetFilePath(path);
    core.DataItems().Load();
    FakeClient *a = Connect(CClientSocket::ModeConfig);
    const platform::MessageBoxHandler before = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest &) {
        Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*during#"));
        return int(platform::IDYES);
    });
    link.onDrain = [&] { Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*while-closing#")); };
    const bool closed = core.Shutdown();
    platform::SetMessageBoxHandler(before);
    ASSERT_TRUE(closed);
    Send(a, Text(MSG_SERVER_COMMAND, "*PARCL*after#"));
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND), QList<QByteArray>{"*PARCL*during#"});
    EXPECT_EQ(a->Types().last(), MSG_SERVER_EXIT);
    EXPECT_EQ(core.DataItems().Find("PARCL")->Value(), "during");
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "during");
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerSaveSoon));
}

// A shutdown while a client holds the line in raw pass-through (a download) never
// writes frames into the raw stream: it ends the reservation as a release does, and
// says goodbye on the line only once the exchange took frames again.
TEST_F(ServerCoreTest, AShutdownDuringAReservationEndsItBeforeTheGoodbyes)
{
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the exchange answers the switch" : "the exchange stays in its console");
        FakeLink line;
        FakeHost waits;
        CServerCore closing(&line, &waits);
        closing.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
        closing.DataItems().Load();
        line.open = true;
        closing.SetLinkState(CServerCore::LinkFramed);
        std::vector<FakeClient *> clients;
        for (int k = 0; k < 2; ++k) {
            auto client = std::make_unique<FakeClient>(0, CClientSocket::ModeConfig);
            clients.push_back(client.get());
            ASSERT_TRUE(closing.AddClient(std::move(client)));
        }
        closing.OnClientMessage(clients[0], ServerMessage::Empty(MSG_RESERV_SERVER));
        closing.OnTimer(CServerCore::TimerLinkWait);
        ASSERT_EQ(closing.GetLinkState(), CServerCore::LinkRaw);
        closing.OnClientMessage(clients[0], Data(MSG_PABX_RAW, "\ratd debug\r"));
        line.log.clear();
        line.raw.clear();

        waits.onWait = [&](int ms) {
            // What the line brings meanwhile: the console's echo, then (maybe) the switch's answer.
            const QByteArray unit = ms == CServerCore::kAnswerMs && answers ? "OK" : "4850>";
            closing.OnLinkData(reinterpret_cast<const unsigned char *>(unit.constData()), int(unit.size()));
        };
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDYES});
        ASSERT_TRUE(closing.Shutdown());
        EXPECT_EQ(waits.waits, (QList<int>{CServerCore::kReleasePauseMs, CServerCore::kAnswerMs}));
        EXPECT_EQ(line.raw, QList<QByteArray>{"\rATD CONFIG\r"});
        if (answers) {
            EXPECT_EQ(line.log, (QStringList{"renew", "raw", "frame", "frame", "drain"}));
            EXPECT_EQ(line.frames, (QList<QByteArray>{Frame(1, 1, "*EXIT#"), Frame(1, 2, "*EXIT#")}));
        } else {
            EXPECT_EQ(line.log, (QStringList{"renew", "raw", "drain"}));
            EXPECT_TRUE(line.frames.isEmpty());
        }
        for (FakeClient *client : clients)
            EXPECT_EQ(client->Types().last(), MSG_SERVER_EXIT);
        EXPECT_FALSE(closing.IsReserved());
        EXPECT_FALSE(line.open);
    }
}

} // namespace
