/*
 * Tests how the cheapest provider is found for each half hour of a day, and how the resulting
 * charts are laid out, clicked and looked up. Most cases put bands into a document, let the chart
 * set compute from it, and compare a row of 48 slots with one built by span(). A slot holds 255
 * before any computation, 6 when no provider covers it, and otherwise the provider's index.
 * Repaints and invalidations go to an owner that only records them.
 */
#include "lcr/CategoryChart.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <gtest/gtest.h>

using lcrtest::band;
using lcrtest::rowProviders;
using lcrtest::span;

namespace {

class BestProvider : public ::testing::Test
{
protected:
    // Declared before the charts, which are given its address, so it is built first and destroyed
    // last.
    CLcrDocument doc;
    CategoryChartSet charts{&doc};
};

// Keeps the chart titles in painting order and counts the invalidations, so a test can tell which
// charts were repainted and how often. A separatorY of -1 means that no header was painted.
struct RecordingOwner : ChartSetOwner {
    QList<QString> painted;
    int invalidated = 0;
    int separatorY = -1;
    void PaintChart(const CategoryChart &chart) override { painted.append(chart.Title()); }
    void PaintHeaderSeparator(int y, int, int) override { separatorY = y; }
    void InvalidatePage() override { ++invalidated; }
};

} // namespace

TEST_F(BestProvider, TableStartsNeverComputed)
{
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(rowProviders(charts.GetChart(c), d), span(0, 47, 255, 255));
}

TEST_F(BestProvider, BandCoversTheHalfHoursFromItsStartToItsEnd)
{
    struct Case {
        int h1, m1, h2, m2, first, last; // last < first: covers nothing
    };
    // Both times drop to the half hour they fall in, and the end slot itself is not covered: 8:15
    // to 9:00 gives slots 16 and 17, and 8:00 to 8:20 gives none. An end that drops to 0:00 counts
    // as midnight, so 0:00 to 0:20 covers the whole day.
    const Case cases[] = {
        {8, 15, 9, 0, 16, 17},  {8, 0, 8, 20, 1, 0},   {23, 0, 0, 0, 46, 47},
        {0, 0, 0, 20, 0, 47},   {0, 0, 0, 0, 0, 47},   {0, 0, 0, 30, 0, 0},
        {8, 0, 18, 0, 16, 35},  {22, 0, 0, 0, 44, 47}, {10, 0, 9, 0, 1, 0},
    };
    for (const Case &c : cases) {
        CategoryChart chart(&doc);
        // Turns the 255 of a new chart into 6, the value expected outside the band.
        chart.ResetSlots();
        chart.ApplyBand(band(c.h1, c.m1, c.h2, c.m2, 0.1f), 0, DaySaturday, 2);
        const QList<int> expected = c.last < c.first ? span(0, 47, 6, 6) : span(c.first, c.last, 2, 6);
        EXPECT_EQ(rowProviders(chart, DaySaturday), expected)
            << c.h1 << ':' << c.m1 << '-' << c.h2 << ':' << c.m2;
        // A band given for Saturday must leave the other days alone.
        EXPECT_EQ(rowProviders(chart, DayWeekday), span(0, 47, 6, 6));
    }
}

// Both providers ask 0.05 from 8:00 to 18:00, slots 16 to 35. Only a lower cost takes a slot from
// its holder, so index 1 keeps it against index 3.
TEST_F(BestProvider, EqualCostsKeepTheLowerProvider)
{
    lcrtest::setProvider(doc, 1, "B", "1055");
    lcrtest::setProvider(doc, 3, "D", "1066");
    doc.providers[3].bands[DayWeekday][CategoryLocal].append(band(8, 0, 18, 0, 0.05f));
    doc.providers[1].bands[DayWeekday][CategoryLocal].append(band(8, 0, 18, 0, 0.05f));
    charts.ComputeAll();
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryLocal), DayWeekday), span(16, 35, 1, 6));
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryLocal), DaySaturday), span(0, 47, 6, 6));
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryNational), DayWeekday), span(0, 47, 6, 6));
}

TEST_F(BestProvider, CheaperBandWinsWhateverTheProviderOrder)
{
    lcrtest::setProvider(doc, 0, "A", "1055");
    lcrtest::setProvider(doc, 4, "E", "1077");
    // Provider 0 covers the whole day; provider 4 is cheaper in the evening.
    doc.providers[0].bands[DaySunday][CategoryMobile].append(band(0, 0, 0, 0, 0.20f));
    // 19:00 is slot 38, so provider 4 takes slots 38 to 47 and provider 0 keeps the rest.
    doc.providers[4].bands[DaySunday][CategoryMobile].append(band(19, 0, 0, 0, 0.10f));
    // Provider 0's own later, cheaper band overlaps its first one in the morning.
    doc.providers[0].bands[DaySunday][CategoryMobile].append(band(6, 0, 8, 0, 0.05f));
    charts.ComputeAll();
    QList<int> expected = span(38, 47, 4, 0);
    const CategoryChart &chart = charts.GetChart(CategoryMobile);
    EXPECT_EQ(rowProviders(chart, DaySunday), expected);
    // The morning band belongs to the provider that already holds those slots, so only the costs
    // can show that it was applied. Slot 12 is 6:00, slot 11 is 5:30 and slot 40 is 20:00.
    EXPECT_FLOAT_EQ(chart.Row(DaySunday).halfHours[12].cost, 0.05f);
    EXPECT_FLOAT_EQ(chart.Row(DaySunday).halfHours[11].cost, 0.20f);
    EXPECT_FLOAT_EQ(chart.Row(DaySunday).halfHours[40].cost, 0.10f);
}

TEST_F(BestProvider, ProvidersWithoutPrefixOrBandsNeverWin)
{
    // Bands but no prefix: ignored although cheapest.
    doc.providers[0].name = "NoPrefix";
    doc.providers[0].bands[DayWeekday][CategoryInternational].append(band(0, 0, 0, 0, 0.01f));
    // Prefix but no bands.
    lcrtest::setProvider(doc, 1, "Empty", "1088");
    lcrtest::setProvider(doc, 2, "C", "1099");
    doc.providers[2].bands[DayWeekday][CategoryInternational].append(band(12, 0, 13, 0, 0.5f));
    charts.ComputeAll();
    // 12:00 to 13:00 is slots 24 and 25. The band at 0.01 covers the whole day but has no prefix
    // behind it, so the rest stays at 6.
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryInternational), DayWeekday), span(24, 25, 2, 6));
}

// A band alone does not put a provider in use. The rows still go from 255 to 6, which shows that
// the computation ran.
TEST_F(BestProvider, NoProviderInUseLeavesEverySlotEmpty)
{
    doc.providers[5].bands[DayWeekday][CategoryLocal].append(band(0, 0, 0, 0, 0.01f));
    charts.ComputeAll();
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(rowProviders(charts.GetChart(c), d), span(0, 47, 6, 6));
}

TEST_F(BestProvider, ComputationDiscardsHandEdits)
{
    lcrtest::setProvider(doc, 0, "A", "1055");
    doc.providers[0].bands[DayWeekday][CategoryNational].append(band(0, 0, 0, 0, 0.1f));
    charts.ComputeAll();
    // One edit empties a slot that provider 0 covers, the other fills a slot nobody covers. Both
    // must be undone by the second computation.
    charts.GetChart(CategoryNational).Row(DayWeekday).halfHours[5].provider = 6;
    charts.GetChart(CategoryLocal).Row(DaySunday).halfHours[5].provider = 0;
    charts.ComputeAll();
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryNational), DayWeekday), span(0, 47, 0, 0));
    EXPECT_EQ(rowProviders(charts.GetChart(CategoryLocal), DaySunday), span(0, 47, 6, 6));
}

TEST_F(BestProvider, ComputationRepaintsEveryChartAndInvalidatesThePage)
{
    RecordingOwner owner;
    charts.SetOwner(&owner);
    charts.ComputeAll();
    EXPECT_EQ(owner.painted, (QList<QString>{"Locali", "Nazionali", "Internazionali", "Cellulari"}));
    EXPECT_EQ(owner.invalidated, 4);
}

// The band grid's worked example: a 565 x 465 client area gives the chart set (5, 5, 560, 325).
TEST_F(BestProvider, LayoutFollowsTheWorkedExample)
{
    charts.Layout(5, 5, 560, 325);
    // The width is 560 - 5 = 555, and 555 / 6 = 92.5 for the labels. The other 462.5 over 24 hours
    // gives 19.27 each, and the height of 320 / 25 gives 12.8.
    EXPECT_DOUBLE_EQ(charts.LabelWidth(), 92.5);
    EXPECT_NEAR(charts.HourWidth(), 19.2708333, 1e-6);
    EXPECT_DOUBLE_EQ(charts.HeaderHeight(), 12.8);
    const CategoryChart &first = charts.GetChart(0);
    // 5 + 12.8 = 17.8 is cut to 17. Each chart is 307.2 / 4 = 76.8 high, so the first ends at
    // 94.6, cut to 94.
    EXPECT_EQ(first.Area(), (LcrRect{5, 17, 560, 94}));
    const auto &row0 = first.Row(0).halfHours;
    // A half hour is 9.635 wide and is counted from the already cut 97: 106.6 gives 106, and the
    // last slot ends at 559.5, cut to 559. Neighbouring slots share their edge.
    EXPECT_EQ(row0[0].rect, (LcrRect{97, 35, 106, 53}));
    EXPECT_EQ(row0[1].rect, (LcrRect{106, 35, 116, 53}));
    EXPECT_EQ(row0[47].rect, (LcrRect{549, 35, 559, 53}));
    EXPECT_EQ(first.Row(1).halfHours[0].rect, (LcrRect{97, 53, 106, 71}));
    EXPECT_EQ(first.Row(2).halfHours[0].rect, (LcrRect{97, 71, 106, 89}));
    // The four charts share the height below the header equally and follow each other.
    EXPECT_EQ(charts.GetChart(1).Area(), (LcrRect{5, 94, 560, 171}));
    EXPECT_EQ(charts.GetChart(3).Area().bottom, 325);

    RecordingOwner owner;
    charts.SetOwner(&owner);
    charts.Paint();
    EXPECT_EQ(owner.separatorY, 17);
    EXPECT_EQ(owner.painted.size(), 4);
}

TEST_F(BestProvider, ClicksReachTheFirstChartUnderThePoint)
{
    charts.Layout(5, 5, 560, 325);
    RecordingOwner owner;
    charts.SetOwner(&owner);
    lcrtest::setProvider(doc, 2, "C", "1055");
    // A left click assigns this provider.
    doc.legendProvider = 2;

    // The edges belong to the area: both corners are hit, and one pixel beyond is not.
    EXPECT_TRUE(charts.HitTest(5, 5));
    EXPECT_TRUE(charts.HitTest(560, 325));
    EXPECT_FALSE(charts.HitTest(561, 100));
    EXPECT_FALSE(charts.HitTest(100, 4));

    // Inside slot 0 of the national Saturday row only.
    const LcrRect r = charts.GetChart(1).Row(DaySaturday).halfHours[0].rect;
    charts.OnLeftButton(0, r.left + 2, r.top + 2);
    QList<int> expected = span(0, 0, 2, 255);
    EXPECT_EQ(rowProviders(charts.GetChart(1), DaySaturday), expected);
    EXPECT_EQ(rowProviders(charts.GetChart(0), DaySaturday), span(0, 47, 255, 255));
    EXPECT_EQ(owner.invalidated, 1);

    // On the border between slots 0 and 1 both change; the right button clears.
    charts.OnLeftButton(0, r.right, r.top + 2);
    // The shared edge lies in both rectangles, so one click sets two slots.
    EXPECT_EQ(rowProviders(charts.GetChart(1), DaySaturday), span(0, 1, 2, 255));
    // Clearing writes 6, not the 255 of a slot never computed.
    charts.OnRightButton(0, r.right, r.top + 2);
    EXPECT_EQ(rowProviders(charts.GetChart(1), DaySaturday), span(0, 1, 6, 255));
    // One invalidation for each of the three clicks, even where two slots changed.
    EXPECT_EQ(owner.invalidated, 3);

    // The shared edge of charts 0 and 1 (y = 94) belongs to chart 0 first.
    const LcrRect area1 = charts.GetChart(1).Area();
    charts.OnRightButton(0, 300, area1.top);
    // The earlier clicks all fell on chart 1, so this title can only come from the last one.
    EXPECT_EQ(owner.painted.last(), "Locali");
}

TEST_F(BestProvider, AssigningAProviderNotInUseWarnsAndChangesNothing)
{
    charts.Layout(5, 5, 560, 325);
    RecordingOwner owner;
    charts.SetOwner(&owner);
    doc.legendProvider = 0; // slot 0 free
    testsupport::clearMessageBoxes();
    const LcrRect r = charts.GetChart(0).Row(0).halfHours[10].rect;
    // The point touches slots 10 and 11, and the provider is checked once for the click, not once
    // per slot.
    charts.OnLeftButton(0, r.right, r.top); // on the border: still one box
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Nessun provider selezionato!");
    EXPECT_EQ(testsupport::messageBoxes()[0].flags, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(rowProviders(charts.GetChart(0), 0), span(0, 47, 255, 255));
    EXPECT_FALSE(charts.GetChart(0).Changed());
    EXPECT_EQ(owner.invalidated, 0);
}

// Charts 0 to 3 and rows 0 to 2 exist, and an index past them gives null. The first check needs a
// run in which no other set is still published.
TEST(BestProviderLookup, PublishedSetAnswersChartAndRowLookups)
{
    EXPECT_EQ(GetCategoryChart(0), nullptr);
    {
        // The inner block ends the set's life before the last check.
        CategoryChartSet set;
        CategoryChartSet::Publish(&set);
        EXPECT_EQ(GetCategoryChart(3), &set.GetChart(3));
        EXPECT_EQ(GetCategoryChart(4), nullptr);
        EXPECT_EQ(GetDayRow(2, GetCategoryChart(1)), &set.GetChart(1).Row(2));
        EXPECT_EQ(GetDayRow(3, GetCategoryChart(1)), nullptr);
    }
    EXPECT_EQ(GetCategoryChart(0), nullptr); // withdrawn when the set goes
}
