// The monitor's link against a small stand-in server on loopback that speaks whole
// 2060-byte records and splits them across TCP writes.
#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "pabxsim/ServerProcess.h"
#include "platform/core/AppMessage.h"
#include "tests/common/StandInServer.h"
#include "tests/common/TestSupport.h"
#include "tests/monitor/MonitorTestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace monitortest;
using testsupport::waitFor;

namespace {

// The third message argument is left out, as the tests compare the message and its wparam. The
// defaulted equality lets whole lists be compared in one expectation.
struct Notice {
    int message;
    qintptr wparam;
    bool operator==(const Notice &) const = default;
};

// Stands in for a window of the monitor. A notice is stored before the callback runs, so code run
// from onMessage, or a wait on the size of the list, sees the current notice already counted.
class Recorder : public platform::AppMessageReceiver
{
public:
    // May stay empty; then notices are stored and nothing else happens.
    std::function<void(int, qintptr)> onMessage;
    QList<Notice> notices;
    void OnAppMessage(int message, qintptr wparam, qintptr) override
    {
        notices.append({message, wparam});
        if (onMessage)
            onMessage(message, wparam);
    }
    // Picks out the notices of one message and keeps their order of arrival, so a test can check
    // the order in which record types were announced.
    QList<qintptr> wparams(int message) const
    {
        QList<qintptr> out;
        for (const Notice &n : notices) {
            if (n.message == message)
                out.append(n.wparam);
        }
        return out;
    }
};

// Keeps the raw bytes of each record the monitor sends, so a test compares what was on the wire
// and not a decoded form of it.
class FakeServer : public testsupport::StandInServer
{
public:
    quint16 port() const { return Port(); }
    // A successful connect on the monitor's side does not mean that the server has taken the
    // connection yet. Until this wait has succeeded peer() may be null and there is no one to send
    // to.
    bool waitForPeer() { return waitFor([this] { return Client() != nullptr; }); }
    QTcpSocket *peer() const { return Client(); }

    // Writes the bytes in pieces of at most chunk bytes; each piece goes out only
    // after the monitor has read what came before, so records arrive split.
    // afterPiece runs once the monitor has read each piece.
    void sendSplit(CMonitorLink &link, const QByteArray &bytes, int chunk,
                   const std::function<void(qsizetype end)> &afterPiece = {})
    {
        int reads = 0;
        QTcpSocket *client = link.GetSocket()->Socket();
        auto c = QObject::connect(client, &QTcpSocket::readyRead, [&reads] { ++reads; });
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            // Taken before the write, so the read that this piece causes cannot be missed. Waiting
            // for it keeps TCP from joining two pieces into one read, which would undo the split.
            const int before = reads;
            // The last piece may be shorter: a 2060-byte record in pieces of 700 goes out as 700,
            // 700 and 660 bytes, and afterPiece hears 700, 1400 and 2060.
            SendRaw(bytes.mid(at, chunk));
            ASSERT_TRUE(waitFor([&] { return reads > before; }));
            if (afterPiece)
                afterPiece(qMin(at + chunk, bytes.size()));
        }
        QObject::disconnect(c);
    }
    void send(const QByteArray &bytes) { SendRaw(bytes); }

    QList<QByteArray> received;

private:
    void OnRecord(const ServerMessage &, const QByteArray &raw) override { received.append(raw); }
};

// Builds the records the server sends, using the program's own encoder. The check is an EXPECT
// because an ASSERT returns without a value and so cannot stand in a function that returns one.
QByteArray record(int type, const QByteArray &payload = {})
{
    ServerMessage m;
    EXPECT_TRUE(ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m));
    return m.Encode();
}

// What the monitor must put on the wire for a text: zeros, type, length, text.
QByteArray expectedTextRecord(int type, const QByteArray &text)
{
    // Laid out by hand and not through ServerMessage, so an error in the encoder cannot hide by
    // appearing on both sides of the comparison.
    QByteArray r(ServerMessage::kRecordSize, '\0');
    r[0] = char(type);
    const quint32 n = quint32(text.size());
    // The length goes low byte first: a text of 2047 bytes (0x7FF) gives FF 07 00 00 in bytes 8 to
    // 11.
    r[8] = char(n & 0xFF);
    r[9] = char((n >> 8) & 0xFF);
    r[10] = char((n >> 16) & 0xFF);
    r[11] = char((n >> 24) & 0xFF);
    // Replaces as many bytes as it inserts, so the record keeps its full size and the rest of the
    // payload stays zero.
    r.replace(12, text.size(), text);
    return r;
}

// Takes every status record on each notice and applies the device records, as the
// main frame does.
void feedTable(CMonitorLink &link, CDeviceTable &table, QList<int> *types)
{
    // Empties the queue on each call. A notice whose record was already taken by an earlier call
    // finds nothing and adds nothing, so types holds each record once, in queue order.
    ServerMessage m;
    while (link.PopStatusRecord(&m)) {
        types->append(m.type);
        if (m.type == MSG_STATUS_DEVICE) {
            EXPECT_TRUE(table.ApplyStatusRecord(m));
        }
    }
}

// Used before checking that something did not happen: a notice still waiting in the event queue
// would otherwise be missed. Several passes also deliver events that were posted while others were
// handled.
void processPostedEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Follows one session in the order the steps need: connect, greet, receive the answer, drop an
// early dump, then accept a whole one. Later steps count on what earlier ones left, such as the
// two notices already held by the server window.
TEST(MonitorLink, HelloAndStatusDumpReachTheDeviceTable)
{
    FakeServer server;
    CMonitorLink link;
    Recorder serverWindow, statusWindow;
    CDeviceTable table;
    QList<int> statusTypes;
    statusWindow.onMessage = [&](int message, qintptr) {
        if (message == monitor::WM_QUEUE_NOTICE)
            feedTable(link, table, &statusTypes);
    };
    link.SetServerWindow(&serverWindow);
    link.SetStatusWindow(&statusWindow);

    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(server.waitForPeer());
    EXPECT_TRUE(link.IsConnected());

    // The server dialog's greeting: name, address, then the empty hello.
    EXPECT_TRUE(link.SendText(QStringLiteral("*CMDSERV*NAMECLIENT*postazione#"), MSG_SERVER_COMMAND));
    EXPECT_TRUE(link.SendText(QStringLiteral("*CMDSERV*IPADDRCLIENT*127.000.000.001#"), MSG_SERVER_COMMAND));
    link.SetMonitorRegistered(true);
    // An empty text still travels as a whole record, with only its type set and a length of zero.
    EXPECT_TRUE(link.SendText(QString(), MSG_MONITOR_HELLO));
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 3; }));
    EXPECT_EQ(server.received[0], expectedTextRecord(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*postazione#"));
    EXPECT_EQ(server.received[1], expectedTextRecord(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*127.000.000.001#"));
    EXPECT_EQ(server.received[2], expectedTextRecord(MSG_MONITOR_HELLO, {}));

    // "OK" in three pieces: routed once, when whole.
    server.sendSplit(link, record(MSG_MONITOR_HELLO, "OK"), 700, [&](qsizetype end) {
        // The queue is checked right after each read: 0 at 700 and 1400 bytes, 1 at 2060. The
        // window's notice may come later, which is why the test waits for it separately.
        EXPECT_EQ(link.GetServerCount(), end == ServerMessage::kRecordSize ? 1 : 0) << end;
    });
    ASSERT_TRUE(waitFor([&] { return serverWindow.notices.size() == 1; }));
    EXPECT_EQ(serverWindow.notices[0], (Notice{monitor::WM_QUEUE_NOTICE, MSG_MONITOR_HELLO}));
    QString text;
    ASSERT_TRUE(link.PopServerText(&text));
    EXPECT_EQ(text, QStringLiteral("OK"));
    EXPECT_FALSE(link.PopServerText(&text));

    // A dump before the data reading has finished is dropped on arrival.
    QByteArray early = record(MSG_STATUS_BEGIN)
        + record(MSG_STATUS_DEVICE, deviceStatus(0xB5, 1, 3, "presto", 0x52)) + record(MSG_STATUS_END)
        + record(MSG_INFO_FROM_SERVER, "*INFO*CLIENTCONN*#");
    server.send(early);
    // The information record at the end works as a marker. TCP keeps the order, so once its notice
    // is here the three status records before it have been dealt with, and finding nothing queued
    // proves that they were dropped.
    ASSERT_TRUE(waitFor([&] { return serverWindow.notices.size() == 2; }));
    EXPECT_EQ(link.GetStatusCount(), 0);
    EXPECT_TRUE(statusWindow.notices.isEmpty());
    EXPECT_EQ(table.Lookup(0xB5)->GetLampState(), LAMP_IDLE);

    // The dump as the server sends it: begin, twenty devices, end, cut at odd places.
    link.SetStatusAccepted(true);
    // Begin, twenty devices and end make 22 records, or 45320 bytes.
    QByteArray dump = record(MSG_STATUS_BEGIN);
    const unsigned char order[20] = {0xA3, 0x80, 0x81, 0x82, 0x83, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
                                     0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0x51, 0x52, 0x53};
    for (unsigned char code : order) {
        // Sixteen devices keep this idle state; the four below get values of their own, so a
        // record applied to the wrong device shows up.
        QByteArray status = deviceStatus(code, kNone, LAMP_IDLE);
        if (code == 0xB2)
            status = deviceStatus(code, 0, LAMP_GREEN, "Conversazione", 0x51);
        else if (code == 0x51)
            status = deviceStatus(code, 0, LAMP_GREEN, "0421 555123", 0xB2);
        else if (code == 0xB7)
            status = deviceStatus(code, 1, LAMP_RED, "Attesa", kNone, 0xB2);
        else if (code == 0x53)
            status = deviceStatus(code, kNone, LAMP_BLINKING);
        dump += record(MSG_STATUS_DEVICE, status);
    }
    dump += record(MSG_STATUS_END);
    // 1499 does not divide the record size, so the cuts move through the records: the second piece
    // completes the first record at byte 2060 and already carries 938 bytes of the next.
    server.sendSplit(link, dump, 1499);
    ASSERT_TRUE(waitFor([&] { return statusTypes.size() == 22; }));

    QList<int> expectedTypes{MSG_STATUS_BEGIN};
    for (int i = 0; i < 20; ++i)
        expectedTypes.append(MSG_STATUS_DEVICE);
    expectedTypes.append(MSG_STATUS_END);
    EXPECT_EQ(statusTypes, expectedTypes);
    QList<qintptr> expectedNotices;
    for (int t : expectedTypes)
        expectedNotices.append(t);
    // One notice for each record, with the record's type as its wparam, even for records that
    // share a type.
    EXPECT_EQ(statusWindow.wparams(monitor::WM_QUEUE_NOTICE), expectedNotices);

    const CLampDevice *b2 = table.Lookup(0xB2);
    EXPECT_EQ(b2->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(b2->GetCallSlot(), 0);
    EXPECT_EQ(b2->GetConnectedDevice(), 0x51);
    EXPECT_EQ(b2->GetStatusText(), QStringLiteral("Conversazione"));
    // This comes from the record of 0xB7, which names 0xB2 as its last argument. It is applied
    // after the record of 0xB2, so one device's status must also change the entry of another.
    EXPECT_EQ(b2->GetWaiting(0), 0xB7);
    EXPECT_TRUE(b2->IsTimerRunning());
    EXPECT_EQ(table.Lookup(0x51)->GetStatusText(), QStringLiteral("0421 555123"));
    EXPECT_EQ(table.Lookup(0xB7)->GetLampState(), LAMP_RED);
    EXPECT_EQ(table.Lookup(0x53)->GetLampState(), LAMP_BLINKING);
    EXPECT_EQ(table.Lookup(0xB5)->GetLampState(), LAMP_IDLE);
    // The record named no partner, and that reads back as 0xFF, not as 0.
    EXPECT_EQ(table.Lookup(0xB5)->GetConnectedDevice(), 0xFF);
    // The only tick in this test, so the running call shows exactly one second.
    table.TickAll();
    EXPECT_EQ(b2->GetElapsed(), QTime(0, 0, 1));
}

// Sends types 0 to 40 and 255 in one go and checks which queue and window each reaches. Types 0,
// 7, 11, 17, 20, 22 to 40 and 255 must leave no trace. A newly routed type changes the counts and
// lists here.
TEST(MonitorLink, SortsEveryTypeIntoItsQueue)
{
    FakeServer server;
    CMonitorLink link;
    Recorder serverWindow, statusWindow;
    link.SetServerWindow(&serverWindow);
    link.SetStatusWindow(&statusWindow);
    link.SetStatusAccepted(true);
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(server.waitForPeer());

    QByteArray all;
    QList<int> types;
    for (int t = 0; t <= 40; ++t)
        types.append(t);
    types.append(255);
    // Each payload carries its own type number, so a text popped later shows which record it came
    // from.
    for (int t : types)
        all += record(t, "T" + QByteArray::number(t));
    all += record(MSG_INFO_FROM_SERVER, "fine"); // marks the end
    server.send(all);
    // Nine types announced to the server window plus the end marker make ten. Events are processed
    // once more afterwards, so that a surplus notice would also be seen.
    ASSERT_TRUE(waitFor([&] { return serverWindow.notices.size() == 10; }));
    processPostedEvents();

    // No reply window yet: the texts wait in their queue, oldest first.
    EXPECT_EQ(link.GetReplyCount(), 5);
    // The exchange's silence (21) is the only type from 20 up that a window hears of.
    EXPECT_EQ(serverWindow.wparams(monitor::WM_QUEUE_NOTICE), (QList<qintptr>{6, 8, 9, 10, 12, 13, 18, 19, 21, 6}));
    EXPECT_EQ(serverWindow.wparams(monitor::WM_SERVER_CLOSED), QList<qintptr>{});
    EXPECT_EQ(statusWindow.wparams(monitor::WM_QUEUE_NOTICE), (QList<qintptr>{14, 15, 16}));
    for (int t = 1; t <= 5; ++t) {
        QString text;
        ASSERT_TRUE(link.PopReplyText(&text));
        EXPECT_EQ(text, QStringLiteral("T%1").arg(t));
    }
    QString text;
    EXPECT_FALSE(link.PopReplyText(&text));

    for (int t : {6, 8, 9, 10, 12, 13, 18, 19, 21}) {
        ServerMessage m;
        ASSERT_TRUE(link.PopServerMessage(&m));
        EXPECT_EQ(m.type, t);
        EXPECT_EQ(m.Data(), "T" + QByteArray::number(t));
    }
    EXPECT_EQ(link.GetServerCount(), 1);
    // After nine pops only the end marker is left. Clearing it must not touch the three status
    // records, which have a queue of their own.
    link.ClearServerQueue();
    EXPECT_EQ(link.GetServerCount(), 0);
    EXPECT_EQ(link.GetStatusCount(), 3);

    // With a reply window every text is announced with its type.
    Recorder replyWindow;
    link.SetReplyWindow(&replyWindow);
    server.send(record(MSG_MONITORED_TEXT, "*500*011*1#") + record(MSG_TRACKED_TEXT, "*PARCL*20#"));
    ASSERT_TRUE(waitFor([&] { return replyWindow.notices.size() == 2; }));
    EXPECT_EQ(replyWindow.notices,
              (QList<Notice>{{monitor::WM_REPLY_NOTICE, MSG_MONITORED_TEXT}, {monitor::WM_REPLY_NOTICE, MSG_TRACKED_TEXT}}));
    // The notice only announces a text. The text stays queued until it is popped, and the first
    // one out is the first that came.
    ASSERT_TRUE(link.PopReplyText(&text));
    EXPECT_EQ(text, QStringLiteral("*500*011*1#"));
}

TEST(MonitorLink, TextWithoutNulIsReadWithinThePayload)
{
    FakeServer server;
    CMonitorLink link;
    Recorder replyWindow;
    link.SetReplyWindow(&replyWindow);
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(server.waitForPeer());
    QByteArray full = record(MSG_PABX_TEXT);
    // Fills bytes 12 to 2059, so no zero ends the text, while the length field still says 0 from
    // the empty record. The reader must therefore stop at the end of the payload and not depend on
    // that field.
    full.replace(12, 2048, QByteArray(2048, 'x'));
    // The second record shows that the full one neither ran on into its neighbour nor shifted
    // where the next begins.
    server.send(full + record(MSG_PABX_TEXT, "dopo"));
    ASSERT_TRUE(waitFor([&] { return replyWindow.notices.size() == 2; }));
    QString text;
    ASSERT_TRUE(link.PopReplyText(&text));
    EXPECT_EQ(text, QString(2048, 'x'));
    ASSERT_TRUE(link.PopReplyText(&text));
    EXPECT_EQ(text, QStringLiteral("dopo"));
}

TEST(MonitorLink, SendRulesAndServerClose)
{
    CMonitorLink link;
    // Nothing can be sent without a connection, and it says so.
    EXPECT_FALSE(link.SendText(QStringLiteral("*CMDSERV*STARTRX#"), MSG_SERVER_COMMAND));

    FakeServer server;
    Recorder first, second;
    link.SetServerWindow(&first);
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(server.waitForPeer());

    // One character too many: 2048 would fill the payload and leave no room for a closing zero, so
    // 2047 is the longest text accepted. The refused text must not reach the server, and the first
    // record received is indeed the longer accepted one.
    EXPECT_FALSE(link.SendText(QString(2048, 'a'), MSG_PABX_TEXT));
    const QString longest(2047, 'b');
    EXPECT_TRUE(link.SendText(longest, MSG_PABX_TEXT));
    EXPECT_TRUE(link.SendText(QStringLiteral("*PWDP*#"), MSG_PABX_TEXT));
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 2; }));
    EXPECT_EQ(server.received[0], expectedTextRecord(MSG_PABX_TEXT, QByteArray(2047, 'b')));
    EXPECT_EQ(server.received[1], expectedTextRecord(MSG_PABX_TEXT, "*PWDP*#"));

    // The close notice goes once, to the server window of that moment.
    link.SetServerWindow(&second);
    server.peer()->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return !second.notices.isEmpty(); }));
    // Gives a second close notice the time to arrive before the list is compared with exactly one
    // entry.
    processPostedEvents();
    EXPECT_EQ(second.notices, (QList<Notice>{{monitor::WM_SERVER_CLOSED, 0}}));
    EXPECT_TRUE(first.notices.isEmpty());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.SendText(QStringLiteral("*CMDSERV*ENDRX#"), MSG_SERVER_COMMAND));
    EXPECT_EQ(server.received.size(), 2);
}

// A close notice means that the server ended the connection. Closing from this side removes the
// socket and must stay silent, or the window would take its own action for a lost server.
TEST(MonitorLink, ClosingOnOurSideSendsNothingAndPostsNothing)
{
    FakeServer server;
    CMonitorLink link;
    Recorder window;
    link.SetServerWindow(&window);
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(server.waitForPeer());
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.HasSocket());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT));
    // Once the server sees the connection end, whatever was sent before it has arrived too, so an
    // empty list proves that closing wrote nothing.
    ASSERT_TRUE(waitFor([&] { return server.peer()->state() != QAbstractSocket::ConnectedState; }));
    processPostedEvents();
    EXPECT_TRUE(window.notices.isEmpty());
    EXPECT_TRUE(server.received.isEmpty());
}

TEST(MonitorLink, FailedConnects)
{
    // A port with no server behind it, so the connect is refused. Zero would mean that none was
    // found.
    const quint16 port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    // The list of boxes is shared, so earlier entries are removed before the last check relies on
    // it being empty.
    testsupport::clearMessageBoxes();
    CMonitorLink link;
    // CreateAndConnect made the socket itself, so on failure it also takes it away. Connect below
    // works on a socket made beforehand and leaves it in place.
    EXPECT_FALSE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), port));
    EXPECT_FALSE(link.HasSocket());
    EXPECT_FALSE(link.IsConnected());

    // Connect on a socket of its own keeps the socket for another try.
    ASSERT_TRUE(link.CreateSocket());
    EXPECT_FALSE(link.Connect(QStringLiteral("127.0.0.1"), port));
    EXPECT_TRUE(link.HasSocket());
    EXPECT_FALSE(link.IsConnected());
    FakeServer server;
    // The same link and socket succeed after the refused try, without a new CreateSocket, and can
    // send at once.
    EXPECT_TRUE(link.Connect(QStringLiteral("127.0.0.1"), server.port()));
    EXPECT_TRUE(link.IsConnected());
    EXPECT_TRUE(link.SendText(QStringLiteral("*CMDSERV*STARTRX#"), MSG_SERVER_COMMAND));
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 1; }));
    // The caller reports a failed connect; the link shows nothing.
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}
