// The run command (scripts/run.sh, which hands over to the launcher) on the programs
// of this build and on small stand-ins for them: what it starts and when, what it
// says when it cannot start, what each Ctrl+C, SIGTERM and SIGHUP to it does, and the
// profiles it leaves.
#include "tests/common/CaseBound.h"
#include "tests/common/ServerE2E.h"

#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "platform/core/FreePort.h"
#include "platform/core/Profile.h"
#include "platform/core/RegularFile.h"
#include "server/ExitCode.h"
#include "settings/ServIniFile.h"
#include "tools/launcher/Launcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace e2e;

// The launcher reads the server's own exit codes.
static_assert(launcher::kServerAnotherCopyRuns == server::kExitAlreadyRunning);
static_assert(launcher::kServerNoGuard == server::kExitNoGuard);

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// A process that ended but was not reaped yet (a zombie) does not run.
bool processRuns(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(") ");
    return end < 0 || stat.mid(end + 2, 1) != "Z";
}

bool portTakesConnections(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(2000);
}

// A folder of programs for the run command (VELDMARK_RUN_BIN): this build's, each
// replaceable by a stand-in script.
class Programs
{
public:
    explicit Programs(const QString &dir) : m_dir(dir)
    {
        QDir().mkpath(dir);
        for (const char *name : {"launcher", "pabxsim", "Veldmark2", "Veldmark2Net", "cfgini"})
            QFile::link(testsupport::binDir() + '/' + name, dir + '/' + name);
    }
    void Replace(const QString &name, const QByteArray &script)
    {
        QFile::remove(m_dir + '/' + name);
        ASSERT_NO_FATAL_FAILURE(writeFile(m_dir + '/' + name, "#!/usr/bin/env bash\n" + script, true));
    }
    // Veldmark2Net's stand-in: once it says "ready" on the run command's descriptor,
    // each close request (SIGTERM) opens a question that stays until the test answers
    // it ("kept": the program stays and says so; "close": it ends). "server" starts
    // this build's Veldmark2 as "this PC" does: detached, left to run on its own (its
    // process in server.started). It notes its process and the requests. first:
    // shell lines it runs first.
    void StandInClient(const QByteArray &first = {})
    {
        Replace("Veldmark2Net",
                first + "dir='" + QFile::encodeName(m_dir) + "'\nbin='" + QFile::encodeName(testsupport::binDir())
                    + "'\n" + R"(fd=${VELDMARK_CLOSE_STATUS_FD:-}
asked=0
trap 'asked=$((asked + 1)); echo $asked >"$dir/asked"' TERM
echo $$ >"$dir/client.pid"
[ -z "$fd" ] || echo ready >&"$fd"
while :; do
  if [ -s "$dir/answer" ]; then
    answer=$(cat "$dir/answer"); rm -f "$dir/answer"
    case $answer in
      kept) [ -z "$fd" ] || echo kept >&"$fd" ;;
      close) exit 0 ;;
      server) ( setsid "$bin/Veldmark2" --if-not-running & echo $! >"$dir/server.started" ) ;;
    esac
  fi
  sleep 0.05
done
)");
    }
    // Veldmark2 started after another program (take_port, in a session of its own as
    // any other program is, not in the server's group) took the port the run command
    // wrote into its profile; that program's process goes to otherPid, the port to
    // portFile.
    void TakePortFirst(const QString &otherPid, const QString &portFile)
    {
        const QString script =
            QStringLiteral("port=$(sed -n 's/^CHANNELAS=//p' \"$XDG_CONFIG_HOME/Velto Lirna/Veldmark2.ini\")\n"
                           "echo \"$port\" >'%1'\n"
                           "setsid '%2' \"$port\" '%3' &\n"
                           "while [ ! -s '%3' ]; do sleep 0.02; done\n"
                           "exec '%4/Veldmark2'\n")
                .arg(portFile, QStringLiteral(TAKE_PORT), otherPid, testsupport::binDir());
        ASSERT_NO_FATAL_FAILURE(Replace("Veldmark2", QFile::encodeName(script)));
    }
    // Veldmark2's stand-in: listens on the port its profile names, as the server does.
    // first: shell lines it runs first.
    void StandInServer(const QByteArray &first = {})
    {
        Replace(
            "Veldmark2",
            first
                + QFile::encodeName(
                    QStringLiteral("port=$(sed -n 's/^CHANNELAS=//p' \"$XDG_CONFIG_HOME/Velto Lirna/Veldmark2.ini\")\n"
                                   "exec '%1' \"$port\" '%2/server.pid'\n")
                        .arg(QStringLiteral(TAKE_PORT), m_dir)));
    }
    // A stand-in client left by a case that failed half-way is ended.
    ~Programs()
    {
        for (qint64 pid : {ClientPid(), StartedServerPid()})
            if (processRuns(pid))
                ::kill(pid_t(pid), SIGKILL);
    }
    int Asked() const { return readFile(m_dir + "/asked").trimmed().toInt(); }
    qint64 ClientPid() const { return readFile(m_dir + "/client.pid").trimmed().toLongLong(); }
    // The server the stand-in client started ("server"), 0 before.
    qint64 StartedServerPid() const { return readFile(m_dir + "/server.started").trimmed().toLongLong(); }
    void Answer(const QByteArray &answer) { writeFile(m_dir + "/answer", answer); }
    QString Dir() const { return m_dir; }

private:
    QString m_dir;
};

// scripts/run.sh as a user starts it: from a folder of the user's, in a terminal
// whose Ctrl+C reaches it; offscreen unless the environment says otherwise.
class RunCommand
{
public:
    // gate: a fifo the command first waits on for a line (so two start at one instant).
    void Start(const QString &programs, const QStringList &args = {}, QProcessEnvironment env = {},
               const QString &workingDir = {}, const QString &gate = {})
    {
        if (env.isEmpty()) {
            env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        env.remove("VELDMARK_SERIAL_PORTS");
        env.insert("VELDMARK_RUN_BIN", programs);
        m_process.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        // Even where the test itself was started with SIGINT ignored (in the
        // background of a shell).
        m_process.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
        const QStringList command = QStringList{QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh")} + args;
        if (!m_wrap.isEmpty())
            m_process.start(m_wrap.first(), m_wrap.mid(1) + QStringList{"bash"} + command);
        else if (gate.isEmpty())
            m_process.start("bash", command);
        else
            m_process.start("bash", QStringList{"-c", R"(read -r _ <"$0" && exec bash "$@")", gate} + command);
    }
    qint64 Pid() const { return m_process.processId(); }
    // A command the run command is then started through (it ends by exec'ing its arguments).
    void Wrap(const QStringList &command) { m_wrap = command; }
    // A case that failed half-way: the client is asked, the others are stopped.
    ~RunCommand()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        Signal(SIGINT);
        Signal(SIGINT);
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void Signal(int sig) { testsupport::signalProcess(m_process, sig); }
    // Waits until it said the text (or ended); whether it did.
    bool Says(const QString &text, int timeoutMs = testsupport::kUntilTheBound)
    {
        return testsupport::waitFor([&] { return Said(text) || !Running(); }, timeoutMs) && Said(text);
    }
    bool Said(const QString &text) { return Out().contains(text) || Err().contains(text); }
    // The port it says its server listens on (0 when it ended first).
    quint16 Listening()
    {
        Says("listening on TCP port ");
        const qsizetype at = Out().indexOf("listening on TCP port ");
        return at < 0 ? 0 : quint16(Out().mid(at + 22).section(';', 0, 0).toUInt());
    }
    bool Ends(int timeoutMs = testsupport::kUntilTheBound)
    {
        return testsupport::waitFor([&] { return !Running(); }, timeoutMs);
    }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }
    QString Out()
    {
        read();
        return QString::fromLocal8Bit(m_out);
    }
    QString Err()
    {
        read();
        return QString::fromLocal8Bit(m_err);
    }
    std::string Said() { return (Out() + "\n--- stderr:\n" + Err()).toStdString(); }

private:
    void read()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
    QProcess m_process;
    QStringList m_wrap;
    QByteArray m_out;
    QByteArray m_err;
};

// Ctrl+C to the run command, the stand-in client's question answered "close": the
// run ends as the client does.
void closeThroughTheClient(RunCommand &run, Programs &programs)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
    run.Signal(SIGINT);
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 1; })) << run.Said();
    programs.Answer("close");
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_EQ(run.ExitCode(), 0) << run.Said();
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
        const bool told = testsupport::waitFor(
            [&] {
                number += QString::fromLatin1(m_xvfb.readAllStandardOutput());
                return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            },
            testsupport::kUntilTheBound);
        if (told && (number.trimmed().toInt() > 0 || number.trimmed() == "0"))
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

// The port CHANNELAS names in a profile's text (0 when none).
int profilePort(const QString &path)
{
    const QByteArray text = readFile(path);
    const qsizetype at = text.indexOf("CHANNELAS=");
    return at < 0 ? 0 : text.mid(at + 10).split('\n').value(0).trimmed().toInt();
}

// Whether the process holds the file open.
bool holdsOpen(qint64 pid, const QString &path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        if (fd.symLinkTarget() == path)
            return true;
    return false;
}

// The language the server's windows speak, as its Options dialog keeps it (empty: no
// settings file), for this user or the one whose XDG_DATA_HOME is dataHome.
void chooseServerLanguage(const QString &language, const QString &dataHome = {})
{
    CServIniFile settings;
    if (!dataHome.isEmpty())
        settings.SetFilePath(dataHome + "/Velto Lirna/Veldmark2Net/Config/" + CServIniFile::kFileName);
    QFile::remove(settings.GetFilePath());
    if (language.isEmpty())
        return;
    QDir().mkpath(QFileInfo(settings.GetFilePath()).absolutePath());
    ASSERT_TRUE(settings.SetLanguage(language));
    ASSERT_EQ(settings.Save(), 1);
}

class RunCommandE2E : public ServerE2E
{
protected:
    // The run command speaks the server's language: the cases read it in English.
    void SetUp() override
    {
        ServerE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(chooseServerLanguage(QStringLiteral("Inglese")));
    }
    QString Folder(const QString &name) const { return testsupport::tempRoot() + '/' + name; }
};

} // namespace

// With a server of this user running, the run command starts no other and says where
// the running one is, in its own words: with a display as well as offscreen.
TEST_F(RunCommandE2E, TheRunCommandStopsWhenAnotherServerRunsAndSaysWhereItRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartAll()); // a server of this user runs already
    Display display;
    ASSERT_FALSE(display.Name().isEmpty()) << "no X display: install xvfb (scripts/setup.sh does)";
    for (const QString &where : {QString(), display.Name()}) {
        QProcessEnvironment env = ServerEnvironment();
        if (!where.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", where);
        }
        RunCommand run;
        run.Start(testsupport::binDir(), {}, env);
        ASSERT_TRUE(run.Ends()) << run.Said();
        const std::string said = where.toStdString() + ": " + run.Said();
        EXPECT_EQ(run.ExitCode(), 1) << said;
        EXPECT_FALSE(run.Out().contains("listening")) << said;
        EXPECT_FALSE(run.Out().contains("Veldmark2Net set to")) << "nothing else is started";
        EXPECT_TRUE(run.Err().contains(QStringLiteral("Another Veldmark2 runs for this user (process %1, TCP port %2)")
                                           .arg(server.processId())
                                           .arg(port)))
            << said;
        EXPECT_TRUE(run.Err().contains(QStringLiteral("To stop it: Close in the menu of its window (or of its icon), "
                                                      "or kill %1.")
                                           .arg(server.processId())))
            << said;
        EXPECT_EQ(server.state(), QProcess::Running) << "the running copy goes on";
    }
}

TEST_F(RunCommandE2E, TheRunCommandSaysTheServerListensOnlyOnceItDoes)
{
    RunCommand run;
    run.Start(testsupport::binDir());
    const quint16 listening = run.Listening();
    ASSERT_NE(listening, 0) << run.Said();
    // Told, the port takes a connection at once.
    EXPECT_TRUE(portTakesConnections(listening));
    // Where its window is whether or not the desktop has a notification area, and that
    // a notice marks it without taking the keyboard.
    EXPECT_TRUE(run.Out().contains(QStringLiteral("Veldmark2 listening on TCP port %1; its window is in the "
                                                  "notification area or, where there is none, on screen (marked by "
                                                  "the desktop, without taking the keyboard, when it has something "
                                                  "to say).")
                                       .arg(listening)))
        << run.Said();
    // Ctrl+C, once the client runs, asks Veldmark2Net to close; with nothing unsaved it
    // closes, and its end stops the other two.
    ASSERT_TRUE(run.Says("Ctrl+C asks Veldmark2Net to close")) << run.Said();
    run.Signal(SIGINT);
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_TRUE(run.Err().contains("Asking Veldmark2Net to close")) << run.Said();
    EXPECT_EQ(run.ExitCode(), 0) << "the client's own end: " << run.Said();
    EXPECT_FALSE(portTakesConnections(listening)) << "the server no longer listens";
}

// Only a second interrupt while the client's question is open, at once, stops the
// server and the exchange; once a question was answered, the next one asks again.
TEST_F(RunCommandE2E, ASecondCtrlCAfterAnAnsweredQuestionAsksAgain)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    RunCommand run;
    // "At once" is a minute here: how near a second one follows is the interrupts'
    // own test, on a clock of its own.
    QProcessEnvironment env = ServerEnvironment();
    env.insert("VELDMARK_LAUNCHER_AGAIN_MS", "60000");
    run.Start(programs.Dir(), {}, env);
    const quint16 listening = run.Listening();
    ASSERT_NE(listening, 0) << run.Said();
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();

    for (int round = 1; round <= 3; ++round) {
        run.Signal(SIGINT);
        ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == round; })) << round << run.Said();
        programs.Answer("kept"); // "Annulla": the user goes on working
        ASSERT_TRUE(testsupport::waitFor([&] { return run.Err().count("Veldmark2Net stays open") == round; }))
            << round << run.Said();
    }
    EXPECT_FALSE(run.Err().contains("Stopping Veldmark2")) << run.Said();
    EXPECT_TRUE(processRuns(programs.ClientPid()));
    EXPECT_TRUE(portTakesConnections(listening)) << "the server goes on";

    // Two at once while it asks: the server and the exchange stop; the client keeps
    // its question, and the run command waits for its answer.
    run.Signal(SIGINT);
    ASSERT_TRUE(testsupport::waitFor([&] { return run.Err().count("Asking Veldmark2Net to close") == 4; }))
        << run.Said();
    run.Signal(SIGINT);
    ASSERT_TRUE(run.Says("Stopping Veldmark2 and the substitute exchange")) << run.Said();
    EXPECT_TRUE(testsupport::waitFor([&] { return !portTakesConnections(listening); })) << run.Said();
    EXPECT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 4; })) << "one request for the two";
    EXPECT_TRUE(processRuns(programs.ClientPid())) << "a client with its question open is not ended";
    EXPECT_TRUE(run.Running());
    programs.Answer("close");
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_EQ(run.ExitCode(), 0) << run.Said();
}

// The terminal closing (SIGHUP) or a kill (SIGTERM) asks the client as Ctrl+C does:
// its window stays to answer, nothing is killed, and the run command goes on.
TEST_F(RunCommandE2E, TermAndHupLeaveTheClientAsking)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        Programs programs(Folder(QStringLiteral("programs-%1").arg(sig)));
        programs.StandInClient();
        RunCommand run;
        run.Start(programs.Dir());
        const quint16 listening = run.Listening();
        ASSERT_NE(listening, 0) << run.Said();
        ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
        run.Signal(sig);
        ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 1; })) << sig << run.Said();
        EXPECT_TRUE(run.Says("Asking Veldmark2Net to close")) << run.Said();
        if (sig == SIGHUP) {
            // The shell passes the terminal's hang-up on: no second request, and no stop.
            run.Signal(SIGHUP);
            ASSERT_TRUE(run.Says("a hang-up stops nothing else")) << run.Said();
            EXPECT_FALSE(run.Said("Stopping Veldmark2")) << run.Said();
        }
        // Answered: it stays, and the run command still watches it.
        programs.Answer("kept");
        ASSERT_TRUE(run.Says("Veldmark2Net stays open")) << sig << run.Said();
        EXPECT_TRUE(processRuns(programs.ClientPid())) << sig;
        EXPECT_TRUE(portTakesConnections(listening)) << sig;
        run.Signal(sig);
        ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 2; })) << sig << run.Said();
        programs.Answer("close");
        ASSERT_TRUE(run.Ends()) << run.Said();
        EXPECT_EQ(run.ExitCode(), 0) << run.Said();
        EXPECT_FALSE(portTakesConnections(listening)) << sig << ": the server stops after the client";
    }
}

// A start that does not happen (another copy, a server that ends as one, a port held
// by another program, cfgini that fails, no display, no client to start once the
// server runs) leaves the server's and the monitor's profiles and the client's
// settings file byte for byte as they were, and starts no client.
TEST_F(RunCommandE2E, AStartThatFailsLeavesEveryProfileAsItWas)
{
    const QString otherPid = Folder("other.pid");
    const struct {
        const char *name;
        std::function<void(Programs &, QProcessEnvironment &)> set;
        QString says;
        bool serverUp = false; // the server listened and the client was started
    } cases[] = {
        {"another server runs",
         [&](Programs &, QProcessEnvironment &) {
             // It answers while it still looks for the exchange, and writes the port it
             // found into its profile once it has: the case's profile is written after.
             QFile::remove(platform::Profile("Veldmark2").fileName());
             ASSERT_NO_FATAL_FAILURE(StartAll());
             const auto found = [] {
                 return platform::Profile("Veldmark2").GetProfileInt("CONFIGURATION", "COMPORT", 0) != 0;
             };
             ASSERT_TRUE(testsupport::waitFor(found, testsupport::kUntilTheBound)) << "the server found the exchange";
         },
         "Another Veldmark2 runs for this user (process "},
        {"the server ends as a second copy does",
         [](Programs &p, QProcessEnvironment &) {
             p.Replace("Veldmark2", "exit " + QByteArray::number(server::kExitAlreadyRunning) + "\n");
         },
         "Another Veldmark2 runs for this user; nothing else is started."},
        {"another program takes the port first",
         [&](Programs &p, QProcessEnvironment &) { p.TakePortFirst(otherPid, Folder("port")); },
         "is taken by another program (process "},
        {"the data folder is a file",
         [](Programs &, QProcessEnvironment &env) {
             // The folder of the settings and of the server's data is a file: the guard
             // kept there cannot be taken (cfgini's own refusal is cfgini's tests'), and
             // the server's language cannot be read, so the run command speaks Italian.
             const QString config = env.value("XDG_DATA_HOME") + "/Velto Lirna/Veldmark2Net/Config";
             QDir(config).removeRecursively();
             ASSERT_NO_FATAL_FAILURE(writeFile(config, "not a folder"));
         },
         // The reason first (the folder and what the system said), then what it means.
         QString::fromUtf8(": impossibile sapere se un altro Veldmark2 è in esecuzione; non viene avviato altro.")},
        {"no display",
         [](Programs &, QProcessEnvironment &env) {
             env.remove("QT_QPA_PLATFORM");
             env.remove("DISPLAY");
             env.remove("WAYLAND_DISPLAY");
         },
         "No display found (DISPLAY is not set)"},
        {"cfgini writes part of the settings file and fails",
         [](Programs &p, QProcessEnvironment &) {
             p.Replace("cfgini",
                       "printf 'half' >\"$XDG_DATA_HOME/Velto Lirna/Veldmark2Net/Config/CFGIniFile.cfg\"\n"
                       "exit 3\n");
         },
         "cfgini ended (exit code 3)"},
        {"the folder holds no Veldmark2Net (the server started already)",
         [](Programs &p, QProcessEnvironment &) { QFile::remove(p.Dir() + "/Veldmark2Net"); },
         "/Veldmark2Net could not be started: "},
        // Started, it ends at once, before its window: a library it needs is missing...
        {"Veldmark2Net ends at once with exit code 127",
         [](Programs &p, QProcessEnvironment &) { p.Replace("Veldmark2Net", "exit 127\n"); },
         "Veldmark2Net ended (exit code 127) before opening its window: the start failed, so everything is stopped.",
         true},
        // ... or it crashes.
        {"Veldmark2Net is ended by a signal at once",
         [](Programs &p, QProcessEnvironment &) { p.Replace("Veldmark2Net", "kill -KILL $$\n"); },
         "Veldmark2Net was ended by a signal before opening its window: the start failed, so everything is stopped.",
         true},
    };
    for (const auto &c : cases) {
        Programs programs(Folder(QStringLiteral("programs-%1").arg(&c - cases)));
        programs.StandInClient();
        QProcessEnvironment env = ServerEnvironment();
        const QString config = env.value("XDG_DATA_HOME") + "/Velto Lirna/Veldmark2Net/Config";
        if (QFileInfo(config).isFile()) // as the case before left it
            QFile::remove(config);
        ASSERT_NO_FATAL_FAILURE(chooseServerLanguage(QStringLiteral("Inglese")));
        ASSERT_NO_FATAL_FAILURE(c.set(programs, env));
        // A profile a person edited, one missing, a settings file with bytes of its own.
        const QString serverProfile = platform::Profile("Veldmark2").fileName();
        const QString monitorProfile = platform::Profile("Veldmark2Lamp").fileName();
        const QString settings = env.value("XDG_DATA_HOME") + "/Velto Lirna/Veldmark2Net/Config/CFGIniFile.cfg";
        const QByteArray serverBytes = "; by hand\r\n[CONFIGURATION]\r\nCOMPORT=2\r\nCHANNELAS="
            + QByteArray::number(port) + "\r\nMAXFILESMB=12\r\n";
        ASSERT_NO_FATAL_FAILURE(writeFile(serverProfile, serverBytes));
        QFile::remove(monitorProfile);
        const bool settingsPossible = QFileInfo(QFileInfo(settings).absolutePath()).isDir()
            || !QFileInfo::exists(QFileInfo(settings).absolutePath());
        if (settingsPossible) {
            ASSERT_NO_FATAL_FAILURE(writeFile(settings, "\x01\x02 not quite a settings file"));
        }
        const QByteArray settingsBytes = readFile(settings);

        RunCommand run;
        run.Start(programs.Dir(), {}, env);
        ASSERT_TRUE(run.Ends()) << c.name << run.Said();
        EXPECT_EQ(run.ExitCode(), 1) << c.name << run.Said();
        EXPECT_TRUE(run.Err().contains(c.says)) << c.name << run.Said();
        if (!c.serverUp) {
            EXPECT_FALSE(run.Out().contains("listening")) << c.name << run.Said();
            EXPECT_FALSE(run.Out().contains("Substitute exchange on")) << c.name << ": none runs";
        }
        EXPECT_EQ(programs.ClientPid(), 0) << c.name << ": no client started";
        EXPECT_EQ(readFile(serverProfile), serverBytes) << c.name;
        EXPECT_FALSE(QFile::exists(monitorProfile)) << c.name;
        EXPECT_EQ(readFile(settings), settingsBytes) << c.name;
        EXPECT_EQ(QFile::exists(settings), settingsPossible) << c.name;
        if (server.state() != QProcess::NotRunning) {
            EXPECT_TRUE(StopServer());
        }
        if (const qint64 other = readFile(otherPid).trimmed().toLongLong(); other > 0) {
            ::kill(pid_t(other), SIGTERM);
            QFile::remove(otherPid);
        }
        if (sim)
            sim->Stop();
    }
}

// Another program listens on the port the run command chose before its server does:
// the run command says so with the port and the program, and starts nothing against
// it; Veldmark2 itself, on the same port, says why it cannot listen.
TEST_F(RunCommandE2E, ATakenPortIsSaidAndNothingStartsAgainstTheOtherProgram)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    const QString otherPid = Folder("other.pid");
    // The other program takes the profile's port, the server then starts and tries it.
    ASSERT_NO_FATAL_FAILURE(programs.TakePortFirst(otherPid, Folder("port")));
    RunCommand run;
    run.Start(programs.Dir());
    ASSERT_TRUE(run.Ends()) << run.Said();
    const qint64 other = readFile(otherPid).trimmed().toLongLong();
    const QByteArray taken = readFile(Folder("port")).trimmed();
    ASSERT_GT(other, 0) << run.Said();
    EXPECT_TRUE(run.Err().contains(QStringLiteral("TCP port %1 is taken by another program (process %2, take_port)")
                                       .arg(QString::fromLatin1(taken))
                                       .arg(other)))
        << run.Said();
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_FALSE(run.Out().contains("Veldmark2Net set to")) << run.Said();
    EXPECT_EQ(programs.ClientPid(), 0) << "no client was started against the other program";
    EXPECT_TRUE(processRuns(other)) << "the other program is left alone";
    ::kill(pid_t(other), SIGTERM);
}

// "--help" and any option with which the substitute exchange ends at once show what
// it said and start nothing; a path after "--" is the user's, where the user stands.
TEST_F(RunCommandE2E, OptionsAfterTheDashesAreTheSubstitutesAndTheUsers)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    const QString profile = platform::Profile("Veldmark2").fileName();
    const struct {
        QStringList args;
        int code;
        QString says;
    } ending[] = {
        {{"--", "--help"}, 0, "usage: pabxsim"},
        {{"--", "--no-such-option"}, 2, "pabxsim: "},
        {{"--", "--script", "absent.script"}, 2, "pabxsim: absent.script: No such file or directory"},
    };
    for (const auto &c : ending) {
        RunCommand run;
        run.Start(programs.Dir(), c.args);
        ASSERT_TRUE(run.Ends()) << run.Said();
        const std::string what = c.args.join(' ').toStdString() + ": " + run.Said();
        EXPECT_EQ(run.ExitCode(), c.code) << what;
        EXPECT_TRUE(run.Out().contains(c.says) || run.Err().contains(c.says)) << what;
        EXPECT_FALSE(run.Out().contains("Substitute exchange on")) << what;
        EXPECT_FALSE(QFile::exists(profile)) << what << ": nothing written";
        EXPECT_EQ(programs.ClientPid(), 0) << what;
    }

    // A script of the user's, named as the user sees it from the current folder.
    const QString mine = Folder("mine");
    ASSERT_NO_FATAL_FAILURE(writeFile(mine + "/mycalls.script", "# nothing happens\n"));
    RunCommand run;
    run.Start(programs.Dir(), {"--", "--script", "mycalls.script"}, {}, mine);
    ASSERT_NE(run.Listening(), 0) << run.Said();
    ASSERT_NO_FATAL_FAILURE(closeThroughTheClient(run, programs));
}

// The run command speaks the language chosen for the server (Italian until one is
// chosen), as the server's own messages do.
TEST_F(RunCommandE2E, TheRunCommandSpeaksTheServersLanguage)
{
    const struct {
        QString language;
        QString says;
    } cases[] = {
        {"",
         QString::fromUtf8("Il centralino sostitutivo è terminato (codice di uscita 2), quindi non viene "
                           "avviato nulla.")},
        {"Italiano",
         QString::fromUtf8("Il centralino sostitutivo è terminato (codice di uscita 2), quindi non "
                           "viene avviato nulla.")},
        {"Spagnolo",
         QString::fromUtf8("La centralita sustituta ha terminado (código de salida 2), así que no se "
                           "inicia nada.")},
        {"Francese",
         QString::fromUtf8("Le central de substitution s'est terminé (code de sortie 2), donc rien "
                           "n'est démarré.")},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(chooseServerLanguage(c.language));
        RunCommand run;
        run.Start(testsupport::binDir(), {"--", "--script", "absent.script"});
        ASSERT_TRUE(run.Ends()) << run.Said();
        EXPECT_EQ(run.ExitCode(), 2) << c.language.toStdString() << ": " << run.Said();
        EXPECT_TRUE(run.Err().split('\n').contains(c.says)) << c.language.toStdString() << ": " << run.Said();
    }
}

// The README's monitor section: the demonstration script given after "--" puts calls
// on the monitor's lamps and a day of calls in the exchange's call log.
TEST_F(RunCommandE2E, TheDemoScriptLightsTheLampsAndFillsTheCallLog)
{
    RunCommand run;
    run.Start(testsupport::binDir(), {"--", "--script", QStringLiteral(VELDMARK_SOURCE_DIR "/pabxsim/demo.script")});
    const quint16 listening = run.Listening();
    ASSERT_NE(listening, 0) << run.Said();

    CMonitorLink link;
    ASSERT_TRUE(link.CreateAndConnect(QStringLiteral("127.0.0.1"), listening));
    link.SetStatusAccepted(true);
    ASSERT_TRUE(link.SendText(QString(), MSG_MONITOR_HELLO));
    CDeviceTable table;
    EXPECT_TRUE(testsupport::waitFor([&] { return AnyLampLit(link, table); }, testsupport::kUntilTheBound))
        << "no lamp lit";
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

    run.Signal(SIGTERM);
    EXPECT_TRUE(run.Ends());
}

// Two run commands of one user started at one instant (scripts/run.sh & scripts/run.sh &):
// one runs, the other says so and touches no profile, which names the running server's
// port, chosen below the ports the system hands out itself. Twenty such pairs, each of
// a user of its own, five users at a time: a case for each five (on a busy machine the
// twenty outlast one case's bound).
class RunCommandRace : public RunCommandE2E, public ::testing::WithParamInterface<int>
{};

TEST_P(RunCommandRace, OfTwoRunCommandsStartedAtOnceOneRunsAndTheOtherTouchesNothing)
{
    struct User {
        explicit User(const QString &home) : programs(home + "/programs"), gate(home + "/gate"), home(home)
        {
            programs.StandInClient();
            programs.StandInServer(); // quick to start and stop, twenty times
            env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
                QDir().mkpath(home + '/' + folder);
                QFile::setPermissions(home + '/' + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                env.insert(folder, home + '/' + folder);
            }
            chooseServerLanguage(QStringLiteral("Inglese"), home + "/XDG_DATA_HOME");
        }
        QString Profile(const char *program) const { return home + "/XDG_CONFIG_HOME/Velto Lirna/" + program + ".ini"; }
        Programs programs;
        QString gate;
        QString home;
        QProcessEnvironment env;
        RunCommand runs[2];
        QFile open;
    };
    const int ephemeralFrom = platform::EphemeralPorts().from;
    const int batch = GetParam();
    {
        std::vector<std::unique_ptr<User>> users;
        for (int i = 0; i < 5; ++i) {
            users.push_back(std::make_unique<User>(Folder(QStringLiteral("user-%1-%2").arg(batch).arg(i))));
            ASSERT_FALSE(HasFatalFailure()) << "a user's folders could not be made";
            User &u = *users.back();
            ASSERT_EQ(::mkfifo(QFile::encodeName(u.gate).constData(), 0600), 0);
            // Held open for both ends, so each command opens it at once and waits in its read.
            u.open.setFileName(u.gate);
            ASSERT_TRUE(u.open.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
            for (RunCommand &run : u.runs)
                run.Start(u.programs.Dir(), {}, u.env, {}, u.gate);
        }
        for (auto &user : users) {
            User &u = *user;
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return holdsOpen(u.runs[0].Pid(), u.gate) && holdsOpen(u.runs[1].Pid(), u.gate); }));
            u.open.write("\n\n"); // a line each: both go at once
            u.open.close();
        }
        for (auto &user : users) {
            User &u = *user;
            const std::string name = u.home.toStdString();
            ASSERT_TRUE(testsupport::waitFor([&] { return !u.runs[0].Running() || !u.runs[1].Running(); },
                                             testsupport::kUntilTheBound))
                << name << u.runs[0].Said() << "\n--- the other:\n"
                << u.runs[1].Said();
            RunCommand &loser = u.runs[0].Running() ? u.runs[1] : u.runs[0];
            RunCommand &winner = u.runs[0].Running() ? u.runs[0] : u.runs[1];
            EXPECT_EQ(loser.ExitCode(), 1) << name << loser.Said();
            EXPECT_TRUE(loser.Err().contains("Another Veldmark2 runs for this user")) << name << loser.Said();
            EXPECT_FALSE(loser.Out().contains("Substitute exchange on")) << name << loser.Said();
            const quint16 listening = winner.Listening();
            ASSERT_NE(listening, 0) << name << winner.Said() << "\n--- the other:\n" << loser.Said();
            EXPECT_GE(listening, platform::kFirstUnprivilegedPort) << name;
            if (ephemeralFrom > platform::kFirstUnprivilegedPort + 1) {
                EXPECT_LT(listening, ephemeralFrom) << name << ": below the ports the system hands out itself";
            }
            EXPECT_EQ(profilePort(u.Profile("Veldmark2")), listening) << name;
            EXPECT_EQ(profilePort(u.Profile("Veldmark2Lamp")), listening) << name << ": the monitor finds the server";
            ASSERT_TRUE(testsupport::waitFor([&] { return u.programs.ClientPid() > 0; })) << name << winner.Said();
            winner.Signal(SIGINT);
        }
        for (auto &user : users) {
            User &u = *user;
            RunCommand &winner = u.runs[0].Running() ? u.runs[0] : u.runs[1];
            ASSERT_TRUE(testsupport::waitFor([&] { return u.programs.Asked() == 1; })) << winner.Said();
            u.programs.Answer("close");
            ASSERT_TRUE(winner.Ends()) << winner.Said();
            EXPECT_EQ(winner.ExitCode(), 0) << winner.Said();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FiveUsers, RunCommandRace, ::testing::Range(0, 4));

// A server profile that cannot be read as one is no dead end: it is kept as .damaged,
// said, and the run goes on with a new one.
TEST_F(RunCommandE2E, ADamagedServerProfileIsKeptAndTheRunGoesOn)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    const QString profile = platform::Profile("Veldmark2").fileName();
    const QByteArray damaged = "[CONFIGURATION]\nCHANNELAS=abc\n\xff\xfe[x]\n";
    ASSERT_NO_FATAL_FAILURE(writeFile(profile, damaged));
    RunCommand run;
    run.Start(programs.Dir());
    const quint16 listening = run.Listening();
    ASSERT_NE(listening, 0) << run.Said();
    EXPECT_TRUE(run.Err().contains(profile + " could not be read as a profile: it is kept as " + profile + ".damaged"))
        << run.Said();
    EXPECT_EQ(readFile(profile + ".damaged"), damaged);
    EXPECT_EQ(profilePort(profile), listening);
    ASSERT_NO_FATAL_FAILURE(closeThroughTheClient(run, programs));
}

// A server that does not stop is ended with its helpers (its process group, while it
// runs); what the user opened from the client (a player, even one left in the client's
// process group) outlives the client's close. The stop of a program that does not
// listen waits in no loop of its own: meanwhile the client's answer is read at once.
TEST_F(RunCommandE2E, AStoppedServerEndsWithItsHelpersAndWhatTheUserOpenedOutlivesTheClient)
{
    Programs programs(Folder("programs"));
    const QString dir = programs.Dir();
    programs.StandInClient("sleep 300 & echo $! >'" + QFile::encodeName(dir) + "/player.pid'\n");
    // A server that does not end when asked (killed at the bound), with a helper of its own.
    programs.StandInServer("trap '' TERM\nsleep 300 & echo $! >'" + QFile::encodeName(dir) + "/server-helper.pid'\n");
    QProcessEnvironment env = ServerEnvironment();
    env.insert("VELDMARK_LAUNCHER_AGAIN_MS", "60000");
    RunCommand run;
    run.Start(dir, {}, env);
    ASSERT_NE(run.Listening(), 0) << run.Said();
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
    const qint64 server = readFile(dir + "/server.pid").trimmed().toLongLong();
    const qint64 serverHelper = readFile(dir + "/server-helper.pid").trimmed().toLongLong();
    const qint64 player = readFile(dir + "/player.pid").trimmed().toLongLong();
    ASSERT_TRUE(processRuns(server) && processRuns(serverHelper) && processRuns(player));

    // Two at once: the server is asked to stop and does not; the client answers meanwhile.
    run.Signal(SIGINT);
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 1; })) << run.Said();
    // Stopped "within a few seconds": the launcher's bound is 5 s, on a clock of the
    // check's own from the second interrupt.
    constexpr int kStopMs = 5000;
    const QDeadlineTimer stopped(testsupport::withinPromise(kStopMs));
    run.Signal(SIGINT);
    ASSERT_TRUE(run.Says("Stopping Veldmark2 and the substitute exchange")) << run.Said();
    programs.Answer("kept");
    ASSERT_TRUE(run.Says("Veldmark2Net stays open")) << run.Said();
    EXPECT_TRUE(processRuns(server)) << "the answer was read while the server was still being stopped";
    // Killed at the bound, with what it started.
    EXPECT_TRUE(testsupport::waitFor([&] { return !processRuns(server) && !processRuns(serverHelper); },
                                     int(stopped.remainingTime())))
        << "not stopped within " << testsupport::withinPromise(kStopMs) << " ms";

    run.Signal(SIGINT);
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.Asked() == 2; })) << run.Said();
    programs.Answer("close");
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_EQ(run.ExitCode(), 0) << run.Said();
    EXPECT_TRUE(processRuns(player)) << "the player the user opened goes on after the client closed";
    ::kill(pid_t(player), SIGKILL);
}

// A config folder on a read-only file system (a read-only home): the launcher says
// which profile could not be written and the system's reason of the call that failed,
// making the profile's folder as writing the file; nothing is started.
TEST_F(RunCommandE2E, AProfileThatCannotBeWrittenIsSaidWithTheSystemsReason)
{
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare -rm) to make a read-only file system in";
    Programs programs(Folder("programs"));
    programs.StandInClient();
    const QString readOnly = platform::SystemReason(EROFS);
    const struct {
        const char *name;
        bool profileThere;
        QString says; // after "<config>/Velto Lirna/Veldmark2.ini could not be written "
    } cases[] = {
        {"no folder yet", false, "(the folder <config>/Velto Lirna could not be made: " + readOnly + ")"},
        {"a profile there", true, "(" + readOnly + ")"},
    };
    for (const auto &c : cases) {
        const QString config = Folder(QStringLiteral("read-only-%1").arg(&c - cases));
        const QString says = QString(c.says).replace("<config>", config);
        QDir().mkpath(config);
        if (c.profileThere) {
            ASSERT_NO_FATAL_FAILURE(writeFile(config + "/Velto Lirna/Veldmark2.ini", "[CONFIGURATION]\nCOMPORT=1\n"));
        }
        QProcessEnvironment env = ServerEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        RunCommand run;
        // The folder made read-only for the run command alone.
        run.Wrap({"unshare", "-rm", "sh", "-c",
                  R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@")", "sh", config});
        run.Start(programs.Dir(), {}, env);
        ASSERT_TRUE(run.Ends()) << c.name << run.Said();
        EXPECT_EQ(run.ExitCode(), 1) << c.name << run.Said();
        EXPECT_TRUE(run.Err().contains(config + "/Velto Lirna/Veldmark2.ini could not be written " + says))
            << c.name << run.Said();
        EXPECT_EQ(programs.ClientPid(), 0) << c.name << run.Said();
    }
}

// The run command's own server closed (the X on its window without a notification
// area), Veldmark2Net starts one itself for "this PC": that server runs on the run
// command's substitute exchange, not the machine's serial ports, and ends with the
// run, as the server the run command started would.
TEST_F(RunCommandE2E, AServerTheClientStartsItselfRunsOnTheRunsExchangeAndEndsWithIt)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    programs.StandInServer(); // the run command's own, closed below
    RunCommand run;
    run.Start(programs.Dir());
    const quint16 listening = run.Listening();
    ASSERT_NE(listening, 0) << run.Said();
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
    const qint64 own = readFile(programs.Dir() + "/server.pid").trimmed().toLongLong();
    ASSERT_TRUE(processRuns(own)) << run.Said();
    ::kill(pid_t(own), SIGTERM);
    ASSERT_TRUE(run.Says("Veldmark2Net goes on without it")) << run.Said();

    programs.Answer("server");
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.StartedServerPid() > 0; })) << run.Said();
    const qint64 started = programs.StartedServerPid();
    // It answers for the substitute exchange (whose password is 7482) on the run's port.
    TestClient client;
    ASSERT_TRUE(testsupport::waitFor([&] { return portTakesConnections(listening); }, testsupport::kUntilTheBound))
        << run.Said();
    ASSERT_TRUE(client.Connect(listening)) << run.Said();
    EXPECT_EQ(client.AskPabx("*PWDP*7482#"), "*PRIMARY#") << "the server is on the run command's exchange";
    // Its identity once logged in, as Veldmark2Net says it (the server found the exchange by then).
    client.BecomeConfigClient();
    client.Close();

    programs.Answer("close");
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_EQ(run.ExitCode(), 0) << run.Said();
    EXPECT_FALSE(processRuns(started)) << "the server the client started ended with the run: " << run.Said();
    EXPECT_FALSE(portTakesConnections(listening));
    EXPECT_FALSE(run.Err().contains("not started by the run command")) << run.Said();
}

// A server of this user that none of the run command's programs started (the lamp
// monitor's "this PC" in another terminal) is left running at the run's end: the run
// command names it and says how to stop it.
TEST_F(RunCommandE2E, AServerTheRunDidNotStartIsNamedAtItsEndWithHowToStopIt)
{
    Programs programs(Folder("programs"));
    programs.StandInClient();
    programs.StandInServer();
    RunCommand run;
    run.Start(programs.Dir());
    ASSERT_NE(run.Listening(), 0) << run.Said();
    ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
    const qint64 own = readFile(programs.Dir() + "/server.pid").trimmed().toLongLong();
    ASSERT_TRUE(processRuns(own)) << run.Said();
    ::kill(pid_t(own), SIGTERM);
    ASSERT_TRUE(run.Says("Veldmark2Net goes on without it")) << run.Said();
    ASSERT_NO_FATAL_FAILURE(StartAll()); // started outside the run command

    programs.Answer("close");
    ASSERT_TRUE(run.Ends()) << run.Said();
    EXPECT_TRUE(run.Err().contains(QStringLiteral("A Veldmark2 not started by the run command goes on running "
                                                  "(process %1, TCP port %2). To stop it: Close in the menu of its "
                                                  "window (or of its icon), or kill %1.")
                                       .arg(server.processId())
                                       .arg(port)))
        << run.Said();
    EXPECT_EQ(server.state(), QProcess::Running) << "it is not the run command's to end";
}

// The substitute exchange runs at the exchange's own line speed unless the user names
// another, and the run says which. Ending by itself, it leaves the server and the
// client running: the run command says so, and how to have an exchange again (the same
// options, on the same programs).
TEST_F(RunCommandE2E, WhenTheSubstituteEndsTheRunSaysTheSuiteGoesOnWithoutOneAndHowToRestart)
{
    const struct {
        QStringList args;
        QString simArgs; // what the substitute was started with
        QString speed;   // as the run says it
        QString again;   // the options to start again with
    } cases[] = {
        {{"--", "--script", "my calls.script"},
         "--baud 115200 --script my calls.script",
         "115200 baud",
         "-- --script 'my calls.script'"},
        {{"--", "--baud", "9600"}, "--baud 9600", "9600 baud", "-- --baud 9600"},
        {{"--", "--baud", "0"}, "--baud 0", "unpaced", "-- --baud 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Programs programs(Folder(QStringLiteral("programs-%1").arg(&c - cases)));
        programs.StandInClient();
        programs.StandInServer();
        // A character device for its port, then it ends when told.
        programs.Replace("pabxsim",
                         "echo \"$*\" >'" + QFile::encodeName(programs.Dir()) + "/sim.args'\necho /dev/null\n"
                             + "while [ ! -e '" + QFile::encodeName(programs.Dir())
                             + "/sim.end' ]; do sleep 0.05; done\nexit 0\n");
        RunCommand run;
        run.Start(programs.Dir(), c.args);
        const quint16 listening = run.Listening();
        ASSERT_NE(listening, 0) << run.Said();
        EXPECT_EQ(QString::fromLocal8Bit(readFile(programs.Dir() + "/sim.args").trimmed()), c.simArgs);
        EXPECT_TRUE(run.Out().contains("Substitute exchange on /dev/null (COM1, " + c.speed + ")")) << run.Said();
        ASSERT_NO_FATAL_FAILURE(writeFile(programs.Dir() + "/sim.end", ""));
        // Started on a folder of programs: started again on it, not on a build of its own.
        EXPECT_TRUE(
            run.Says("The substitute exchange ended (exit code 0). The suite goes on without an exchange; to have "
                     "one again, close Veldmark2Net and start again: VELDMARK_RUN_BIN="
                     + programs.Dir() + " scripts/run.sh " + c.again))
            << run.Said();
        EXPECT_TRUE(portTakesConnections(listening)) << "the server goes on";
        // The client may still be writing down its process when the substitute ends.
        ASSERT_TRUE(testsupport::waitFor([&] { return programs.ClientPid() > 0; })) << run.Said();
        EXPECT_TRUE(processRuns(programs.ClientPid()));
        ASSERT_NO_FATAL_FAILURE(closeThroughTheClient(run, programs));
    }
}
