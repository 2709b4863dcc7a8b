// The server core's connections over real loopback sockets: what is queued for a
// client that does not read, the status dumps a stuck monitor misses, the cut-off of
// clients that leave their backlog unread, connections that never send a record, and
// a server whose client ids are all taken. The core's clock and timers are the test's.
#include "platform/core/Profile.h"
#include "server/ServerCore.h"
#include "server/TcpClientSocket.h"
#include "tests/common/SilentClient.h"
#include "tests/common/TestSupport.h"
#include "tests/server/Fakes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::StuckPeer;

ServerMessage Text(int type, const QByteArray &text)
{
    ServerMessage m;
    ServerMessage::MakeText(type, text, &m);
    return m;
}

// A peer that reads everything as it comes, on the test's event loop.
struct ReadingPeer {
    QTcpSocket socket;
    ServerMessageReader reader;
    QList<ServerMessage> records;

    // From a loopback address of its own (127.0.0.n) when from names one.
    bool Connect(quint16 port, const QString &from = {})
    {
        if (!from.isEmpty() && !socket.bind(QHostAddress(from), 0, QAbstractSocket::ReuseAddressHint))
            return false;
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            reader.Append(bytes.constData(), int(bytes.size()));
            ServerMessage m;
            while (reader.Next(&m))
                records.append(m);
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void Send(const ServerMessage &m)
    {
        socket.write(m.Encode());
        socket.flush();
    }
    QList<ServerMessage> OfType(int type) const
    {
        QList<ServerMessage> out;
        for (const ServerMessage &m : records)
            if (m.type == type)
                out.append(m);
        return out;
    }
    // Counted in place: waits ask every millisecond, and a copy of thousands of 2 KB
    // records per question made them quadratic.
    int Count(int type) const
    {
        return int(
            std::count_if(records.begin(), records.end(), [type](const ServerMessage &m) { return m.type == type; }));
    }
};

class ConnectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.open = true;
        core.SetLinkState(CServerCore::LinkFramed);
        // Free on every address, as the core listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
        port = probe.serverPort();
        probe.close();
        platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
        ASSERT_TRUE(core.Listen());
    }
    // The server's side of the connection that came count-th (from 1).
    CTcpClientSocket *Connection(int count)
    {
        if (!testsupport::waitFor([&] { return core.ClientCount() >= count; }))
            return nullptr;
        return dynamic_cast<CTcpClientSocket *>(core.Clients()[size_t(count - 1)].get());
    }
    // The server's side of every connection there is now. One destroyed had its last
    // event: nothing can read or write it any more.
    std::vector<QPointer<CTcpClientSocket>> Connections() const
    {
        std::vector<QPointer<CTcpClientSocket>> all;
        for (const auto &c : core.Clients())
            all.emplace_back(dynamic_cast<CTcpClientSocket *>(c.get()));
        return all;
    }
    static bool AllGone(const std::vector<QPointer<CTcpClientSocket>> &connections)
    {
        return std::all_of(connections.begin(), connections.end(), [](const auto &c) { return c.isNull(); });
    }
    bool WaitForMode(CClientSocket *c, int mode)
    {
        return testsupport::waitFor([&] { return c->GetMode() == mode; });
    }
    // The stuck peer's connection came first, the reading one's second, both in mode.
    void TwoClients(const StuckPeer &stuck, ReadingPeer &good, const ServerMessage &goodHello, int mode)
    {
        ASSERT_TRUE(stuck.IsConnected());
        server = Connection(1);
        ASSERT_TRUE(server);
        ASSERT_TRUE(WaitForMode(server, mode));
        ASSERT_TRUE(good.Connect(port));
        good.Send(goodHello);
        goodServer = Connection(2);
        ASSERT_TRUE(goodServer);
        ASSERT_TRUE(WaitForMode(goodServer, mode));
    }
    // Call records until done (at most 12000, 24 MB), the reading client keeping up;
    // how many went out.
    int CallRecordsUntil(const std::function<bool()> &done, qint64 *most = nullptr)
    {
        int sent = 0;
        for (; sent < 12000 && !done(); ++sent) {
            CallRecord(sent);
            if (most)
                *most = std::max(*most, server->Unread());
            if (sent % 64 == 0 && !testsupport::waitFor([&] { return goodServer->Unread() == 0; }))
                break;
        }
        return sent;
    }
    // A call record the exchange sends to every configuration client.
    void CallRecord(int n)
    {
        QByteArray unit = QByteArray("\x03\xFF\xFF\x03", 4) + QByteArray::number(n).rightJustified(26, '0');
        unit.append('\0');
        core.OnLinkData(reinterpret_cast<const unsigned char *>(unit.constData()), int(unit.size()) - 1);
    }
    // A status dump of 20 devices to the monitors, its number in every device record;
    // *most: the largest backlog of the first connection meanwhile.
    void Dump(int number, qint64 *most = nullptr)
    {
        core.OpenDump();
        core.SendToMonitors(ServerMessage::Empty(MSG_STATUS_BEGIN));
        for (int device = 0; device < 20; ++device) {
            QByteArray status(40, '\0');
            status[0] = char(device);
            status.replace(8, 4, QByteArray::number(number).rightJustified(4, '0'));
            ServerMessage m;
            ServerMessage::MakeData(MSG_STATUS_DEVICE, status.constData(), 40, &m);
            core.SendToMonitors(m);
            if (most)
                *most = std::max(*most, server->Unread());
        }
        core.SendToMonitors(ServerMessage::Empty(MSG_STATUS_END));
        core.CloseDump();
    }
    void Elapse(qint64 ms)
    {
        host.now += ms;
        core.OnTimer(CServerCore::TimerConnections);
    }
    bool Logged(const QString &part) const
    {
        for (const QString &line : host.logs)
            if (line.contains(part))
                return true;
        return false;
    }

    FakeLink link;
    FakeHost host;
    CServerCore core{&link, &host};
    quint16 port = 0;
    CTcpClientSocket *server = nullptr;
    CClientSocket *goodServer = nullptr;
};

QByteArray ConfigHello(const QByteArray &name)
{
    return Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*" + name + "#").Encode()
        + Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#").Encode();
}

QByteArray MonitorHello(const QByteArray &name)
{
    return Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*" + name + "#").Encode()
        + ServerMessage::Empty(MSG_MONITOR_HELLO).Encode();
}

TEST_F(ConnectionsTest, AConfigurationClientThatDoesNotReadIsBoundedAndCutOffWhileOthersGetEverything)
{
    StuckPeer stuck(port, ConfigHello("STUCKPC"));
    ReadingPeer good;
    ASSERT_NO_FATAL_FAILURE(
        TwoClients(stuck, good, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"), CClientSocket::ModeConfig));

    // Call records until the stuck client's queue is full: 24 MB would go to it unbounded.
    qint64 most = 0;
    int sent = CallRecordsUntil([&] { return server->Overrun(); }, &most);
    ASSERT_TRUE(server->Overrun()) << "after " << sent << " records";
    EXPECT_LE(most, CTcpClientSocket::kOutputLimit);
    // Nothing more is queued for it.
    const qint64 unread = server->Unread();
    CallRecord(sent++);
    EXPECT_EQ(server->Unread(), unread);

    // Cut off on the watch's next pass, logged by its name; the other stays.
    EXPECT_EQ(host.timers.value(CServerCore::TimerConnections, -1), 0);
    core.OnTimer(CServerCore::TimerConnections);
    ASSERT_EQ(core.ClientCount(), 1);
    EXPECT_EQ(core.Clients().front().get(), goodServer);
    EXPECT_TRUE(Logged("STUCKPC")) << host.logs.join('\n').toStdString();
    // The peer learns it at once, without reading what it left unread.
    EXPECT_TRUE(testsupport::waitFor([&] { return stuck.Closed(); })) << "the peer is told";
    EXPECT_TRUE(testsupport::waitFor([&] { return stuck.Drain(); })) << "the connection is closed";

    // The reading client got every call record, in order.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return good.Count(MSG_PABX_BROADCAST) >= sent; }, testsupport::kUntilTheBound));
    const QList<ServerMessage> calls = good.OfType(MSG_PABX_BROADCAST);
    ASSERT_EQ(calls.size(), sent);
    for (int k = 0; k < sent; k += 997)
        EXPECT_EQ(calls[k].Data().mid(2, 26), QByteArray::number(k).rightJustified(26, '0'));
}

TEST_F(ConnectionsTest, AClientLeavingItsBacklogUnreadIsCutOffAfterABoundedTimeAndAReadingOneIsNot)
{
    StuckPeer stuck(port, ConfigHello("SLOWPC"));
    ReadingPeer good;
    ASSERT_NO_FATAL_FAILURE(
        TwoClients(stuck, good, Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"), CClientSocket::ModeConfig));

    host.now = 1000;
    const int sent = CallRecordsUntil([&] { return server->UnreadSince() >= 0; });
    ASSERT_EQ(server->UnreadSince(), 1000);
    EXPECT_FALSE(server->Overrun());
    EXPECT_EQ(goodServer->UnreadSince(), -1);
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerConnections));

    Elapse(CServerCore::kUnreadMs - 1);
    EXPECT_EQ(core.ClientCount(), 2);
    EXPECT_TRUE(host.timers.contains(CServerCore::TimerConnections)) << "the watch goes on";
    Elapse(1);
    ASSERT_EQ(core.ClientCount(), 1);
    EXPECT_EQ(core.Clients().front().get(), goodServer);
    EXPECT_TRUE(Logged("SLOWPC")) << host.logs.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return stuck.Closed(); })) << "the peer is told";
    ASSERT_TRUE(
        testsupport::waitFor([&] { return good.Count(MSG_PABX_BROADCAST) >= sent; }, testsupport::kUntilTheBound));
    EXPECT_EQ(good.OfType(MSG_PABX_BROADCAST).size(), sent);
    // It still gets what follows.
    good.Send(Text(MSG_SERVER_COMMAND, "*PARCL*5#"));
    EXPECT_TRUE(testsupport::waitFor([&] { return good.Count(MSG_SERVER_COMMAND) > 0; }));
}

TEST_F(ConnectionsTest, AStuckMonitorsOlderDumpsGiveWayToTheLatestAndAReadingMonitorGetsThemAll)
{
    StuckPeer stuck(port, MonitorHello("LAMPS"));
    ReadingPeer good;
    ASSERT_NO_FATAL_FAILURE(
        TwoClients(stuck, good, ServerMessage::Empty(MSG_MONITOR_HELLO), CClientSocket::ModeMonitor));

    // Dumps of 20 devices, the dump's number in every device record.
    const int dumps = 300;
    qint64 most = 0;
    // After each dump, the stuck monitor's clock.
    std::vector<qint64> since;
    for (int d = 0; d < dumps; ++d) {
        host.now += 1000;
        Dump(d, &most);
        ASSERT_TRUE(testsupport::waitFor([&] { return goodServer->Unread() == 0; }));
        since.push_back(server->UnreadSince());
    }
    const qint64 dumpBytes = 22 * ServerMessage::kRecordSize;
    EXPECT_LE(most, CTcpClientSocket::kOutputBacklog + 2 * dumpBytes + CTcpClientSocket::kSocketWindow);
    EXPECT_GT(server->SupersededDumps(), 0);
    EXPECT_FALSE(server->Overrun());
    // Superseding is not reading: the clock is the age of the oldest record the peer
    // has not taken, which stays the first.
    ASSERT_GE(since.front(), 0);
    EXPECT_EQ(std::count(since.begin(), since.end(), since.front()), dumps);
    EXPECT_EQ(goodServer->SupersededDumps(), 0);

    // The reading monitor: every dump, whole.
    ASSERT_TRUE(testsupport::waitFor([&] { return good.Count(MSG_STATUS_END) >= dumps; }, testsupport::kUntilTheBound));
    EXPECT_EQ(good.OfType(MSG_STATUS_DEVICE).size(), 20 * dumps);

    // The stuck one reads at last: whole dumps only, ending with the latest, and as
    // many fewer as were superseded.
    QList<ServerMessage> got;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            stuck.Drain();
            ServerMessage m;
            while (stuck.reader.Next(&m))
                got.append(m);
            return !got.isEmpty() && got.last().type == MSG_STATUS_END && server->Unread() == 0;
        },
        testsupport::kUntilTheBound));
    int begun = 0;
    int devicesInDump = -1;
    QByteArray last;
    for (const ServerMessage &m : got) {
        if (m.type == MSG_STATUS_BEGIN) {
            EXPECT_EQ(devicesInDump, -1) << "a dump begun inside another";
            devicesInDump = 0;
            ++begun;
        } else if (m.type == MSG_STATUS_DEVICE) {
            ++devicesInDump;
            last = m.Data().mid(8, 4);
        } else if (m.type == MSG_STATUS_END) {
            EXPECT_EQ(devicesInDump, 20);
            devicesInDump = -1;
        }
    }
    EXPECT_EQ(last, QByteArray::number(dumps - 1).rightJustified(4, '0'));
    EXPECT_EQ(begun + server->SupersededDumps(), dumps);
}

// A monitor that takes 200 bytes a second of the dumps that come every second: what
// it has not taken counts wherever it waits (in the system too), so it is cut off once
// its oldest record is kUnreadMs old, and its lamps are never later than that.
TEST_F(ConnectionsTest, AMonitorThatReadsSlowlyIsCutOffOnceItsLampsAreABoundedTimeBehind)
{
    StuckPeer slow(port, MonitorHello("SLOWLAMPS"));
    ReadingPeer good;
    ASSERT_NO_FATAL_FAILURE(
        TwoClients(slow, good, ServerMessage::Empty(MSG_MONITOR_HELLO), CClientSocket::ModeMonitor));
    auto *slowServer = server;
    const qint64 start = host.now;
    qint64 cutAt = -1;
    qint64 latest = 0;
    for (int d = 0; d < 200 && cutAt < 0; ++d) {
        host.now += 1000;
        Dump(d);
        slow.Take(200);
        ASSERT_TRUE(testsupport::waitFor([&] { return goodServer->Unread() == 0; }));
        latest = std::max(latest, host.now - slowServer->UnreadSince());
        if (host.timers.contains(CServerCore::TimerConnections))
            core.OnTimer(CServerCore::TimerConnections);
        if (core.ClientCount() == 1)
            cutAt = host.now;
    }
    ASSERT_GE(cutAt, 0) << "still connected, " << latest / 1000 << " s behind";
    EXPECT_LE(cutAt - start, CServerCore::kUnreadMs + 2000);
    EXPECT_LE(latest, CServerCore::kUnreadMs) << "never later than the bound";
    EXPECT_EQ(core.Clients().front().get(), goodServer);
    EXPECT_TRUE(Logged("SLOWLAMPS")) << host.logs.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return slow.Closed(); }));
    // The server has sent every dump; the last ones may still be on their way.
    const int dumped = int((cutAt - start) / 1000);
    EXPECT_TRUE(testsupport::waitFor([&] { return good.Count(MSG_STATUS_END) >= dumped; }));
    EXPECT_EQ(good.Count(MSG_STATUS_END), dumped) << "the reading monitor got every dump";
}

TEST_F(ConnectionsTest, ConnectionsThatSendNoWholeFirstRecordAreClosedAndOthersStay)
{
    ReadingPeer existing;
    ASSERT_TRUE(existing.Connect(port));
    existing.Send(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*PC1#"));
    ASSERT_TRUE(Connection(1));
    ASSERT_TRUE(testsupport::waitFor([&] { return core.Clients().front()->m_name == "PC1"; }));

    host.now = 5000;
    StuckPeer idle(port, {});
    StuckPeer half(port, Text(MSG_SERVER_COMMAND, "*PARCL*1#").Encode().left(1000));
    ASSERT_TRUE(Connection(3));
    ASSERT_TRUE(host.timers.contains(CServerCore::TimerConnections));

    Elapse(CServerCore::kFirstRecordMs - 1);
    EXPECT_EQ(core.ClientCount(), 3);
    Elapse(1);
    ASSERT_EQ(core.ClientCount(), 1);
    EXPECT_EQ(core.Clients().front()->m_name, "PC1");
    EXPECT_TRUE(testsupport::waitFor([&] { return idle.Drain() && half.Drain(); }));
    EXPECT_FALSE(host.timers.contains(CServerCore::TimerConnections)) << "nothing left to watch";

    existing.Send(Text(MSG_SERVER_COMMAND, "*PARCL*5#"));
    EXPECT_TRUE(testsupport::waitFor([&] { return existing.Count(MSG_SERVER_COMMAND) > 0; }));
}

// A connection from a loopback address of its own (127.0.0.n), which sends first
// (nothing when empty) and reads nothing until asked. Its port, left waiting after it
// closes, does not keep another test's server from listening on it.
std::unique_ptr<QTcpSocket> ConnectFrom(const QString &address, quint16 port, const QByteArray &first = {})
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(address), 0, QAbstractSocket::ReuseAddressHint))
        return nullptr;
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    if (!first.isEmpty()) {
        socket->write(first);
        socket->flush();
    }
    return socket;
}

// Connections held by count sockets from the addresses in turn (each sends first);
// returns when the core has them all.
struct Holders {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Reset, so no port of theirs stays waiting.
    ~Holders()
    {
        const linger reset{1, 0};
        for (auto &s : sockets) {
            if (s->socketDescriptor() >= 0)
                ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            s->abort();
        }
    }
    bool Fill(CServerCore &core, quint16 port, int count, const QStringList &addresses, const QByteArray &first,
              FakeHost *host = nullptr, int stepMs = 0)
    {
        const int before = core.ClientCount();
        for (int k = 0; k < count; ++k) {
            // A few at a time, so the listening socket's backlog never overflows.
            if (k % 16 == 0) {
                if (!testsupport::waitFor([&] { return core.ClientCount() == before + k; }))
                    return false;
                if (host)
                    host->now += stepMs;
            }
            sockets.push_back(ConnectFrom(addresses[k % addresses.size()], port, first));
            if (!sockets.back())
                return false;
        }
        return testsupport::waitFor([&] {
            return core.ClientCount() == before + count
                && std::all_of(core.Clients().begin(), core.Clients().end(),
                               [&](const auto &c) { return first.isEmpty() || c->SentWholeRecord(); });
        });
    }
    int Closed() const
    {
        return int(std::count_if(sockets.begin(), sockets.end(),
                                 [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; }));
    }
};

TEST_F(ConnectionsTest, AFullServerRefusesWithBusyWhenEveryIdIsHeldByClientsThatSpokeAndSaysSoOncePerEpisode)
{
    ReadingPeer existing;
    ASSERT_TRUE(existing.Connect(port));
    existing.Send(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*PC1#"));
    ASSERT_TRUE(Connection(1));
    // Four addresses and 127.0.0.1.
    const QStringList addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const QByteArray hello = Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*HOLDER#").Encode();
    Holders holders;
    // From an address past its share (its 64 with the newcomer, of five addresses).
    auto refused = [&] {
        ReadingPeer late;
        if (!late.Connect(port, addresses.first()))
            return false;
        const bool closed =
            testsupport::waitFor([&] { return late.socket.state() == QAbstractSocket::UnconnectedState; });
        return closed && late.records.size() == 1 && late.records[0].type == MSG_SERVER_BUSY;
    };
    const QString full = "Tutti i 254 collegamenti dei client sono occupati";
    auto fullLogs = [&] { return host.logs.filter(full).size(); };

    ASSERT_TRUE(holders.Fill(core, port, CServerCore::kMaxClientId - 1, addresses, hello));
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_TRUE(refused());
    EXPECT_TRUE(refused());
    EXPECT_TRUE(refused());
    EXPECT_EQ(fullLogs(), 1);
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices[0].startsWith(full));
    EXPECT_EQ(core.ClientCount(), CServerCore::kMaxClientId);
    EXPECT_EQ(holders.Closed(), 0);

    // The connected clients go on.
    existing.Send(Text(MSG_SERVER_COMMAND, "*PARCL*5#"));
    EXPECT_TRUE(testsupport::waitFor([&] { return existing.Count(MSG_SERVER_COMMAND) > 0; }));

    // An id comes free: the notice goes, a new client is taken; full again, said again.
    holders.sockets.back()->abort();
    holders.sockets.pop_back();
    ASSERT_TRUE(testsupport::waitFor([&] { return core.ClientCount() == CServerCore::kMaxClientId - 1; }));
    ASSERT_EQ(host.notices.size(), 2);
    EXPECT_TRUE(host.notices[1].isEmpty());
    ASSERT_TRUE(holders.Fill(core, port, 1, {addresses.first()}, hello));
    EXPECT_TRUE(refused());
    EXPECT_TRUE(refused());
    EXPECT_EQ(fullLogs(), 2);
    EXPECT_EQ(core.Clients().front()->m_name, "PC1");
}

// Connections that said nothing, or one address holding most of the ids, do not keep a
// real client out: it takes the place of the oldest silent connection, then of one of
// that address's; a newcomer from that address is refused.
TEST_F(ConnectionsTest, ANewcomerTakesThePlaceOfTheOldestSilentConnectionThenOfAnAddressHoldingMoreThanItsShare)
{
    ReadingPeer existing;
    ASSERT_TRUE(existing.Connect(port));
    existing.Send(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*PC1#"));
    ASSERT_TRUE(Connection(1));
    Holders silent;
    ASSERT_TRUE(silent.Fill(core, port, CServerCore::kMaxClientId - 1, {"127.0.0.2"}, {}, &host, 1000));
    auto newcomer = [&](const QString &from, int n) {
        auto peer = std::make_unique<ReadingPeer>();
        if (peer->Connect(port, from)) {
            peer->Send(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*NEW" + QByteArray::number(n) + "#"));
            peer->Send(Text(MSG_SERVER_COMMAND, "*PARCL#"));
            EXPECT_TRUE(testsupport::waitFor(
                [&] { return !peer->records.isEmpty() || peer->socket.state() == QAbstractSocket::UnconnectedState; },
                testsupport::kUntilTheBound))
                << "newcomer " << n << " answered or closed";
        }
        const int first = peer->records.isEmpty() ? 0 : peer->records.first().type;
        return std::make_pair(std::move(peer), first);
    };
    std::vector<std::unique_ptr<ReadingPeer>> served;
    for (int n = 0; n < 3; ++n) {
        auto [peer, first] = newcomer("127.0.0.1", n);
        EXPECT_EQ(first, MSG_SERVER_COMMAND) << "newcomer " << n << " is answered";
        ASSERT_TRUE(testsupport::waitFor([&] { return silent.Closed() == n + 1; }));
        for (int k = 0; k <= n; ++k)
            EXPECT_EQ(silent.sockets[size_t(k)]->state(), QAbstractSocket::UnconnectedState) << "the oldest first";
        served.push_back(std::move(peer));
    }
    EXPECT_EQ(core.ClientCount(), CServerCore::kMaxClientId);
    EXPECT_TRUE(host.logs.filter("Tutti i 254").isEmpty());

    // Every connection has spoken now: 127.0.0.2 holds 250 of the ids.
    for (auto &s : silent.sockets) {
        if (s->state() == QAbstractSocket::ConnectedState) {
            s->write(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*HOLDER#").Encode());
            s->flush();
        }
    }
    ASSERT_TRUE(testsupport::waitFor([&] {
        return std::all_of(core.Clients().begin(), core.Clients().end(),
                           [](const auto &c) { return c->SentWholeRecord(); });
    }));
    const int closedBefore = silent.Closed();
    auto [peer, first] = newcomer("127.0.0.1", 3);
    EXPECT_EQ(first, MSG_SERVER_COMMAND);
    ASSERT_TRUE(testsupport::waitFor([&] { return silent.Closed() == closedBefore + 1; }));
    EXPECT_EQ(host.logs.filter("il suo indirizzo ha 250 dei 254 collegamenti").size(), 1)
        << host.logs.join('\n').toStdString();
    auto [same, refusedAs] = newcomer("127.0.0.2", 4);
    EXPECT_EQ(refusedAs, MSG_SERVER_BUSY) << "its own address is past its share";
    EXPECT_EQ(silent.Closed(), closedBefore + 1);
    EXPECT_EQ(core.Clients().front()->m_name, "PC1");
}

// Every id taken by connections from four addresses that each sent a record and keep
// quiet: a newcomer from an address within its share (the ids over the addresses, the
// newcomer's counted) takes the place of the quietest connection of the address most
// beyond its share, which is told why and logged with its name and address; one from
// an address past its share is refused.
TEST_F(ConnectionsTest, WhenEveryIdIsTakenTheAddressMostBeyondItsShareGivesUpItsQuietestConnection)
{
    const QStringList four = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const QByteArray hello = Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*HOLDER#").Encode();
    Holders holders;
    // Heard in the order they came, a second apart every sixteen.
    ASSERT_TRUE(holders.Fill(core, port, 4 * 63, four, hello, &host, 1000));
    ASSERT_TRUE(holders.Fill(core, port, 2, {"127.0.0.6"}, hello, &host, 1000));
    ASSERT_EQ(core.ClientCount(), CServerCore::kMaxClientId);
    host.now += 20000;

    struct Case {
        QString from;
        int victim; // the holder whose connection closes; -1: the newcomer is refused
    };
    const QList<Case> cases = {
        {"127.0.0.1", 0},  // 127.0.0.2's first, of the four holding 63
        {"127.0.0.9", 1},  // then 127.0.0.3 holds most
        {"127.0.0.2", -1}, // 63 of its own with the newcomer, its share 37 of seven addresses
    };
    std::vector<std::unique_ptr<ReadingPeer>> served;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const int closedBefore = holders.Closed();
        const int logs = int(host.logs.size());
        auto peer = std::make_unique<ReadingPeer>();
        ASSERT_TRUE(peer->Connect(port, c.from));
        peer->Send(Text(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return !peer->records.isEmpty() || peer->socket.state() == QAbstractSocket::UnconnectedState; }));
        if (c.victim < 0) {
            EXPECT_EQ(peer->records.first().type, MSG_SERVER_BUSY);
            EXPECT_EQ(holders.Closed(), closedBefore);
            continue;
        }
        EXPECT_EQ(peer->records.first().type, MSG_SERVER_COMMAND) << "the newcomer is served";
        QTcpSocket &victim = *holders.sockets[size_t(c.victim)];
        ASSERT_TRUE(testsupport::waitFor([&] { return victim.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(holders.Closed(), closedBefore + 1) << "that one alone";
        ServerMessageReader reader;
        const QByteArray got = victim.readAll();
        reader.Append(got.constData(), int(got.size()));
        ServerMessage told;
        ASSERT_TRUE(reader.Next(&told));
        EXPECT_EQ(told.type, MSG_SERVER_BUSY);
        EXPECT_TRUE(told.Text().contains("per far posto a un nuovo client")) << told.Text().toStdString();
        ASSERT_EQ(host.logs.size(), logs + 1);
        EXPECT_TRUE(host.logs.last().contains("HOLDER")) << host.logs.last().toStdString();
        EXPECT_TRUE(host.logs.last().contains(four[c.victim])) << host.logs.last().toStdString();
        served.push_back(std::move(peer));
    }
    EXPECT_EQ(core.ClientCount(), CServerCore::kMaxClientId);
}

// One address holds every id but one and opens a new connection every 200 ms; a
// newcomer from another address whose first record comes 300 ms after it connected (a
// VPN's round trip) is served, ten times in a row: a connection that young is never
// taken for one that sends nothing, and the address's own newcomers, past its share,
// give way to it. The clock is the test's.
TEST_F(ConnectionsTest, SlowNewcomersAreServedBesideOneAddressThatHoldsAllButOneIdAndKeepsConnecting)
{
    Holders holders;
    ASSERT_TRUE(holders.Fill(core, port, CServerCore::kMaxClientId - 1, {"127.0.0.2"},
                             Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*HOLDER#").Encode(), &host, 1000));
    host.now += 20000;
    // Until the core took the connection, or refused it.
    auto settled = [&](QTcpSocket &s) {
        const QString own = QStringLiteral(":%1").arg(s.localPort());
        return testsupport::waitFor([&] {
            return s.state() == QAbstractSocket::UnconnectedState
                || std::any_of(core.Clients().begin(), core.Clients().end(),
                               [&](const auto &c) { return c->PeerText().endsWith(own); });
        });
    };
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    auto knock = [&] {
        flood.push_back(ConnectFrom("127.0.0.2", port));
        return flood.back() && settled(*flood.back());
    };
    int served = 0;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(knock());
        ReadingPeer slow;
        ASSERT_TRUE(slow.Connect(port, "127.0.0.3"));
        ASSERT_TRUE(settled(slow.socket));
        host.now += 200;
        ASSERT_TRUE(knock());
        host.now += 100;
        slow.Send(Text(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return !slow.records.isEmpty() || slow.socket.state() == QAbstractSocket::UnconnectedState; }));
        if (slow.records.first().type == MSG_SERVER_COMMAND)
            ++served;
        else
            ADD_FAILURE() << slow.records.first().Text().toStdString();
        host.now += 100;
        ASSERT_TRUE(knock());
        slow.socket.abort();
        ASSERT_TRUE(testsupport::waitFor([&] { return core.ClientCount() < CServerCore::kMaxClientId; }));
    }
    EXPECT_EQ(served, 10);
    EXPECT_EQ(holders.Closed(), 0) << "the holders that spoke keep their places";
}

// A record a connection sent counts as soon as it waits in the system for the server
// to read it: clients that all said who they are give no place to silent newcomers.
TEST_F(ConnectionsTest, ARecordWaitingInTheSystemCountsAndSilentNewcomersDoNotPushOutClientsThatSpoke)
{
    Holders holders;
    ASSERT_TRUE(holders.Fill(core, port, CServerCore::kMaxClientId, {"127.0.0.1"}, {}));
    for (auto &s : holders.sockets) {
        s->write(Text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*NAMED#").Encode());
        s->flush();
    }
    // Not read by the server yet: no event loop ran since.
    EXPECT_TRUE(
        std::all_of(core.Clients().begin(), core.Clients().end(), [](const auto &c) { return c->SentWholeRecord(); }));
    std::vector<std::unique_ptr<ReadingPeer>> late;
    for (int n = 0; n < 3; ++n) {
        late.push_back(std::make_unique<ReadingPeer>());
        ASSERT_TRUE(late.back()->Connect(port));
    }
    for (auto &peer : late) {
        EXPECT_TRUE(testsupport::waitFor([&] { return peer->socket.state() == QAbstractSocket::UnconnectedState; }));
        ASSERT_EQ(peer->records.size(), 1);
        EXPECT_EQ(peer->records[0].type, MSG_SERVER_BUSY);
    }
    EXPECT_TRUE(testsupport::waitFor([&] {
        return std::all_of(core.Clients().begin(), core.Clients().end(),
                           [](const auto &c) { return c->m_name == "NAMED"; });
    }));
    EXPECT_EQ(holders.Closed(), 0);
    EXPECT_EQ(core.ClientCount(), CServerCore::kMaxClientId);
}

// What Qt says while it lives: the lines about a socket used after it closed.
class QtWarnings
{
public:
    QtWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&QtWarnings::collect);
    }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QStringList Lines() const { return s_lines; }

private:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Connections end every way they can: the peer closes (with and without its records
// read), the server cuts off a client that does not read, closes one that said
// nothing, refuses one, and closes them all. No socket is read or written after it closed.
TEST_F(ConnectionsTest, NoConnectionIsReadOrWrittenAfterItClosed)
{
    QtWarnings warnings;
    std::vector<std::unique_ptr<ReadingPeer>> peers;
    for (int i = 0; i < 20; ++i) {
        peers.push_back(std::make_unique<ReadingPeer>());
        ASSERT_TRUE(peers.back()->Connect(port));
        peers.back()->Send(Text(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + i) + "#"));
    }
    ASSERT_TRUE(Connection(20));
    const auto left = Connections();
    // Half leave while their answers and lists are on their way, half after reading them.
    for (int i = 0; i < 20; ++i) {
        peers[size_t(i)]->Send(Text(MSG_SERVER_COMMAND, "*PARCL#"));
        if (i % 2 == 0)
            peers[size_t(i)]->socket.abort();
        else
            ASSERT_TRUE(testsupport::waitFor([&] { return peers[size_t(i)]->Count(MSG_SERVER_COMMAND) > 0; }));
        peers[size_t(i)]->socket.disconnectFromHost();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return AllGone(left); }));
    EXPECT_EQ(core.ClientCount(), 0);

    std::vector<std::unique_ptr<StuckPeer>> stuck;
    for (int i = 0; i < 10; ++i)
        stuck.push_back(std::make_unique<StuckPeer>(port, ConfigHello("STUCK" + QByteArray::number(i))));
    StuckPeer silent(port, {});
    ASSERT_TRUE(Connection(11));
    // Every stuck peer's hello read: before it is, a client has no name either, and
    // records would go to nobody.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return std::count_if(core.Clients().begin(), core.Clients().end(),
                             [](const auto &c) { return c->m_identity == "ADMIN"; })
            == 10;
    }));
    const auto closed = Connections();
    // The silent peer's connection may have been taken first: a stuck one's is watched.
    const auto first = std::find_if(core.Clients().begin(), core.Clients().end(),
                                    [](const auto &c) { return c->m_identity == "ADMIN"; });
    server = dynamic_cast<CTcpClientSocket *>(first->get());
    for (int n = 0; n < 12000 && !server->Overrun(); ++n)
        CallRecord(n);
    host.now += CServerCore::kFirstRecordMs;
    core.OnTimer(CServerCore::TimerConnections);
    for (auto &p : stuck)
        EXPECT_TRUE(testsupport::waitFor([&] { return p->Closed(); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return silent.Closed(); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return AllGone(closed); }));

    // The server closes clients that are there and reading, with records on their way.
    std::vector<std::unique_ptr<ReadingPeer>> live;
    for (int i = 0; i < 5; ++i) {
        live.push_back(std::make_unique<ReadingPeer>());
        ASSERT_TRUE(live.back()->Connect(port));
        live.back()->socket.write(ConfigHello("LIVE" + QByteArray::number(i)));
    }
    ASSERT_TRUE(Connection(5));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return std::all_of(core.Clients().begin(), core.Clients().end(),
                           [](const auto &c) { return c->m_identity == "ADMIN"; });
    }));
    const auto open = Connections();
    for (int n = 0; n < 200; ++n)
        CallRecord(n);
    for (auto &p : live)
        p->Send(Text(MSG_SERVER_COMMAND, "*PARCL#"));
    core.CloseClients();
    EXPECT_EQ(core.ClientCount(), 0);
    for (auto &p : live)
        EXPECT_TRUE(testsupport::waitFor([&] { return p->socket.state() == QAbstractSocket::UnconnectedState; }))
            << "the peer sees its connection closed";
    EXPECT_TRUE(testsupport::waitFor([&] { return AllGone(open); }));
    EXPECT_TRUE(warnings.Lines().filter("not open").isEmpty()) << warnings.Lines().join('\n').toStdString();
}

} // namespace

// Connections reset before the server takes them are charged to the address they came
// from, as the accept gave it (the socket itself no longer tells it): the lists their
// leaving sends a reader are that address's, 8 at once and then one when it has one
// again, however many come.
TEST_F(ConnectionsTest, AConnectionResetBeforeTheServerTakesItIsChargedToTheAddressItCameFrom)
{
    ReadingPeer reader;
    ASSERT_TRUE(reader.Connect(port, "127.0.0.2"));
    reader.Send(Text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    auto lists = [&] {
        return int(std::count_if(reader.records.begin(), reader.records.end(), [](const ServerMessage &m) {
            return m.type == MSG_INFO_FROM_SERVER && m.Text() == "*INFO*CLIENTCONN*START#";
        }));
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return lists() == 1; }));
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        // The reader's turn for the list has come.
        host.now += CServerCore::kClientListMs;
        if (host.timers.contains(CServerCore::TimerClientList))
            core.OnTimer(CServerCore::TimerClientList);
        const int before = lists();
        std::unique_ptr<QTcpSocket> peer = ConnectFrom("127.0.0.9", port);
        ASSERT_TRUE(peer);
        const linger reset{1, 0};
        ASSERT_EQ(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
        peer->abort();
        // Taken and gone: its leaving sent the list, or the list waits for its address.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return lists() > before || host.timers.contains(CServerCore::TimerSenderLists); }));
    }
    EXPECT_EQ(lists(), 1 + 8);
    EXPECT_TRUE(host.timers.contains(CServerCore::TimerSenderLists));
}

// How the peer cut off reads once it reads again: a megabyte at a time, or little at a
// time through the small window it had (the system then counts what it holds for the
// peer at well over its bytes).
struct SlowReading {
    const char *what;
    qint64 queued;     // what the server holds for it before the cut, beyond what the system took
    qint64 trickle;    // what it reads before its flood
    int receiveBuffer; // 0: left as it was
    int readSize;
};

class FinalRecord : public ConnectionsTest, public ::testing::WithParamInterface<SlowReading>
{};

// A client cut off for too many notices while it is still sending and has not read for
// a while (its window and the system's buffer full): it is told why all the same. The
// busy record reaches it whole, behind what was already on its way, and the connection
// then ends with a FIN, whatever it sent meanwhile: not with a reset that would throw
// away what the system still held for it.
TEST_P(FinalRecord, AFlooderThatReadsSlowlyAndKeepsSendingReadsWhyItWasCutOffBeforeTheEnd)
{
    const int fd = testsupport::ConnectWithoutRoom(port);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Sends all of bytes as the server takes them; false when the connection refused it.
    auto sendAll = [fd](const QByteArray &bytes) {
        qsizetype at = 0;
        return testsupport::waitFor([&] {
                   const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
                   if (n > 0)
                       at += n;
                   return at == bytes.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
               })
            && at == bytes.size();
    };
    ASSERT_TRUE(sendAll(ConfigHello("SLOWPC")));
    server = Connection(1);
    ASSERT_TRUE(server);
    ASSERT_TRUE(WaitForMode(server, CClientSocket::ModeConfig));
    // Call records until the system holds all it takes and the socket a window more,
    // then long enough without a read that the peer counts as slow.
    const SlowReading &reading = GetParam();
    ServerMessageReader reader;
    QList<ServerMessage> records;
    auto take = [&](const char *buf, ssize_t n) {
        reader.Append(buf, int(n));
        ServerMessage m;
        while (reader.Next(&m))
            records.append(m);
    };
    int sent = 0;
    for (; sent < 1000 && server->Queued() < reading.queued; ++sent)
        CallRecord(sent);
    // A peer taking little at a time: what the server sends goes in pieces of that size.
    for (qint64 trickled = 0; trickled < reading.trickle;) {
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, size_t(reading.readSize), 0);
        if (n > 0) {
            take(buf, n);
            trickled += n;
        }
        QCoreApplication::processEvents();
        while (server->Queued() < reading.queued && sent < 5000)
            CallRecord(sent++);
    }
    ASSERT_GE(server->Queued(), reading.queued);
    ASSERT_LT(server->Unread(), CTcpClientSocket::kOutputBacklog) << "its records are still read";

    // Type-5 texts, repeated to the monitors (there are none): its whole allowance, then
    // a second without a read, and one more.
    QByteArray flood;
    for (int k = 1; k <= 40; ++k)
        flood += Text(MSG_MONITORED_COMMAND, "*CMDSERV*NAMECLIENT*S" + QByteArray::number(k) + "#").Encode();
    ASSERT_TRUE(sendAll(flood));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->m_name == "S40"; }));
    // One more record notes what the peer took by now; then two seconds (what they
    // refill, and one more).
    CallRecord(1000);
    host.now += 2 * CServerCore::kWatchMs;
    ASSERT_TRUE(sendAll(flood.left(17 * ServerMessage::kRecordSize)));
    ASSERT_TRUE(testsupport::waitFor([&] { return Logged("troppi avvisi"); }));
    // It goes on sending as it did.
    for (int k = 0; k < 16; ++k)
        ::send(fd, flood.constData(), size_t(ServerMessage::kRecordSize), MSG_NOSIGNAL);

    // Now it reads all that comes, until the connection ends.
    if (reading.receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &reading.receiveBuffer, sizeof reading.receiveBuffer);
    int ended = -1; // 0: a FIN, else the error that ended it
    ASSERT_TRUE(testsupport::waitFor([&] {
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, size_t(reading.readSize), 0);
        if (n > 0) {
            take(buf, n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            ended = n == 0 ? 0 : errno;
        }
        return ended >= 0;
    }));
    ::close(fd);
    EXPECT_EQ(ended, 0) << "ended by " << std::strerror(ended);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().type, MSG_SERVER_BUSY);
    EXPECT_TRUE(records.last().Text().contains("troppi avvisi")) << records.last().Text().toStdString();
    EXPECT_EQ(reader.Partial(), 0) << "nothing cut short";
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionsTest, FinalRecord,
    ::testing::Values(SlowReading{"a megabyte at a time",
                                  CTcpClientSocket::kSocketWindow + 8 * ServerMessage::kRecordSize, 0, 1 << 20, 65536},
                      SlowReading{"little at a time", CTcpClientSocket::kSocketWindow + 8 * ServerMessage::kRecordSize,
                                  256 * 1024, 0, 512}),
    [](const ::testing::TestParamInfo<SlowReading> &info) {
        return info.index == 0 ? std::string("AMegabyteAtATime") : std::string("LittleAtATime");
    });
