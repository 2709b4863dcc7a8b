#pragma once
// The real Veldmark2 program on the substitute exchange's pseudo-terminal, with test
// clients over loopback: each test starts both and its own clients.
#include "wire/ServerMessage.h"
#include "pabxsim/SimRunner.h"
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace e2e {

// A client of the server speaking whole records over a plain socket.
class TestClient
{
public:
    // From a loopback address of its own (127.0.0.n, as from another PC) when from names one.
    bool Connect(quint16 port, const QString &from = {});
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void Close();
    // Ends the connection with a reset (SO_LINGER 0), whatever the server has read.
    void Reset();
    bool Send(const ServerMessage &record);
    bool SendText(int type, const QByteArray &text);
    bool SendData(int type, const QByteArray &bytes);
    bool SendType(int type) { return Send(ServerMessage::Empty(type)); }

    // Every record received so far, in order (the socket is read while waiting).
    const QList<ServerMessage> &Received();
    // Bytes that came and were not taken as records yet (the socket's and the system's):
    // what a client has been sent and has not read.
    qint64 Unread() const;
    QList<ServerMessage> OfType(int type);
    QList<QByteArray> TextsOfType(int type);
    // The bytes of every record of the type, joined: a raw line as it came.
    QByteArray DataOfType(int type);
    // Waits until count records of the type have arrived, or the server closed the
    // connection; whether they did.
    [[nodiscard]] bool WaitFor(int type, int count = 1, int timeoutMs = testsupport::kUntilTheBound,
                               const std::source_location &where = std::source_location::current());
    // Sends a type-1 text as the configuration client does: again after its resend
    // time (5 s) without a reply, until a reply comes (or the case's bound), or tries
    // sends went unanswered. Returns the reply text, or "<no reply>".
    static constexpr int kUntilAnswered = -1;
    QByteArray AskPabx(const QByteArray &text, int tries = kUntilAnswered);
    // A configuration client that stated its login identity (mode 1).
    void BecomeConfigClient(const QByteArray &identity = "ADMIN");
    bool WasClosedByServer() const { return m_closed; }
    int Count(int type);
    // The last record of the type (an empty one of type 0 when none came).
    ServerMessage LastOfType(int type);

private:
    void readAll();
    QTcpSocket m_socket;
    ServerMessageReader m_reader;
    QList<ServerMessage> m_received;
    bool m_closed = false;
};

class ServerE2E : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the substitute exchange (its link path is the server's only port) and the server.
    void StartAll(const pabxsim::SimOptions &options = {});
    // The texts the exchange took from a client twice in a row, the second at the
    // client's resend time or later ("<id>: <text>"), since the exchange started or the
    // case last turned its recording on: a client's resends, sent when an answer did not
    // come to its first send. A case that relies on answers expects none: each came
    // once, to the first send.
    QStringList SentAgain();
    // The substitute exchange alone, on the server's port: the case starts the server.
    void StartExchange(const pabxsim::SimOptions &options = {});
    // The server's environment: the test's XDG folders, the exchange's port, offscreen.
    QProcessEnvironment ServerEnvironment() const;
    QString ServerBinary() const;
    std::unique_ptr<TestClient> NewClient(const QString &from = {});
    // SIGTERM and wait for the end; true when it ended with code 0.
    bool StopServer();
    // Waits until the server's window is up (its process says its platform then), what
    // the server says meanwhile added to said (which may hold it already); false when the
    // server ended first. The server started with its standard error apart.
    bool WaitForWindowUp(QString &said);

    std::unique_ptr<pabxsim::SimRunner> sim;
    QProcess server;
    quint16 port = 0;
    QString linkPath;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace e2e
