#include "pabxsim/ServerProcess.h"

#include "platform/core/Profile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
    // Below the system's range for ports it hands out itself: a port from that range,
    // free a moment ago, may be any socket's by the time the server listens (another
    // test's listener on port 0, or the local end of a connection).
    int ephemeralFrom = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int from = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok)
            ephemeralFrom = from;
    }
    const int lowest = std::min(20000, ephemeralFrom / 2);
    for (int attempt = 0; attempt < 200 && ephemeralFrom - lowest > 1; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(lowest, ephemeralFrom));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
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
    if (!server.waitForStarted(10000))
        return fail(QStringLiteral("the server did not start"));
    // Up once it answers a server command: it listens, and has stopped looking for
    // the exchange (while it looks, it drops what clients send).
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
    ::kill(pid_t(server.processId()), SIGTERM);
    if (!server.waitForFinished(timeoutMs))
        server.kill();
    server.waitForFinished(timeoutMs);
}

} // namespace pabxsim
