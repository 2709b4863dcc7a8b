// The stand-in servers behave as the real server's sockets do: a reply goes out at
// once (low delay: without it a small reply waits on the client's delayed
// acknowledgement), and records cut anywhere on the way arrive whole.
#include "tests/common/FakeServer.h"
#include "tests/common/TestSupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using testsupport::waitFor;

TEST(StandInServer, TakesItsClientWithLowDelayAndReadsRecordsCutAnywhere)
{
    FakeServer server;
    server.store[QStringLiteral("*340#")] = QStringLiteral("7");
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
    EXPECT_EQ(server.Client()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    ServerMessage read;
    ASSERT_TRUE(ServerMessage::MakeText(MSG_PABX_TEXT, "*340#", &read));
    const QByteArray bytes = read.Encode() + read.Encode();
    for (qsizetype at = 0; at < bytes.size(); at += 1500) {
        client.write(bytes.mid(at, 1500));
        ASSERT_TRUE(client.waitForBytesWritten(5000));
    }
    ASSERT_TRUE(waitFor([&] { return server.Count(QStringLiteral("*340#")) == 2; }));
    ServerMessageReader answers;
    ASSERT_TRUE(waitFor([&] {
        const QByteArray in = client.readAll();
        answers.Append(in.constData(), in.size());
        return answers.Ready() == 2;
    }));
    ServerMessage answer;
    ASSERT_TRUE(answers.Next(&answer));
    EXPECT_EQ(answer.TextString(), QStringLiteral("*340*7#"));
}
