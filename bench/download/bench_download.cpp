// The download's two costs. XMODEM-1K: a 200 KiB phrase file sent by the download
// dialog through the real Veldmark2 to the substitute exchange on a pseudo-terminal
// paced at 115200 baud in both directions; the rate is the file's bytes over the time
// from the exchange's request to start ("CCC" on the line) to the acknowledgement of
// the EOT, against the 8N1 byte rate (11520 bytes/s). Conversion: a 60 s MP3 (44100 Hz
// stereo) into the PABX voice file.
#include "bench/common/BenchMain.h"
#include "tests/client/shell/download/TestFiles.h"
#include "client/shell/AudioConverter.h"
#include "client/shell/DownloadDlg.h"
#include "client/link/ServerLink.h"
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
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>

using namespace net;

namespace {

using benchsupport::WaitUntil;

void BM_XmodemThroughServer(benchmark::State &state)
{
    QTemporaryDir dir;
    pabxsim::SimOptions options;
    options.linkPath = QDir::tempPath() + QStringLiteral("/veldmark-bench-download-%1").arg(QCoreApplication::applicationPid());
    options.baud = 115200;
    pabxsim::SimRunner sim(options);
    QProcess server;
    const quint16 port = pabxsim::FreeLoopbackPort();
    if (!sim.Start() || !pabxsim::StartServerProcess(server, QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2"),
                                                     options.linkPath, port)) {
        state.SkipWithError("no server on the substitute exchange");
        return;
    }
    CServerLink &link = theServerLink();
    for (int i = 0; i < 100 && link.CreateAndConnect("127.0.0.1", port) != 1; ++i)
        QThread::msleep(50);
    // When the exchange asks for the file, and when it acknowledged the last byte.
    std::atomic<qint64> start{0};
    std::atomic<qint64> end{0};
    sim.SetWriteObserver([&](const QByteArray &slice, qint64 at) {
        if (slice.contains("CCC"))
            start = at;
        if (slice.contains('\x06'))
            end = at;
    });
    const int size = 200 * 1024;
    const QString path = dir.filePath("bench.fra");
    testfiles::Write(path, testfiles::WithHeader(testfiles::Header(36, "4850 F", "01.00"), size));
    double ratioSum = 0;
    int runs = 0;
    for (auto _ : state) {
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        dlg.AddFileOfKind(4, path);
        start = 0;
        end = 0;
        QElapsedTimer t;
        t.start();
        dlg.OnDownload();
        if (!WaitUntil([&] { return dlg.GetState() == CDownloadDlg::Idle; }, 120000) || dlg.JobFailed()) {
            state.SkipWithError("the download did not end well");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const double seconds = double(end - start) / 1e6;
        ratioSum += (double(size) / seconds) / 11520.0;
        ++runs;
    }
    if (runs > 0)
        state.counters["rate_over_8n1"] = ratioSum / runs;
    link.Close();
    pabxsim::StopServerProcess(server);
    sim.Stop();
}
BENCHMARK(BM_XmodemThroughServer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConvertMp3(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("minute.mp3");
    // 60 s at 1152 samples a frame, 44100 Hz.
    testfiles::Write(source, testfiles::SilentMp3(60 * 44100 / 1152 + 1));
    for (auto _ : state) {
        CAudioConverter converter;
        converter.SetVoiceAreaSize(120000);
        if (converter.Convert(source, dir.filePath("minute.bin"), 60) != CAudioConverter::Ok) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
}
BENCHMARK(BM_ConvertMp3)->Unit(benchmark::kMillisecond);

} // namespace
