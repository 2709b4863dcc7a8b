// Clients that stop reading, on a busy exchange: ten monitors and one configuration
// client say hello and then read nothing (each one cut off is replaced at once, so
// eleven stay stuck the whole run) while the substitute exchange places and ends calls
// and broadcasts call records. Meanwhile a well-behaved client asks the exchange and
// reads its answers. Counters: the server's largest resident size, and that client's
// round trips against the same run without the stuck clients (the quiet server).
// VELDMARK_STUCK_SECONDS sets the length of each run (300 by default).
// Beside it, many logged-in clients that never read: the server's memory (below).
// Part of server_bench (its main sets up private folders).
#include "bench/server/BlockingClient.h"
#include "tests/common/SilentClient.h"
#include "wire/ServerMessage.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "pabxsim/SimScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

int RunSeconds()
{
    return qEnvironmentVariableIsSet("VELDMARK_STUCK_SECONDS")
        ? qMax(5, qEnvironmentVariableIntValue("VELDMARK_STUCK_SECONDS"))
        : 300;
}

using testsupport::StuckPeer;

QByteArray Hello(bool monitor, int n)
{
    auto text = [](int type, const QByteArray &t) {
        ServerMessage m;
        ServerMessage::MakeText(type, t, &m);
        return m.Encode();
    };
    QByteArray bytes = text(MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*STUCK" + QByteArray::number(n) + "#");
    if (monitor)
        bytes += ServerMessage::Empty(MSG_MONITOR_HELLO).Encode();
    else
        bytes += text(MSG_SERVER_COMMAND, "*IDCL*ADMIN#");
    return bytes;
}

// Five steps a second: calls placed and ended on the first extensions, a call record
// broadcast every other step.
QList<pabxsim::ScriptStep> BusyExchange(int seconds)
{
    QString script;
    for (int ms = 0, k = 0; ms < seconds * 1000; ms += 200, ++k) {
        const int index = k % 4;
        script += QStringLiteral("%1 call %2:2:B%3\n").arg(ms).arg(index).arg(index + 1);
        script += QStringLiteral("%1 hangup %2\n").arg(ms + 100).arg((index + 2) % 4);
        if (k % 2 == 0)
            script += QStringLiteral("%1 record 1:2:%2:2\n").arg(ms).arg(3000 + k % 1000);
    }
    QList<pabxsim::ScriptStep> steps;
    QString error;
    pabxsim::ParseScript(script, &steps, &error);
    return steps;
}

qint64 ResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The substitute exchange, the real server on its link (the server's log, which names
// each client it cuts off, shows with the counters) and client logged in to the
// exchange: nullptr, or what did not come up (the server and exchange stopped).
const char *StartLoggedIn(pabxsim::SimRunner &sim, const QString &linkPath, QProcess &server, quint16 port,
                          benchserver::BlockingClient &client)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!sim.Start()
        || !pabxsim::StartServerProcess(server, QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2"), linkPath, port))
        return "server or exchange did not come up";
    bool connected = false;
    for (int i = 0; i < 100 && !(connected = client.Connect(port)); ++i)
        QThread::msleep(50);
    client.Send(MSG_SERVER_COMMAND, "*IDCL*ADMIN#");
    bool logged = false;
    for (int i = 0; i < 20 && connected && !logged; ++i)
        logged = client.Ask("*PWDP*7482#", 2000) == "*PRIMARY#";
    if (logged)
        return nullptr;
    pabxsim::StopServerProcess(server);
    sim.Stop();
    return "the reading client could not log in";
}

struct RunResult {
    std::vector<double> roundTripsUs;
    qint64 maxRssKb = 0;
    int cutOff = 0;
    int unanswered = 0;
    bool ok = false;
};

RunResult Run(int seconds, bool stuck)
{
    RunResult result;
    pabxsim::SimOptions o;
    o.linkPath = QDir::tempPath() + QStringLiteral("/veldmark-stuck-ketra-%1").arg(QCoreApplication::applicationPid());
    pabxsim::SimRunner sim(o);
    QProcess server;
    const quint16 port = pabxsim::FreeLoopbackPort();
    benchserver::BlockingClient client;
    if (StartLoggedIn(sim, o.linkPath, server, port, client))
        return result;

    const QList<pabxsim::ScriptStep> steps = BusyExchange(seconds);
    std::vector<std::unique_ptr<StuckPeer>> stuckClients;
    auto hello = [&](size_t i) { return Hello(i < 10, int(i)); };
    if (stuck) {
        for (size_t i = 0; i < 11; ++i)
            stuckClients.push_back(std::make_unique<StuckPeer>(port, hello(i)));
    }
    QElapsedTimer clock;
    clock.start();
    qint64 nextSample = 0;
    int next = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        while (next < steps.size() && steps[next].atMs <= clock.elapsed())
            pabxsim::ApplyStep(sim, steps[next++]);
        if (clock.elapsed() >= nextSample) {
            nextSample += 1000;
            result.maxRssKb = std::max(result.maxRssKb, ResidentKb(server.processId()));
            for (size_t i = 0; i < stuckClients.size(); ++i) {
                if (stuckClients[i]->Closed()) {
                    ++result.cutOff;
                    stuckClients[i] = std::make_unique<StuckPeer>(port, hello(i));
                }
            }
        }
        QElapsedTimer t;
        t.start();
        const QByteArray answer = client.Ask("*340#", 5000);
        if (answer.isEmpty())
            ++result.unanswered;
        else
            result.roundTripsUs.push_back(double(t.nsecsElapsed()) / 1e3);
        QThread::msleep(20);
    }
    result.maxRssKb = std::max(result.maxRssKb, ResidentKb(server.processId()));
    result.ok = server.state() == QProcess::Running;
    stuckClients.clear();
    client.socket.abort();
    pabxsim::StopServerProcess(server);
    sim.Stop();
    return result;
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

void BM_StuckClientsOnABusyExchange(benchmark::State &state)
{
    const int seconds = RunSeconds();
    for (auto _ : state) {
        const RunResult quiet = Run(seconds, false);
        const RunResult busy = Run(seconds, true);
        if (!quiet.ok || !busy.ok) {
            state.SkipWithError("server or exchange did not come up, or the server ended");
            return;
        }
        state.counters["seconds"] = seconds;
        state.counters["quiet_rss_mb"] = double(quiet.maxRssKb) / 1024;
        state.counters["stuck_rss_mb"] = double(busy.maxRssKb) / 1024;
        state.counters["quiet_median_us"] = Quantile(quiet.roundTripsUs, 0.5);
        state.counters["stuck_median_us"] = Quantile(busy.roundTripsUs, 0.5);
        state.counters["quiet_p99_us"] = Quantile(quiet.roundTripsUs, 0.99);
        state.counters["stuck_p99_us"] = Quantile(busy.roundTripsUs, 0.99);
        state.counters["median_ratio"] =
            Quantile(busy.roundTripsUs, 0.5) / qMax(1.0, Quantile(quiet.roundTripsUs, 0.5));
        state.counters["round_trips"] = double(busy.roundTripsUs.size());
        state.counters["unanswered"] = quiet.unanswered + busy.unanswered;
        state.counters["stuck_cut_off"] = busy.cutOff;
    }
}
BENCHMARK(BM_StuckClientsOnABusyExchange)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Many logged-in configuration clients that never read (1 KB receive buffers), on the
// same busy exchange: each login changes the client list, and every call record goes
// to every one of them. Counters: the server's resident size before them, at its
// largest while they are connected, and 5 s after they all closed; how many the
// server cut off; the reading client's round trips meanwhile.
// VELDMARK_BACKLOG_SECONDS sets how long they stay (40 by default).
void BM_ManyClientsThatDoNotRead(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int seconds = qEnvironmentVariableIsSet("VELDMARK_BACKLOG_SECONDS")
        ? qMax(5, qEnvironmentVariableIntValue("VELDMARK_BACKLOG_SECONDS"))
        : 40;
    for (auto _ : state) {
        pabxsim::SimOptions o;
        o.linkPath =
            QDir::tempPath() + QStringLiteral("/veldmark-backlog-ketra-%1").arg(QCoreApplication::applicationPid());
        pabxsim::SimRunner sim(o);
        QProcess server;
        const quint16 port = pabxsim::FreeLoopbackPort();
        benchserver::BlockingClient client;
        if (const char *failed = StartLoggedIn(sim, o.linkPath, server, port, client)) {
            state.SkipWithError(failed);
            return;
        }
        const qint64 baseline = ResidentKb(server.processId());
        qint64 peak = baseline;
        const QList<pabxsim::ScriptStep> steps = BusyExchange(seconds);
        std::vector<std::unique_ptr<StuckPeer>> peers;
        std::vector<double> roundTrips;
        int unanswered = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 nextSample = 0;
        int next = 0;
        while (clock.elapsed() < seconds * 1000LL) {
            // They come a few at a time, as fast as the server takes them.
            for (int k = 0; k < 16 && int(peers.size()) < count; ++k)
                peers.push_back(std::make_unique<StuckPeer>(port, Hello(false, int(peers.size()))));
            while (next < steps.size() && steps[next].atMs <= clock.elapsed())
                pabxsim::ApplyStep(sim, steps[next++]);
            if (clock.elapsed() >= nextSample) {
                nextSample += 250;
                peak = std::max(peak, ResidentKb(server.processId()));
            }
            QElapsedTimer t;
            t.start();
            if (client.Ask("*340#", 5000).isEmpty())
                ++unanswered;
            else
                roundTrips.push_back(double(t.nsecsElapsed()) / 1e3);
            QThread::msleep(20);
        }
        peak = std::max(peak, ResidentKb(server.processId()));
        const int cutOff = int(std::count_if(peers.begin(), peers.end(), [](const auto &p) { return p->Closed(); }));
        peers.clear();
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 5000) {
            client.Ask("*340#", 2000);
            QThread::msleep(50);
        }
        const qint64 afterClose = ResidentKb(server.processId());
        const bool ok = server.state() == QProcess::Running;
        client.socket.abort();
        pabxsim::StopServerProcess(server);
        sim.Stop();
        if (!ok) {
            state.SkipWithError("the server ended");
            return;
        }
        state.counters["clients"] = count;
        state.counters["seconds"] = seconds;
        state.counters["baseline_rss_mb"] = double(baseline) / 1024;
        state.counters["peak_rss_mb"] = double(peak) / 1024;
        state.counters["after_close_rss_mb"] = double(afterClose) / 1024;
        state.counters["cut_off"] = cutOff;
        state.counters["median_us"] = Quantile(roundTrips, 0.5);
        state.counters["p99_us"] = Quantile(roundTrips, 0.99);
        state.counters["unanswered"] = unanswered;
    }
}
BENCHMARK(BM_ManyClientsThatDoNotRead)->Arg(150)->Arg(250)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
