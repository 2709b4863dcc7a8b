// The general configuration report: filling its window's list (the 261 rows of its
// three sections), and its printout laid out and every page drawn on an A4 page at
// 300 dpi, in the detailed and the compact layout.
#include "bench/common/BenchMain.h"
#include "client/views/ConfigView.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/DocView.h"
#include "platform/ui/MDIFrame.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace net;

namespace {

// A report window opened as the program opens it.
struct Window {
    platform::MDIFrame frame;
    platform::DocTemplate tmpl{128, [] { return new CConfigDoc; }, [] { return new CConfigView; }};
    CConfigView *view = nullptr;
    Window()
    {
        tmpl.SetFrameWindow(&frame);
        platform::Document *doc = tmpl.OpenDocumentFile();
        view = doc ? static_cast<CConfigView *>(doc->GetViews().value(0)) : nullptr;
    }
};

void BM_GeneralReportList(benchmark::State &state)
{
    Window w;
    if (!w.view) {
        state.SkipWithError("the report window did not open");
        return;
    }
    for (auto _ : state) {
        w.view->RetranslateView(); // title, columns and every row again
        benchmark::DoNotOptimize(w.view->topLevelItemCount());
    }
    state.counters["rows"] = double(w.view->topLevelItemCount());
    state.SetItemsProcessed(state.iterations() * w.view->topLevelItemCount());
}
BENCHMARK(BM_GeneralReportList)->Unit(benchmark::kMillisecond);

void BM_GeneralReportPrintedPages(benchmark::State &state)
{
    theCfgIniFile().compactPrint = int(state.range(0));
    theCfgIniFile().showPageNumber = 1;
    Window w;
    if (!w.view) {
        state.SkipWithError("the report window did not open");
        return;
    }
    QImage page(2480, 3508, QImage::Format_RGB32); // A4 at 300 dpi
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    int pages = 0;
    for (auto _ : state) {
        platform::DeviceContext dc(&page);
        platform::PrintJob job;
        w.view->OnBeginPrinting(dc, job); // the layout pass
        pages = job.maxPage;
        for (int p = 1; p <= pages; ++p) {
            page.fill(Qt::white);
            w.view->GetPrintReport().PrintPage(p, &dc);
        }
    }
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_GeneralReportPrintedPages)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The program's name, as its main sets it.
const benchsupport::AtStart kProgram([] { QApplication::setApplicationName(QStringLiteral("Veldmark2Net")); });
