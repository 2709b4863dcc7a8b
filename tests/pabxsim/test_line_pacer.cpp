// The substitute's line timing on a clock of the test's own: no byte is handed to the
// line before a real line would have delivered it, and none is held much longer.
#include "pabxsim/line/ExchangeLine.h"
#include "tests/common/CaseName.h"
#include "pabxsim/ir/IrExchange.h"
#include "pabxsim/line/LineLoop.h"
#include "pabxsim/line/LinePacer.h"
#include "pabxsim/line/RunDelay.h"
#include "pabxsim/line/WakeMargin.h"

#include <QList>
#include <gtest/gtest.h>

using pabxsim::ExchangeLine;
using pabxsim::LinePacer;

namespace {

struct Burst
{
    qint64 at;  // when the bytes are handed over, in microseconds
    int bytes;
};

struct PacerCase
{
    const char *what;
    int baud;
    QList<Burst> bursts;
    int lineTakes = 0; // a line that takes only this many bytes of each slice (0: all)
    // The line refuses every byte from the first time to the second (a reader that
    // stopped reading, on a line with flow control); it is asked again at the second.
    qint64 refusedFrom = 0;
    qint64 refusedUntil = 0;
};

// Runs the pacer on the test's clock and checks each byte against an ideal line, on
// which byte i ends max(queued_i, end_{i-1}) + 10 / baud seconds; a byte the line
// carries after it refused bytes ends no earlier than max(queued_i, end_{i-1}, the
// refusal's end) + 10 / baud seconds: the backlog goes at the line's rate again.
void Check(const PacerCase &c)
{
    LinePacer pacer(c.baud);
    QList<qint64> queued; // per byte, when it was handed over
    QList<qint64> out;    // per byte, when the line got it
    int next = 0;
    qint64 now = 0;
    bool blocked = false; // the line refused bytes: nothing is written until it takes them again
    auto refuses = [&c](qint64 t) { return t >= c.refusedFrom && t < c.refusedUntil; };
    for (int guard = 0; guard < 100000 && (next < c.bursts.size() || pacer.HasPending()); ++guard) {
        qint64 wake = next < c.bursts.size() ? c.bursts[next].at : LLONG_MAX;
        if (blocked)
            wake = qMin(wake, refuses(now) ? c.refusedUntil : now);
        else if (pacer.HasPending())
            wake = qMin(wake, pacer.NextDue());
        now = qMax(now, wake);
        while (next < c.bursts.size() && c.bursts[next].at <= now) {
            pacer.Queue(QByteArray(c.bursts[next].bytes, 'x'), now);
            for (int k = 0; k < c.bursts[next].bytes; ++k)
                queued.append(c.bursts[next].at);
            ++next;
        }
        if (blocked && refuses(now))
            continue; // bytes handed over meanwhile wait behind the backlog
        blocked = false;
        for (QByteArray slice = pacer.TakeDue(now); !slice.isEmpty(); slice = pacer.TakeDue(now)) {
            if (c.baud > 0) {
                EXPECT_LE(slice.size(), pacer.SliceBytes()) << c.what;
            }
            int taken = int(slice.size());
            if (refuses(now))
                taken = 0;
            else if (c.lineTakes > 0 && taken > c.lineTakes)
                taken = c.lineTakes;
            if (taken < slice.size())
                pacer.Unsent(slice.mid(taken));
            for (int k = 0; k < taken; ++k)
                out.append(now);
            if (taken < slice.size()) {
                blocked = true; // the line is full for now
                break;
            }
        }
    }
    ASSERT_EQ(out.size(), queued.size()) << c.what;
    // In units of 1 / baud microseconds, so that thousands of byte times add up exactly.
    const qint64 unit = c.baud > 0 ? c.baud : 1;
    const qint64 bit = c.baud > 0 ? 10'000'000 : 0;
    qint64 end = 0;
    for (int i = 0; i < out.size(); ++i) {
        end = qMax(queued[i] * unit, end);
        if (c.refusedUntil > c.refusedFrom && out[i] >= c.refusedUntil)
            end = qMax(end, c.refusedUntil * unit);
        end += bit;
        EXPECT_GE(out[i] * unit, end) << c.what << ": byte " << i << " early";
        if (c.lineTakes == 0) {
            EXPECT_LE(out[i] * unit, end + LinePacer::kSliceMicros * unit) << c.what << ": byte " << i << " held back";
        }
    }
}

void PrintTo(const PacerCase &c, std::ostream *os)
{
    *os << c.what;
}

class LinePacerCases : public ::testing::TestWithParam<PacerCase>
{};

TEST_P(LinePacerCases, NoByteEarly)
{
    ASSERT_NO_FATAL_FAILURE(Check(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Line, LinePacerCases,
    ::testing::Values(
        PacerCase{"one frame at 115200", 115200, {{0, 23}}},
        PacerCase{"a long answer at 115200", 115200, {{500, 2000}}},
        PacerCase{"more bytes while the line is busy carry on the burst", 115200, {{0, 100}, {300, 50}, {5000, 30}}},
        PacerCase{"bytes after the line fell idle start a new burst", 115200, {{0, 10}, {50000, 10}}},
        PacerCase{"9600 baud", 9600, {{0, 40}, {1000, 5}}},
        PacerCase{"a line that takes part of each slice", 115200, {{0, 200}}, 3},
        // A reader that stopped reading: what waits, answers handed over meanwhile
        // included, goes at the line's rate once it reads again, not at once.
        PacerCase{"bytes behind a stalled reader's backlog", 115200, {{0, 1000}, {200000, 100}}, 0, 0, 201000},
        PacerCase{"bytes behind a backlog at 38400", 38400, {{0, 4000}, {1500000, 300}}, 0, 0, 1500500},
        PacerCase{"nothing read for 5 s", 115200, {{0, 3000}, {100000, 500}, {2000000, 40}}, 0, 50000, 5050000},
        PacerCase{"nothing read for 40 s at 9600", 9600, {{0, 200}, {30000, 40}}, 0, 10000, 40000000},
        PacerCase{"a line that refuses part of a slice", 115200, {{0, 300}}, 3, 2000, 9000},
        PacerCase{"unpaced: everything at once", 0, {{7, 500}, {9, 1}}}),
    testsupport::NameByWhat());

TEST(LinePacer, SlicesAreAboutAMillisecondOfLineTime)
{
    EXPECT_EQ(LinePacer(115200).SliceBytes(), 11);
    EXPECT_EQ(LinePacer(9600).SliceBytes(), 1);
    EXPECT_EQ(LinePacer(115200).LineMicros(1), 87) << "rounded up, never down";
    EXPECT_EQ(LinePacer(9600).LineMicros(960), 1000000);

    LinePacer pacer(115200);
    pacer.Queue(QByteArray(30, 'x'), 1000);
    EXPECT_TRUE(pacer.TakeDue(1000 + 954).isEmpty()) << "11 bytes need 955 us";
    EXPECT_EQ(pacer.TakeDue(1000 + 955).size(), 11);
    EXPECT_EQ(pacer.NextDue(), 1000 + 1910);
}

TEST(LinePacer, BytesHandedOverAsOfThePastWaitForTheLine)
{
    LinePacer pacer(115200);
    pacer.Queue(QByteArray(11, 'a'), 1000);
    EXPECT_EQ(pacer.TakeDue(1955).size(), 11);
    // Handed over later, as of a time when the line still carried the first burst.
    pacer.Queue(QByteArray(11, 'b'), 1500);
    EXPECT_TRUE(pacer.TakeDue(1955 + 954).isEmpty());
    qint64 due = 0;
    EXPECT_EQ(pacer.TakeDue(5000, &due).size(), 11);
    EXPECT_EQ(due, 1955 + 955) << "the second burst follows the first on the line";
}

// The exchange's round trip on the test's clock at 115200 baud: an 11-byte question
// written by the server at 1000 us, a 13-byte answer. However late the exchange reads
// the question and takes it, the answer's bytes are due where an ideal line would
// deliver them, counting from the server's write; no byte is early, and what is late
// is the exchange's own share.
struct RoundTripCase
{
    const char *what;
    qint64 readDelay; // the exchange reads the question this long after the write
    qint64 takeLate;  // and takes it this long after its last byte arrived
    qint64 writeLate; // and writes each answer slice this long after it is due
};

void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.what;
}

class ExchangeRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(ExchangeRoundTrip, AnswerDueFromTheServersWrite)
{
    const RoundTripCase c = GetParam();
    constexpr qint64 written = 1000;
    constexpr qint64 arrived = written + 955;     // 11 bytes at 115200
    constexpr qint64 firstSlice = arrived + 955;  // 11 of the 13 answer bytes
    constexpr qint64 lastSlice = arrived + 1129;  // all 13
    ExchangeLine line(115200);
    line.SetRecording(true);
    line.Received(QByteArray(11, 'q'), written, written + c.readDelay);

    qint64 at = 0;
    EXPECT_TRUE(line.TakeArrived(arrived - 1, &at).isEmpty()) << "the question's last byte is not there yet";
    const qint64 taken = qMax(arrived, written + c.readDelay) + c.takeLate;
    ASSERT_EQ(line.TakeArrived(taken, &at).size(), 11);
    EXPECT_EQ(at, arrived);
    line.Answer(QByteArray(13, 'a'), at, taken);

    // Each slice is written when due (or later, when the exchange is late).
    EXPECT_TRUE(line.TakeDue(firstSlice - 1).isEmpty());
    const qint64 first = qMax(firstSlice + c.writeLate, taken);
    EXPECT_EQ(line.TakeDue(first).size(), 11);
    if (first < lastSlice) {
        EXPECT_TRUE(line.TakeDue(lastSlice - 1).isEmpty()) << "no byte before its time";
    }
    const qint64 last = qMax(lastSlice + c.writeLate, first);
    EXPECT_EQ(line.TakeDue(last).size(), 2);

    const pabxsim::LineLateness late = line.TakeLateness();
    EXPECT_EQ(late.readDelays, std::vector<qint64>{c.readDelay});
    EXPECT_EQ(late.answersLate, std::vector<qint64>{last - lastSlice}) << "the exchange's share, and only that";
}

INSTANTIATE_TEST_SUITE_P(
    Line, ExchangeRoundTrip,
    ::testing::Values(RoundTripCase{"on time", 0, 0, 0},
                      RoundTripCase{"read late while the line still carries the question", 300, 0, 0},
                      RoundTripCase{"taken late", 0, 400, 0},
                      RoundTripCase{"read after the whole question arrived", 1500, 0, 0},
                      RoundTripCase{"taken so late that the answer's first slice is due", 0, 1200, 0},
                      RoundTripCase{"slices written late", 200, 100, 150}),
    testsupport::NameByWhat());

TEST(ExchangeLine, QuestionsAndAnswersDatedBackWaitForTheLine)
{
    ExchangeLine line(115200);
    line.Received(QByteArray(11, 'q'), 1000, 1000);
    qint64 at = 0;
    ASSERT_EQ(line.TakeArrived(1955, &at).size(), 11);
    // A second question, written while the first was still on the line but read only
    // after the exchange had taken the first: it arrives after the first.
    line.Received(QByteArray(11, 'r'), 1100, 2000);
    EXPECT_TRUE(line.TakeArrived(1955 + 954, &at).isEmpty());
    ASSERT_EQ(line.TakeArrived(1955 + 955, &at).size(), 11);
    EXPECT_EQ(at, 1955 + 955);

    // A broadcast went out after that question arrived: the answer follows it.
    line.Send(QByteArray(11, 'b'), 2000);
    EXPECT_EQ(line.TakeDue(2955).size(), 11);
    line.Answer(QByteArray(11, 'a'), 2100, 3000);
    EXPECT_TRUE(line.TakeDue(2955 + 954).isEmpty());
    EXPECT_EQ(line.TakeDue(2955 + 955).size(), 11);
}

// A server that stopped reading left answers waiting; a question it sends meanwhile is
// answered no earlier than its own end plus the answer's own line time, however much
// of the backlog is still to go.
TEST(ExchangeLine, AnAnswerBehindAStalledBacklogIsDueFromItsOwnQuestion)
{
    ExchangeLine line(115200);
    line.Send(QByteArray(2000, 'b'), 0); // due by 174 ms, not read until 501 ms
    line.Received(QByteArray(11, 'q'), 500000, 500000);
    qint64 at = 0;
    ASSERT_EQ(line.TakeArrived(500955, &at).size(), 11);
    line.Answer(QByteArray(13, 'a'), at, 500955);
    QByteArray backlog;
    for (QByteArray slice = line.TakeDue(501000); !slice.isEmpty(); slice = line.TakeDue(501000))
        backlog += slice;
    EXPECT_EQ(backlog, QByteArray(2000, 'b')) << "the backlog goes as fast as it is read, and only the backlog";
    EXPECT_TRUE(line.TakeDue(500955 + 954).isEmpty());
    EXPECT_EQ(line.TakeDue(500955 + 955).size(), 11);
    EXPECT_TRUE(line.TakeDue(500955 + 1128).isEmpty());
    EXPECT_EQ(line.TakeDue(500955 + 1129).size(), 2);
}

TEST(ExchangeLine, AQuestionIsNeverDatedBeforeTheLastAnswersEnd)
{
    ExchangeLine line(115200);
    line.Received(QByteArray(11, 'q'), 1000, 1000);
    qint64 at = 0;
    ASSERT_EQ(line.TakeArrived(1955, &at).size(), 11);
    line.Answer(QByteArray(11, 'a'), at, 1955);
    ASSERT_EQ(line.TakeDue(2910).size(), 11); // the answer's end
    // Read at 5000, estimated as written at 2000: the server had the answer only at 2910.
    line.Received(QByteArray(11, 'r'), 2000, 5000);
    EXPECT_TRUE(line.TakeArrived(2910 + 954, &at).isEmpty()) << "taken before the line carried it";
    ASSERT_EQ(line.TakeArrived(2910 + 955, &at).size(), 11);
    EXPECT_EQ(at, 2910 + 955);
    // A broadcast's end is no answer's: a question may cross it on the line.
    line.Send(QByteArray(11, 'b'), 6000);
    ASSERT_EQ(line.TakeDue(6955).size(), 11);
    line.Received(QByteArray(11, 's'), 6500, 7000);
    ASSERT_EQ(line.TakeArrived(6500 + 955, &at).size(), 11);
}

// The handheld's side on the test's clock, through the line loop's own step: a request
// is taken only once its last byte has arrived at the line rate, and its answer's last
// byte is due its own line time after that, however late the exchange took it.
struct InfraredCase {
    const char *what;
    int baud;
    bool blockWrite; // the system block written (85 bytes on the wire), else the login
    qint64 takeLate; // the exchange takes what arrived this long after it is due
};

void PrintTo(const InfraredCase &c, std::ostream *os)
{
    *os << c.what;
}

class InfraredRoundTrip : public ::testing::TestWithParam<InfraredCase>
{
protected:
    struct Trip {
        QByteArray answer;
        qint64 handledAt = -1;  // when the exchange had handled the request
        qint64 answeredAt = -1; // when the answer's last slice was due
    };
    // The request written at `at`; the line's step and slices on the test's clock.
    Trip RoundTrip(const QByteArray &request, qint64 at, qint64 takeLate)
    {
        Trip trip;
        line.Received(request, at, at);
        qint64 now = at;
        for (int guard = 0; guard < 10000 && (line.Arriving() > 0 || line.HasPending()); ++guard) {
            qint64 next = LLONG_MAX;
            if (line.Arriving() > 0)
                next = line.NextArrival() + takeLate;
            if (line.HasPending())
                next = qMin(next, line.NextDue());
            now = qMax(now, next);
            const unsigned handled = exchange.requestsHandled();
            if (line.Arriving() > 0 && now >= line.NextArrival() + takeLate)
                pabxsim::LineLoop::HandOver(line, exchange, now);
            if (exchange.requestsHandled() > handled)
                trip.handledAt = now;
            for (QByteArray slice = line.TakeDue(now); !slice.isEmpty(); slice = line.TakeDue(now)) {
                trip.answer += slice;
                trip.answeredAt = now;
            }
        }
        return trip;
    }

    pabxsim::ir::IrExchange exchange{-1};
    ExchangeLine line{GetParam().baud};
};

TEST_P(InfraredRoundTrip, AnswerDueFromTheRequestsEnd)
{
    using pabxsim::ir::IrExchange;
    const InfraredCase c = GetParam();
    const LinePacer pacer(c.baud);
    const QByteArray login = IrExchange::encode(QByteArray("\x01\x00\x00\x00\x12\x34", 6));
    const QByteArray loggedIn("\x81\x01", 2);
    if (c.blockWrite) {
        ASSERT_EQ(RoundTrip(login, 1000, 0).answer.mid(2, 2), loggedIn);
    }
    const QByteArray request = c.blockWrite ? IrExchange::encode(pabxsim::ir::IrStore().system) : login;
    const qint64 written = 1'000'000;
    const qint64 arrived = written + pacer.LineMicros(request.size());
    const Trip trip = RoundTrip(request, written, c.takeLate);
    if (c.blockWrite) {
        EXPECT_EQ(trip.answer, IrExchange::encode(QByteArray("\xB2\x00", 2)));
    } else {
        EXPECT_EQ(trip.answer.mid(2, 2), loggedIn) << trip.answer.toHex().toStdString();
    }
    EXPECT_GE(trip.handledAt, arrived) << "taken before its last byte had arrived";
    EXPECT_LE(trip.handledAt, arrived + c.takeLate);
    EXPECT_EQ(trip.answeredAt, qMax(arrived + pacer.LineMicros(trip.answer.size()), trip.handledAt))
        << "the answer's own line time from the request's end";
}

INSTANTIATE_TEST_SUITE_P(
    Line, InfraredRoundTrip,
    ::testing::Values(InfraredCase{"login at 9600", 9600, false, 0},
                      InfraredCase{"system block written at 9600", 9600, true, 0},
                      InfraredCase{"system block written at 9600 and taken late", 9600, true, 3000},
                      InfraredCase{"login at 115200", 115200, false, 0},
                      InfraredCase{"system block written at 115200 and taken late", 115200, true, 400}),
    testsupport::NameByWhat());

TEST(RunDelay, OnlyAWaitBetweenTheWakeUpAndTheRunningCounts)
{
    using pabxsim::RunCounters;
    using pabxsim::RunDelay;
    const RunCounters before{5000, 10, 7, 3};
    struct Case {
        const char *what;
        RunCounters after;
        qint64 counted;
    };
    const Case cases[] = {
        {"slept, woke and waited 400 us for a processor", {5400, 11, 8, 3}, 400},
        {"slept and ran again at once", {5000, 11, 8, 3}, 0},
        {"preempted before the sleep or after the wake-up", {5400, 12, 8, 4}, -1},
        {"never slept: the bytes were there, but it lost the processor", {5400, 11, 7, 4}, -1},
        {"never left the processor", {5000, 10, 7, 3}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunDelay::WaitAfterWakeUp(before, c.after), c.counted) << c.what;
    RunCounters mine;
    RunDelay own;
    if (own.Read(&mine)) {
        EXPECT_GE(mine.switchesIn, 1) << "this thread runs";
        EXPECT_GE(mine.waitedMicros, 0);
    }
}

TEST(WakeMargin, CoversLateWakeUpsAtOnceAndLetsGoSlowly)
{
    using pabxsim::WakeMargin;
    WakeMargin margin;
    EXPECT_EQ(margin.Micros(), WakeMargin::kLeast) << "a quiet machine: a short watch";
    margin.Woke(1000, 1000 + 250);
    EXPECT_GE(margin.Micros(), 250 + WakeMargin::kSpare) << "the next slice is on time after a late wake-up";
    margin.Woke(1000, 1000 + 5000);
    EXPECT_EQ(margin.Micros(), WakeMargin::kMost) << "never a watch of a whole slice";
    margin.Woke(1000, 1010);
    EXPECT_GT(margin.Micros(), WakeMargin::kMost / 2) << "one prompt wake-up says little";
    for (int k = 0; k < 200; ++k)
        margin.Woke(1000, 1010);
    EXPECT_EQ(margin.Micros(), WakeMargin::kLeast) << "prompt wake-ups bring it back down";
}

} // namespace
