// Receiving the whole programming: CTransferDlg -> CServerLink -> Veldmark2 (the real
// program) -> substitute exchange on a pseudo-terminal, and back. Paced at 115200 baud
// the time is set against the wire-time limit of every byte the serial line carried
// during the transfer (bytes x 10 / baud; the substitute makes no byte readable before
// then and answers without delay of its own) plus the 100 ms the server waits after
// the answer to code 700; unpaced, the time is the suite's own overhead.
#include "bench/common/BenchMain.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ServerLink.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "model/SectionData.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The server's wait after a frame that carries "700" (the answer to code 700).
constexpr double kPause700Ms = 100;

// Runs the event loop as the program does, blocked until something happens; a 1 ms
// tick looks at the condition.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The substitute exchange, the real server program and the client's logged-in session.
struct Rig
{
    pabxsim::SimRunner sim;
    QProcess server;
    bool ok = false;

    explicit Rig(const pabxsim::SimOptions &options) : sim(options)
    {
        if (!sim.Start())
            return;
        const quint16 port = pabxsim::FreeLoopbackPort();
        if (!pabxsim::StartServerProcess(server, QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2"),
                                         options.linkPath, port))
            return;
        CServerLink &link = theServerLink();
        for (int i = 0; i < 100 && link.CreateAndConnect("127.0.0.1", port) != 1; ++i)
            QThread::msleep(50);
        link.SendText("*IDCL*ADMIN#", MSG_SERVER_COMMAND);
        // The login command as the login dialog builds it; again after a silence while
        // the server is still framing the exchange.
        const QString login = QString::asprintf("*PWDP*%s#", "7482");
        for (int i = 0; i < 20 && !ok; ++i) {
            link.ClearReplyQueue();
            link.SendText(login, MSG_PABX_TEXT);
            QString answer;
            ok = WaitUntil([&] { return link.ReplyCount() > 0; }, 2000) && link.PopReplyText(answer) &&
                 answer == "*PRIMARY#";
        }
        theConfigModel().SetLoginCommand(login);
        theConfigModel().SetAccessLevel(2);
    }
    ~Rig()
    {
        theServerLink().Close();
        pabxsim::StopServerProcess(server);
        sim.Stop();
    }
};

// The substitute's line at this baud rate (0: unpaced), on a link path of its own.
pabxsim::SimOptions LinkOptions(int baud, const char *name)
{
    pabxsim::SimOptions options;
    options.linkPath = QDir::tempPath()
                       + QStringLiteral("/veldmark-bench-%1-%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid());
    options.baud = baud;
    options.paceInput = baud > 0;
    return options;
}

// One reception of the whole programming as the program runs it; its time in ms,
// or a negative time when it did not end well.
double ReceiveOnce(int *items = nullptr)
{
    CTransferDlg dlg;
    dlg.SetDirection(CTransferDlg::Receive);
    dlg.SetSectionMask(section::All);
    // The event loop runs as the program's does, woken only by what happens.
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    dlg.Create();
    if (dlg.Result() == 0)
        loop.exec();
    if (dlg.Result() != platform::IDOK)
        return -1;
    if (items)
        *items = dlg.SelectedCount();
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_ReceiveWholeProgramming(benchmark::State &state)
{
    const int baud = int(state.range(0));
    Rig rig(LinkOptions(baud, "shell"));
    if (!rig.ok) {
        state.SkipWithError("no session with the server and the exchange");
        return;
    }
    double totalMs = 0;
    double wireMs = 0;
    std::vector<double> overLimit; // each run's time over wire time and the pause
    qint64 bytes = 0;
    int items = 0;
    int runs = 0;
    for (auto _ : state) {
        const qint64 before = rig.sim.BytesIn() + rig.sim.BytesOut();
        const double ms = ReceiveOnce(&items);
        if (ms < 0) {
            state.SkipWithError("the transfer did not end well");
            return;
        }
        state.SetIterationTime(ms / 1000);
        // The closing texts of the transfer are on the line after the dialog ended.
        WaitUntil([] { return false; }, 50);
        const qint64 n = rig.sim.BytesIn() + rig.sim.BytesOut() - before;
        bytes += n;
        totalMs += ms;
        const double wire = double(n) * 10.0 * 1000.0 / (baud > 0 ? baud : 115200);
        wireMs += wire;
        overLimit.push_back(ms / (wire + kPause700Ms));
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["items"] = items;
    state.counters["line_bytes"] = double(bytes) / runs;
    state.counters["total_ms"] = totalMs / runs;
    state.counters["wire_ms_at_115200"] = wireMs / runs;
    state.counters["total_over_wire"] = totalMs / wireMs;
    std::sort(overLimit.begin(), overLimit.end());
    if (baud > 0)
        state.counters["median_over_wire_and_pause"] = overLimit[overLimit.size() / 2];
}

void CloseTrafficMonitor(CMainFrame &frame)
{
    for (platform::ChildFrame *child : frame.MDIChildren())
        child->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The same reception with the data-traffic monitor open in the program's main window
// (shown, offscreen), listing every line, and without it. The two run in turns (which
// goes first alternates), so the machine's load falls on both alike;
// with_over_without is the median of the pairs' ratios.
void BM_ReceiveWithTrafficMonitor(benchmark::State &state)
{
    const int baud = int(state.range(0));
    Rig rig(LinkOptions(baud, "monitor"));
    if (!rig.ok) {
        state.SkipWithError("no session with the server and the exchange");
        return;
    }
    CVeldmark2NetApp app;
    if (!app.InitInstance({}, false)) {
        state.SkipWithError("no main window");
        return;
    }
    CMainFrame *frame = app.GetMainFrame();
    QCoreApplication::processEvents(); // the start of the connection flow, skipped while hidden
    frame->resize(1000, 700);
    frame->show();
    theServerLink().SetLoggedIn(true);
    frame->ApplyAccessLevel(2);
    WaitUntil([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }, 5000);

    std::vector<double> with, without, ratios;
    int lines = 0;
    int pair = 0;
    for (auto _ : state) {
        double ms[2] = {0, 0}; // without, with
        for (int k = 0; k < 2; ++k) {
            const bool monitor = (k + pair) % 2 == 1;
            CloseTrafficMonitor(*frame);
            if (monitor && !frame->RouteCommand(ID_TRAFFIC_MONITOR)) {
                state.SkipWithError("the monitor did not open");
                return;
            }
            WaitUntil([] { return false; }, 100);
            ms[monitor ? 1 : 0] = ReceiveOnce();
            if (ms[monitor ? 1 : 0] < 0) {
                state.SkipWithError("the transfer did not end well");
                return;
            }
            if (monitor) {
                WaitUntil([] { return false; }, 50);
                if (auto *view = dynamic_cast<CLogTxRxView *>(frame->GetActiveView()))
                    lines = view->LineCount();
            }
        }
        ++pair;
        state.SetIterationTime((ms[0] + ms[1]) / 1000);
        without.push_back(ms[0]);
        with.push_back(ms[1]);
        ratios.push_back(ms[1] / ms[0]);
    }
    CloseTrafficMonitor(*frame);
    if (ratios.empty())
        return;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["without_ms"] = median(without);
    state.counters["with_ms"] = median(with);
    state.counters["with_over_without"] = median(ratios);
    state.counters["monitor_lines"] = lines;
}

BENCHMARK(BM_ReceiveWholeProgramming)->ArgName("baud")->Arg(0)->Arg(115200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveWithTrafficMonitor)->ArgName("baud")->Arg(0)->Arg(115200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
