// The server's relay and lamp fan-out. Round trips run client -> Veldmark2 (the real
// program) -> substitute exchange on a pseudo-terminal -> back, over loopback; the
// substitute alone on the same pseudo-terminal is measured too, so the server's share
// is the difference. Counters: median and p99 in microseconds; paced runs also give
// the time over the wire-time limit of the bytes exchanged (total and median), which
// the substitute's honest pacing makes a floor no run can beat.
#include "bench/common/BenchMain.h"
#include "bench/server/BlockingClient.h"
#include "wire/ServerMessage.h"
#include "pabxsim/SimFrame.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/SerialPort.h"
#include "server/ServerCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void Percentiles(benchmark::State &state, std::vector<double> us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

double WireMicros(qsizetype bytes, int baud)
{
    return double(bytes) * 10.0 * 1e6 / baud;
}

using benchserver::BlockingClient;

// The substitute exchange and the real server program, with one logged-in client.
struct Rig
{
    pabxsim::SimRunner sim;
    QProcess server;
    BlockingClient client;
    quint16 port = 0;
    bool ok = false;

    explicit Rig(const pabxsim::SimOptions &options) : sim(options)
    {
        if (!sim.Start())
            return;
        port = pabxsim::FreeLoopbackPort();
        if (!pabxsim::StartServerProcess(server, QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2"),
                                         options.linkPath, port))
            return;
        for (int i = 0; i < 100 && !client.Connect(port); ++i)
            QThread::msleep(50);
        client.Send(MSG_SERVER_COMMAND, "*IDCL*ADMIN#");
        for (int i = 0; i < 20 && !ok; ++i)
            ok = client.Ask("*PWDP*7482#", 2000) == "*PRIMARY#";
    }
    ~Rig()
    {
        client.socket.abort();
        pabxsim::StopServerProcess(server);
        sim.Stop();
    }
};

pabxsim::SimOptions Options(int baud)
{
    pabxsim::SimOptions o;
    o.linkPath = QDir::tempPath() + QStringLiteral("/veldmark-bench-ketra-%1").arg(QCoreApplication::applicationPid());
    o.baud = baud;
    return o;
}

const QByteArray kQuery = "*340#";

void BM_RelayRoundTrip(benchmark::State &state)
{
    const int baud = int(state.range(0));
    Rig rig(Options(baud));
    if (!rig.ok) {
        state.SkipWithError("server or exchange did not come up");
        return;
    }
    std::vector<double> us;
    double wire = 0;
    double total = 0;
    rig.sim.SetRecordingLateness(true);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QByteArray reply = rig.client.Ask(kQuery, 5000);
        const double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        if (reply.isEmpty()) {
            state.SkipWithError("no reply");
            return;
        }
        us.push_back(d);
        total += d;
        // Identity byte of the client: any one byte that needs no escaping.
        wire += WireMicros(pabxsim::EncodeFrame(1, 2, kQuery).size() + pabxsim::EncodeFrame(1, 2, reply).size(), baud ? baud : 115200);
    }
    Percentiles(state, us);
    if (baud > 0) {
        state.counters["total_over_wire"] = total / wire;
        state.counters["median_over_wire"] = state.counters["median_us"] / (wire / double(us.size()));
    }
    // The substitute's own share: how late its answers were against an ideal line from
    // the server's write; the rest beyond the wire is the suite's.
    const pabxsim::LineLateness late = rig.sim.TakeLateness();
    std::vector<double> answers(late.answersLate.begin(), late.answersLate.end());
    std::sort(answers.begin(), answers.end());
    if (!answers.empty()) {
        const double substitute = answers[answers.size() / 2];
        state.counters["substitute_us_median"] = substitute;
        state.counters["suite_us_median"] = state.counters["median_us"] - (baud > 0 ? wire / double(us.size()) : 0) - substitute;
    }
}
BENCHMARK(BM_RelayRoundTrip)->Arg(0)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RelayRoundTrip)->Arg(115200)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The substitute exchange alone on its pseudo-terminal: the same frames, no server.
void BM_SubstituteRoundTrip(benchmark::State &state)
{
    const int baud = int(state.range(0));
    pabxsim::SimRunner sim(Options(baud));
    platform::SerialPort port;
    if (!sim.Start() || !port.open(sim.SlavePath(), 115200)) {
        state.SkipWithError("no line");
        return;
    }
    port.write(QByteArray("\rATD CONFIG\r"));
    QByteArray got;
    for (int i = 0; i < 200 && !got.contains("OK\r"); ++i)
        got += port.read(4096, 10);
    const QByteArray login = pabxsim::EncodeFrame(1, 2, "*PWDP*7482#");
    port.write(login);
    got.clear();
    for (int i = 0; i < 200 && !got.endsWith("#\x7E") && got.count('\x7E') < 2; ++i)
        got += port.read(4096, 10);
    const QByteArray request = pabxsim::EncodeFrame(1, 2, kQuery);
    std::vector<double> us;
    double wire = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        port.write(request);
        QByteArray reply;
        // The reply frame: opening flag, contents, closing flag.
        while (reply.count('\x7E') < 2) {
            const QByteArray part = port.read(4096, 1000);
            if (part.isEmpty()) {
                state.SkipWithError("no reply");
                return;
            }
            reply += part;
        }
        const double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        us.push_back(d);
        total += d;
        wire += WireMicros(request.size() + reply.size(), baud ? baud : 115200);
    }
    Percentiles(state, us);
    if (baud > 0) {
        state.counters["total_over_wire"] = total / wire;
        state.counters["median_over_wire"] = state.counters["median_us"] / (wire / double(us.size()));
    }
}
BENCHMARK(BM_SubstituteRoundTrip)->Arg(0)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SubstituteRoundTrip)->Arg(115200)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- the relay while monitors receive the dumps of a call in progress ----

// A monitor that says hello and takes whatever the server sends it.
struct Monitor
{
    BlockingClient client;
    int dumps = 0;
    void Drain()
    {
        client.socket.waitForReadyRead(0);
        const QByteArray bytes = client.socket.readAll();
        client.reader.Append(bytes.constData(), bytes.size());
        ServerMessage m;
        while (client.reader.Next(&m))
            dumps += m.type == MSG_STATUS_END;
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Blocks of round trips without monitors and with ten, alternating, so that a change
// in the machine's load touches both alike. A block lasts long enough for the monitors
// to receive two or three dumps (a poll cycle is about 1.2 s).
void BM_RelayWithMonitors(benchmark::State &state)
{
    const int baud = int(state.range(0));
    const int monitors = 10;
    const qint64 blockMs = 3000;
    pabxsim::SimOptions options = Options(baud);
    options.calls = QStringList{"0:2:B3", "5:9:B1:B2", "9:7:FF:B5:1"};
    Rig rig(options);
    if (!rig.ok) {
        state.SkipWithError("server or exchange did not come up");
        return;
    }
    std::vector<double> without, with;
    int dumps = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer blockTime;
            blockTime.start();
            while (blockTime.elapsed() < blockMs) {
                const auto t0 = Clock::now();
                if (rig.client.Ask(kQuery, 5000).isEmpty()) {
                    state.SkipWithError("no reply");
                    return;
                }
                without.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            std::vector<std::unique_ptr<Monitor>> lamps;
            for (int m = 0; m < monitors; ++m) {
                lamps.push_back(std::make_unique<Monitor>());
                if (!lamps.back()->client.Connect(rig.port)) {
                    state.SkipWithError("no monitor connection");
                    return;
                }
                lamps.back()->client.Send(MSG_MONITOR_HELLO, {});
            }
            // The polls run: the first dump has reached every monitor.
            QElapsedTimer wait;
            wait.start();
            auto everyOneHasADump = [&] {
                for (auto &l : lamps) {
                    l->Drain();
                    if (l->dumps == 0)
                        return false;
                }
                return true;
            };
            while (!everyOneHasADump() && wait.elapsed() < 10000)
                QThread::msleep(5);
            const int dumpsBefore = lamps.front()->dumps;
            blockTime.restart();
            for (int k = 0; blockTime.elapsed() < blockMs; ++k) {
                const auto t0 = Clock::now();
                if (rig.client.Ask(kQuery, 5000).isEmpty()) {
                    state.SkipWithError("no reply");
                    return;
                }
                with.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (k % 8 == 0)
                    for (auto &l : lamps)
                        l->Drain();
            }
            for (auto &l : lamps)
                l->Drain();
            dumps += lamps.front()->dumps - dumpsBefore;
            for (auto &l : lamps)
                l->client.socket.abort();
            QThread::msleep(50); // the server sees them go
        }
    }
    state.counters["median_us_without_monitors"] = Median(without);
    state.counters["median_us_with_10_monitors"] = Median(with);
    state.counters["with_over_without"] = Median(with) / Median(without);
    state.counters["dumps_during_the_blocks"] = dumps;
    state.counters["round_trips"] = double(without.size() + with.size());
}
BENCHMARK(BM_RelayWithMonitors)->Arg(0)->Arg(115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- status dump fan-out, in process: the server's own time per poll ----

struct QueueLink : IPabxLinkControl
{
    QList<QByteArray> frames;
    bool Configure(int, int, char, int, int, int) override { return true; }
    int GetPort() const override { return 1; }
    bool Start() override { return true; }
    void Stop() override {}
    bool IsOpen() const override { return true; }
    void Close() override {}
    bool Open() override { return true; }
    bool Renew() override { return true; }
    int SetMode(int m) override { std::swap(m, mode); return m; }
    int GetMode() const override { return mode; }
    int SendFrame(const unsigned char *b, int n) override
    {
        frames.append(QByteArray(reinterpret_cast<const char *>(b), n));
        return n;
    }
    int SendRaw(const unsigned char *, int n) override { return n; }
    void FlushQueue() override {}
    int mode = ModeFramed;
};

// Timers do nothing by themselves: the benchmark ends the 10 ms pause after each status
// record at once, so what remains is the server's own work.
struct QuietHost : IServerHost
{
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    QList<int> EnumerateComPorts() override { return {1}; }
};

// A monitor connection that encodes every record as the socket would, and counts.
struct EncodingMonitor : CClientSocket
{
    qint64 bytes = 0;
    int ends = 0;
    bool SendRecord(const ServerMessage &m) override
    {
        bytes += m.Encode().size();
        ends += m.type == MSG_STATUS_END;
        return true;
    }
};

void BM_StatusDumpFanOut(benchmark::State &state)
{
    const int monitors = int(state.range(0));
    const int calls = int(state.range(1));
    QueueLink link;
    QuietHost host;
    CServerCore core(&link, &host);
    core.SetLinkState(CServerCore::LinkFramed);
    std::vector<EncodingMonitor *> mons;
    for (int i = 0; i < monitors; ++i) {
        auto m = std::make_unique<EncodingMonitor>();
        mons.push_back(m.get());
        core.AddClient(std::move(m));
        core.OnClientMessage(mons.back(), ServerMessage::Empty(MSG_MONITOR_HELLO));
    }
    pabxsim::SimCalls table;
    const unsigned char devices[] = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC};
    for (int i = 0; i < calls; ++i) {
        pabxsim::SimConnection c;
        c.index = i * 3;
        c.kind = i % 2 ? 9 : 2;
        c.a = devices[(2 * i) % 12];
        c.b = devices[(2 * i + 1) % 12];
        table.Place(c);
    }
    // Answers every status frame the server sent, until the dump went out.
    auto pump = [&](int endsBefore) {
        while (mons.front()->ends == endsBefore && (!link.frames.isEmpty() || core.LampEngine().IsSendingDump())) {
            if (link.frames.isEmpty()) {
                core.OnTimer(CLampEngine::TimerDumpPause);
                continue;
            }
            const QByteArray f = link.frames.takeFirst();
            if (f.size() < 2 || f[0] != PABX_FRAME_STATUS)
                continue;
            const QByteArray answer = table.AnswerStatus(f.mid(2));
            if (answer.isEmpty())
                continue;
            const QByteArray frame = QByteArray("\x02\xFF", 2) + answer;
            core.OnPabxFrame(reinterpret_cast<const unsigned char *>(frame.constData()), int(frame.size()));
        }
    };
    pump(0); // status on, bitmap, connections, first dump
    qint64 records = 0;
    for (auto _ : state) {
        const int before = mons.front()->ends;
        const qint64 bytesBefore = mons.front()->bytes;
        // Next cycle: the server asks the bitmap again (timer 14's work).
        core.OnTimer(CLampEngine::TimerNextCycle);
        pump(before);
        if (mons.front()->ends == before) {
            state.SkipWithError("no dump");
            return;
        }
        records = (mons.front()->bytes - bytesBefore) / ServerMessage::kRecordSize;
    }
    state.counters["records_per_monitor"] = double(records);
    state.counters["mandated_pause_ms"] = double(records - 2) * CLampEngine::kRecordPause;
}
// A dump follows the connection answers, so every case has calls in progress.
BENCHMARK(BM_StatusDumpFanOut)->Args({100, 1})->Args({100, 8})->Args({1, 8})->Unit(benchmark::kMicrosecond);

} // namespace
