// Receiving the whole programming: CTransferDlg -> CServerLink -> Veldmark2 (the real
// program) -> substitute exchange on a pseudo-terminal, and back. Paced, the time is
// set against the wire-time limit of every byte the serial line carried during the
// transfer (bytes x 10 / baud; the substitute makes no byte readable before then)
// plus the 100 ms the server waits after the answer to code 700; unpaced, the time is
// the suite's own overhead. The substitute says how late it was with each answer (its
// last byte against an ideal line from the server's write): what remains beyond the
// wire, the pause and that is the suite's share. Both are given per item.
#include "bench/common/BenchMain.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/link/ServerLink.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "model/SectionData.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "pabxsim/line/LinePacer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace net;

namespace {

using benchsupport::WaitUntil;

// The server's wait after a frame that carries "700" (the answer to code 700).
constexpr double kPause700Ms = 100;

template <typename T>
double Percentile(std::vector<T> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(double(v.size()) * p))]);
}

template <typename T>
double Median(const std::vector<T> &v)
{
    return Percentile(v, 0.5);
}

// How long a pseudo-terminal takes to hand a write to a reader that sleeps until it
// comes: the kernel's own part of every hop over the line, which the substitute cannot
// date back (it is not a wait for a processor). A write every 5 ms on a spare
// pseudo-terminal while the benchmark runs.
class PtyHandOver
{
public:
    PtyHandOver()
    {
        m_line.Open(nullptr);
        m_reader = std::thread([this] { read(); });
        m_writer = std::thread([this] { write(); });
    }
    ~PtyHandOver()
    {
        m_stop = true;
        m_writer.join();
        m_reader.join();
    }
    std::vector<qint64> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_samples, {});
    }

private:
    void write()
    {
        const int slave = ::open(m_line.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        while (!m_stop && slave >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_writtenAt = pabxsim::NowMicros();
            [[maybe_unused]] ssize_t n = ::write(slave, "x", 1);
        }
        if (slave >= 0)
            ::close(slave);
    }
    void read()
    {
        while (!m_stop) {
            pollfd p{m_line.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char b[64];
            if (::read(m_line.MasterFd(), b, sizeof b) <= 0)
                continue;
            const qint64 took = pabxsim::NowMicros() - m_writtenAt;
            std::lock_guard<std::mutex> lock(m_lock);
            m_samples.push_back(took);
        }
    }

    pabxsim::PtyLine m_line;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_writtenAt{0};
    std::mutex m_lock;
    std::vector<qint64> m_samples;
    std::thread m_reader, m_writer;
};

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
    return options;
}

// One reception of the whole programming in dlg as the program runs it; its time in
// ms, or a negative time when it did not end well.
double Receive(CTransferDlg &dlg)
{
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
    return double(t.nsecsElapsed()) / 1e6;
}

double ReceiveOnce()
{
    CTransferDlg dlg;
    return Receive(dlg);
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
    std::vector<double> suiteUs, substituteUs; // each run's shares per round trip
    std::vector<qint64> readDelays, slicesLate, roundTrips;
    qint64 bytes = 0;
    int items = 0;
    int runs = 0;
    int answers = 0;
    rig.sim.SetRecordingLateness(true);
    std::vector<qint64> handOvers;
    PtyHandOver probe;
    for (auto _ : state) {
        const qint64 before = rig.sim.BytesIn() + rig.sim.BytesOut();
        rig.sim.TakeLateness();
        // When each request went to the server: the round trips between them.
        std::vector<qint64> sends;
        QTcpSocket *socket = theServerLink().Socket()->Socket();
        const QMetaObject::Connection watch =
            QObject::connect(socket, &QTcpSocket::bytesWritten, [&](qint64) { sends.push_back(pabxsim::NowMicros()); });
        CTransferDlg dlg;
        const double ms = Receive(dlg);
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
        QObject::disconnect(watch);
        const std::vector<qint64> probed = probe.Take();
        handOvers.insert(handOvers.end(), probed.begin(), probed.end());
        const pabxsim::LineLateness late = rig.sim.TakeLateness();
        // A round trip through the line: from one request to the next, less the
        // substitute's part (the server's write of the question to the answer's last
        // byte). Each with one answer in it counts.
        size_t a = 0;
        for (size_t k = 0; k + 1 < sends.size(); ++k) {
            qint64 substitute = 0;
            int answered = 0;
            for (; a < late.answersAt.size() && late.answersAt[a] <= sends[k + 1]; ++a) {
                if (late.answersAt[a] > sends[k]) {
                    substitute += late.answerSpans[a];
                    ++answered;
                }
            }
            if (answered == 1)
                roundTrips.push_back(sends[k + 1] - sends[k] - substitute);
        }
        const double lateMs = double(std::accumulate(late.answersLate.begin(), late.answersLate.end(), qint64(0))) / 1000;
        answers = int(late.answersLate.size());
        if (dlg.SelectedCount() > 0) {
            // Per item, as the dialog counts them. Unpaced, the line takes no time: all
            // of it is the two programs'.
            const int perItem = dlg.SelectedCount();
            const double lineMs = baud > 0 ? wire + kPause700Ms : 0;
            substituteUs.push_back(lateMs * 1000 / perItem);
            suiteUs.push_back((ms - lineMs - lateMs) * 1000 / perItem);
        }
        readDelays.insert(readDelays.end(), late.readDelays.begin(), late.readDelays.end());
        slicesLate.insert(slicesLate.end(), late.slicesLate.begin(), late.slicesLate.end());
        items = dlg.SelectedCount();
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["items"] = items;
    state.counters["line_bytes"] = double(bytes) / runs;
    state.counters["total_ms"] = totalMs / runs;
    state.counters["wire_ms"] = wireMs / runs;
    state.counters["total_over_wire"] = totalMs / wireMs;
    const std::vector<double> runsOverLimit = overLimit;
    std::sort(overLimit.begin(), overLimit.end());
    if (baud > 0)
        state.counters["median_over_wire_and_pause"] = overLimit[overLimit.size() / 2];
    state.counters["answers"] = answers;
    // The suite's share of one round trip through the line (what is not the line's
    // time or the substitute's own lateness), median and mean.
    state.counters["suite_us_per_round_trip_median"] = Median(roundTrips);
    state.counters["suite_us_per_round_trip_mean"] =
        roundTrips.empty() ? 0 : double(std::accumulate(roundTrips.begin(), roundTrips.end(), qint64(0))) / double(roundTrips.size());
    state.counters["round_trips"] = double(roundTrips.size()) / std::max(runs, 1);
    // The pseudo-terminal's hand-over of the question to the substitute is in the
    // suite's share above; the per-hop table counts it as the substitute's read delay.
    state.counters["pty_handover_us_median"] = Median(handOvers);
    state.counters["suite_us_per_item"] = Median(suiteUs);
    state.counters["substitute_us_per_item"] = Median(substituteUs);
    state.counters["substitute_read_delay_us_median"] = Median(readDelays);
    state.counters["substitute_slice_late_us_median"] = Median(slicesLate);
    state.counters["substitute_slice_late_us_p99"] = Percentile(slicesLate, 0.99);
    // Each run's figures, for the record.
    for (size_t k = 0; k < suiteUs.size(); ++k) {
        state.counters["run" + std::to_string(k + 1) + "_suite_us"] = suiteUs[k];
        state.counters["run" + std::to_string(k + 1) + "_substitute_us"] = substituteUs[k];
        if (baud > 0)
            state.counters["run" + std::to_string(k + 1) + "_over_wire_and_pause"] = runsOverLimit[k];
    }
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

BENCHMARK(BM_ReceiveWithTrafficMonitor)->ArgName("baud")->Arg(0)->Arg(115200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveWholeProgramming)
    ->ArgName("baud")
    ->Arg(0)
    ->Arg(9600)
    ->Arg(38400)
    ->Arg(115200)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
