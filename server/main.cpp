// Veldmark2: the server between the exchange's serial port and its clients, with its
// window in the notification area, drawn by a process of its own (server/WindowLink.h);
// the signals that end a process close it as the window's close would (saved, goodbyes
// sent), the others that would kill it unsaved are ignored; every other end of the
// window's application closes it so too (CWindowEnd, and the window's process ending).
// One copy runs per user; another says so and ends (quietly with --if-not-running).
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SignalPipe.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/DurableFile.h"
#include "platform/core/ForkedPart.h"
#include "platform/ui/StandardDialogs.h"
#include "server/ExitCode.h"
#include "server/ServerApp.h"
#include "server/WindowLink.h"
#include "server/EndInTime.h"
#include "server/windows/WindowProcess.h"
#include "settings/ServIniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace server;

namespace {
// Asks the server to close as on a shutdown: the terminal closed (HUP), the user
// (INT, QUIT, TERM), the CPU time limit before the kill that follows it, a power
// failure. One ignored when the server started (nohup's HUP) stays ignored.
const QList<int> kClosingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGPWR};
// Ends nothing: a write to a peer that left (PIPE: the write's error says so), a file
// over the size limit (XFSZ: the same), and signals this server neither uses nor is
// sent by its peers. Caught rather than ignored, so programs it starts (the help
// viewer) get them as usual. The faults of the program itself (SEGV, BUS, ILL, FPE,
// ABRT, TRAP, SYS) keep their default: nothing sound could be saved after them.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGXFSZ};

void onIgnoredSignal(int) {}

void ignoreHarmlessSignals()
{
    struct sigaction ignored {};
    ignored.sa_handler = onIgnoredSignal;
    sigemptyset(&ignored.sa_mask);
    ignored.sa_flags = SA_RESTART;
    auto ignore = [&](int sig) {
        // A handler installed before (a profiler's) stays.
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            sigaction(sig, &ignored, nullptr);
    };
    for (int sig : kIgnoredSignals)
        ignore(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        ignore(sig);
}

// A standard stream closed at the start (a service's, a script's `<&-`) would lend its
// number to a file the guard opens, and the window's process keeps its standard
// streams: it would hold the guard's lock. Each closed one is /dev/null instead.
void openClosedStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest number free: this one.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// When a copy that does not start ends, counted from its start: within a second,
// whoever looks at its box.
constexpr qint64 kEndingMs = 850;
// The latest it ends, the box's display answering or not.
constexpr qint64 kGiveUpMs = 950;

// How long this process has run, from its start as the system noted it, so that the
// loading of the libraries counts too; -1 when that cannot be read.
qint64 msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the program's name (which may hold spaces) begin with field 3;
    // field 22 is the start, in clock ticks since the boot.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.value(19).toLongLong(&ok);
    timespec now {};
    if (!ok || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// How long the window's process has to end once told the server closed.
constexpr int kWindowEndMs = 3000;

int g_endingCode = kExitFailed;

// Qt found no display it can draw on (none named, or no X server there): the copy has
// said its line already and ends with its code, not with Qt's abort.
void endWithoutDisplay(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg)
        std::_Exit(g_endingCode);
}

// Says why this copy does not start, on standard error first and then, where windows
// are shown, in a box that closes itself; returns code.
int sayAndEnd(int argc, char **argv, const QElapsedTimer &started, const std::function<QString()> &text, int code)
{
    QString said;
    QString title;
    {
        // The line needs the language only, not a display.
        QCoreApplication core(argc, argv);
        CLocale::SetProgramDefaults(CServerApp::SettingsLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));
        said = text();
        title = CLocale::Tr(QStringLiteral("Veldmark2"));
    }
    std::fprintf(stderr, "%s\n", said.toLocal8Bit().constData());
    std::fflush(stderr);
    // A display that accepts and never answers (a stale forwarded one) would hold the
    // box's start for ever: the line is said, and this copy ends within its second
    // whatever the display does.
    const qint64 ranBefore = std::max(msSinceProcessStart(), started.elapsed());
    std::thread([code, left = std::max<qint64>(0, kGiveUpMs - ranBefore)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
        std::_Exit(code);
    }).detach();
    // Qt's own complaints about a display it cannot use would only follow the line.
    g_endingCode = code;
    const QtMessageHandler before = qInstallMessageHandler(endWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(before);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        CLocale::SetProgramDefaults(CLocale::ProgramLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));
        const std::unique_ptr<QMessageBox> box =
            platform::CreateMessageBox({said, title, platform::MB_OK | platform::MB_ICONEXCLAMATION});
        QObject::connect(box.get(), &QDialog::finished, &app, &QApplication::quit);
        const qint64 ran = std::max(msSinceProcessStart(), started.elapsed());
        QTimer::singleShot(std::max<qint64>(0, kEndingMs - ran), &app, &QApplication::quit);
        box->show();
        app.exec();
    }
    return code;
}
} // namespace

int main(int argc, char **argv)
{
    openClosedStreams();
    QElapsedTimer started;
    started.start();
    auto takeGuard = [] {
        return std::make_unique<platform::SingleInstance>(QString::fromLatin1(CServerApp::kInstanceName),
                                                          platform::SingleInstance::DataFolder(),
                                                          platform::SingleInstance::Hold::DataFolderToo);
    };
    std::unique_ptr<platform::SingleInstance> guard = takeGuard();
    // Held by no running copy that said so: asked again for a moment before this copy
    // gives up (the run command of a second start names the running server through the
    // guard; two starts at once would otherwise both be refused). No window exists yet.
    for (int tries = 0; tries < platform::SingleInstance::kAskAgainTimes && !guard->failed() && !guard->isFirst()
         && !guard->heldByRunningCopy();
         ++tries) {
        guard.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(platform::SingleInstance::kAskAgainMs));
        guard = takeGuard();
    }
    platform::SingleInstance &instance = *guard;
    // Without its guard the server cannot tell whether another copy runs: it does not
    // start, and says what failed.
    if (instance.failed()) {
        return sayAndEnd(
            argc, argv, started,
            [&] {
                return CLocale::Tr(QStringLiteral("Veldmark2 non può verificare se è già in esecuzione: %1"))
                    .arg(instance.error());
            },
            kExitNoGuard);
    }
    // A second copy of the same user ends at once, saying where the running one is;
    // started "in case", without a word.
    if (!instance.isFirst()) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], CServerApp::kIfNotRunning) == 0)
                return kExitClosed;
        }
        const QByteArray holder = instance.holderInfo();
        return sayAndEnd(
            argc, argv, started, [&] { return CServerApp::AlreadyRunningText(holder); }, kExitAlreadyRunning);
    }
    instance.setHolderInfo(CServerApp::HolderInfo(::getpid(), 0));

    // The window in a process of its own: on X11 Qt waits for the display's answer
    // inside its own calls from the application's making on, and a display that stalls
    // would hold the thread that makes them. This process never connects to a display:
    // it listens, answers and saves whatever the window's process does.
    const pid_t serverPid = ::getpid();
    platform::ForkedPart windowPart;
    if (!windowPart.Start(
            [&](int fd) {
                // A closing signal to the window's process closes the server as one to the
                // server's would; the others the server outlives the window does too.
                platform::PassSignalsToProgram(kClosingSignals, serverPid);
                ignoreHarmlessSignals();
                return RunServerWindow(fd, argc, argv);
            },
            // The window writes the server's settings beside its data, wherever the folder is.
            [] { return std::vector<int>{platform::SingleInstance::ReopenWriterFolder()}; })) {
        std::fprintf(stderr, "Veldmark2: %s\n", std::strerror(windowPart.Error()));
        return kExitFailed;
    }

    // Outlives the application: once the server closed, the process ends in seconds.
    CEndInTime endInTime;
    QCoreApplication app(argc, argv);
    CLocale::SetProgramDefaults(CServerApp::SettingsLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));
    if (const QString notice = instance.notice(); !notice.isEmpty()) {
        std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
        std::fflush(stderr);
    }

    // A closing signal is read by the event loop (whatever waits: a box of the start-up
    // search asked in the window, a question), once the server is there to close.
    CServerApp *toClose = nullptr;
    platform::SignalPipe closing(kClosingSignals, [&](int) {
        if (toClose)
            toClose->QuitOnSignal();
        else
            QCoreApplication::exit(0); // the box of a start refused
    });
    if (!closing.isActive())
        return kExitFailed;
    ignoreHarmlessSignals();

    CServerApp server;
    server.Core().DataItems().SetHeldFolder(instance.heldFolder());
    // What a save of the settings cut off before its rename left beside them (the
    // window's process ended at its close, on a slow disk) goes, at the start and once
    // the window's process is gone; a save under way holds its file.
    const auto removeLeftSettings = [] {
        platform::RemoveLeftBeside(platform::SingleInstance::WrittenWhere(CServIniFile().GetFilePath()));
    };
    removeLeftSettings();
    // The window's reactions and the boxes go to the window's process from here on.
    CWindowLink window(windowPart.TakeDescriptor(), server);
    // Tells the window the server has closed, and ends its process within seconds: at
    // once when it never came up (its display never answered), with nothing to write.
    auto endWindow = [&] {
        window.EndWindow(kWindowEndMs);
        if (!window.WindowUp() || !windowPart.WaitForEnd(kWindowEndMs))
            windowPart.Kill();
        removeLeftSettings();
    };
    // A data file that cannot be read: said (on standard error already, and in a box
    // of the window) before any client could set what would be lost, and nothing starts.
    if (!server.ReadItems()) {
        platform::MessageBox(server.Core().ReadFailure(), CLocale::Tr(QStringLiteral("Veldmark2")),
                             platform::MB_OK | platform::MB_ICONSTOP);
        endWindow();
        return kExitDataUnreadable;
    }
    toClose = &server;
    // The window's close agreed: the server closed, and its loop ends.
    window.onClosedByWindow = [] { QCoreApplication::exit(0); };
    // Where this copy listens, for a second one to say: once the start has listened
    // (in the first pass of an event loop, a box of the search's included).
    QTimer::singleShot(0, &app, [&] { instance.setHolderInfo(CServerApp::HolderInfo(::getpid(), server.Core().ListeningPort())); });
    if (!server.Start()) {
        endWindow();
        return kExitDataUnreadable;
    }
    int exitCode = server.ExitCode();
    // A signal or the window's close during the start (while a box of the search was
    // open) ended it already.
    if (!server.QuitRequested() && !server.HasQuit()) {
        const int code = app.exec();
        exitCode = code != 0 ? code : server.ExitCode();
    }
    // A window that never opened is a start that failed, however the close went.
    if (window.WentBeforeUp() && exitCode == kExitClosed)
        exitCode = kExitFailed;
    endWindow();
    // It had no display to open on: how the server can be run.
    if (const std::optional<int> status = windowPart.WaitForEnd(0);
        window.WentBeforeUp() && status && WIFEXITED(*status) && WEXITSTATUS(*status) == kWindowWithoutDisplay) {
        std::fprintf(stderr, "%s\n", WithoutDisplayText().toLocal8Bit().constData());
        std::fflush(stderr);
    }
    endInTime.Closed(exitCode);
    return exitCode;
}
