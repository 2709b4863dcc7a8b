// Speed of the saved configurations: the whole programming written as a .lir file
// (through its temporary file) and read back, checked and applied to the model.
#include "bench/common/BenchMain.h"
#include "client/shell/ConfigFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace net;

namespace {

// Empty until the kFolder step below has run; the benchmarks start after the steps, so they find
// it set.
QString g_folder;

// The whole programming as a new configuration holds it, seen by the administrator.
void fillModel()
{
    CConfigModel &model = theConfigModel();
    model.RestoreSavedValues(0xFFFFFFFFu);
    model.SetAccessLevel(2);
}

void BM_SaveWholeProgramming(benchmark::State &state)
{
    fillModel();
    const QString path = g_folder + QStringLiteral("/bench.lir");
    qint64 bytes = 0;
    for (auto _ : state) {
        // Building the bytes is inside the timed loop, so a pass costs both the building and the
        // writing.
        const QByteArray file = configfile::Build(theConfigModel());
        if (!configfile::WriteFile(path, file)) {
            state.SkipWithError("the file was not written");
            break;
        }
        bytes = file.size();
    }
    state.counters["bytes"] = double(bytes);
    // The last file's size stands for every pass, so the rate relies on the size staying the same
    // from pass to pass.
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveWholeProgramming)->Unit(benchmark::kMillisecond);

void BM_LoadWholeProgramming(benchmark::State &state)
{
    fillModel();
    const QString path = g_folder + QStringLiteral("/bench.lir");
    // Written once ahead of the loop: the writing is not timed, and this benchmark can be run
    // alone, without the saving one.
    if (!configfile::WriteFile(path, configfile::Build(theConfigModel()))) {
        state.SkipWithError("the file was not written");
        return;
    }
    CConfigModel &model = theConfigModel();
    qsizetype records = 0;
    for (auto _ : state) {
        // A new object for each pass, so nothing read in an earlier pass is carried into this one.
        configfile::Contents contents;
        if (configfile::ReadFile(path, model, contents) != configfile::Check::Ok) {
            state.SkipWithError("the file was refused");
            break;
        }
        configfile::Apply(model, contents);
        // Part of the timed pass too, after the values are applied.
        model.SetAllModified(true);
        records = contents.records.size();
    }
    state.counters["records"] = double(records);
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_LoadWholeProgramming)->Unit(benchmark::kMillisecond);

} // namespace

const benchsupport::AtStart kFolder([] { g_folder = benchsupport::ScratchFolder(); });
