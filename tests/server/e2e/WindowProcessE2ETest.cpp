// The server's window in a process of its own, end to end: with no display to open on,
// the server says how it can be run; whatever standard streams it was started with, the
// window's process holds none of the guard's files.
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"

#include "platform/core/Profile.h"
#include "server/ExitCode.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

using e2e::ServerE2E;

namespace {

// The process's descriptors and what each names.
QStringList descriptors(qint64 pid)
{
    QStringList named;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        named.append(fd + "=" + QFile::symLinkTarget(folder + '/' + fd));
    return named;
}

} // namespace

// Without a display the window cannot open: the server ends as a start that failed and
// says how to run it (on a display, or without its window on the offscreen platform),
// naming the display it could not use.
TEST_F(ServerE2E, WithNoDisplayForItsWindowTheServerSaysHowToRunIt)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    const QString how = "Avviarlo in un terminale del desktop, tramite ssh con l'inoltro X (ssh -X) o su un display "
                        "virtuale (xvfb-run -a Veldmark2); oppure senza finestra, sulla piattaforma offscreen di Qt: "
                        "QT_QPA_PLATFORM=offscreen Veldmark2.";
    const struct {
        const char *what;
        QString display; // empty: none set
        QString said;
    } cases[] = {
        {"no display set", {}, "Veldmark2 non può aprire la sua finestra: nessun display (DISPLAY non è impostato)."},
        {"a display nobody serves", ":59997", "Veldmark2 non può aprire la sua finestra sul display :59997."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess server;
        QProcessEnvironment env = ServerEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(name);
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        server.setProcessEnvironment(env);
        server.start(ServerBinary(), {});
        ASSERT_TRUE(server.waitForFinished(testsupport::kUntilTheBound));
        const QString said = QString::fromLocal8Bit(server.readAllStandardError());
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(server.exitCode(), server::kExitFailed) << said.toStdString();
        EXPECT_TRUE(said.contains(c.said + ' ' + how + '\n')) << said.toStdString();
    }
}

// A server started with its input and output closed (by a service, a script's `<&-`):
// the guard's files do not take their numbers, which the window's process keeps.
TEST_F(ServerE2E, TheWindowsProcessHoldsNoneOfTheGuardsFilesWhateverStreamsTheServerHad)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    server.setProcessEnvironment(ServerEnvironment());
    server.setChildProcessModifier([] {
        ::close(0);
        ::close(1);
    });
    server.start(ServerBinary(), {});
    ASSERT_TRUE(server.waitForStarted(testsupport::kUntilTheBound));
    QString said;
    ASSERT_TRUE(WaitForWindowUp(said)) << said.toStdString();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(server.processId()));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    const qint64 window = children.readAll().trimmed().split(' ').value(0).toLongLong();
    ASSERT_GT(window, 0);
    const QStringList held = descriptors(window);
    EXPECT_TRUE(held.filter(".lock").isEmpty()) << held.join(' ').toStdString();
    EXPECT_TRUE(held.contains("0=/dev/null")) << held.join(' ').toStdString();
    EXPECT_TRUE(held.contains("1=/dev/null")) << held.join(' ').toStdString();
    EXPECT_TRUE(StopServer());
}
