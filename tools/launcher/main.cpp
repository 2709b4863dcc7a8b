// launcher: the run command's program. scripts/run.sh installs, builds and sets up,
// then hands over to it:
//   launcher [--programs DIR] [-- PABXSIM_OPTIONS...]
// DIR holds pabxsim, Veldmark2, Veldmark2Net and cfgini (the launcher's own folder
// by default). Ctrl+C, SIGTERM and SIGHUP (the terminal closing) ask Veldmark2Net to
// close as its window's close does; nothing with unsaved work is killed.
// VELDMARK_LAUNCHER_AGAIN_MS (for tests) sets how soon a second Ctrl+C must follow
// to stop the server and the substitute exchange.
#include "tools/launcher/Launcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

// The handler only writes (the signal's number): the event loop reads the pipe.
void onSignal(int sig)
{
    const int saved = errno;
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

int usage(FILE *to, int code)
{
    std::fputs("usage: launcher [--programs DIR] [-- PABXSIM_OPTIONS...]\n", to);
    return code;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    launcher::Launcher::Options options;
    options.programs = QCoreApplication::applicationDirPath();
    bool againSet = false;
    const int againMs = qEnvironmentVariableIntValue("VELDMARK_LAUNCHER_AGAIN_MS", &againSet);
    if (againSet && againMs > 0)
        options.againMs = againMs;
    QStringList args = QCoreApplication::arguments().mid(1);
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--")) {
            options.simArguments = args;
            break;
        }
        if (option == QLatin1String("--programs") && !args.isEmpty())
            options.programs = args.takeFirst();
        else if (option == QLatin1String("--help") || option == QLatin1String("-h"))
            return usage(stdout, 0);
        else
            return usage(stderr, 2);
    }

    // A terminal or pipe gone is no reason to end: what is written there is lost.
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);

    launcher::Launcher run(options, [](int code) { QCoreApplication::exit(code); });
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &run, [&run] {
        char c;
        while (::read(g_signalPipe[0], &c, 1) > 0)
            run.Interrupt(c);
    });
    // From the event loop, so an end at once (a program missing) ends the loop too.
    QTimer::singleShot(0, &run, [&run] { run.Start(); });
    return app.exec();
}
