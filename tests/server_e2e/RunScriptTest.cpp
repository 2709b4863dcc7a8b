// The run command (scripts/run.sh) on the programs of this build: it reports the
// server listening only once it listens, and a server that ended at once stops it.
#include "tests/server_e2e/ServerE2E.h"

#include <QProcess>
#include <QTcpSocket>
#include <csignal>

using namespace e2e;

namespace {

// The script on this build's programs, offscreen, in the test's own folders.
void StartRunScript(QProcess &script, const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    env.remove("VELDMARK_SERIAL_PORTS");
    env.insert("VELDMARK_RUN_BIN", testsupport::binDir());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    script.setProcessEnvironment(env);
    script.start("bash", {QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh")});
}

} // namespace

TEST_F(ServerE2E, TheRunCommandStopsWhenItsServerEndsAtOnceAndSaysWhy)
{
    StartAll(); // a server of this user runs already
    QProcess script;
    StartRunScript(script, ServerEnvironment());
    const bool ended = script.waitForFinished(30000);
    if (!ended) {
        ::kill(pid_t(script.processId()), SIGTERM);
        script.waitForFinished(10000);
    }
    const QString out = QString::fromLocal8Bit(script.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(script.readAllStandardError());
    ASSERT_TRUE(ended) << out.toStdString() << err.toStdString();
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_FALSE(out.contains("listening")) << out.toStdString();
    EXPECT_FALSE(out.contains("Veldmark2Net set to")) << "nothing else is started";
    EXPECT_TRUE(err.contains(QStringLiteral("Veldmark2 è già in esecuzione. Processo %1").arg(server.processId())))
        << err.toStdString();
    EXPECT_EQ(server.state(), QProcess::Running) << "the running copy goes on";
}

TEST_F(ServerE2E, TheRunCommandSaysTheServerListensOnlyOnceItDoes)
{
    QProcess script;
    StartRunScript(script, ServerEnvironment());
    QString out;
    quint16 listening = 0;
    testsupport::waitFor(
        [&] {
            out += QString::fromLocal8Bit(script.readAllStandardOutput());
            const qsizetype at = out.indexOf("listening on TCP port ");
            if (at >= 0)
                listening = quint16(out.mid(at + 22).section(';', 0, 0).toUInt());
            return listening != 0 || script.state() == QProcess::NotRunning;
        },
        60000);
    // Told, the port takes a connection at once.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, listening);
    const bool connected = listening != 0 && probe.waitForConnected(2000);
    probe.abort();
    ::kill(pid_t(script.processId()), SIGTERM);
    EXPECT_TRUE(script.waitForFinished(20000));
    ASSERT_NE(listening, 0) << out.toStdString() << script.readAllStandardError().toStdString();
    EXPECT_TRUE(connected);
    // Ctrl+C stops all three: the server no longer listens.
    QTcpSocket after;
    after.connectToHost(QHostAddress::LocalHost, listening);
    EXPECT_FALSE(after.waitForConnected(2000));
}
