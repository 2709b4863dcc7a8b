// The call log with 10,000 calls: records decoded, priced with a realistic tariff set
// and listed in the page's list view; and the page rebuilding its list through the
// filters (what every filter change costs).
#include "bench/common/BenchMain.h"
#include "tests/client/calllog/CallLogTestSupport.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

using namespace calltest;

namespace {

constexpr int kCalls = 10000;

QList<QByteArray> records()
{
    static const char *const prefixes[] = {"0522", "02", "335", "0044", "10550", "0612"};
    QList<QByteArray> out;
    for (int k = 0; k < kCalls; ++k) {
        const int kind = k % 5 == 4 ? 5 : k % 3 == 0 ? 1 : 2;
        const QByteArray number = QByteArray(prefixes[k % 6]) + QByteArray::number(100000 + k);
        out << record(11 + k % 12, 33 + k % 3, number, kind, 20 + (k * 37) % 3600,
                      stamp(2025, 1 + k % 12, 1 + k % 28, k % 24, k % 60));
    }
    return out;
}

void BM_DecodePriceAndList(benchmark::State &state)
{
    CConfigModel &model = theConfigModel();
    loadTariffs(model);
    const QList<QByteArray> raw = records();
    CCallListModel list;
    QTreeView view;
    view.setModel(&list);
    view.setUniformRowHeights(true);
    view.resize(1000, 400);
    view.show();
    for (auto _ : state) {
        QList<calllog::CallRow> rows;
        rows.reserve(kCalls);
        for (const QByteArray &r : raw) {
            CallLogEntry e;
            calllog::ParseCallRecord(bytes(r), e, model);
            rows.append(calllog::PriceEntry(e, model));
        }
        list.SetRows(std::move(rows));
        QApplication::processEvents();
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DecodePriceAndList)->Unit(benchmark::kMillisecond);

void BM_PageRebuild(benchmark::State &state)
{
    CConfigModel &model = theConfigModel();
    loadTariffs(model);
    model.SetAccessLevel(2);
    QList<calllog::CallRow> rows;
    for (const QByteArray &r : records()) {
        CallLogEntry e;
        calllog::ParseCallRecord(bytes(r), e, model);
        rows.append(calllog::PriceEntry(e, model));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("calls.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((calllog::ExportLines(rows, true).join('\n') + '\n').toLatin1());
    f.close();
    CPageGestioneTrafficoTelefonico page;
    page.resize(1000, 700);
    page.EnsureInitialized();
    page.show();
    if (!page.ImportCalls(path, "CSV") || page.Rows().size() != kCalls) {
        state.SkipWithError("the calls were not read");
        return;
    }
    for (auto _ : state) {
        page.RebuildList();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.Rows().size());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PageRebuild)->Unit(benchmark::kMillisecond);

} // namespace

// The program's name, as its main sets it.
const benchsupport::AtStart kProgram([] { QApplication::setApplicationName(QStringLiteral("Veldmark2Net")); });
