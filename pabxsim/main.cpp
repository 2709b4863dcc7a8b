// The substitute Ketra 4850 on a pseudo-terminal, for manual work and the run script.
#include "pabxsim/SimRunner.h"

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
        std::fprintf(stderr, "pabxsim: %s\n%s", error.toLocal8Bit().constData(), pabxsim::Usage().toLocal8Bit().constData());
        return 2;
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

    const timespec tick{0, 200 * 1000 * 1000};
    while (!runner.LineClosed()) {
        if (sigtimedwait(&set, nullptr, &tick) > 0)
            break;
    }
    runner.Stop();
    return 0;
}
