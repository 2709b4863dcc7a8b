// The core joined to the real serial link (over a pseudo-terminal) and to the real
// timer host: what the later program wires together.
#include "server/CoreHost.h"
#include "server/LinkAdapter.h"
#include "server/ServerCore.h"
#include "server/TcpClientSocket.h"
#include "tests/common/TestSupport.h"
#include "tests/server/Fakes.h"

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The literal 7 in the checks is kRepeatingTimer, the one id here that is expected to fire again
// by itself; 2 and 16 stand for ordinary timers, which fire once.
TEST(CoreHost, TimersFireOnceOrRepeatAndCanBeKilled)
{
    QList<int> fired;
    CServerCoreHost host([&](int id) { fired.append(id); });
    host.SetTimer(2, 1);
    host.SetTimer(CServerCoreHost::kRepeatingTimer, 1);
    // Timers 2 and 7 get the same interval, so by the time 7 has fired twice a repeating 2 would
    // have had its chance too. That gives the count of exactly 1 below its meaning.
    ASSERT_TRUE(testsupport::waitFor([&] { return fired.count(7) >= 2 && fired.count(2) >= 1; }));
    host.KillTimer(CServerCoreHost::kRepeatingTimer);
    EXPECT_FALSE(host.IsTimerActive(7));
    EXPECT_FALSE(host.IsTimerActive(2));
    EXPECT_EQ(fired.count(2), 1);
    // An interval far longer than the test, so the timer is still pending when it is asked about
    // and only KillTimer can end it.
    host.SetTimer(16, 60000);
    EXPECT_TRUE(host.IsTimerActive(16));
    host.KillTimer(16);
    EXPECT_FALSE(host.IsTimerActive(16));
}

TEST(CoreHost, ComPortsAreTheDevicesThatExist)
{
    // Three paths are listed but b is never created. A port's number is its place in the list,
    // counted from 1, and a missing device keeps its place: a is 1, c stays 3.
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString c = dir.filePath("c");
    QFile(a).open(QIODevice::WriteOnly);
    QFile(c).open(QIODevice::WriteOnly);
    qputenv("VELDMARK_SERIAL_PORTS", QFile::encodeName(a + ':' + dir.filePath("b") + ':' + c));
    CServerCoreHost host(nullptr);
    EXPECT_EQ(host.EnumerateComPorts(), (QList<int>{1, 3}));
    // The environment belongs to the whole process, so a list left here would be seen by the tests
    // run after this one.
    qunsetenv("VELDMARK_SERIAL_PORTS");
}

// The exchange's end of a pseudo-terminal.
class PtyPeer
{
public:
    // If any step fails, m_slave stays empty, which is what the test checks before going on.
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
    PtyPeer()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0)
            m_slave = QString::fromLocal8Bit(ptsname(m_fd));
    }
    ~PtyPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString SlavePath() const { return m_slave; }
    // A short write is fatal, but ASSERT returns from this method only. A caller that must stop as
    // well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Write(const QByteArray &bytes) { ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // What the server wrote so far.
    QByteArray Take()
    {
        QByteArray out;
        pollfd p{m_fd, POLLIN, 0};
        // A zero timeout makes poll answer at once, so read is called only when bytes are there
        // and the test's event loop is not held up. With nothing waiting the result is empty.
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }

private:
    int m_fd = -1;
    QString m_slave;
};

TEST(Wiring, CoreTalksToTheExchangeThroughTheRealLink)
{
    PtyPeer pabx;
    ASSERT_FALSE(pabx.SlavePath().isEmpty());
    qputenv("VELDMARK_SERIAL_PORTS", QFile::encodeName(pabx.SlavePath()));

    // Host and core need each other: the host's callback goes through corePtr, filled in once the
    // core exists and before any events are processed. The core is declared last, so it is
    // destroyed before the host and adapter it points to.
    CPabxLink link;
    CPabxLinkAdapter adapter(&link);
    CServerCore *corePtr = nullptr;
    CServerCoreHost host([&](int id) { corePtr->OnTimer(id); });
    CServerCore core(&adapter, &host);
    corePtr = &core;
    adapter.SetSink(&core);
    adapter.SetHost(&host);
    core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
    QList<int> lamps;
    host.onFlashLamp = [&](int id) { lamps.append(id); };

    core.StartSearch();
    ASSERT_TRUE(link.IsOpen());
    QByteArray written;
    // Take returns only what is new since the last call, and a command may arrive in pieces, so
    // the bytes are gathered in written across the polls.
    ASSERT_TRUE(testsupport::waitFor([&] { return (written += pabx.Take()).contains("\rATI0\r"); }));
    ASSERT_NO_FATAL_FAILURE(pabx.Write("Ketra 4850\r"));
    ASSERT_TRUE(testsupport::waitFor([&] { return core.GetLinkState() == CServerCore::LinkNotFramed; }));
    EXPECT_FALSE(host.IsTimerActive(CServerCore::TimerNextPort));

    auto client = std::make_unique<FakeClient>(0);
    FakeClient *a = client.get();
    core.AddClient(std::move(client));
    a->SetMode(CClientSocket::ModeConfig);
    ServerMessage login;
    ServerMessage::MakeText(MSG_PABX_TEXT, "*PWDP*#", &login);
    // The link is not framed yet, so a text for the exchange first makes the core ask for the
    // switch with ATD CONFIG; the OK then brings LinkFramed.
    core.OnClientMessage(a, login);
    written.clear();
    ASSERT_TRUE(testsupport::waitFor([&] { return (written += pabx.Take()).contains("\rATD CONFIG\r"); }));
    ASSERT_NO_FATAL_FAILURE(pabx.Write("OK\r"));
    ASSERT_TRUE(testsupport::waitFor([&] { return core.GetLinkState() == CServerCore::LinkFramed; }));

    core.OnClientMessage(a, login);
    // The expected bytes are built with BuildPabxFrame from two 0x01 bytes and the text. The
    // search uses contains, since other output may surround the frame.
    const QByteArray contents = QByteArray("\x01\x01", 2) + "*PWDP*#";
    unsigned char wire[kMaxWireFrame];
    const int n = BuildPabxFrame(reinterpret_cast<const unsigned char *>(contents.constData()), int(contents.size()),
                                 wire, kMaxWireFrame);
    ASSERT_GT(n, 0);
    written.clear();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (written += pabx.Take()).contains(QByteArray(reinterpret_cast<char *>(wire), n)); }));

    // wire is used again here, which is possible only because the wait above, whose lambda reads
    // it by reference, has ended. The client should get the text without the two leading bytes.
    const QByteArray reply = QByteArray("\x01\x01", 2) + "*PRIMARY#";
    const int m = BuildPabxFrame(reinterpret_cast<const unsigned char *>(reply.constData()), int(reply.size()), wire,
                                 kMaxWireFrame);
    pabx.Write(QByteArray(reinterpret_cast<char *>(wire), m));
    ASSERT_TRUE(testsupport::waitFor([&] { return !a->TextsOfType(MSG_PABX_TEXT).isEmpty(); }));
    EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT), QList<QByteArray>{"*PRIMARY#"});
    EXPECT_FALSE(host.IsTimerActive(CServerCore::TimerReply));
    EXPECT_TRUE(lamps.contains(CServerCore::LampPabxRx));
    EXPECT_TRUE(lamps.contains(CServerCore::LampPabxTx));

    link.Stop();
    qunsetenv("VELDMARK_SERIAL_PORTS");
}

TEST(Wiring, AClientsRecordsWaitInItsSocketWhileTheServerHoldsThemAndNoneIsLost)
{
    FakeLink link;
    link.open = true;
    FakeHost host;
    CServerCore core(&link, &host);
    core.SetLinkState(CServerCore::LinkFramed);
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    ASSERT_TRUE(peer.waitForConnected(5000));
    // The core owns the connection from AddClient on. The raw pointer is kept only to ask the core
    // about it and must not be deleted here.
    auto *connection = new CTcpClientSocket(listener.nextPendingConnection(), &core);
    ASSERT_TRUE(core.AddClient(std::unique_ptr<CClientSocket>(connection)));

    // The exchange fell silent: the port is reopened for 300 ms.
    core.OnTimer(CServerCore::TimerReply);
    ASSERT_TRUE(core.IsWaiting());
    // A text for the exchange waits for the reopen; the sets of 190 items behind it
    // wait in the connection, not in the server.
    ServerMessage text;
    // The text comes first in one stream with the commands, so each command is behind a record
    // that cannot go out yet. For k = 5 the command is "*AGS005*5#", and the same string is
    // expected as its answer, which lets the order be checked.
    ServerMessage::MakeText(MSG_PABX_TEXT, "*340#", &text);
    QByteArray stream = text.Encode();
    const int sets = 190;
    for (int k = 0; k < sets; ++k) {
        ServerMessage m;
        ServerMessage::MakeText(MSG_SERVER_COMMAND, QString::asprintf("*AGS%03d*%d#", k, k).toLatin1(), &m);
        stream += m.Encode();
    }
    peer.write(stream);
    ASSERT_TRUE(testsupport::waitFor([&] { return core.HoldsRecordsOf(connection); }));
    // Once the peer has handed everything to the system, a further round of events gives the
    // server the chance to read too much, so a deferred count of 1 shows that it held back.
    ASSERT_TRUE(testsupport::waitFor([&] { return peer.bytesToWrite() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(core.DeferredCount(), 1) << "only the text was taken";
    EXPECT_EQ(peer.bytesAvailable(), 0);

    // The wait ends: the text found the link unframed and waits for the switch, the
    // sets behind it; with the exchange's "OK" every record is taken and answered, in
    // order, the text sent.
    core.OnTimer(CServerCore::TimerLinkWait);
    EXPECT_EQ(link.raw, QList<QByteArray>{"\rATD CONFIG\r"}) << "the text found the link unframed";
    EXPECT_TRUE(link.frames.isEmpty());
    QByteArray ok("OK\0", 3);
    // The length 2 passes the letters alone, without the zero byte after them.
    core.OnLinkData(reinterpret_cast<const unsigned char *>(ok.constData()), 2);
    // Seven bytes: the two leading 0x01 and the five of "*340#".
    EXPECT_EQ(link.frames, QList<QByteArray>{QByteArray("\x01\x01*340#", 7)});
    ServerMessageReader reader;
    QList<QByteArray> answers;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // A read may end in the middle of a record; the reader lives outside the lambda so
            // that the rest can be joined to it on a later poll.
            const QByteArray got = peer.readAll();
            reader.Append(got.constData(), got.size());
            ServerMessage m;
            while (reader.Next(&m))
                answers.append(m.Text());
            return answers.size() >= sets;
        },
        testsupport::kUntilTheBound));
    // The wait accepts more answers than sets, so this catches a surplus, and it guards the
    // indexing below.
    ASSERT_EQ(answers.size(), sets);
    for (int k = 0; k < sets; ++k)
        EXPECT_EQ(answers[k], QString::asprintf("*AGS%03d*%d#", k, k).toLatin1());
    EXPECT_FALSE(core.HoldsRecordsOf(connection));
}

} // namespace
