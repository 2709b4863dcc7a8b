// The server's promises under faults, on the real Veldmark2 and the substitute
// exchange: how long a SIGTERM takes with clients that never read, how many of the largest
// uploads the file service takes before its total cap, and how long another
// client's login takes while one client floods the exchange with requests (reading
// its answers) and right after. VELDMARK_SERVER_BINARY runs another build of the
// server, to compare. Part of server_bench (its main sets up private folders).
#include "bench/server/BlockingClient.h"
#include "tests/common/SilentClient.h"
#include "wire/ServerMessage.h"
#include "settings/Utility.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/System.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace {

QString ServerBinary()
{
    const QString given = qEnvironmentVariable("VELDMARK_SERVER_BINARY");
    return given.isEmpty() ? QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2") : given;
}

pabxsim::SimOptions Options(int baud)
{
    pabxsim::SimOptions o;
    o.linkPath = QDir::tempPath() + QStringLiteral("/veldmark-faults-ketra-%1").arg(QCoreApplication::applicationPid());
    o.baud = baud;
    return o;
}

ServerMessage Record(int type, const QByteArray &bytes)
{
    ServerMessage m;
    ServerMessage::MakeData(type, bytes.constData(), int(bytes.size()), &m);
    return m;
}

ServerMessage TextRecord(int type, const QByteArray &text)
{
    ServerMessage m;
    ServerMessage::MakeText(type, text, &m);
    return m;
}

using Client = benchserver::BlockingClient;

// The substitute exchange and the real server program.
struct Rig
{
    pabxsim::SimRunner sim;
    QProcess server;
    quint16 port = 0;
    bool ok = false;

    explicit Rig(const pabxsim::SimOptions &options) : sim(options)
    {
        port = pabxsim::FreeLoopbackPort();
        ok = sim.Start() && pabxsim::StartServerProcess(server, ServerBinary(), options.linkPath, port);
    }
    ~Rig()
    {
        pabxsim::StopServerProcess(server);
        sim.Stop();
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---- SIGTERM with clients that stopped reading ----

void BM_StopWithSilentClients(benchmark::State &state)
{
    const int silentCount = int(state.range(0));
    std::vector<double> ms;
    for (auto _ : state) {
        Rig rig(Options(0));
        if (!rig.ok) {
            state.SkipWithError("server or exchange did not come up");
            return;
        }
        std::vector<std::unique_ptr<testsupport::SilentClient>> silent;
        for (int i = 0; i < silentCount; ++i) {
            silent.push_back(std::make_unique<testsupport::SilentClient>(rig.port));
            if (!silent.back()->IsConnected()) {
                state.SkipWithError("no connection");
                return;
            }
        }
        // A client connecting after them is answered once they were all taken.
        {
            Client probe;
            if (!probe.Connect(rig.port)) {
                state.SkipWithError("no probe connection");
                return;
            }
            probe.Send(TextRecord(MSG_SERVER_COMMAND, "*PARCL#"));
            probe.Next({MSG_SERVER_COMMAND}, 5000);
            probe.socket.disconnectFromHost();
        }
        QThread::msleep(200);
        QElapsedTimer t;
        t.start();
        platform::signalChild(rig.server, SIGTERM);
        if (!rig.server.waitForFinished(60000)) {
            state.SkipWithError("the server did not end");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["stop_ms_median"] = Median(ms);
    state.counters["stop_ms_max"] = *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_StopWithSilentClients)->Arg(0)->Arg(5)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- uploads until the file service refuses ----

QByteArray WriteBlock(int sequence, const QByteArray &name, const QByteArray &data)
{
    QByteArray b(1160, '\0');
    b[0] = 0;
    b[1] = char(sequence & 0xFF);
    b.replace(2, name.size(), name);
    const int count = int(data.size());
    for (int k = 0; k < 4; ++k)
        b[132 + k] = char((count >> (8 * k)) & 0xFF);
    b.replace(136, data.size(), data);
    return b;
}

// Sends the whole file, at most `window` blocks ahead of their answers; true when
// every block and the closing one were accepted.
bool Upload(Client &c, const QByteArray &name, qint64 size)
{
    const int blocks = int((size + 1023) / 1024);
    const QByteArray chunk(1024, 'u');
    const int window = 32;
    int sent = 0;
    int answered = 0;
    bool ok = true;
    auto send = [&](int k) {
        const int n = int(qMin<qint64>(1024, size - qint64(k) * 1024));
        // Numbered as the client numbers them: 1, 2, ... 255, 0.
        c.Send(Record(MSG_FILE_TRANSFER, WriteBlock((k + 1) & 0xFF, name, k < blocks ? chunk.left(n) : QByteArray())));
    };
    while (answered <= blocks) {
        while (sent <= blocks && sent - answered < window)
            send(sent++);
        const ServerMessage m = c.Next({MSG_FILE_TRANSFER}, 10000);
        if (m.type != MSG_FILE_TRANSFER)
            return false;
        ++answered;
        ok = ok && m.Data() == QByteArray("\0\1", 2);
    }
    return ok;
}

void BM_UploadsUntilTheCap(benchmark::State &state)
{
    // The largest upload (254 blocks of data): 64 of the folder's 4 KiB blocks each,
    // so 256 fill its 64 MiB.
    const qint64 fileSize = 254 * 1024;
    const int tries = 300;
    int accepted = 0;
    double seconds = 0;
    for (auto _ : state) {
        QDir(CUtility::GetDataFolder(QStringLiteral("ServerFiles"))).removeRecursively();
        Rig rig(Options(0));
        Client c;
        if (!rig.ok || !c.Connect(rig.port)) {
            state.SkipWithError("server or exchange did not come up");
            return;
        }
        QElapsedTimer t;
        t.start();
        accepted = 0;
        for (int k = 1; k <= tries && Upload(c, QByteArray("upload") + QByteArray::number(k) + ".bin", fileSize); ++k)
            ++accepted;
        seconds = double(t.elapsed()) / 1000;
    }
    state.counters["files_offered"] = tries;
    state.counters["files_accepted"] = accepted;
    state.counters["mib_accepted"] = double(accepted) * double(fileSize) / (1024.0 * 1024.0);
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_UploadsUntilTheCap)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- another client's login during and after a flood ----

// Connects, states its identity and logs in as the configuration client does, sending
// the login again after a busy answer (200 ms later) or after 2 s without a reply.
// Milliseconds from the connect to the accepted login, or -1. Any thread.
double TimedLogin(quint16 port, int timeoutMs, std::atomic<int> *busy)
{
    QElapsedTimer t;
    t.start();
    Client c;
    if (!c.Connect(port))
        return -1;
    c.Send(TextRecord(MSG_SERVER_COMMAND, "*IDCL*ADMIN#"));
    while (t.elapsed() < timeoutMs) {
        c.Send(TextRecord(MSG_PABX_TEXT, "*PWDP*7482#"));
        const ServerMessage m = c.Next({MSG_PABX_TEXT, MSG_SERVER_BUSY}, 2000);
        if (m.type == MSG_PABX_TEXT && m.Text() == "*PRIMARY#")
            return double(t.nsecsElapsed()) / 1e6;
        if (m.type == MSG_SERVER_BUSY) {
            ++*busy;
            QThread::msleep(200);
        }
    }
    return -1;
}

void BM_LoginDuringAndAfterAFlood(benchmark::State &state)
{
    // VELDMARK_FLOOD_SECONDS shortens the flood for a quick look.
    const int floodSeconds = qEnvironmentVariableIsSet("VELDMARK_FLOOD_SECONDS")
                                 ? qMax(10, qEnvironmentVariableIntValue("VELDMARK_FLOOD_SECONDS"))
                                 : 30;
    const int baud = int(state.range(0));
    std::vector<double> during;
    double after = 0;
    std::atomic<int> busy{0};
    std::atomic<qint64> requests{0};
    std::atomic<qint64> answers{0};
    std::atomic<qint64> floodBusy{0};
    for (auto _ : state) {
        Rig rig(Options(baud));
        if (!rig.ok) {
            state.SkipWithError("server or exchange did not come up");
            return;
        }
        std::atomic<bool> up{false};
        std::atomic<bool> flooding{true};
        std::atomic<bool> done{false};
        std::atomic<bool> lost{false};
        const quint16 port = rig.port;
        // The flooder logs in, then sends requests as fast as the server takes them
        // and reads every answer, for the flood's seconds; it reads on to the end.
        std::thread flooder([&] {
            Client f;
            if (!f.Connect(port))
                return;
            f.Send(TextRecord(MSG_SERVER_COMMAND, "*IDCL*011#"));
            for (int i = 0; i < 20; ++i) {
                f.Send(TextRecord(MSG_PABX_TEXT, "*PWDP*7482#"));
                if (f.Next({MSG_PABX_TEXT}, 2000).type == MSG_PABX_TEXT)
                    break;
            }
            up = true;
            const QByteArray request = TextRecord(MSG_PABX_TEXT, "*340#").Encode();
            ServerMessage m;
            while (!done && f.socket.state() == QAbstractSocket::ConnectedState) {
                while (flooding && f.socket.bytesToWrite() < 16 * request.size() && f.socket.write(request) == request.size())
                    ++requests;
                f.socket.waitForBytesWritten(1);
                f.Pump(1);
                while (f.reader.Next(&m)) {
                    if (!flooding)
                        continue; // the flood's figures are those of its seconds
                    answers += m.type == MSG_PABX_TEXT;
                    floodBusy += m.type == MSG_SERVER_BUSY;
                }
            }
            lost = !done;
        });
        while (!up)
            QThread::msleep(10);
        QElapsedTimer flood;
        flood.start();
        const int framesBefore = rig.sim.Simulator().FramesSent();
        const qint64 bytesBefore = rig.sim.BytesOut();
        // Logins every 5 s of the flood and one at its end, each on its own thread so
        // a slow one holds up neither the next nor the flood's end.
        std::vector<double> results(size_t(floodSeconds / 5), -1);
        std::vector<std::thread> logins;
        for (size_t k = 0; k < results.size(); ++k) {
            const qint64 at = qint64(k + 1) * 5000;
            const bool last = k + 1 == results.size();
            logins.emplace_back([&, k, at, last] {
                while (flood.elapsed() < at || (last && flooding))
                    QThread::msleep(5);
                results[k] = TimedLogin(port, 180000, &busy);
            });
        }
        while (flood.elapsed() < qint64(floodSeconds) * 1000)
            QThread::msleep(5);
        flooding = false;
        state.counters["exchange_frames_per_s"] = double(rig.sim.Simulator().FramesSent() - framesBefore) / floodSeconds;
        state.counters["line_bytes_out_per_s"] = double(rig.sim.BytesOut() - bytesBefore) / floodSeconds;
        // The last one of the list is the one at the flood's end.
        for (auto &l : logins)
            l.join();
        done = true;
        flooder.join();
        if (lost) {
            state.SkipWithError("the flooding client lost its connection");
            return;
        }
        after = results.back();
        during.assign(results.begin(), results.end() - 1);
        state.counters["flood_requests_taken_per_s"] = double(requests) / floodSeconds;
        state.counters["flood_answers_per_s"] = double(answers) / floodSeconds;
        state.counters["flood_busy_answers"] = double(floodBusy);
    }
    state.counters["login_ms_during_median"] = Median(during);
    state.counters["login_ms_during_max"] = *std::max_element(during.begin(), during.end());
    state.counters["login_ms_right_after"] = after;
    state.counters["busy_answers_to_logins"] = busy.load();
}
BENCHMARK(BM_LoginDuringAndAfterAFlood)->Arg(115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
