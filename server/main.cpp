// Veldmark2: the server between the exchange's serial port and its clients, with its
// window in the notification area; the signals that end a process close it as the
// window's close would (saved, goodbyes sent), the others that would kill it unsaved
// are ignored. One copy runs per user; another says so and ends (quietly with
// --if-not-running).
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/StandardDialogs.h"
#include "server/ServerApp.h"
#include "server/windows/ServerDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace server;

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void onIgnoredSignal(int) {}

// Asks the server to close as on a shutdown: the terminal closed (HUP), the user
// (INT, QUIT, TERM), the CPU time limit before the kill that follows it, a power
// failure.
constexpr int kClosingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGPWR};
// Ends nothing: a write to a peer that left (PIPE: the write's error says so), a file
// over the size limit (XFSZ: the same), and signals this server neither uses nor is
// sent by its peers. Caught rather than ignored, so programs it starts (the help
// viewer) get them as usual. The faults of the program itself (SEGV, BUS, ILL, FPE,
// ABRT, TRAP, SYS) keep their default: nothing sound could be saved after them.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGXFSZ};

void installSignalHandlers()
{
    struct sigaction closing {};
    closing.sa_handler = onSignal;
    sigemptyset(&closing.sa_mask);
    closing.sa_flags = SA_RESTART;
    for (int sig : kClosingSignals)
        sigaction(sig, &closing, nullptr);
    struct sigaction ignored = closing;
    ignored.sa_handler = onIgnoredSignal;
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

// How long a box of a copy that does not start stays: the copy ends within a second,
// whoever looks at its box.
constexpr int kEndingBoxMs = 800;

// Says why this copy does not start, on standard error and, where windows are shown,
// in a box that closes itself; returns code.
int sayAndEnd(int argc, char **argv, const std::function<QString()> &text, int code)
{
    QApplication app(argc, argv);
    CLocale::SetProgramDefaults(CServerApp::SettingsLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));
    const QString said = text();
    std::fprintf(stderr, "%s\n", said.toLocal8Bit().constData());
    std::fflush(stderr);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const std::unique_ptr<QMessageBox> box = platform::CreateMessageBox(
            {said, CLocale::Tr(QStringLiteral("Veldmark2")), platform::MB_OK | platform::MB_ICONEXCLAMATION});
        QObject::connect(box.get(), &QDialog::finished, &app, &QApplication::quit);
        QTimer::singleShot(kEndingBoxMs, &app, &QApplication::quit);
        box->show();
        app.exec();
    }
    return code;
}

// A second copy of the same user ends at once, saying where the running one is.
int sayAlreadyRunning(int argc, char **argv, const QByteArray &holder)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], CServerApp::kIfNotRunning) == 0)
            return 0;
    }
    return sayAndEnd(
        argc, argv, [&] { return CServerApp::AlreadyRunningText(holder); }, 0);
}
} // namespace

int main(int argc, char **argv)
{
    platform::SingleInstance instance(QString::fromLatin1(CServerApp::kInstanceName));
    // Without its guard the server cannot tell whether another copy runs: it does not
    // start, and says what failed.
    if (!instance.error().isEmpty()) {
        const QString error = instance.error();
        return sayAndEnd(
            argc, argv,
            [&] {
                return CLocale::Tr(QStringLiteral("Veldmark2 non può verificare se è già in esecuzione: %1"))
                    .arg(error);
            },
            1);
    }
    if (!instance.isFirst())
        return sayAlreadyRunning(argc, argv, instance.holderInfo());
    instance.setHolderInfo(CServerApp::HolderInfo(::getpid(), 0));

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CLocale::SetProgramDefaults(CServerApp::SettingsLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    installSignalHandlers();

    // Where nothing is drawn (offscreen) messages go to stderr, so nothing waits for a click.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        platform::InstallStandardDialogs();
    CServerApp server;
    CServerDlg window(server);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        // Whatever window is open: a box of the start-up search, a dialog, a question.
        server.QuitOnSignal();
    });
    // Where this copy listens, for a second one to say: once the start has listened
    // (in the first pass of an event loop, a box of the search's included).
    QTimer::singleShot(0, &app, [&] { instance.setHolderInfo(CServerApp::HolderInfo(::getpid(), server.Core().ListeningPort())); });
    window.Create();
    server.Start();
    // A signal during the start (while a box of the search was open) ended it already.
    if (server.QuitRequested())
        return server.ExitCode();
    const int code = app.exec();
    return code != 0 ? code : server.ExitCode();
}
