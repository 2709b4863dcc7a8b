// The substitute Ketra 4850 on a pseudo-terminal, for manual work and the run script.
#include "pabxsim/SimRunner.h"
#include "pabxsim/SimScript.h"

#include <QElapsedTimer>
#include <QFile>

#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <time.h>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.contains("--help") || args.contains("-h")) {
        std::fputs(pabxsim::Usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    pabxsim::SimOptions options;
    QString error;
    if (!pabxsim::ParseOptions(args, &options, &error)) {
        // The reason stays in sight: the whole help would push it off the screen.
        std::fprintf(stderr, "pabxsim: %s\n(pabxsim --help explains every option)\n", error.toLocal8Bit().constData());
        return 2;
    }

    QList<pabxsim::ScriptStep> steps;
    if (!options.scriptPath.isEmpty()) {
        QFile file(options.scriptPath);
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString(); // the system's reason
        if (!error.isEmpty() || !pabxsim::ParseScript(QString::fromUtf8(file.readAll()), &steps, &error)) {
            std::fprintf(stderr, "pabxsim: %s: %s\n", options.scriptPath.toLocal8Bit().constData(),
                         error.isEmpty() ? "cannot read" : error.toLocal8Bit().constData());
            return 2;
        }
    }

    // Signals are taken by sigtimedwait below, not by handlers.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    pabxsim::SimRunner runner(options);
    if (!runner.Start(&error)) {
        std::fprintf(stderr, "pabxsim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", runner.SlavePath().toLocal8Bit().constData());
    if (!options.linkPath.isEmpty())
        std::printf("linked at %s\n", options.linkPath.toLocal8Bit().constData());
    std::fflush(stdout);

    const timespec tick{0, 20 * 1000 * 1000};
    QElapsedTimer clock;
    clock.start();
    int next = 0;
    // A script may drop the line and bring it back; without one a closed line ends the run.
    while (steps.isEmpty() ? !runner.LineClosed() : true) {
        while (next < steps.size() && steps[next].atMs <= clock.elapsed()) {
            pabxsim::ApplyStep(runner, steps[next]);
            if (steps[next].op == pabxsim::ScriptStep::Return) {
                std::printf("%s\n", runner.SlavePath().toLocal8Bit().constData());
                std::fflush(stdout);
            }
            ++next;
        }
        if (sigtimedwait(&set, nullptr, &tick) > 0)
            break;
    }
    runner.Stop();
    return 0;
}
