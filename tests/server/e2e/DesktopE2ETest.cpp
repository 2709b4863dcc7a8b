// The programs on a desktop as users have it: an X screen with a window manager
// (openbox) and no notification area. Where the keyboard goes when a client starts the
// server, and where the windows of the five programs open.
#include "tests/common/Orphans.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"
#include "tests/common/XDesktop.h"

#include "platform/core/Profile.h"
#include "settings/CfgIniFile.h"
#include "settings/Utility.h"

#include <QFile>
#include <QScopeGuard>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

using namespace e2e;
using testsupport::RectText;
using testsupport::XDesktop;

namespace {

class Desktop : public ServerE2E
{
protected:
    void TearDown() override
    {
        for (auto &program : programs) {
            program->kill();
            program->waitForFinished(20000);
        }
        ServerE2E::TearDown();
    }

    // A program of this build shown on the desktop; env: its environment there.
    QProcess *Start(const QString &name, const QProcessEnvironment &env)
    {
        programs.push_back(std::make_unique<QProcess>());
        QProcess *program = programs.back().get();
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(testsupport::binDir() + '/' + name, {});
        return program;
    }

    XDesktop desktop;
    std::vector<std::unique_ptr<QProcess>> programs;
};

// The process that draws a program's windows: the server's window is a process of its
// own, the server's child (0 while there is none).
qint64 windowProcess(const QString &name, qint64 pid)
{
    if (name != QLatin1String("Veldmark2"))
        return pid;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

// The parent of a process (0 when it is not known).
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    // After the program's name (which may hold spaces): the state, then the parent.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// What follows a window's appearance (the window manager's and the program's answers,
// a login on the substitute exchange) may take long on a busy machine: the case's bound
// ends a wait for what never comes, naming it.
constexpr int kSettleMs = testsupport::kUntilTheBound;

} // namespace

// With no server running, the user starts Veldmark2Net and keeps "Connetti al centralino
// collegato al tuo PC": the server it starts shows its window (there is no notification
// area) without taking the keyboard from the login, nor covering it; the password typed
// and Enter reach the login, which connects.
TEST_F(Desktop, AServerAClientStartsLeavesTheKeyboardToTheClientsLogin)
{
    ASSERT_TRUE(desktop.Start({1024, 768})) << desktop.Said().toStdString();
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    {
        CCfgIniFile cfg;
        cfg.SetFilePath(CUtility::GetDataFolder(QStringLiteral("Config")) + CCfgIniFile::kFileName);
        cfg.serverPort = port;
        ASSERT_EQ(cfg.Save(), 1) << cfg.LastSaveError().toStdString();
    }
    QProcessEnvironment env = desktop.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("VELDMARK_SERIAL_PORTS", linkPath); // the server it starts reads it
    QProcess *client = Start("Veldmark2Net", env);
    ASSERT_TRUE(client->waitForStarted(testsupport::kUntilTheBound));
    const qint64 clientPid = client->processId();

    // The first dialog, with "this PC" chosen, has the keyboard: Enter confirms it.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return desktop.ShownWindows(clientPid, "Modalità di configurazione").contains(desktop.ActiveWindow()); },
        kSettleMs))
        << "the first dialog, active";
    ASSERT_TRUE(desktop.Run("xdotool", {"key", "Return"}));

    QList<quint64> serverWindows;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            serverWindows = desktop.ShownWindows(0, "^Veldmark2$");
            return !serverWindows.isEmpty();
        },
        kSettleMs))
        << "the server's window";
    const quint64 serverWindow = serverWindows.first();
    // The server is the parent of the process that draws its window.
    const qint64 serverPid = parentOf(desktop.ProcessOf(serverWindow));
    ASSERT_GT(serverPid, 0);
    const auto endServer = qScopeGuard([&] { testsupport::EndAdoptedProcess(serverPid); });
    ASSERT_NE(serverPid, clientPid);

    // The login has the keyboard, and the server's window is under it. Both settle after
    // the server's window appears (the first dialog gives way to the login meanwhile).
    quint64 login = 0;
    auto settled = [&] {
        const QList<quint64> logins = desktop.ShownWindows(clientPid, "Modalità di configurazione");
        login = logins.size() == 1 ? logins.first() : 0;
        const QList<quint64> stack = desktop.Stacking();
        return login != 0 && desktop.ActiveWindow() == login && stack.contains(serverWindow)
            && stack.indexOf(serverWindow) < stack.indexOf(login);
    };
    if (!testsupport::waitFor(settled, kSettleMs)) {
        const quint64 active = desktop.ActiveWindow();
        FAIL() << desktop.Title(active).toStdString() << " (process " << desktop.ProcessOf(active)
               << ") has the keyboard, the login is " << login << ", the server (process " << serverPid << ") is "
               << (desktop.Stacking().indexOf(serverWindow) < desktop.Stacking().indexOf(login) ? "under" : "over")
               << " it";
    }

    // What the user types goes to the login: it connects and closes.
    ASSERT_TRUE(desktop.Run("xdotool", {"type", "--delay", "50", "7482"}));
    ASSERT_TRUE(desktop.Run("xdotool", {"key", "Return"}));
    EXPECT_TRUE(testsupport::waitFor([&] { return !desktop.ShownWindows(clientPid).contains(login); }, kSettleMs))
        << "the login is still open";
    EXPECT_TRUE(testsupport::ProcessRuns(serverPid)) << "the server runs";
}

// A window manager that places every new window with its lower right part past the
// screen (as one may place a second window below and right of the first, or a window on
// a screen smaller than it): each window of the five programs comes back inside the
// screen once shown, its decoration included.
TEST_F(Desktop, EveryProgramsWindowsOpenInsideTheScreen)
{
    const QString placedPast = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*">
      <position force="yes"><x>700</x><y>450</y></position>
    </application>
  </applications>
</openbox_config>
)");
    ASSERT_TRUE(desktop.Start({1024, 768}, placedPast)) << desktop.Said().toStdString();
    QProcessEnvironment env = desktop.Environment(QProcessEnvironment::systemEnvironment());
    // The server finds no exchange: its window is shown with its notice.
    env.insert("VELDMARK_SERIAL_PORTS", linkPath + "-none");
    platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    // The windows each opens at its start: its main window and its first dialog.
    const std::map<QString, int> shown = {
        {"Veldmark2", 1}, {"Veldmark2Net", 2}, {"Veldmark2Lamp", 2}, {"Veldmark2LCR", 1}, {"Pocketprog", 1},
    };
    std::map<QString, qint64> pids;
    for (const auto &[name, count] : shown) {
        QProcess *program = Start(name, env);
        ASSERT_TRUE(program->waitForStarted(testsupport::kUntilTheBound)) << name.toStdString();
        pids[name] = program->processId();
    }
    const QRect room = desktop.WorkArea();
    ASSERT_TRUE(room.isValid());
    QStringList outside;
    const bool inside = testsupport::waitFor(
        [&] {
            outside.clear();
            for (const auto &[name, count] : shown) {
                const qint64 drawing = windowProcess(name, pids[name]);
                const QList<quint64> windows = drawing > 0 ? desktop.ShownWindows(drawing) : QList<quint64>();
                if (windows.size() < count)
                    outside << name + ": " + QString::number(windows.size()) + " windows shown";
                for (quint64 window : windows) {
                    const QRect frame = desktop.Frame(window);
                    if (!room.contains(frame))
                        outside << name + " \"" + desktop.Title(window) + "\" at " + RectText(frame);
                }
            }
            return outside.isEmpty();
        },
        kSettleMs);
    EXPECT_TRUE(inside) << "on " << RectText(room).toStdString() << ": " << outside.join("; ").toStdString();
}

// Alt+F4 on the server's window (the window manager's close) asks as Esc does, with no
// client connected: "Vuoi chiudere il server?", whose default (Enter) keeps the server
// running.
TEST_F(Desktop, AltF4OnTheServersWindowAsksBeforeEndingTheServer)
{
    ASSERT_TRUE(desktop.Start({1024, 768})) << desktop.Said().toStdString();
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    QProcessEnvironment env = desktop.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("VELDMARK_SERIAL_PORTS", linkPath);
    QProcess *program = Start("Veldmark2", env);
    ASSERT_TRUE(program->waitForStarted(testsupport::kUntilTheBound));
    QList<quint64> shown;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            shown = desktop.ShownWindows(0, "^Veldmark2$");
            return shown.size() == 1;
        },
        kSettleMs))
        << "the server's window (there is no notification area)";
    const quint64 window = shown.first();
    ASSERT_TRUE(desktop.Run("xdotool", {"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(testsupport::waitFor([&] { return desktop.ActiveWindow() == window; }, kSettleMs));
    ASSERT_TRUE(desktop.Run("xdotool", {"key", "alt+F4"}));
    // The question, titled as the server (a server that ended without it ends the wait).
    quint64 question = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            shown = desktop.ShownWindows(0, "^Veldmark2$");
            question = shown.size() == 2 ? (shown[0] == window ? shown[1] : shown[0]) : 0;
            program->waitForFinished(0);
            return (question != 0 && desktop.ActiveWindow() == question) || program->state() != QProcess::Running;
        },
        kSettleMs));
    ASSERT_EQ(program->state(), QProcess::Running) << "ended without a question";
    ASSERT_NE(question, 0u) << "the question, with the keyboard";
    ASSERT_TRUE(desktop.Run("xdotool", {"key", "Return"}));
    EXPECT_TRUE(testsupport::waitFor([&] { return desktop.ShownWindows(0, "^Veldmark2$") == QList<quint64>{window}; },
                                     kSettleMs))
        << "the question answered, the window still there";
    testsupport::runEventsFor(500);
    EXPECT_EQ(program->state(), QProcess::Running) << "Enter keeps the server running";
    testsupport::signalProcess(*program, SIGTERM);
    EXPECT_TRUE(program->waitForFinished(testsupport::withinPromise(4000)));
    EXPECT_EQ(program->exitCode(), 0);
}
