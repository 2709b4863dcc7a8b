// The run command (scripts/run.sh) on the programs of this build: it reports the
// server listening only once it listens, a second copy of the server stops it with
// the first one's process and port, and the demonstration script it hands the
// substitute exchange lights the monitor's lamps and fills the call log.
#include "tests/common/ServerE2E.h"

#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"

#include <QProcess>
#include <QTcpSocket>
#include <csignal>

using namespace e2e;

namespace {

// The script on this build's programs, in the test's own folders; offscreen unless a
// display is given.
void StartRunScript(QProcess &script, const QProcessEnvironment &base, const QStringList &args = {},
                    const QString &display = {})
{
    QProcessEnvironment env = base;
    env.remove("VELDMARK_SERIAL_PORTS");
    env.insert("VELDMARK_RUN_BIN", testsupport::binDir());
    if (display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
    }
    script.setProcessEnvironment(env);
    // As from a terminal: Ctrl+C reaches the script even where the test itself was
    // started with SIGINT ignored (in the background of a shell).
    script.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
    script.start("bash", QStringList{QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh")} + args);
}

// The port the script says its server listens on (0 when it ended first).
quint16 WaitForListening(QProcess &script, QString *out)
{
    quint16 listening = 0;
    testsupport::waitFor(
        [&] {
            *out += QString::fromLocal8Bit(script.readAllStandardOutput());
            const qsizetype at = out->indexOf("listening on TCP port ");
            if (at >= 0)
                listening = quint16(out->mid(at + 22).section(';', 0, 0).toUInt());
            return listening != 0 || script.state() == QProcess::NotRunning;
        },
        60000);
    return listening;
}

// An X display for the run: VELDMARK_TEST_DISPLAY when given, else a private Xvfb.
class Display
{
public:
    Display()
    {
        m_name = qEnvironmentVariable("VELDMARK_TEST_DISPLAY");
        if (!m_name.isEmpty())
            return;
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QString number;
        testsupport::waitFor(
            [&] {
                number += QString::fromLatin1(m_xvfb.readAllStandardOutput());
                return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            },
            20000);
        if (number.trimmed().toInt() > 0 || number.trimmed() == "0")
            m_name = ':' + number.trimmed();
    }
    ~Display()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }
    QString Name() const { return m_name; }

private:
    QProcess m_xvfb;
    QString m_name;
};

// Applies the dumps queued so far; true when one of them showed a lit lamp.
bool AnyLampLit(CMonitorLink &link, CDeviceTable &table)
{
    bool lit = false;
    ServerMessage m;
    while (link.PopStatusRecord(&m)) {
        if (m.type == MSG_STATUS_DEVICE)
            table.ApplyStatusRecord(m);
        if (m.type == MSG_STATUS_END) {
            for (int code : {0x51, 0x52, 0x53, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7})
                lit = lit || table.Lookup(code)->GetLampState() != LAMP_IDLE;
        }
    }
    return lit;
}

} // namespace

// With a server of this user running, the second one ends (or, where it shows a box,
// is ended by the script) and the script says why in its own words: with a display as
// well as offscreen.
TEST_F(ServerE2E, TheRunCommandStopsWhenAnotherServerRunsAndSaysWhereItRuns)
{
    StartAll(); // a server of this user runs already
    Display display;
    ASSERT_FALSE(display.Name().isEmpty()) << "no X display: install xvfb (scripts/setup.sh does)";
    for (const QString &where : {QString(), display.Name()}) {
        QProcess script;
        StartRunScript(script, ServerEnvironment(), {}, where);
        const bool ended = script.waitForFinished(30000);
        if (!ended) {
            ::kill(pid_t(script.processId()), SIGTERM);
            script.waitForFinished(10000);
        }
        const QString out = QString::fromLocal8Bit(script.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(script.readAllStandardError());
        const std::string said = (where + ": " + out + err).toStdString();
        ASSERT_TRUE(ended) << said;
        EXPECT_EQ(script.exitCode(), 1) << said;
        EXPECT_FALSE(out.contains("listening")) << said;
        EXPECT_FALSE(out.contains("Veldmark2Net set to")) << "nothing else is started";
        EXPECT_TRUE(err.contains(QStringLiteral("Another Veldmark2 runs for this user (process %1, TCP port %2)")
                                     .arg(server.processId())
                                     .arg(port)))
            << said;
        EXPECT_FALSE(err.contains("does not listen")) << said;
        EXPECT_EQ(server.state(), QProcess::Running) << "the running copy goes on";
    }
}

TEST_F(ServerE2E, TheRunCommandSaysTheServerListensOnlyOnceItDoes)
{
    QProcess script;
    StartRunScript(script, ServerEnvironment());
    QString out;
    const quint16 listening = WaitForListening(script, &out);
    // Told, the port takes a connection at once.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, listening);
    const bool connected = listening != 0 && probe.waitForConnected(2000);
    probe.abort();
    // Ctrl+C, once the client runs, asks Veldmark2Net to close; with nothing unsaved it
    // closes, and its end stops the other two.
    testsupport::waitFor(
        [&] {
            out += QString::fromLocal8Bit(script.readAllStandardOutput());
            return out.contains("Ctrl+C asks Veldmark2Net to close") || script.state() == QProcess::NotRunning;
        },
        30000);
    ::kill(pid_t(script.processId()), SIGINT);
    const bool ended = script.waitForFinished(30000);
    if (!ended) {
        ::kill(pid_t(script.processId()), SIGTERM);
        script.waitForFinished(10000);
    }
    EXPECT_TRUE(ended);
    const QString err = QString::fromLocal8Bit(script.readAllStandardError());
    ASSERT_NE(listening, 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(err.contains("Asking Veldmark2Net to close")) << err.toStdString();
    EXPECT_EQ(script.exitCode(), 0) << "the client's own end: " << err.toStdString();
    // The server no longer listens.
    QTcpSocket after;
    after.connectToHost(QHostAddress::LocalHost, listening);
    EXPECT_FALSE(after.waitForConnected(2000));
}

// The README's monitor section: the demonstration script given after "--" puts calls
// on the monitor's lamps and a day of calls in the exchange's call log.
TEST_F(ServerE2E, TheDemoScriptLightsTheLampsAndFillsTheCallLog)
{
    QProcess script;
    StartRunScript(script, ServerEnvironment(),
                   {"--", "--script", QStringLiteral(VELDMARK_SOURCE_DIR "/pabxsim/demo.script")});
    QString out;
    const quint16 listening = WaitForListening(script, &out);
    ASSERT_NE(listening, 0) << out.toStdString() << script.readAllStandardError().toStdString();

    CMonitorLink link;
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), listening));
    link.SetStatusAccepted(true);
    ASSERT_TRUE(link.SendText(QString(), MSG_MONITOR_HELLO));
    CDeviceTable table;
    EXPECT_TRUE(testsupport::waitFor([&] { return AnyLampLit(link, table); }, 30000)) << "no lamp lit";
    link.Close();

    // The call log as Veldmark2Net asks for it: every extension, every kind.
    TestClient client;
    ASSERT_TRUE(client.Connect(listening));
    client.BecomeConfigClient();
    ASSERT_EQ(client.AskPabx("*PWDP*7482#"), "*PRIMARY#");
    client.SendData(MSG_PABX_QUERY, QByteArray::fromHex("0b0100010000040008000000"));
    ASSERT_TRUE(client.WaitFor(MSG_PABX_QUERY, 11)) << "the accept and ten calls at least";
    const QList<ServerMessage> answers = client.OfType(MSG_PABX_QUERY);
    EXPECT_EQ(answers[1].Data().mid(1, 1), QByteArray(1, 3)) << "a call record";
    client.Close();

    ::kill(pid_t(script.processId()), SIGTERM);
    EXPECT_TRUE(script.waitForFinished(20000));
}
