/*
 * Runs a CListeningSocket against a QTcpServer on the loopback address, where peer is the server's
 * end of the connection and a recording owner notes what the socket reports. Incoming bytes are
 * gathered into records of 2060 bytes; the owner is offered them through OnReceive, fetches them
 * with ReceiveRecord, and is then told by OnReceiveDone. Outgoing records are read raw at the
 * peer, so their layout is checked byte by byte. Both ends live on the test's event loop, so a
 * test has to let it run before it looks at what arrived.
 */
#include "wire/ListeningSocket.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct RecordingOwner : CListeningSocketOwner
{
    QList<ServerMessage> received;
    QList<int> closes;
    int offers = 0;
    // When false, OnReceive returns without fetching, and the record stays with the socket.
    bool takeRecords = true;
    // What the owner does once the records of one wake-up were offered.
    std::function<void()> onDone;
    void OnReceiveDone() override
    {
        if (onDone)
            onDone();
    }
    void OnReceive(CListeningSocket *socket) override
    {
        // Counted before the record is taken or left, so a test can wait for an offer that was
        // declined.
        ++offers;
        if (!takeRecords)
            return;
        char buf[ServerMessage::kRecordSize];
        if (socket->ReceiveRecord(buf) == ServerMessage::kRecordSize)
            received.append(ServerMessage::Decode(buf));
    }
    void OnSocketClose(int errorCode) override { closes.append(errorCode); }
};

class ListeningSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        socket = std::make_unique<CListeningSocket>(&owner);
        ASSERT_TRUE(socket->Connect(QStringLiteral("127.0.0.1"), server.serverPort()));
        // Connect succeeding does not mean the server has seen the connection; that takes a pass
        // of the event loop, and nextPendingConnection would give null before it.
        ASSERT_TRUE(testsupport::waitFor([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
        ASSERT_NE(peer, nullptr);
    }

    // Gathers until at least n bytes are there or the time is up, and returns what came in either
    // case. It may hold more than n, so callers check the exact size.
    QByteArray readFromPeer(qsizetype n)
    {
        QByteArray got;
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                got += peer->readAll();
                return got.size() >= n;
            },
            testsupport::kUntilTheBound))
            << got.size() << " of " << n << " bytes";
        return got;
    }

    static QByteArray record(int type, const QByteArray &text)
    {
        ServerMessage m;
        EXPECT_TRUE(ServerMessage::MakeText(type, text, &m));
        return m.Encode();
    }

    QTcpServer server;
    RecordingOwner owner;
    // Declared after the owner and so destroyed before it: the socket holds a pointer to the
    // owner.
    std::unique_ptr<CListeningSocket> socket;
    QTcpSocket *peer = nullptr;
};

} // namespace

TEST_F(ListeningSocketTest, SendsOneWholeRecord)
{
    // The type goes out as one byte, so 0x301 arrives as 1. A record is a 12-byte head and 2048
    // bytes of data: type at 0, seven zero bytes, the length at 8 with its low byte first, the
    // text from 12, and zeros to the end.
    EXPECT_EQ(socket->SendRecord("*940#", 5, 0x301), 2060);
    const QByteArray got = readFromPeer(2060);
    ASSERT_EQ(got.size(), 2060);
    EXPECT_EQ(got[0], char(1));
    EXPECT_EQ(got.mid(1, 7), QByteArray(7, '\0'));
    EXPECT_EQ(got.mid(8, 4), QByteArray("\x05\0\0\0", 4));
    EXPECT_EQ(got.mid(12, 5), "*940#");
    EXPECT_EQ(got.mid(17), QByteArray(2060 - 17, '\0'));
}

TEST_F(ListeningSocketTest, RefusesOversizePayloadAndSendsNothing)
{
    // Exactly the size of the data area (2060 - 12), and already too long.
    const QByteArray big(2048, 'x');
    EXPECT_EQ(socket->SendRecord(big.constData(), 2048, 11), CListeningSocket::SOCKET_ERROR);
    // A valid record follows, so the peer's first byte tells: 3 means nothing of the refused one,
    // type 11, went ahead of it.
    EXPECT_EQ(socket->SendRecord("*X#", 3, 3), 2060);
    const QByteArray got = readFromPeer(2060);
    ASSERT_EQ(got.size(), 2060) << "only the valid record went out";
    EXPECT_EQ(got[0], char(3));
}

TEST_F(ListeningSocketTest, GathersRecordsThatTcpSplitsOrJoins)
{
    // Three records make 6180 bytes, sent as 7, 4120 and 2053. The second piece ends at 4127,
    // seven bytes into the third record.
    const QByteArray stream = record(1, "*340*1#") + record(6, "*INFO*CLIENTCONN*START#") + record(3, "*PARCL*12#");
    peer->write(stream.left(7));
    peer->flush();
    ASSERT_TRUE(testsupport::waitFor([&] { return peer->bytesToWrite() == 0; }));
    // Gives the socket a chance to read the seven bytes; otherwise the check below could pass just
    // because nothing had been read yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.received.isEmpty()) << "a piece of a record is not a record";
    peer->write(stream.mid(7, 2060 * 2));          // end of the first, the second, start of the third
    peer->write(stream.mid(7 + 2060 * 2));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.received.size() == 3; }));
    EXPECT_EQ(owner.received[0].Text(), "*340*1#");
    EXPECT_EQ(owner.received[1].type, 6);
    EXPECT_EQ(owner.received[2].Text(), "*PARCL*12#");
}

TEST_F(ListeningSocketTest, ServerCloseDeliversPendingRecordsThenReportsTheClose)
{
    // Type 17 with no text is MSG_SERVER_EXIT. disconnectFromHost sends what is still waiting
    // before it closes, so the record and the close reach the socket close together.
    peer->write(record(17, QByteArray()));
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(testsupport::waitFor([&] { return !owner.closes.isEmpty(); }));
    ASSERT_EQ(owner.received.size(), 1);
    EXPECT_EQ(owner.received[0].type, MSG_SERVER_EXIT);
    EXPECT_EQ(owner.closes, QList<int>{0});
}

TEST_F(ListeningSocketTest, OwnerThatLeavesARecordGetsItOfferedAgain)
{
    owner.takeRecords = false;
    peer->write(record(1, "*A#"));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.offers > 0; }));
    EXPECT_TRUE(owner.received.isEmpty());
    owner.takeRecords = true;
    // New data makes the socket offer again, starting with the record left behind, so the order
    // stays A, then B.
    peer->write(record(1, "*B#"));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.received.size() == 2; }));
    EXPECT_EQ(owner.received[0].Text(), "*A#");
    EXPECT_EQ(owner.received[1].Text(), "*B#");
}

TEST_F(ListeningSocketTest, OwnClosingIsNotReportedAsServerClose)
{
    // Takes effect at once: the two checks below run before the event loop gets a turn.
    socket->Close();
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_EQ(socket->SendRecord("*A#", 3, 1), CListeningSocket::SOCKET_ERROR);
    // The peer sees the close only in a later pass of the event loop than any report.
    ASSERT_TRUE(testsupport::waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(owner.closes.isEmpty());
}

TEST_F(ListeningSocketTest, OwnerMayDropTheConnectionWhileActingOnWhatArrived)
{
    int dones = 0;
    owner.onDone = [&] {
        ++dones;
        // Destroys the socket inside its own callback, so the socket must not touch its members
        // once OnReceiveDone returns.
        socket.reset(); // as a window closing the session on a reply does
    };
    peer->write(record(1, "*A#") + record(1, "*B#"));
    ASSERT_TRUE(testsupport::waitFor([&] { return dones > 0; }));
    ASSERT_EQ(owner.received.size(), 2) << "both records were offered before";
    ASSERT_TRUE(testsupport::waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(dones, 1);
}

TEST_F(ListeningSocketTest, RecordsKeepComingWhileTheOwnerRunsAMessageLoop)
{
    // The owner acts on the first record with a loop of its own (a message box) that
    // lasts until the second record has arrived.
    bool nested = false;
    owner.onDone = [&] {
        // The second record calls this again from inside the loop below; without the check it
        // would open another loop and write another record.
        if (nested || owner.received.size() != 1)
            return;
        nested = true;
        QEventLoop box;
        // Ends the loop after five seconds, so a record that never comes fails the test instead of
        // hanging it.
        QTimer giveUp;
        QObject::connect(&giveUp, &QTimer::timeout, &box, &QEventLoop::quit);
        giveUp.start(5000);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &box, [&] {
            if (owner.received.size() >= 2)
                box.quit();
        });
        check.start(5);
        // Written before the loop starts but delivered while it runs, which is what the test is
        // about.
        peer->write(record(1, "*B#"));
        box.exec();
    };
    peer->write(record(1, "*A#"));
    ASSERT_TRUE(testsupport::waitFor([&] { return nested; }));
    ASSERT_EQ(owner.received.size(), 2) << "the second record reached the owner while its loop ran";
    EXPECT_EQ(owner.received[1].Text(), "*B#");
}
