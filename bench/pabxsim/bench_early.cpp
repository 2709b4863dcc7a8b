// Early answers of the substitute exchange: a client on its pseudo-terminal writes a
// question, reads the answer and times each round trip from the write to the answer's
// last byte. A real line needs at least the wire time of both (the question taken at
// the line rate, then the answer); a shorter round trip is an early answer.
// The substitute runs as its own program; VELDMARK_PROBE_CPU=N pins it to processor N
// and starts two threads there that keep waking up and running a little, as other
// programs on a busy machine do (VELDMARK_PROBE_WAKERS sets how many); they preempt the
// substitute at any point of its loop, where busy loops only share the processor in
// long slices. VELDMARK_PROBE_TRIPS sets the number of round trips (default 2000).
#include "bench/common/BenchMain.h"
#include "pabxsim/SimFrame.h"
#include "pabxsim/SimRunner.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

int OpenRaw(const QString &path)
{
    const int fd = ::open(QFileInfo(path).symLinkTarget().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until `expected` has come whole; the time of the read that completed it, or -1.
qint64 ReadAnswer(int fd, const QByteArray &expected)
{
    QByteArray got;
    char buf[512];
    while (got.size() < expected.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return -1;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return -1;
        got.append(buf, int(n));
    }
    const qint64 at = pabxsim::NowMicros();
    return got == expected ? at : -1;
}

// Threads on one processor that sleep 20 to 300 us and then run 50 to 400 us, until
// stopped.
class Wakers
{
public:
    Wakers(int cpu, int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, cpu, i] { run(cpu, i); });
    }
    ~Wakers()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    void run(int cpu, int seed)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
        std::minstd_rand random(unsigned(seed + 1));
        while (!m_stop) {
            const timespec nap{0, long(20000 + random() % 280000)};
            ::nanosleep(&nap, nullptr);
            const qint64 until = pabxsim::NowMicros() + qint64(50 + random() % 350);
            while (pabxsim::NowMicros() < until && !m_stop) {}
        }
    }

    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

void BM_EarlyAnswers(benchmark::State &state)
{
    const int baud = int(state.range(0));
    const int trips = qEnvironmentVariableIntValue("VELDMARK_PROBE_TRIPS") > 0
        ? qEnvironmentVariableIntValue("VELDMARK_PROBE_TRIPS")
        : 2000;
    const QString link = benchsupport::ScratchFolder() + QStringLiteral("/probe-line");
    QStringList args{QStringLiteral("--link"), link, QStringLiteral("--baud"), QString::number(baud),
                     QStringLiteral("--pace-input")};
    QString program = QStringLiteral(VELDMARK_BENCH_BIN_DIR "/pabxsim");
    const bool pinned = qEnvironmentVariableIsSet("VELDMARK_PROBE_CPU");
    const int wakerCount =
        qEnvironmentVariableIsSet("VELDMARK_PROBE_WAKERS") ? qEnvironmentVariableIntValue("VELDMARK_PROBE_WAKERS") : 2;
    if (pinned) {
        args.prepend(program);
        args.prepend(qEnvironmentVariable("VELDMARK_PROBE_CPU"));
        args.prepend(QStringLiteral("-c"));
        program = QStringLiteral("taskset");
    }
    const QByteArray question = pabxsim::EncodeFrame(1, 2, "*340#");
    const QByteArray answer = pabxsim::EncodeFrame(1, 2, "*NO PASSWORD#");
    const qint64 wire = pabxsim::PacingMicros(question.size() + answer.size(), baud);
    for (auto _ : state) {
        QProcess sim;
        sim.start(program, args);
        if (!sim.waitForStarted(5000)) {
            state.SkipWithError("the substitute did not start");
            return;
        }
        for (int i = 0; i < 500 && !QFileInfo(link).isSymLink(); ++i)
            QThread::msleep(10);
        const int fd = OpenRaw(link);
        if (fd < 0) {
            state.SkipWithError("no line");
            return;
        }
        const QByteArray config("\rATD CONFIG\r");
        if (::write(fd, config.constData(), size_t(config.size())) != config.size()
            || ReadAnswer(fd, config + "OK\r") < 0) {
            state.SkipWithError("no framed mode");
            ::close(fd);
            return;
        }
        std::unique_ptr<Wakers> wakers;
        if (pinned && wakerCount > 0)
            wakers = std::make_unique<Wakers>(qEnvironmentVariableIntValue("VELDMARK_PROBE_CPU"), wakerCount);
        int early = 0;
        int maybeEarly = 0;
        qint64 worst = 0;
        std::vector<qint64> spans;
        spans.reserve(size_t(trips));
        for (int t = 0; t < trips; ++t) {
            const qint64 before = pabxsim::NowMicros();
            if (::write(fd, question.constData(), size_t(question.size())) != question.size())
                break;
            const qint64 written = pabxsim::NowMicros();
            const qint64 last = ReadAnswer(fd, answer);
            if (last < 0)
                break;
            spans.push_back(last - written);
            // From the write's start: early for sure; from its end: early, or the
            // client lost its processor right after the write.
            if (last - before < wire) {
                ++early;
                worst = std::max(worst, wire - (last - before));
            }
            if (last - written < wire)
                ++maybeEarly;
        }
        ::close(fd);
        sim.terminate();
        sim.waitForFinished(5000);
        if (spans.size() != size_t(trips)) {
            state.SkipWithError("the line failed");
            return;
        }
        std::sort(spans.begin(), spans.end());
        state.counters["round_trips"] = double(spans.size());
        state.counters["early"] = early;
        state.counters["early_from_write_end"] = maybeEarly;
        state.counters["worst_early_us"] = double(worst);
        state.counters["wire_us"] = double(wire);
        state.counters["median_us"] = double(spans[spans.size() / 2]);
    }
}
BENCHMARK(BM_EarlyAnswers)->ArgName("baud")->Arg(115200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
