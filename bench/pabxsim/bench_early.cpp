// Early answers of the substitute exchange: a client on its pseudo-terminal writes a
// question, reads the answer and times each round trip from the write to the answer's
// last byte. A real line needs at least the wire time of both (the question taken at
// the line rate, then the answer); a shorter round trip is an early answer.
// The substitute runs as its own program (VELDMARK_PROBE_PROGRAM names another build of
// it); VELDMARK_PROBE_CPU=N pins it to processor N and starts two threads there that
// keep waking up and running a little, as other programs on a busy machine do
// (VELDMARK_PROBE_WAKERS sets how many); they preempt the substitute at any point of
// its loop, where busy loops only share the processor in long slices.
// VELDMARK_PROBE_TRIPS sets the number of round trips (or stalls, for the stalled
// reader).
//   BM_EarlyAnswers          the framed line: "*340#" and its answer, the question
//                            written whole, in two writes or a byte a write
//   BM_InfraredEarlyAnswers  the handheld's side: a login with 1234, then system-block
//                            writes (84 bytes on the wire, a 6-byte acknowledgement),
//                            whole or in two writes
//   BM_StalledReader         the framed line with a reader that stalls: 30 bulk-block
//                            requests written and nothing read until every answer was
//                            due (the pseudo-terminal full); then 4 KB read, one more
//                            request sent, and 1 KB read each millisecond: that
//                            request's round trip against the wire time of it and its
//                            answer
#include "bench/common/BenchMain.h"
#include "pabxsim/PabxSimulator.h"
#include "pabxsim/SimFrame.h"
#include "pabxsim/SimRunner.h"
#include "pabxsim/ir/IrExchange.h"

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

int TripCount(int fallback)
{
    const int n = qEnvironmentVariableIntValue("VELDMARK_PROBE_TRIPS");
    return n > 0 ? n : fallback;
}

// The substitute as its own program on a line of its own, pinned and with wakers beside
// it when asked.
class Substitute
{
public:
    ~Substitute()
    {
        m_wakers.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // Starts it with these options (its link added); false, the benchmark skipped with
    // the reason, when it did not start.
    bool Start(benchmark::State &state, QStringList args)
    {
        const QString link = benchsupport::ScratchFolder() + QStringLiteral("/probe-line");
        args << QStringLiteral("--link") << link;
        QString program =
            qEnvironmentVariable("VELDMARK_PROBE_PROGRAM", QStringLiteral(VELDMARK_BENCH_BIN_DIR "/pabxsim"));
        const bool pinned = qEnvironmentVariableIsSet("VELDMARK_PROBE_CPU");
        if (pinned) {
            args.prepend(program);
            args.prepend(qEnvironmentVariable("VELDMARK_PROBE_CPU"));
            args.prepend(QStringLiteral("-c"));
            program = QStringLiteral("taskset");
        }
        m_process.start(program, args);
        if (!m_process.waitForStarted(5000)) {
            state.SkipWithError("the substitute did not start");
            return false;
        }
        for (int i = 0; i < 500 && !QFileInfo(link).isSymLink(); ++i)
            QThread::msleep(10);
        m_fd = OpenRaw(link);
        if (m_fd < 0) {
            state.SkipWithError("no line");
            return false;
        }
        const int wakers = qEnvironmentVariableIsSet("VELDMARK_PROBE_WAKERS")
            ? qEnvironmentVariableIntValue("VELDMARK_PROBE_WAKERS")
            : 2;
        if (pinned && wakers > 0)
            m_wakers = std::make_unique<Wakers>(qEnvironmentVariableIntValue("VELDMARK_PROBE_CPU"), wakers);
        return true;
    }
    int Fd() const { return m_fd; }
    bool Write(const QByteArray &bytes) const
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // On a line of this rate, in the framed mode ("ATD CONFIG").
    bool StartFramed(benchmark::State &state, int baud)
    {
        if (!Start(state, {QStringLiteral("--baud"), QString::number(baud)}))
            return false;
        const QByteArray config("\rATD CONFIG\r");
        if (Write(config) && ReadAnswer(m_fd, config + "OK\r") >= 0)
            return true;
        state.SkipWithError("no framed mode");
        return false;
    }

private:
    QProcess m_process;
    int m_fd = -1;
    std::unique_ptr<Wakers> m_wakers;
};

// How a client writes a question: whole, in `pieces` writes, or a byte a write (0),
// `gap` us apart.
struct Writing {
    int pieces = 1;
    qint64 gap = 0;
};

Writing WritingOf(const benchmark::State &state)
{
    return Writing{int(state.range(1)), state.range(2)};
}

void PauseFor(qint64 micros)
{
    const timespec nap{time_t(micros / 1'000'000), long(micros % 1'000'000) * 1000};
    ::nanosleep(&nap, nullptr);
}

// Round trips of one question and its answer, each from the start of the write (and
// from its end) to the read that completed the answer. A question written in pieces
// is on an ideal line no earlier than each piece's bytes after the start of its write,
// one after the other; `early` counts answers completed before that line could carry
// the question and then the answer, `early_from_write_end` those before it could from
// the end of each write.
struct RoundTrips {
    int early = 0;
    int maybeEarly = 0;
    qint64 worst = 0;
    std::vector<qint64> spans;

    // False when the line failed.
    bool Run(const Substitute &sim, const QByteArray &question, const QByteArray &answer, int baud, int trips,
             Writing writing = {})
    {
        const qsizetype each = writing.pieces > 0 ? (question.size() + writing.pieces - 1) / writing.pieces : 1;
        const qint64 answerWire = pabxsim::PacingMicros(answer.size(), baud);
        spans.reserve(size_t(trips));
        for (int t = 0; t < trips; ++t) {
            qint64 start = 0;
            qint64 fromStarts = 0; // when an ideal line had carried the question, by the writes' starts
            qint64 fromEnds = 0;   // ... and by their ends
            for (qsizetype at = 0; at < question.size(); at += each) {
                if (at > 0 && writing.gap > 0)
                    PauseFor(writing.gap);
                const QByteArray piece = question.mid(at, each);
                const qint64 before = pabxsim::NowMicros();
                if (!sim.Write(piece))
                    return false;
                const qint64 written = pabxsim::NowMicros();
                if (at == 0)
                    start = before;
                const qint64 carried = pabxsim::PacingMicros(piece.size(), baud);
                fromStarts = std::max(fromStarts, before) + carried;
                fromEnds = std::max(fromEnds, written) + carried;
            }
            const qint64 last = ReadAnswer(sim.Fd(), answer);
            if (last < 0)
                return false;
            spans.push_back(last - start);
            // From the writes' starts: early for sure; from their ends: early, or the
            // client lost its processor right after a write.
            if (last < fromStarts + answerWire) {
                ++early;
                worst = std::max(worst, fromStarts + answerWire - last);
            }
            if (last < fromEnds + answerWire)
                ++maybeEarly;
        }
        return true;
    }
    void Report(benchmark::State &state, qint64 wire)
    {
        std::sort(spans.begin(), spans.end());
        state.counters["round_trips"] = double(spans.size());
        state.counters["early"] = early;
        state.counters["early_from_write_end"] = maybeEarly;
        state.counters["worst_early_us"] = double(worst);
        state.counters["wire_us"] = double(wire);
        state.counters["median_us"] = double(spans[spans.size() / 2]);
    }
};

void BM_EarlyAnswers(benchmark::State &state)
{
    const int baud = int(state.range(0));
    const QByteArray question = pabxsim::EncodeFrame(1, 2, "*340#");
    const QByteArray answer = pabxsim::EncodeFrame(1, 2, "*NO PASSWORD#");
    const qint64 wire = pabxsim::PacingMicros(question.size() + answer.size(), baud);
    const Writing writing = WritingOf(state);
    for (auto _ : state) {
        Substitute sim;
        if (!sim.StartFramed(state, baud))
            return;
        RoundTrips trips;
        if (!trips.Run(sim, question, answer, baud, TripCount(writing.pieces != 1 ? 300 : 2000), writing)) {
            state.SkipWithError("the line failed");
            return;
        }
        trips.Report(state, wire);
    }
}
// pieces 1: the question whole; 2: in two writes 1 ms apart; 0: a byte a write, one
// right after the other and 100 us apart.
BENCHMARK(BM_EarlyAnswers)
    ->ArgNames({"baud", "pieces", "gap_us"})
    ->Args({115200, 1, 0})
    ->Args({115200, 2, 1000})
    ->Args({115200, 0, 0})
    ->Args({115200, 0, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_InfraredEarlyAnswers(benchmark::State &state)
{
    using pabxsim::ir::IrExchange;
    const int baud = int(state.range(0));
    const QByteArray login = IrExchange::encode(QByteArray("\x01\x00\x00\x00\x12\x34", 6));
    const QByteArray question = IrExchange::encode(pabxsim::ir::IrStore().system);
    // What an exchange of its own answers.
    IrExchange own(-1);
    const QByteArray loggedIn = own.Input(login);
    const QByteArray answer = own.Input(question);
    const qint64 wire = pabxsim::PacingMicros(question.size() + answer.size(), baud);
    const QString rate = QString::number(baud);
    for (auto _ : state) {
        Substitute sim;
        if (!sim.Start(state, {QStringLiteral("--mode"), QStringLiteral("ir"), QStringLiteral("--baud"), rate}))
            return;
        if (!sim.Write(login) || ReadAnswer(sim.Fd(), loggedIn) < 0) {
            state.SkipWithError("no login");
            return;
        }
        RoundTrips trips;
        const Writing writing = WritingOf(state);
        if (!trips.Run(sim, question, answer, baud, TripCount(baud < 38400 || writing.pieces != 1 ? 300 : 2000),
                       writing)) {
            state.SkipWithError("the line failed");
            return;
        }
        trips.Report(state, wire);
        state.counters["question_bytes"] = double(question.size());
        state.counters["answer_bytes"] = double(answer.size());
    }
}
// pieces 2: the system block in two writes 2 ms apart.
BENCHMARK(BM_InfraredEarlyAnswers)
    ->ArgNames({"baud", "pieces", "gap_us"})
    ->Args({9600, 1, 0})
    ->Args({115200, 1, 0})
    ->Args({115200, 2, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Reads exactly n bytes, each read at most `most`, with `pause` us between reads; the
// time of the last read, or -1.
qint64 ReadBytes(int fd, qsizetype n, qsizetype most, int pause, QByteArray *got)
{
    char buf[4096];
    while (got->size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return -1;
        const ssize_t r = ::read(fd, buf, size_t(qMin(qMin<qsizetype>(most, sizeof buf), n - got->size())));
        if (r <= 0)
            return -1;
        got->append(buf, int(r));
        if (got->size() < n && pause > 0)
            ::usleep(useconds_t(pause));
    }
    return pabxsim::NowMicros();
}

// One stall: the backlog written, nothing read until all of it was due, 4 KB read,
// one more question, and the rest read 1 KB a millisecond; that question's round trip
// from the start of its write, or -1 when the line failed.
qint64 StallOnce(const Substitute &sim, const QByteArray &question, const QByteArray &answer, int backlog, qint64 stall)
{
    for (int i = 0; i < backlog; ++i) {
        if (!sim.Write(question))
            return -1;
    }
    ::usleep(useconds_t(stall));
    QByteArray got;
    if (ReadBytes(sim.Fd(), 4096, 4096, 0, &got) < 0)
        return -1;
    const qint64 before = pabxsim::NowMicros();
    if (!sim.Write(question))
        return -1;
    const qint64 last = ReadBytes(sim.Fd(), (backlog + 1) * answer.size(), 1024, 1000, &got);
    return last >= 0 && got.endsWith(answer) ? last - before : -1;
}

void BM_StalledReader(benchmark::State &state)
{
    const int baud = int(state.range(0));
    constexpr int kBacklog = 30;
    const QByteArray question = pabxsim::EncodeFrame(4, 1, QByteArray(1, '\0'));
    pabxsim::PabxSimulator own;
    own.Input("\rATD CONFIG\r");
    const QByteArray answer = own.Input(question);
    const qint64 wire = pabxsim::PacingMicros(question.size() + answer.size(), baud);
    // Every answer of the backlog due, and the pseudo-terminal (about 20 KB) full.
    const qint64 stall = pabxsim::PacingMicros(kBacklog * (question.size() + answer.size()), baud) + 1'000'000;
    for (auto _ : state) {
        Substitute sim;
        if (!sim.StartFramed(state, baud))
            return;
        int early = 0;
        qint64 worst = 0;
        std::vector<qint64> spans;
        for (int t = TripCount(3); t > 0; --t) {
            const qint64 span = StallOnce(sim, question, answer, kBacklog, stall);
            if (span < 0) {
                state.SkipWithError("the line failed");
                return;
            }
            spans.push_back(span);
            if (span < wire) {
                ++early;
                worst = std::max(worst, wire - span);
            }
        }
        std::sort(spans.begin(), spans.end());
        state.counters["stalls"] = double(spans.size());
        state.counters["early"] = early;
        state.counters["worst_early_us"] = double(worst);
        state.counters["wire_us"] = double(wire);
        state.counters["shortest_us"] = double(spans.front());
        state.counters["median_us"] = double(spans[spans.size() / 2]);
    }
}
BENCHMARK(BM_StalledReader)->ArgName("baud")->Arg(115200)->Arg(38400)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
