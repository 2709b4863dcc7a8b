// The call log with 10,000 calls: records decoded, priced with a realistic tariff set
// and listed in the page's list view; the page rebuilding its list through the
// filters (what every filter change costs); calls arriving one at a time from the
// server into the page's own list while it shows 10,000; and a file of a million
// calls read into the page, saved and printed from it.
#include "bench/common/BenchMain.h"
#include "tests/client/calllog/CallLogTestSupport.h"
#include "tests/client/calllog/ExchangeStub.h"
#include "client/calllog/LetturaLogDlg.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/link/ServerLink.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/widgets/GradientPainter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>

using namespace net;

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

// The 10,000 calls as the page's export file.
QString writeCallFile(const QTemporaryDir &dir)
{
    CConfigModel &model = theConfigModel();
    QList<calllog::CallRow> rows;
    for (const QByteArray &r : records()) {
        CallLogEntry e;
        calllog::ParseCallRecord(bytes(r), e, model);
        rows.append(calllog::PriceEntry(e, model));
    }
    const QString path = dir.filePath("calls.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((calllog::ExportLines(rows, true).join('\n') + '\n').toLatin1());
    return path;
}

// The page shown with the 10,000 calls of the file listed.
bool showCalls(CPageGestioneTrafficoTelefonico &page, const QString &path, benchmark::State &state)
{
    page.resize(1000, 700);
    page.EnsureInitialized();
    page.show();
    if (!page.ImportCalls(path, "CSV") || page.Rows().size() != kCalls) {
        state.SkipWithError("the calls were not read");
        return false;
    }
    return true;
}

void BM_PageRebuild(benchmark::State &state)
{
    CConfigModel &model = theConfigModel();
    loadTariffs(model);
    model.SetAccessLevel(2);
    QTemporaryDir dir;
    const QString path = writeCallFile(dir);
    CPageGestioneTrafficoTelefonico page;
    if (!showCalls(page, path, state))
        return;
    for (auto _ : state) {
        page.RebuildList();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.Rows().size());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PageRebuild)->Unit(benchmark::kMillisecond);

qint64 threadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

// The stand-in server on a thread of its own, so its work is not counted as the
// client's: sends one call record every 3 ms while `sending` is on.
class StubThread : public QThread
{
public:
    explicit StubThread(QList<QByteArray> records) : m_records(std::move(records)) {}
    std::atomic<quint16> port{0};
    std::atomic<bool> connected{false};
    std::atomic<int> toSend{0};

protected:
    void run() override
    {
        ExchangeStub stub;
        QTimer pace;
        int next = 0;
        QObject::connect(&pace, &QTimer::timeout, [&] {
            connected = stub.HasClient();
            if (toSend > 0) {
                --toSend;
                stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x03", 2) + m_records[next++ % m_records.size()]);
            }
        });
        pace.start(3);
        port = stub.Port();
        exec();
    }

private:
    QList<QByteArray> m_records;
};

// Calls arriving from the server while the page shows 10,000: one record every 3 ms
// (a call record's line time at 115200 baud is about that), through the client's
// link into the page, until every call is listed and painted. The client thread's CPU
// time per call.
void BM_CallArrival(benchmark::State &state)
{
    const int arriving = int(state.range(0));
    CConfigModel &model = theConfigModel();
    loadTariffs(model);
    model.SetAccessLevel(2);
    QTemporaryDir dir;
    const QString path = writeCallFile(dir);
    StubThread stub(records());
    stub.start();
    QElapsedTimer wait;
    wait.start();
    while (stub.port == 0 && wait.elapsed() < 5000)
        QThread::msleep(1);
    CServerLink &link = theServerLink();
    if (link.CreateAndConnect("127.0.0.1", stub.port) != 1) {
        state.SkipWithError("no connection");
        stub.quit();
        stub.wait();
        return;
    }
    while (!stub.connected && wait.elapsed() < 5000)
        QThread::msleep(1);
    double cpuPerCall = 0;
    int runs = 0;
    for (auto _ : state) {
        CPageGestioneTrafficoTelefonico page;
        if (!showCalls(page, path, state))
            break;
        QApplication::processEvents();
        // The event loop sleeps between events, as the program's does.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (page.Rows().size() >= kCalls + arriving)
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        const qint64 cpu0 = threadCpuMicros();
        QElapsedTimer t;
        t.start();
        stub.toSend = arriving;
        check.start(10);
        loop.exec();
        QApplication::processEvents(); // the last paint
        const qint64 cpu = threadCpuMicros() - cpu0;
        if (page.Rows().size() != kCalls + arriving) {
            state.SkipWithError("not every call was listed");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        cpuPerCall += double(cpu) / arriving;
        ++runs;
    }
    link.Close();
    stub.quit();
    stub.wait();
    if (runs > 0)
        state.counters["cpu_us_per_call"] = cpuPerCall / runs;
}
BENCHMARK(BM_CallArrival)->Arg(1000)->Arg(4000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak resident size counts from here (Linux: 5 into clear_refs).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

constexpr int kMillion = 1'000'000;

// A million calls as the page's CSV export (about 60 MB), written a line at a time
// from a buffer of its own: the process's heap is not grown by the writing, so what
// the reads take is measured as in the program, which only reads the file.
QString writeMillionCalls(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("million.csv");
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return {};
    const QByteArray head =
        calllog::ExportTitle().toLatin1() + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n";
    std::fwrite(head.constData(), 1, size_t(head.size()), f);
    static const char *const prefixes[] = {"0522", "02", "335", "0044", "0612"};
    char line[160];
    for (int k = 0; k < kMillion; ++k) {
        const QDate day = QDate(2025, 1, 1).addDays(k % 365);
        const int start = k % 86400, length = k % 3600;
        const int n =
            std::snprintf(line, sizeof line, "%d;%d;%s%s%d;%02d/%02d/%04d;%02d:%02d:%02d;%02d:%02d:%02d;0.10\r\n",
                          81 + k % 12, 33 + k % 12,
                          k % 5 == 4       ? "N;N;"
                              : k % 3 == 0 ? "E;S;"
                                           : "U;N;",
                          prefixes[k % 5], 100000 + k % 900000, day.day(), day.month(), day.year(), start / 3600,
                          start / 60 % 60, start % 60, length / 3600, length / 60 % 60, length % 60);
        std::fwrite(line, 1, size_t(n), f);
    }
    std::fclose(f);
    return path;
}

// The call-log page shown, its calls to come from a file.
struct MillionPage {
    MillionPage()
    {
        CConfigModel &model = theConfigModel();
        loadTariffs(model);
        model.SetAccessLevel(2);
        page.resize(1000, 700);
        page.EnsureInitialized();
        page.show();
        QApplication::processEvents();
        page.Item<QAbstractButton>(CPageGestioneTrafficoTelefonico::IDC_FROM_FILE)->setChecked(true);
    }
    ~MillionPage() { platform::SetFileDialogHandler({}); }
    // A button clicked with the file dialog answered by path.
    void click(int id, const QString &path)
    {
        platform::SetFileDialogHandler([path](const platform::FileDialogRequest &) { return QStringList{path}; });
        page.Item<QAbstractButton>(id)->click();
        QApplication::processEvents();
        platform::SetFileDialogHandler({});
    }
    // The million calls written in dir and read; false when they were not.
    bool ReadMillion(const QTemporaryDir &dir)
    {
        click(CPageGestioneTrafficoTelefonico::IDC_READ, writeMillionCalls(dir));
        return page.RowCount() == kMillion;
    }
    CPageGestioneTrafficoTelefonico page;
};

double mb(qint64 kb)
{
    return double(kb) / 1024;
}

// Read with "Leggi" into the shown page three times, under its progress window:
// read, priced and listed. Memory of the whole process as the user's tools show it
// (resident and peak, in MB), before the first read and after each; the peak is
// Linux's VmHWM, reset before each read.
void BM_ReadMillionCalls(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeMillionCalls(dir);
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    MillionPage million;
    state.counters["resident_MB_0"] = mb(statusKb("VmRSS:"));
    int read = 0;
    for (auto _ : state) {
        resetPeak();
        QElapsedTimer t;
        t.start();
        million.click(CPageGestioneTrafficoTelefonico::IDC_READ, path);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (million.page.RowCount() != kMillion) {
            state.SkipWithError("the calls were not read");
            break;
        }
        ++read;
        const std::string n = std::to_string(read);
        state.counters["peak_MB_" + n] = mb(statusKb("VmHWM:"));
        state.counters["resident_MB_" + n] = mb(statusKb("VmRSS:"));
    }
    // The part of a read that lists the calls: every one priced and filtered.
    QElapsedTimer listing;
    listing.start();
    million.page.RebuildList();
    state.counters["listing_s"] = double(listing.nsecsElapsed()) / 1e9;
    state.counters["file_MB"] = fileMb;
    state.counters["store_MB"] = double(million.page.Entries().bytes()) / (1024 * 1024);
}
BENCHMARK(BM_ReadMillionCalls)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The million calls read, then saved with "Salva" as CSV, a row at a time under the
// progress window: time, the process's peak during the save and resident after it.
void BM_SaveMillionCalls(benchmark::State &state)
{
    QTemporaryDir dir;
    MillionPage million;
    if (!million.ReadMillion(dir)) {
        state.SkipWithError("the calls were not read");
        return;
    }
    state.counters["resident_MB_read"] = mb(statusKb("VmRSS:"));
    const QString out = dir.filePath("saved.csv");
    int saved = 0;
    for (auto _ : state) {
        resetPeak();
        QElapsedTimer t;
        t.start();
        million.click(CPageGestioneTrafficoTelefonico::IDC_SAVE, out);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        ++saved;
        const std::string n = std::to_string(saved);
        state.counters["peak_MB_" + n] = mb(statusKb("VmHWM:"));
        state.counters["resident_MB_" + n] = mb(statusKb("VmRSS:"));
    }
    state.counters["saved_MB"] = double(QFileInfo(out).size()) / 1e6;
}
BENCHMARK(BM_SaveMillionCalls)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// The round trip of a million calls as LOG: read, saved with "Salva" as LOG (about
// 98 bytes a call, past the 64 MiB a reader of old stopped at), and read back with
// "Leggi": times, the LOG's size, and the process's peak during the read back and
// resident after it (the file is read where it lies, not copied into the heap).
void BM_RoundTripMillionLog(benchmark::State &state)
{
    QTemporaryDir dir;
    MillionPage million;
    if (!million.ReadMillion(dir)) {
        state.SkipWithError("the calls were not read");
        return;
    }
    const QString log = dir.filePath("million.log");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        million.click(CPageGestioneTrafficoTelefonico::IDC_SAVE, log);
        const double saved = double(t.nsecsElapsed()) / 1e9;
        state.counters["resident_MB_before_read"] = mb(statusKb("VmRSS:"));
        resetPeak();
        t.restart();
        million.click(CPageGestioneTrafficoTelefonico::IDC_READ, log);
        const double read = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(saved + read);
        if (million.page.RowCount() != kMillion) {
            state.SkipWithError("the LOG was not read back");
            break;
        }
        state.counters["save_s"] = saved;
        state.counters["read_s"] = read;
        state.counters["peak_MB_read"] = mb(statusKb("VmHWM:"));
        state.counters["resident_MB_after_read"] = mb(statusKb("VmRSS:"));
    }
    state.counters["log_MB"] = double(QFileInfo(log).size()) / 1e6;
}
BENCHMARK(BM_RoundTripMillionLog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The million calls read, then "Stampa" to a PDF file. /0: the page's question
// (more than kAskPages pages) answered "No": the pages counted and nothing printed.
// /1: answered "Sì", printed under the progress window and stopped with "Annulla"
// once it shows 3 % (about 500 pages): the time a page takes, so the whole printout's.
void BM_PrintMillionCalls(benchmark::State &state)
{
    const bool print = state.range(0) == 1;
    QTemporaryDir dir;
    MillionPage million;
    if (!million.ReadMillion(dir)) {
        state.SkipWithError("the calls were not read");
        return;
    }
    const QString pdf = dir.filePath("calls.pdf");
    QString asked;
    platform::ScopedHook<&platform::SetMessageBoxHandler> answer([&](const platform::MessageBoxRequest &r) {
        asked = r.text;
        return print ? platform::IDYES : platform::IDNO;
    });
    platform::ScopedHook<&platform::SetPrintDialogHandler> printTo([&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    QTimer stopper;
    int stoppedAt = 0; // the bar's position, in thousandths
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = dynamic_cast<CLetturaLogDlg *>(w); dlg && dlg->isVisible() && dlg->Bar()->GetPos() >= 30) {
                stoppedAt = dlg->Bar()->GetPos();
                dlg->Item<QAbstractButton>(platform::IDCANCEL)->click();
            }
    });
    // "La stampa è di N pagine: ..."
    const auto pagesCounted = [&] {
        const QStringList words = asked.split(u' ');
        return words.size() > 4 ? words[4].toLongLong() : 0;
    };
    stopper.start(0);
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    for (auto _ : state) {
        QFile::remove(pdf);
        QElapsedTimer t;
        t.start();
        million.page.Item<QAbstractButton>(CPageGestioneTrafficoTelefonico::IDC_PRINT)->click();
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // A printout stopped leaves no file: the pages printed are those the window
        // showed done when it was stopped.
        const qsizetype pages = qsizetype(stoppedAt) * pagesCounted() / 1000;
        state.counters["pages_printed"] = double(pages);
        if (pages > 0)
            state.counters["ms_a_page"] = double(t.nsecsElapsed()) / 1e6 / double(pages);
    }
    platform::DefaultPrinter().setOutputFormat(QPrinter::NativeFormat);
    state.counters["pages_counted"] = double(pagesCounted());
    state.counters["resident_MB_before"] = mb(before);
    state.counters["peak_MB"] = mb(statusKb("VmHWM:"));
    state.counters["resident_MB_after"] = mb(statusKb("VmRSS:"));
}
BENCHMARK(BM_PrintMillionCalls)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

// The program's name, as its main sets it.
const benchsupport::AtStart kProgram([] { QApplication::setApplicationName(QStringLiteral("Veldmark2Net")); });
