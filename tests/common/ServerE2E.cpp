#include "tests/common/ServerE2E.h"

#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimFrame.h"

#include <QElapsedTimer>
#include <algorithm>
#include <csignal>
#include <map>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace e2e {

namespace {
// Veldmark2Net's time before it sends a request again, and the least a resend of it is
// seen after the send before (its timer may fire early, the send before be read late).
constexpr int kClientResendMs = 5000;
constexpr int kResendAfterMs = 4000;
} // namespace

bool TestClient::Connect(quint16 port, const QString &from)
{
    if (!from.isEmpty() && !m_socket.bind(QHostAddress(from), 0, QAbstractSocket::ReuseAddressHint))
        return false;
    m_closed = false;
    QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(5000);
}

void TestClient::Close()
{
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(2000);
}

void TestClient::Reset()
{
    const linger reset{1, 0};
    if (m_socket.socketDescriptor() >= 0)
        ::setsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    m_socket.abort();
}

bool TestClient::Send(const ServerMessage &record)
{
    const QByteArray bytes = record.Encode();
    if (m_socket.write(bytes) != bytes.size())
        return false;
    m_socket.flush();
    return true;
}

bool TestClient::SendText(int type, const QByteArray &text)
{
    ServerMessage m;
    return ServerMessage::MakeText(type, text, &m) && Send(m);
}

bool TestClient::SendData(int type, const QByteArray &bytes)
{
    ServerMessage m;
    return ServerMessage::MakeData(type, bytes.constData(), int(bytes.size()), &m) && Send(m);
}

void TestClient::readAll()
{
    const QByteArray bytes = m_socket.readAll();
    if (!bytes.isEmpty())
        m_reader.Append(bytes.constData(), bytes.size());
    ServerMessage m;
    while (m_reader.Next(&m))
        m_received.append(m);
}

qint64 TestClient::Unread() const
{
    int waiting = 0;
    const qintptr fd = m_socket.socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), FIONREAD, &waiting) != 0)
        waiting = 0;
    return m_socket.bytesAvailable() + waiting + m_reader.Partial();
}

const QList<ServerMessage> &TestClient::Received()
{
    readAll();
    return m_received;
}

QList<ServerMessage> TestClient::OfType(int type)
{
    QList<ServerMessage> out;
    for (const ServerMessage &m : Received()) {
        if (m.type == type)
            out.append(m);
    }
    return out;
}

// Counted in place: records are 2 KB each and WaitFor asks every millisecond, so a copy
// of the list per call made long uploads quadratic.
int TestClient::Count(int type)
{
    const QList<ServerMessage> &all = Received();
    return int(std::count_if(all.begin(), all.end(), [type](const ServerMessage &m) { return m.type == type; }));
}

ServerMessage TestClient::LastOfType(int type)
{
    const QList<ServerMessage> &all = Received();
    const auto it = std::find_if(all.rbegin(), all.rend(), [type](const ServerMessage &m) { return m.type == type; });
    return it != all.rend() ? *it : ServerMessage();
}

QList<QByteArray> TestClient::TextsOfType(int type)
{
    QList<QByteArray> out;
    for (const ServerMessage &m : Received())
        if (m.type == type)
            out.append(m.Text());
    return out;
}

QByteArray TestClient::DataOfType(int type)
{
    QByteArray out;
    for (const ServerMessage &m : OfType(type))
        out += m.Data();
    return out;
}

bool TestClient::WaitFor(int type, int count, int timeoutMs, const std::source_location &where)
{
    // A connection the server closed brings nothing more.
    return testsupport::waitFor([&] { return Count(type) >= count || m_closed; }, timeoutMs, where)
        && Count(type) >= count;
}

QByteArray TestClient::AskPabx(const QByteArray &text, int tries)
{
    for (int i = 0; tries == kUntilAnswered || i < tries; ++i) {
        const int before = Count(MSG_PABX_TEXT);
        SendText(MSG_PABX_TEXT, text);
        // The real client's wait: the same text sooner is a request of its own, done
        // again by the exchange.
        if (WaitFor(MSG_PABX_TEXT, before + 1, kClientResendMs))
            return OfType(MSG_PABX_TEXT).at(before).Text();
        if (m_closed)
            break;
    }
    return "<no reply>";
}

void TestClient::BecomeConfigClient(const QByteArray &identity)
{
    const qsizetype before = Count(MSG_INFO_FROM_SERVER);
    SendText(MSG_SERVER_COMMAND, "*IDCL*" + identity + "#");
    // The client list follows every IDCL; it names this client once it is in mode 1
    // (a remote client is never listed).
    const QByteArray own = "*CFG***" + identity + "#";
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            const QList<QByteArray> texts = TextsOfType(MSG_INFO_FROM_SERVER).mid(before);
            return identity == "CFGREMOTE" ? texts.contains("*INFO*CLIENTCONN*END#") : texts.contains(own);
        },
        testsupport::kUntilTheBound))
        << "the client list after *IDCL*" << identity.toStdString();
}

void ServerE2E::SetUp()
{
    port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    // A name of its own for each case's line: a server an earlier case left behind,
    // asking for its lost port again by name, never takes this case's line.
    static int cases = 0;
    linkPath = testsupport::tempRoot() + QStringLiteral("/ketra-%1").arg(++cases);
}

void ServerE2E::TearDown()
{
    for (auto &c : clients)
        c->Close();
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        // Gone before the next case starts its own on a line of the same machine.
        EXPECT_TRUE(
            testsupport::waitFor([&] { return server.state() == QProcess::NotRunning; }, testsupport::kUntilTheBound))
            << "the server did not end after SIGKILL";
    }
    if (sim)
        sim->Stop();
}

QString ServerE2E::ServerBinary() const
{
    return testsupport::binDir() + "/Veldmark2";
}

QProcessEnvironment ServerE2E::ServerEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELDMARK_SERIAL_PORTS", linkPath);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

void ServerE2E::StartExchange(const pabxsim::SimOptions &given)
{
    pabxsim::SimOptions options = given;
    options.linkPath = linkPath;
    sim = std::make_unique<pabxsim::SimRunner>(options);
    sim->SetRecordingInput(true); // for SentAgain
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
}

QStringList ServerE2E::SentAgain()
{
    // Frames in the order taken, each dated by the piece of input that ended it.
    pabxsim::Deframer deframer;
    struct Last {
        QByteArray text;
        qint64 atMs = 0;
    };
    std::map<int, Last> last;
    QStringList again;
    for (const pabxsim::SimRunner::TakenPiece &piece : sim->TakeInputPieces()) {
        deframer.Feed(piece.bytes);
        for (const pabxsim::Frame &f : deframer.TakeFrames()) {
            if (f.kind != 1)
                continue;
            const qsizetype nul = f.payload.indexOf('\0');
            const QByteArray text = nul < 0 ? f.payload : f.payload.left(nul);
            // The same text sooner is the client's own repeat (a transfer's login after the
            // session's); "*EXIT#" is never answered, so never sent again.
            const auto before = last.find(f.identity);
            if (before != last.end() && before->second.text == text && text != "*EXIT#"
                && piece.atMs - before->second.atMs >= kResendAfterMs)
                again.append(QString::number(f.identity) + ": " + QString::fromLatin1(text));
            last[f.identity] = {text, piece.atMs};
        }
    }
    return again;
}

void ServerE2E::StartAll(const pabxsim::SimOptions &given)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange(given));
    QString error;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error))
        << error.toStdString();
}

std::unique_ptr<TestClient> ServerE2E::NewClient(const QString &from)
{
    auto c = std::make_unique<TestClient>();
    EXPECT_TRUE(c->Connect(port, from));
    return c;
}

bool ServerE2E::StopServer()
{
    if (server.state() == QProcess::NotRunning)
        return false;
    testsupport::signalProcess(server, SIGTERM);
    const bool ended = testsupport::waitFor([&] { return server.state() == QProcess::NotRunning; });
    return ended && server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0;
}

bool ServerE2E::WaitForWindowUp(QString &said)
{
    const auto up = [&] { return said.contains(QLatin1String("Piattaforma grafica: ")); };
    return testsupport::waitFor(
               [&] {
                   said += QString::fromLocal8Bit(server.readAllStandardError());
                   return up() || server.state() != QProcess::Running;
               },
               testsupport::kUntilTheBound)
        && up() && server.state() == QProcess::Running;
}

} // namespace e2e
