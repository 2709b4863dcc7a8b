#include "server/SenderAllowances.h"

#include <gtest/gtest.h>

namespace {

// A burst of one, refilled once a minute: a sender that took its one is remembered
// until the minute is over.
CSenderAllowances OneAMinute()
{
    return CSenderAllowances({CSenderAllowances::Rate{1, 1}, CSenderAllowances::Rate{1, 1}}, 60000);
}

} // namespace

// The table is bounded: past its bound the sender nearest to full again goes (here the
// one that took first), however many addresses come; the others keep what they spent.
TEST(SenderAllowances, TheTableKeepsAtMostItsBoundAndForgetsTheSenderNearestToFullFirst)
{
    CSenderAllowances table = OneAMinute();
    qint64 now = 0;
    for (int n = 0; n < CSenderAllowances::kMaxSenders; ++n)
        ASSERT_EQ(table.Take(QString::number(n), CSenderAllowances::Records, ++now, false), CSenderAllowances::Taken);
    EXPECT_EQ(table.Count(), CSenderAllowances::kMaxSenders);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(table.Take(QStringLiteral("new %1").arg(n), CSenderAllowances::Records, ++now, false),
                  CSenderAllowances::Taken);
    EXPECT_EQ(table.Count(), CSenderAllowances::kMaxSenders);
    EXPECT_EQ(table.WaitFor(QStringLiteral("99"), CSenderAllowances::Records, now), 0) << "the first ones went";
    EXPECT_GT(table.WaitFor(QStringLiteral("100"), CSenderAllowances::Records, now), 0) << "the next ones stay";
    EXPECT_GT(table.WaitFor(QStringLiteral("new 0"), CSenderAllowances::Records, now), 0);
}

// Each program behind an address is allowed what one alone would be, at once; those
// that leave take their part away at once, and what was spent stays spent, refilled at
// the pace of the programs there are: a peer that keeps spending never keeps a count
// it once showed.
TEST(SenderAllowances, ASendersAllowanceIsThatOfItsProgramsNowAndWhatWasSpentStaysSpent)
{
    CSenderAllowances table({CSenderAllowances::Rate{2, 60}, CSenderAllowances::Rate{2, 60}}, 60000);
    const QString pc = QStringLiteral("10.0.0.7");
    auto takes = [&](qint64 at, int programs) {
        int n = 0;
        while (n < 100 && table.Take(pc, CSenderAllowances::Records, at, false, programs) == CSenderAllowances::Taken)
            ++n;
        return n;
    };
    EXPECT_EQ(takes(0, 3), 6);
    // Two of the three left: the six spent are refilled at one program's pace.
    EXPECT_EQ(takes(0, 1), 0);
    EXPECT_EQ(table.WaitFor(pc, CSenderAllowances::Records, 0, 1), 5000);
    EXPECT_EQ(takes(1000, 1), 0);
    EXPECT_EQ(takes(5000, 1), 1);
    EXPECT_EQ(takes(10000, 1), 2);
    // A fourth program coming brings its own at once; all spent, and it gone with two
    // others, the pace is one program's again.
    EXPECT_EQ(takes(10000, 4), 6);
    EXPECT_EQ(table.WaitFor(pc, CSenderAllowances::Records, 10000, 1), 7000);
    EXPECT_EQ(table.Take(pc, CSenderAllowances::Records, 10000, true, 4), CSenderAllowances::PastIt);
    EXPECT_TRUE(table.IsBarred(pc, 10000));
}

// A take may cost more than one (a long client list): it waits until that much is
// refilled; one costing more than the whole burst takes the whole burst, once full.
TEST(SenderAllowances, ATakeCostsWhatItWeighsAndOneHeavierThanTheBurstStillGoes)
{
    CSenderAllowances table({CSenderAllowances::Rate{8, 12}, CSenderAllowances::Rate{8, 12}}, 60000);
    const QString pc = QStringLiteral("10.0.0.7");
    const int lists = CSenderAllowances::Lists;
    EXPECT_EQ(table.Take(pc, lists, 0, false, 1, 3), CSenderAllowances::Taken);
    EXPECT_EQ(table.Take(pc, lists, 0, false, 1, 3), CSenderAllowances::Taken);
    EXPECT_EQ(table.Take(pc, lists, 0, false, 1, 3), CSenderAllowances::PastIt);
    EXPECT_EQ(table.WaitFor(pc, lists, 0, 1, 3), 5000);
    EXPECT_EQ(table.Take(pc, lists, 5000, false, 1, 3), CSenderAllowances::Taken);
    const QString other = QStringLiteral("10.0.0.8");
    EXPECT_EQ(table.WaitFor(other, lists, 0, 1, 20), 0);
    EXPECT_EQ(table.Take(other, lists, 0, false, 1, 20), CSenderAllowances::Taken);
    EXPECT_EQ(table.WaitFor(other, lists, 0, 1, 20), 40000);
    EXPECT_EQ(table.Take(other, lists, 39999, false, 1, 20), CSenderAllowances::PastIt);
    EXPECT_EQ(table.Take(other, lists, 40000, false, 1, 20), CSenderAllowances::Taken);
}

// What may be dropped (a relay of a client's own request) takes only the spare half of
// the burst, never bars, and leaves the other half to what may not: however many come
// first, the sender still has half its burst for those; the spare half is refilled at
// the sender's pace, and a barred sender has none.
TEST(SenderAllowances, WhatMayBeDroppedTakesOnlyTheSpareHalfAndLeavesTheRestToTheOthers)
{
    CSenderAllowances table({CSenderAllowances::Rate{40, 480}, CSenderAllowances::Rate{8, 12}}, 60000);
    const QString pc = QStringLiteral("10.0.0.7");
    const int records = CSenderAllowances::Records;
    struct Case {
        int programs;
        int spare; // of the burst, before the others
    };
    for (const Case c : {Case{1, 20}, Case{4, 80}}) {
        SCOPED_TRACE(c.programs);
        const QString sender = pc + QString::number(c.programs);
        int spare = 0;
        while (spare < 1000 && table.TakeSpare(sender, records, 0, c.programs))
            ++spare;
        EXPECT_EQ(spare, c.spare);
        EXPECT_FALSE(table.IsBarred(sender, 0));
        int rest = 0;
        while (rest < 1000 && table.Take(sender, records, 0, true, c.programs) == CSenderAllowances::Taken)
            ++rest;
        EXPECT_EQ(rest, 40 * c.programs - c.spare) << "the other half is left whole";
        EXPECT_TRUE(table.IsBarred(sender, 0)) << "the one past it bars, as before";
    }
    // Refilled at the pace: 8 a second for one program, none of it while barred.
    const QString fresh = QStringLiteral("10.0.0.9");
    for (int k = 0; k < 20; ++k)
        ASSERT_TRUE(table.TakeSpare(fresh, records, 0));
    EXPECT_FALSE(table.TakeSpare(fresh, records, 0));
    EXPECT_FALSE(table.TakeSpare(fresh, records, 124));
    EXPECT_TRUE(table.TakeSpare(fresh, records, 125));
    EXPECT_FALSE(table.TakeSpare(fresh, records, 125));
    table.Bar(fresh, 1000);
    EXPECT_FALSE(table.TakeSpare(fresh, records, 2000)) << "nothing of a barred sender is repeated";
    EXPECT_TRUE(table.TakeSpare(fresh, records, 61000));
}
