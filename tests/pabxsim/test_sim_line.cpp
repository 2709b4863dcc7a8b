// The substitute exchange on its pseudo-terminal, driven through a plain serial port.
#include "pabxsim/SimRunner.h"
#include "pabxsim/line/LinePacer.h"
#include "platform/core/SerialPort.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace pabxsim;

namespace {
QByteArray readUntil(platform::SerialPort &port, const QByteArray &needle, bool *closed = nullptr)
{
    QByteArray got;
    for (int i = 0; i < 100 && !got.contains(needle); ++i) {
        bool c = false;
        got += port.read(4096, 50, &c);
        if (c) {
            if (closed)
                *closed = true;
            break;
        }
    }
    return got;
}
} // namespace

TEST(SimLine, AnswersOnItsPseudoTerminalAndThroughItsLink)
{
    SimOptions o;
    o.linkPath = testsupport::tempRoot() + "/ketra";
    SimRunner sim(o);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(o.linkPath).isSymLink());
    EXPECT_EQ(QFileInfo(o.linkPath).symLinkTarget(), sim.SlavePath());

    platform::SerialPort port;
    ASSERT_TRUE(port.open(o.linkPath, 115200));
    ASSERT_TRUE(port.write(QByteArray("\rATI0\r")));
    EXPECT_TRUE(readUntil(port, "4850").contains("4850"));
    ASSERT_TRUE(port.write(QByteArray("\rATD CONFIG\r")));
    EXPECT_TRUE(readUntil(port, "OK\r").endsWith("OK\r"));

    // The server closes and reopens its side: the line stays up.
    port.close();
    ASSERT_TRUE(port.open(sim.SlavePath(), 115200));
    ASSERT_TRUE(port.write(EncodeFrame(1, 2, "*PWDP*7482#")));
    EXPECT_TRUE(readUntil(port, EncodeFrame(1, 2, "*PRIMARY#")).endsWith(EncodeFrame(1, 2, "*PRIMARY#")));

    sim.Stop();
    EXPECT_FALSE(QFileInfo::exists(o.linkPath)) << "the link goes with the line";
}

TEST(SimLine, LinkNeverReplacesAnOrdinaryFile)
{
    const QString path = testsupport::tempRoot() + "/precious";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    SimOptions o;
    o.linkPath = path;
    SimRunner sim(o);
    QString error;
    EXPECT_FALSE(sim.Start(&error));
    EXPECT_TRUE(error.contains("not a symbolic link"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
}

TEST(SimLine, ClosedLineFaultHangsUpTheLine)
{
    SimOptions o;
    o.faults.closeAfter = 1;
    SimRunner sim(o);
    ASSERT_TRUE(sim.Start());
    platform::SerialPort port;
    ASSERT_TRUE(port.open(sim.SlavePath(), 115200));
    ASSERT_TRUE(port.write(QByteArray("\rATD CONFIG\r") + EncodeFrame(1, 2, "*PWDP*7482#")));
    bool closed = false;
    const QByteArray got = readUntil(port, "never", &closed);
    EXPECT_TRUE(got.contains(EncodeFrame(1, 2, "*PRIMARY#"))) << "the last frame still goes out " << got.toHex().constData();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sim.LineClosed());
}

// The exchange busy with itself (a pause): what the server sends meanwhile waits on the
// line and is answered, in order, once the pause is over, at the line's pace from then:
// byte n of the answers is seen no earlier than n byte times after the pause's end.
TEST(SimLine, APausedExchangeAnswersWhatWaitedOnceThePauseIsOver)
{
    constexpr int kBaud = 9600;
    constexpr int kPauseMs = 500;
    SimOptions o;
    QString error;
    ASSERT_TRUE(ParseOptions({"--baud", QString::number(kBaud)}, &o, &error)) << error.toStdString();
    SimRunner sim(o);
    ASSERT_TRUE(sim.Start());
    platform::SerialPort port;
    ASSERT_TRUE(port.open(sim.SlavePath(), kBaud));
    const QByteArray config("\rATD CONFIG\r");
    ASSERT_TRUE(port.write(config));
    ASSERT_TRUE(readUntil(port, "OK\r").endsWith("OK\r"));
    // A login and a bulk block: over a kilobyte of answers, more than a second of this line.
    const QByteArray asked = EncodeFrame(1, 2, "*PWDP*7482#") + EncodeFrame(4, 2, QByteArray(1, '\0'));
    PabxSimulator answering(o);
    answering.Input(config);
    const QByteArray answers = answering.Input(asked);
    ASSERT_GT(PacingMicros(answers.size(), kBaud), 1'000'000);

    const qint64 pauseEnd = NowMicros() + qint64(kPauseMs) * 1000; // or later
    sim.Pause(kPauseMs);
    ASSERT_TRUE(port.write(asked));
    EXPECT_TRUE(port.read(4096, 300).isEmpty()) << "nothing answered during the pause";
    QByteArray got;
    // The line takes a byte at a time: a bound by the clock, not by the reads.
    for (const qint64 bound = NowMicros() + 20'000'000; got.size() < answers.size() && NowMicros() < bound;) {
        const QByteArray part = port.read(4096, 50);
        const qint64 seen = NowMicros();
        got += part;
        if (!part.isEmpty()) {
            EXPECT_GE(seen - pauseEnd, PacingMicros(got.size(), kBaud)) << "byte " << got.size() << " came early";
        }
    }
    EXPECT_EQ(got, answers);
}

// Reads an echoed question and its answer from `read` until `size` bytes came, each
// part seen at now(): byte n is seen no earlier than the line could carry it. The
// question's bytes from gone + 1 on were written at `from` (the first gone were on
// their way before); each takes a byte time to arrive and its echo one more to come
// back, and the answer follows the echo on the line: byte n (past the first gone) is
// due n - gone + 1 byte times after `from`.
QByteArray ReadEchoNeverEarly(const std::function<QByteArray()> &read, const std::function<qint64()> &now, qint64 from,
                              int gone, qsizetype size, int baud)
{
    QByteArray got;
    for (int i = 0; i < 200 && got.size() < size; ++i) {
        const QByteArray part = read();
        const qint64 seen = now();
        got += part;
        if (!part.isEmpty() && got.size() > gone) {
            EXPECT_GE(seen - from, PacingMicros(got.size() - gone + 1, baud)) << "byte " << got.size() << " came early";
        }
    }
    return got;
}

// The check itself, on a line of the test's own that hands out a byte at a time: a
// byte due from the line passes, one a byte time early fails.
TEST(SimLine, TheEchoCheckFailsAnAnswerEarlyByOneByteTime)
{
    struct Case {
        const char *what;
        int gone;
        qint64 early; // microseconds before the line's bound
        bool fails;
    };
    const qint64 byteTime = PacingMicros(1, 9600);
    const Case cases[] = {{"on time", 0, 0, false},
                          {"a byte time early", 0, byteTime, true},
                          {"on time, one byte gone", 1, 0, false},
                          {"a byte time early, one byte gone", 1, byteTime, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        qint64 clock = 0;
        int sent = 0;
        // Byte n (from 1) is handed out at the line's bound for it, less `early`.
        auto read = [&] {
            ++sent;
            clock = PacingMicros(sent - k.gone + 1, 9600) - k.early;
            return QByteArray(1, 'x');
        };
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            EXPECT_EQ(ReadEchoNeverEarly(
                          read, [&] { return clock; }, 0, k.gone, 6, 9600)
                          .size(),
                      6);
        }
        // Every byte of the early answer is named (those gone before have no bound here).
        ASSERT_EQ(failures.size(), k.fails ? 6 - k.gone : 0);
        for (int i = 0; i < failures.size(); ++i)
            EXPECT_TRUE(std::string(failures.GetTestPartResult(i).message()).find("came early") != std::string::npos);
    }
}

// The substitute on a line paced at 9600 baud, as its command line asks for one, and
// the server's end of it.
class PacedLine : public ::testing::Test
{
protected:
    void Start(SimRunner::RunCounterReader counters = {})
    {
        SimOptions o;
        QString error;
        ASSERT_TRUE(ParseOptions({"--baud", "9600"}, &o, &error)) << error.toStdString();
        sim = std::make_unique<SimRunner>(o);
        if (counters)
            sim->SetRunCounterReader(std::move(counters));
        ASSERT_TRUE(sim->Start());
        ASSERT_TRUE(port.open(sim->SlavePath(), 9600));
    }
    // Starts with the runner's counters as the kernel would give them: every wait sleeps
    // once and wakes once. `also` changes them further at a reading, on the runner's
    // thread: after the reading before a sleep, before the reading after a wake-up.
    void StartCounting(std::function<void(SimRunner::RunReading, RunCounters &)> also)
    {
        ASSERT_NO_FATAL_FAILURE(Start([this, also](SimRunner::RunReading reading, RunCounters *out) {
            if (reading == SimRunner::RunReading::AfterWake) {
                ++counters.switchesIn;
                ++counters.sleeps;
                also(reading, counters);
                *out = counters;
            } else {
                *out = counters;
                also(reading, counters);
            }
            return true;
        }));
    }
    // Asks for the identity and reads the echo and the answer: each byte is seen no
    // earlier than the line could have carried it (the answer's burst begins after the
    // question was written, so byte n is due n bit times later). Returns what came.
    QByteArray AskIdentityNeverEarly()
    {
        const QByteArray command("\rATI0\r");
        const qint64 asked = NowMicros();
        EXPECT_TRUE(port.write(command));
        return ReadIdentityNeverEarly(asked, 0);
    }
    QByteArray ReadIdentityNeverEarly(qint64 from, int gone)
    {
        return ReadEchoNeverEarly([this] { return port.read(4096, 50); }, NowMicros, from, gone, kIdentityAnswer.size(),
                                  9600);
    }
    const QByteArray kIdentityAnswer = QByteArray("\rATI0\r") + "Ketra 4850 V02.31\r";
    RunCounters counters; // StartCounting's, on the runner's thread only (outlives it)
    std::unique_ptr<SimRunner> sim;
    platform::SerialPort port;
};

TEST_F(PacedLine, NoByteOfAnAnswerIsReadableBeforeItsWireTime)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(AskIdentityNeverEarly(), kIdentityAnswer);
    // The count follows the write that delivered the last byte.
    EXPECT_TRUE(testsupport::waitFor([&] { return sim->BytesOut() >= kIdentityAnswer.size(); }));
    EXPECT_EQ(sim->BytesOut(), kIdentityAnswer.size());
}

TEST_F(PacedLine, AWaitForAProcessorBeforeTheSleepDoesNotDateTheQuestionBack)
{
    // When armed, the thread loses its processor for a while right after the reading
    // before its sleep, and the question is written only after that.
    enum { Off, Armed, Preempted };
    std::atomic<int> phase{Off};
    ASSERT_NO_FATAL_FAILURE(StartCounting([&](SimRunner::RunReading reading, RunCounters &c) {
        if (reading == SimRunner::RunReading::BeforeSleep && phase == Armed) {
            const qint64 from = NowMicros();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.waitedMicros += NowMicros() - from;
            ++c.preemptions;
            ++c.switchesIn;
            phase = Preempted;
        }
    }));
    phase = Armed;
    ASSERT_TRUE(testsupport::waitFor([&] { return phase == Preempted; }));
    EXPECT_EQ(AskIdentityNeverEarly(), kIdentityAnswer);
    sim->Stop();
}

// The first byte of a question wakes the substitute, which then waits for a processor
// while the rest is written: only that first byte may be dated back to the wake-up.
// Each byte of the answer after the first byte's echo is seen no earlier than the line
// could carry the rest of the question from its write and the answer up to that byte.
TEST_F(PacedLine, BytesWrittenWhileTheExchangeWaitedForAProcessorCountFromTheirWrite)
{
    struct Case {
        const char *what;
        int restWrites; // the rest of the question in this many writes
    };
    const Case cases[] = {{"the rest in one write", 1}, {"the rest byte by byte", 5}};
    // When armed, the wake-up is followed by a wait for a processor that lasts until
    // the test has written the rest of the question.
    enum { Off, Armed, Waiting, Written };
    std::atomic<int> phase{Off};
    ASSERT_NO_FATAL_FAILURE(StartCounting([&](SimRunner::RunReading reading, RunCounters &c) {
        int armed = Armed;
        if (reading == SimRunner::RunReading::AfterWake && phase.compare_exchange_strong(armed, Waiting)) {
            const qint64 from = NowMicros();
            while (phase != Written)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            c.waitedMicros += NowMicros() - from;
        }
    }));
    const QByteArray question("\rATI0\r");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        phase = Armed;
        ASSERT_TRUE(port.write(question.left(1)));
        ASSERT_TRUE(testsupport::waitFor([&] { return phase == Waiting; }));
        // The substitute waits for its processor well past the first byte's line time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const qint64 rest = NowMicros();
        const QByteArray tail = question.mid(1);
        const qsizetype each = tail.size() / k.restWrites;
        for (qsizetype at = 0; at < tail.size(); at += each)
            ASSERT_TRUE(port.write(tail.mid(at, each)));
        phase = Written;
        // The echo of the first byte may have gone before the rest was written.
        EXPECT_EQ(ReadIdentityNeverEarly(rest, 1), kIdentityAnswer);
    }
    sim->Stop();
}

TEST_F(PacedLine, TheExchangeReadsWhileItWrites)
{
    // Three seconds of line time going out, within the exchange's output buffer, which
    // would stop its reading...
    constexpr int kOut = 2900;
    static_assert(kOut < LineLoop::kBacklog);
    ASSERT_NO_FATAL_FAILURE(Start());
    sim->Inject(QByteArray(kOut, 'x'));
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesOut() > 0; }));
    // ... and meanwhile the exchange takes what the server sends.
    ASSERT_TRUE(port.write(QByteArray("\rATI0\r")));
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesIn() == 6; }));
    EXPECT_LT(sim->BytesOut(), kOut) << "the question was taken only once everything had gone";
    EXPECT_LT(sim->PeakBacklog(), LineLoop::kBacklog);
    sim->Stop();
}

TEST_F(PacedLine, TheServersBytesAreTakenNoFasterThanTheLineCarriesThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const qint64 start = NowMicros();
    ASSERT_TRUE(port.write(QByteArray(2000, 'x')));
    // Well past the receive buffer: taken at the line's pace from then on.
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesIn() > 200; }));
    // A small receive buffer ahead of the line, never more (counted before the time).
    const qint64 taken = sim->BytesIn();
    const qint64 carried = (NowMicros() - start) * 9600 / 10'000'000;
    EXPECT_LE(taken, 64 + carried);
    sim->Stop();
}

// A server that asks for bulk blocks and never reads: the exchange keeps no more of its
// answers than its output buffer (and what the pseudo-terminal holds), takes no
// question behind them, and once read at last every answer comes, whole and in order.
TEST(SimLine, APeerThatNeverReadsMeetsABoundedBacklog)
{
    struct Case {
        const char *what;
        int baud;
        bool drain; // read everything afterwards (unpaced: quick)
    };
    const Case cases[] = {{"unpaced", 0, true}, {"115200 baud", 115200, false}};
    const QByteArray question = EncodeFrame(4, 1, QByteArray(1, '\0'));
    PabxSimulator own;
    own.Input("\rATD CONFIG\r");
    const QByteArray answer = own.Input(question);
    ASSERT_GT(answer.size(), 1000);
    // Far more answers than the pseudo-terminal (up to about 64 KB) and the backlog hold.
    constexpr int kQuestions = 150;
    // The bound, and the answers to the most the exchange takes at once.
    const qsizetype most = LineLoop::kBacklog + (LineLoop::kReceiveBuffer / question.size() + 1) * answer.size();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        SimOptions o;
        o.baud = k.baud;
        SimRunner sim(o);
        ASSERT_TRUE(sim.Start());
        platform::SerialPort port;
        ASSERT_TRUE(port.open(sim.SlavePath(), k.baud > 0 ? k.baud : 115200));
        ASSERT_TRUE(port.write(QByteArray("\rATD CONFIG\r")));
        ASSERT_TRUE(readUntil(port, "OK\r").endsWith("OK\r"));
        const qint64 inBefore = sim.BytesIn();
        ASSERT_TRUE(port.write(question.repeated(kQuestions)));
        // The exchange stops once its backlog is full and the other side's buffer too.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return sim.Backlog() >= LineLoop::kBacklog; }, testsupport::kUntilTheBound))
            << "backlog " << sim.Backlog();
        // Left alone a while longer, it takes nothing more.
        EXPECT_FALSE(
            testsupport::waitFor([&] { return sim.BytesIn() - inBefore == kQuestions * question.size(); }, 1000))
            << "every question was taken while nobody read";
        EXPECT_LE(sim.PeakBacklog(), most);
        if (!k.drain)
            continue;
        QByteArray got;
        for (int i = 0; i < 200 && got.size() < kQuestions * answer.size(); ++i)
            got += port.read(65536, 50);
        EXPECT_TRUE(got == answer.repeated(kQuestions)) << got.size() << " bytes of " << kQuestions * answer.size();
        EXPECT_EQ(sim.BytesIn() - inBefore, kQuestions * question.size());
        EXPECT_LE(sim.PeakBacklog(), most);
    }
}

namespace {

// Frames of the exchange's own, each told apart, given before the start (every one is
// there at its first step); all of them, in order.
QByteArray InjectFrames(SimRunner &sim, int count, int size)
{
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        const QByteArray frame = QByteArray::number(i).rightJustified(size, char('a' + i % 26));
        all += frame;
        sim.Inject(frame);
    }
    return all;
}

// What the server's side reads once it opens the line, until bytes have come (or 20 s).
QByteArray ReadFrames(SimRunner &sim, qsizetype bytes)
{
    platform::SerialPort port;
    if (!port.open(sim.SlavePath(), 115200))
        return {};
    QByteArray got;
    for (int i = 0; i < 400 && got.size() < bytes; ++i)
        got += port.read(65536, 50);
    return got;
}

} // namespace

// The exchange's own frames (broadcasts) for a server that does not read wait with it
// while its output buffer is full: no more than the bound and one frame wait at once,
// and once read every frame comes, whole and in order.
TEST(SimLine, TheExchangesOwnFramesWaitWhileItsBacklogIsFull)
{
    // More than the pseudo-terminal (about 20 KB) and the backlog hold.
    constexpr int kFrames = 40;
    constexpr int kFrame = 1000;
    SimRunner sim; // unpaced
    const QByteArray all = InjectFrames(sim, kFrames, kFrame);
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(testsupport::waitFor([&] { return sim.Backlog() >= LineLoop::kBacklog; }, testsupport::kUntilTheBound))
        << "backlog " << sim.Backlog();
    EXPECT_LT(sim.PeakBacklog(), LineLoop::kBacklog + kFrame);
    const QByteArray got = ReadFrames(sim, all.size());
    EXPECT_TRUE(got == all) << got.size() << " bytes of " << all.size();
    EXPECT_LT(sim.PeakBacklog(), LineLoop::kBacklog + kFrame);
    sim.Stop();
}

// Once the line refuses bytes (nobody reads the other side) the exchange tries no write
// until the line says it takes bytes again: every write after a refused one puts at
// least a byte on the line. Read at last, every frame comes, whole and in order.
TEST(SimLine, ALineThatRefusesBytesIsNotWrittenUntilItTakesThemAgain)
{
    constexpr int kFrames = 40; // more than the pseudo-terminal holds
    constexpr int kFrame = 1000;
    SimRunner sim; // unpaced
    std::atomic<int> refused{0};
    std::atomic<int> triedWhileRefused{0};
    bool lastRefused = false; // the runner's thread's own
    sim.SetLineWriteCall([&](int fd, const char *data, size_t size) {
        const ssize_t w = ::write(fd, data, size);
        const int error = errno;
        if (lastRefused && w <= 0)
            ++triedWhileRefused;
        lastRefused = w < ssize_t(size);
        if (lastRefused)
            ++refused;
        errno = error;
        return w;
    });
    const QByteArray all = InjectFrames(sim, kFrames, kFrame);
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(testsupport::waitFor([&] { return refused > 0; }, testsupport::kUntilTheBound))
        << "the line never refused";
    // However often the loop wakes meanwhile (idle, a hang-up), nothing is tried.
    EXPECT_FALSE(testsupport::waitFor([&] { return triedWhileRefused > 0; }, 1500))
        << triedWhileRefused << " writes tried while the line refused";
    const QByteArray got = ReadFrames(sim, all.size());
    EXPECT_TRUE(got == all) << got.size() << " bytes of " << all.size();
    sim.Stop();
    EXPECT_EQ(triedWhileRefused, 0);
}

TEST(SimLine, InfraredModeAnswersTheHandheldLogin)
{
    SimOptions o;
    QString error;
    ASSERT_TRUE(ParseOptions({"--mode", "ir", "--ir-password", "1234", "--baud", "9600"}, &o, &error))
        << error.toStdString();
    EXPECT_EQ(o.mode, "ir");
    SimOptions other;
    EXPECT_FALSE(ParseOptions({"--mode", "fax"}, &other, &error));
    o.baud = 0; // unpaced for the test
    SimRunner sim(o);
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(sim.SlavePath(), 9600));

    const QByteArray login("\x01\x00\x00\x00\x12\x34", 6);
    ASSERT_TRUE(port.write(ir::IrExchange::encode(login)));
    const QByteArray got = readUntil(port, QByteArray("\x81\x01", 2));
    ASSERT_GE(got.size(), 4) << got.toHex().toStdString();
    EXPECT_EQ(quint8(got[0]), 0x11);
    EXPECT_EQ(got.mid(2, 2), QByteArray("\x81\x01", 2));

    const QByteArray wrong("\x01\x00\x00\x00\x99\x99", 6);
    ASSERT_TRUE(port.write(ir::IrExchange::encode(wrong)));
    EXPECT_TRUE(readUntil(port, QByteArray("\xBE\x01", 2)).contains(QByteArray("\xBE\x01", 2)));
    sim.Stop();
}

// The handheld's side on a 9600-baud line, as the command line asks for it: no byte of
// the answer to a login is readable before the line could have carried the request
// and then the answer up to that byte.
TEST(SimLine, TheInfraredSideIsNoFasterThanItsLineBothWays)
{
    SimOptions o;
    QString error;
    ASSERT_TRUE(ParseOptions({"--mode", "ir", "--baud", "9600"}, &o, &error)) << error.toStdString();
    SimRunner sim(o);
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(sim.SlavePath(), 9600));

    const QByteArray request = ir::IrExchange::encode(QByteArray("\x01\x00\x00\x00\x12\x34", 6));
    const qint64 asked = NowMicros();
    ASSERT_TRUE(port.write(request));
    QByteArray got;
    for (int i = 0; i < 100 && got.size() < 15; ++i) {
        const QByteArray part = port.read(4096, 50);
        const qint64 seen = NowMicros();
        got += part;
        if (!part.isEmpty()) {
            EXPECT_GE(seen - asked, PacingMicros(request.size() + got.size(), 9600))
                << "byte " << got.size() << " of the answer came early";
        }
    }
    ASSERT_GE(got.size(), 15) << got.toHex().toStdString();
    EXPECT_EQ(got.mid(2, 2), QByteArray("\x81\x01", 2)) << "the login is taken";
    sim.Stop();
}
