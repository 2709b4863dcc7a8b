#include "pabxsim/ServerProcess.h"

#include "platform/core/FreePort.h"
#include "platform/core/Profile.h"
#include "platform/core/System.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

namespace pabxsim {

namespace {
bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

quint16 FreeLoopbackPort()
{
    if (const quint16 port = platform::FreeTcpPort(QHostAddress::LocalHost))
        return port;
    // None below the system's range (a range that starts very low): any free one.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool StartServerProcess(QProcess &server, const QString &binary, const QString &serialPath,
                        quint16 port, QString *error, int timeoutMs, const QString &qpaPlatform)
{
    auto fail = [error](const QString &why) { return failWith(error, why); };
    if (!QFileInfo::exists(binary))
        return fail(binary + QStringLiteral(" is missing"));
    platform::Profile(QStringLiteral("Veldmark2"))
        .WriteProfileInt(QStringLiteral("CONFIGURATION"), QStringLiteral("CHANNELAS"), port);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELDMARK_SERIAL_PORTS"), serialPath);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), qpaPlatform);
    server.setProcessEnvironment(env);
    // As from a terminal: the closing signals at their default whatever this process
    // inherited (a background job of a shell ignores INT and QUIT, and the server keeps
    // a closing signal that was ignored). A modifier the caller set runs after.
    const std::function<void()> given = server.childProcessModifier();
    server.setChildProcessModifier([given] {
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGPWR})
            ::signal(sig, SIG_DFL);
        if (given)
            given();
    });
    server.start(binary, {});
    server.setChildProcessModifier(given);
    return WaitForServerAnswer(server, port, error, timeoutMs);
}

bool WaitForServerAnswer(QProcess &server, quint16 port, QString *error, int timeoutMs)
{
    auto fail = [error](const QString &why) { return failWith(error, why); };
    if (!server.waitForStarted(timeoutMs))
        return fail(QStringLiteral("the server did not start"));
    // Up once it answers a server command: it listens (it may still be looking for the
    // exchange, which what needs it waits for).
    QByteArray probeRecord(2060, '\0');
    const QByteArray read("*PARCL#");
    probeRecord[0] = 3; // MSG_SERVER_COMMAND
    probeRecord[8] = char(read.size());
    probeRecord.replace(12, read.size(), read);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.write(probeRecord);
            // Other records (the client list) may come first.
            QByteArray received;
            while (probe.waitForReadyRead(200)) {
                received += probe.readAll();
                for (qsizetype at = 0; at + 2060 <= received.size(); at += 2060) {
                    if (received[at] == 3)
                        return true;
                }
            }
        }
        if (server.state() == QProcess::NotRunning)
            return fail(QStringLiteral("the server ended"));
        QThread::msleep(20);
    }
    return fail(QStringLiteral("the server does not answer"));
}

void StopServerProcess(QProcess &server, int timeoutMs)
{
    if (server.state() == QProcess::NotRunning)
        return;
    platform::signalChild(server, SIGTERM);
    if (!server.waitForFinished(timeoutMs))
        server.kill();
    server.waitForFinished(timeoutMs);
}

} // namespace pabxsim
