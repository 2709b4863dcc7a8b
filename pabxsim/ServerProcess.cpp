#include "pabxsim/ServerProcess.h"

#include "platform/core/Profile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace pabxsim {

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool StartServerProcess(QProcess &server, const QString &binary, const QString &serialPath,
                        quint16 port, QString *error, int timeoutMs)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo::exists(binary))
        return fail(binary + QStringLiteral(" is missing"));
    platform::Profile(QStringLiteral("Veldmark2"))
        .WriteProfileInt(QStringLiteral("CONFIGURATION"), QStringLiteral("CHANNELAS"), port);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELDMARK_SERIAL_PORTS"), serialPath);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.start(binary, {});
    if (!server.waitForStarted(10000))
        return fail(QStringLiteral("the server did not start"));
    // Listening once a probe connection is accepted (it leaves again at once).
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        if (server.state() == QProcess::NotRunning)
            return fail(QStringLiteral("the server ended"));
        QThread::msleep(20);
    }
    return fail(QStringLiteral("the server does not listen"));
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
