// launcher: the run command's program. scripts/run.sh installs, builds and sets up,
// then hands over to it:
//   launcher [--programs DIR] [-- PABXSIM_OPTIONS...]
// DIR holds pabxsim, Veldmark2, Veldmark2Net and cfgini (the launcher's own folder
// by default). Ctrl+C, SIGTERM and SIGHUP (the terminal closing) ask Veldmark2Net to
// close as its window's close does; nothing with unsaved work is killed.
// VELDMARK_LAUNCHER_AGAIN_MS (for tests) sets how soon a second Ctrl+C must follow
// to stop the server and the substitute exchange.
// It speaks as the server does: the server's language setting, the server's
// translation database beside it.
#include "platform/core/Locale.h"
#include "platform/core/SignalPipe.h"
#include "settings/ServIniFile.h"
#include "tools/launcher/Launcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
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

    CLocale::SetProgramDefaults(ServerLanguage(), QString::fromLatin1(CServIniFile::kLocaleFile));
    // The database's per-user copy is taken now, before the server it starts opens it too.
    Loc(QStringLiteral("Il centralino sostitutivo"));

    // A terminal or pipe gone is no reason to end: what is written there is lost.
    ::signal(SIGPIPE, SIG_IGN);
    launcher::Launcher run(options, [](int code) { QCoreApplication::exit(code); });
    // Signals that came in one turn of the event loop count once: the hang-up the kernel
    // and the shell both send when the terminal closes is one request.
    platform::SignalPipe closing({SIGINT, SIGTERM, SIGHUP}, [&run](int sig) { run.Interrupt(sig); });
    if (!closing.isActive())
        return 1;
    // From the event loop, so an end at once (a program missing) ends the loop too.
    QTimer::singleShot(0, &run, [&run] { run.Start(); });
    return app.exec();
}
