// The substitute's line timing on a clock of the test's own: no byte is handed to the
// line before a real line would have delivered it, and none is held much longer.
#include "pabxsim/line/LinePacer.h"

#include <QList>
#include <gtest/gtest.h>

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
};

// Runs the pacer on the test's clock and checks each byte against an ideal line, on
// which byte i ends max(queued_i, end_{i-1}) + 10 / baud seconds.
void Check(const PacerCase &c)
{
    LinePacer pacer(c.baud);
    QList<qint64> queued; // per byte, when it was handed over
    QList<qint64> out;    // per byte, when the line got it
    int next = 0;
    qint64 now = 0;
    for (int guard = 0; guard < 100000 && (next < c.bursts.size() || pacer.HasPending()); ++guard) {
        qint64 wake = next < c.bursts.size() ? c.bursts[next].at : LLONG_MAX;
        if (pacer.HasPending())
            wake = qMin(wake, pacer.NextDue());
        now = qMax(now, wake);
        while (next < c.bursts.size() && c.bursts[next].at <= now) {
            pacer.Queue(QByteArray(c.bursts[next].bytes, 'x'), now);
            for (int k = 0; k < c.bursts[next].bytes; ++k)
                queued.append(c.bursts[next].at);
            ++next;
        }
        for (QByteArray slice = pacer.TakeDue(now); !slice.isEmpty(); slice = pacer.TakeDue(now)) {
            if (c.baud > 0) {
                EXPECT_LE(slice.size(), pacer.SliceBytes()) << c.what;
            }
            int taken = int(slice.size());
            if (c.lineTakes > 0 && taken > c.lineTakes) {
                taken = c.lineTakes;
                pacer.Unsent(slice.mid(taken));
            }
            for (int k = 0; k < taken; ++k)
                out.append(now);
            if (taken < slice.size())
                break; // the line is full for now
        }
    }
    ASSERT_EQ(out.size(), queued.size()) << c.what;
    double end = 0;
    const double bit = c.baud > 0 ? 1e7 / c.baud : 0;
    for (int i = 0; i < out.size(); ++i) {
        end = qMax(double(queued[i]), end) + bit;
        EXPECT_GE(double(out[i]), end - 1e-6) << c.what << ": byte " << i << " early";
        if (c.lineTakes == 0) {
            EXPECT_LE(double(out[i]), end + LinePacer::kSliceMicros) << c.what << ": byte " << i << " held back";
        }
    }
}

class LinePacerCases : public ::testing::TestWithParam<PacerCase>
{};

TEST_P(LinePacerCases, NoByteEarly)
{
    Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Line, LinePacerCases,
    ::testing::Values(PacerCase{"one frame at 115200", 115200, {{0, 23}}},
                      PacerCase{"a long answer at 115200", 115200, {{500, 2000}}},
                      PacerCase{"more bytes while the line is busy carry on the burst", 115200,
                                {{0, 100}, {300, 50}, {5000, 30}}},
                      PacerCase{"bytes after the line fell idle start a new burst", 115200, {{0, 10}, {50000, 10}}},
                      PacerCase{"9600 baud", 9600, {{0, 40}, {1000, 5}}},
                      PacerCase{"a line that takes part of each slice", 115200, {{0, 200}}, 3},
                      PacerCase{"unpaced: everything at once", 0, {{7, 500}, {9, 1}}}),
    [](const ::testing::TestParamInfo<PacerCase> &info) { return std::to_string(info.index); });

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

} // namespace
