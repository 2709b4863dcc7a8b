// The session's routing of records into queues and notices, its sends and its log.
#include "tests/common/FakeServer.h"
#include "client/link/LogTxRxFile.h"
#include "client/link/ServerLink.h"
#include "pabxsim/ServerProcess.h"
#include "platform/core/AppMessage.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace net;

using testsupport::waitFor;

namespace {

struct Notice {
    int message;
    qintptr wparam;
    // Lets whole lists of notices be compared with ==, which checks their number and order as well
    // as their content.
    bool operator==(const Notice &o) const { return message == o.message && wparam == o.wparam; }
};

class Window : public platform::AppMessageReceiver
{
public:
    // Keeps notices in order of arrival and drops the third argument, which these tests do not
    // look at.
    void OnAppMessage(int message, qintptr wparam, qintptr) override { notices.append({message, wparam}); }
    QList<Notice> notices;
};

// Stands in for the print page. It is handed the record itself, where the windows get just a
// notice.
class PrintPage : public CCallRecordSink
{
public:
    void AddCallRecord(const ServerMessage &record) override { records.append(record.Data()); }
    QList<QByteArray> records;
};

class ServerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opening for writing and closing again empties the log, so lines of an earlier test
        // cannot be counted in this one.
        ASSERT_TRUE(log.OpenWrite());
        log.CloseWrite();
        link = std::make_unique<CServerLink>(&log);
        ASSERT_EQ(link->CreateAndConnect("127.0.0.1", server.Port()), 1);
        // The client can be connected before the server has taken the connection up. Without this
        // wait a test's first SendRecord might have nobody to send to.
        ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
    }
    QStringList logLines()
    {
        // Reads the file on its own instead of through the log object, so the link's use of the
        // log is left alone. Skipping empty parts drops the piece after the final CR LF.
        QFile f(log.Path());
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    FakeServer server;
    // Declared ahead of link, which is given its address; members are destroyed in reverse order,
    // so the log outlives the link.
    CLogTxRxFile log{testsupport::tempRoot() + "/link-log.txt"};
    std::unique_ptr<CServerLink> link;
    Window receiver, mainWindow, callLogPage;
};

TEST_F(ServerLinkTest, RepliesGoToTheReceiverAndAreLoggedOnlyWithOne)
{
    server.SendRecord(MSG_PABX_TEXT, "*340*1#"); // no receiver yet: queued quietly
    ASSERT_TRUE(waitFor([&] { return link->ReplyCount() == 1; }));

    link->SetReceiver(&receiver);
    // Removes the quiet reply, so that the count of 11 below is that of the types sent next.
    link->ClearReplyQueue();
    for (int type : {1, 2, 3, 8, 9, 10, 11, 18, 19, 27, 28})
        server.SendRecord(type, "*R#");
    ASSERT_TRUE(waitFor([&] { return receiver.notices.size() == 11; }));
    QList<qintptr> types;
    for (const Notice &n : receiver.notices) {
        EXPECT_EQ(n.message, WM_SERVER_MESSAGE);
        types.append(n.wparam);
    }
    // The type travels in wparam, and the notices come in the order in which the records were
    // sent.
    EXPECT_EQ(types, (QList<qintptr>{1, 2, 3, 8, 9, 10, 11, 18, 19, 27, 28}));
    EXPECT_EQ(link->ReplyCount(), 11);
    // The lines are written after the notices; a line for the quiet reply would come first.
    ASSERT_TRUE(waitFor([&] { return logLines().size() >= 11; }));
    const QStringList lines = logLines();
    // The wait above accepts more than 11 lines on purpose, so that a surplus line shows up here
    // as a plain failure and not as a timeout.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.first(), "<< *R#");
    EXPECT_FALSE(lines.join('\n').contains("*340*1#"));

    char rec[ServerMessage::kRecordSize];
    // Takes the whole record, of type 1, off the front of the queue. PopReplyText() then gets the
    // text of the next record, so both calls draw on the same queue.
    ASSERT_TRUE(link->PopReplyMessage(rec));
    EXPECT_EQ(ServerMessage::Decode(rec).type, 1);
    QString text;
    ASSERT_TRUE(link->PopReplyText(text));
    EXPECT_EQ(text, "*R#");
}

TEST_F(ServerLinkTest, InfoCallRecordsAndOthersAreSortedByType)
{
    link->SetReceiver(&receiver);
    PrintPage print;
    // No main window, call-log page or print page yet.
    server.SendRecord(MSG_INFO_FROM_SERVER, "*CLIENTCONN*x#");
    server.SendRecord(MSG_PABX_QUERY, QByteArray("\x01\x03rec", 5));
    server.SendRecord(MSG_PABX_BROADCAST, "call");
    // Works as an end marker: records arrive in order, so its notice shows that the three before
    // it have been dealt with.
    server.SendRecord(MSG_PABX_TEXT, "*END#");
    ASSERT_TRUE(waitFor([&] { return receiver.notices.size() == 1; }));
    // Records are queued even when no window is there to be told, so the info text and the call
    // record wait for whoever asks later.
    EXPECT_EQ(link->InfoCount(), 1);
    EXPECT_EQ(link->CallLogCount(), 1);
    ASSERT_TRUE(waitFor([&] { return logLines().size() >= 2; }));
    EXPECT_EQ(logLines(), (QStringList{"<< INFO FROM SERVER   *CLIENTCONN*x#", "<< *END#"}));

    link->SetMainWindow(&mainWindow);
    link->SetCallLogReceiver(&callLogPage);
    link->SetContinuousPrintPage(&print);
    receiver.notices.clear();
    // The second payload byte decides where a query goes. Of these six kinds two reach the
    // receiver, as the two notices and the reply count below show.
    for (char kind : {1, 2, 3, 4, 5, 9}) {
        QByteArray payload("\x01");
        payload.append(kind);
        server.SendRecord(MSG_PABX_QUERY, payload);
    }
    server.SendRecord(MSG_PABX_BROADCAST, "call");
    // None of these types may reach a queue, a window or the log; the exact lists and counts below
    // leave no room for them.
    for (int type : {0, 4, 5, 7, 12, 13, 17, 21, 23, 25, 26, 29, 200})
        server.SendRecord(type, "*X#");
    // Sent last and awaited through the main window, so by then the records before it have been
    // sorted.
    server.SendRecord(MSG_INFO_FROM_SERVER, "*INFO#");
    ASSERT_TRUE(waitFor([&] { return !mainWindow.notices.isEmpty(); }));
    EXPECT_EQ(mainWindow.notices, (QList<Notice>{{WM_SERVER_MESSAGE, MSG_INFO_FROM_SERVER}}));
    EXPECT_EQ(callLogPage.notices, (QList<Notice>{{WM_SERVER_MESSAGE, kCallLogNotice}}));
    EXPECT_EQ(receiver.notices, (QList<Notice>{{WM_SERVER_MESSAGE, MSG_PABX_QUERY}, {WM_SERVER_MESSAGE, MSG_PABX_QUERY}}));
    EXPECT_EQ(print.records, QList<QByteArray>{"call"});
    EXPECT_EQ(link->ReplyCount(), 1 + 2); // "*END#" and the two queries
    EXPECT_EQ(link->CallLogCount(), 2);
    EXPECT_EQ(link->InfoCount(), 2);
    // Only the INFO texts and the one reply were logged: the last INFO's line comes after
    // any other's.
    ASSERT_TRUE(waitFor([&] { return logLines().size() >= 3; }));
    EXPECT_EQ(logLines(), (QStringList{"<< INFO FROM SERVER   *CLIENTCONN*x#", "<< *END#", "<< INFO FROM SERVER   *INFO#"}));

    // Given a text beforehand to show that a failed pop leaves the caller's string as it was.
    QString text = "unchanged";
    link->ClearInfoQueue();
    EXPECT_FALSE(link->PopInfoText(text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(ServerLinkTest, SendsReportFailureAndLogWhatWasSent)
{
    EXPECT_TRUE(link->SendText("*PWDP*7482#", MSG_PABX_TEXT));
    QByteArray big(ServerMessage::kMaxPayload, 'a');
    // The largest payload is accepted; one byte more is refused by the next send, which fixes the
    // limit on both sides.
    EXPECT_TRUE(link->SendData(big.constData(), int(big.size()), MSG_PABX_RAW));
    big.append('a');
    EXPECT_FALSE(link->SendData(big.constData(), int(big.size()), MSG_PABX_RAW));
    EXPECT_FALSE(link->SendText(QString(2048, u'a'), MSG_PABX_TEXT));
    EXPECT_FALSE(link->SendData("x", -1, MSG_PABX_RAW));
    EXPECT_TRUE(link->SendText("unrouted", MSG_UNROUTED)); // sent, never logged
    // Three of the six sends succeed. The refused ones must put nothing on the wire, not even a
    // shortened record.
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 3; }));
    EXPECT_EQ(server.received[0].text, "*PWDP*7482#"); // the wire keeps the password
    EXPECT_EQ(server.received[2].type, MSG_UNROUTED);
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    // The mask applies to the log alone: the server received the same command with its digits a
    // few lines above.
    EXPECT_EQ(lines[0], ">> *PWDP*xxxx#");
    // One line for the password command, one for each full 16 bytes of the raw payload and one for
    // the rest. The refused sends add none.
    EXPECT_EQ(lines.size(), 1 + ServerMessage::kMaxPayload / 16 + 1);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains("unrouted"));

    link->Close();
    EXPECT_FALSE(link->IsConnected());
    EXPECT_FALSE(link->SendText("*340#", MSG_PABX_TEXT));
    // A link that has not connected at all refuses a send in the same way as one that was closed.
    CServerLink never(&log);
    EXPECT_FALSE(never.SendText("*340#", MSG_PABX_TEXT));
}

TEST_F(ServerLinkTest, OversizedReplyTextStopsAtThePayload)
{
    link->SetReceiver(&receiver);
    // The payload has no NUL, so neither a terminator nor the length field marks a usable end, and
    // the text has to stop at the payload's size.
    QByteArray raw(ServerMessage::kRecordSize, 'Q');
    raw[0] = MSG_PABX_TEXT;
    for (int i = 1; i < 12; ++i)
        raw[i] = 0;
    // Byte 9 is the second byte of the length at offset 8. Read with the low byte first this gives
    // 0x7f00, or 32512.
    raw[9] = 0x7f; // a length far beyond the record
    server.SendRaw(raw);
    ASSERT_TRUE(waitFor([&] { return !receiver.notices.isEmpty(); }));
    QString text;
    ASSERT_TRUE(link->PopReplyText(text));
    EXPECT_EQ(text, QString(ServerMessage::kPayloadSize, u'Q'));
}

TEST_F(ServerLinkTest, AClosedServerIsToldToTheReceiver)
{
    link->SetMainWindow(&mainWindow);
    // One window takes both roles here. The check below looks at its first notice and does not
    // limit how many follow.
    link->SetReceiver(&mainWindow);
    server.CloseClient();
    ASSERT_TRUE(waitFor([&] { return !mainWindow.notices.isEmpty(); }));
    EXPECT_EQ(mainWindow.notices.first().message, WM_SERVER_CLOSED);
    EXPECT_FALSE(link->IsConnected());
}

TEST_F(ServerLinkTest, ConnectFailureLeavesNoSession)
{
    CServerLink other(&log);
    // A loopback port that was free when asked for, so that the connection is refused.
    const quint16 port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(other.CreateAndConnect("127.0.0.1", port), 0);
    EXPECT_FALSE(other.IsConnected());
    EXPECT_EQ(other.GetServerAddress(), QString());
    // The failure is reported by the return value 0 alone; showing a message is left to the
    // caller.
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    // The fixture's own session is unaffected by the other object's failed attempt.
    EXPECT_EQ(link->GetServerAddress(), "127.0.0.1");
}

} // namespace

// Each connection is a link of its own, and so is what follows the server's word that its
// line to the exchange went or came back: the exchange behind it may have changed. Other
// records leave the link as it is.
TEST_F(ServerLinkTest, TheLinkIsRenewedByAConnectionAndByTheServersLineNotices)
{
    link->SetReceiver(&receiver);
    const exchangeid::Line first = link->CurrentLine();
    // The road is the address and port, so it stays the same over reconnections to this server.
    // What tells two links apart is the rest of the Line.
    EXPECT_EQ(first.road, QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    EXPECT_FALSE(first.IsNone());
    // Collects each line met so far. Later ones are compared with the whole list, so returning to
    // an older identity fails too, not just repeating the last.
    QList<exchangeid::Line> seen{first};
    for (int type : {MSG_PABX_TEXT, MSG_SERVER_COMMAND, MSG_INFO_FROM_SERVER}) {
        server.SendRecord(type, "*X#");
        // Texts and command replies land in the reply queue, info in its own, so the wait watches
        // both. Clearing them afterwards keeps the next round from passing on an old record.
        ASSERT_TRUE(waitFor([&] { return link->ReplyCount() + link->InfoCount() > 0; }));
        link->ClearReplyQueue();
        link->ClearInfoQueue();
        EXPECT_EQ(link->CurrentLine(), first) << type;
    }
    for (int type : {MSG_PABX_DISCONNECT, MSG_PABX_CONNECT}) {
        server.SendRecord(type, "");
        ASSERT_TRUE(waitFor([&] { return link->ReplyCount() > 0; }));
        link->ClearReplyQueue();
        const exchangeid::Line now = link->CurrentLine();
        EXPECT_EQ(now.road, first.road);
        // The disconnect and the connect notice each give a new identity, although the socket and
        // the road have not changed.
        EXPECT_FALSE(seen.contains(now)) << type;
        seen << now;
    }
    link->Close();
    // After closing, the link has no line at all, so a line kept from before cannot match it.
    EXPECT_TRUE(link->CurrentLine().IsNone());
    // Another link object of the program never has a number one had.
    CServerLink other(&log, false);
    // Connects to the same address and port, so the road cannot account for a difference; the
    // number has to be unique across link objects.
    ASSERT_EQ(other.CreateAndConnect("127.0.0.1", server.Port()), 1);
    EXPECT_FALSE(seen.contains(other.CurrentLine()));
    // Reconnecting the first object must not bring back any of its earlier lines, nor match the
    // one the other link now holds.
    ASSERT_EQ(link->CreateAndConnect("127.0.0.1", server.Port()), 1);
    EXPECT_FALSE(seen.contains(link->CurrentLine()));
    EXPECT_NE(link->CurrentLine(), other.CurrentLine());
}
