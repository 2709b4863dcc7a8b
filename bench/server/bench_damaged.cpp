// Keeping a damaged data file beside many earlier copies: each keep finds the first
// free name of "<file>.damaged", ".damaged.2" ... With n copies there, one keep should
// cost about one listing of the folder, not one look per name taken. Counter: the
// milliseconds of one keep beside n copies (n = the argument).
// Part of server_bench (its main sets up private folders).
#include "bench/common/BenchMain.h"
#include "platform/core/DamagedCopy.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

void BM_KeepBesideEarlierCopies(benchmark::State &state)
{
    const int earlier = int(state.range(0));
    const QString folder = benchsupport::ScratchFolder() + QStringLiteral("/damaged-%1").arg(earlier);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/DataServer358.dts");
    for (int n = 1; n <= earlier; ++n) {
        const QString name = path + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("cut");
        file.close();
        state.ResumeTiming();
        const QString kept = platform::KeepDamaged(path, platform::KeepBy::Rename);
        state.PauseTiming();
        if (kept.isEmpty()) {
            state.SkipWithError("no copy kept");
            break;
        }
        QFile::remove(kept); // the next keep meets the same row
        state.ResumeTiming();
    }
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_KeepBesideEarlierCopies)->Arg(10)->Arg(9000)->Unit(benchmark::kMillisecond);

} // namespace
