/*
 * Prepares a benchmark process and runs its benchmarks. Functions queued by AtStart objects during
 * static initialisation wait in one list until main has set the environment, recorded the scratch
 * folder and created the application; main then runs them ahead of the benchmarks. A step can
 * therefore use both the application and the scratch folder.
 */
#include "bench/common/BenchMain.h"
#include "tests/common/PrivateXdg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <vector>

#if VELDMARK_BENCH_APP == 2
#include <QApplication>
using Application = QApplication;
#elif VELDMARK_BENCH_APP == 1
#include <QGuiApplication>
using Application = QGuiApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

namespace benchsupport {
namespace {
std::vector<std::function<void()>> &steps()
{
    // Built on first use, so an AtStart in another source file can register whatever the order of
    // static initialisation.
    static std::vector<std::function<void()>> all;
    return all;
}
QString g_scratch;
} // namespace

AtStart::AtStart(std::function<void()> step)
{
    steps().push_back(std::move(step));
}

QString ScratchFolder()
{
    return g_scratch;
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    // Without this tick the blocking processEvents below could sleep past the timeout when no
    // other event arrives.
    tick.start(1);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace benchsupport

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/veldmark-bench-XXXXXX"));
    testsupport::UsePrivateXdgFolders(root.path());
    benchsupport::g_scratch = root.path();
    if (qEnvironmentVariableIsEmpty("VELDMARK_PROGRAM_DIR"))
        qputenv("VELDMARK_PROGRAM_DIR", VELDMARK_BENCH_BIN_DIR);
    // Must come before the application is constructed, since Qt chooses its platform plugin there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    for (const auto &step : benchsupport::steps())
        step();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
