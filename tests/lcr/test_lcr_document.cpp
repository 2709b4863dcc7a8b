/*
 * Covers the tariff record held in memory: resetting it, finding a band list by its indexes,
 * copying lists and packing times. The record and the charts are separate objects, the charts only
 * pointing at the record, so changing one does not bring the other up to date. Lists are reached
 * either by a running number or by day type, provider and category, and both ways must lead to the
 * same list.
 */
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"
#include "tests/lcr/LcrTestSupport.h"

#include <gtest/gtest.h>

using lcrtest::band;

TEST(LcrDocument, ResetEmptiesEverySlotAndBufferAndRestoresDefaults)
{
    CLcrDocument doc;
    for (int p = 0; p < kLcrProviders; ++p) {
        lcrtest::setProvider(doc, p, "P", "10" + QString::number(p));
        for (int l = 0; l < 12; ++l)
            doc.providers[p].List(l).append(band(8, 0, 9, 0, 0.1f));
        doc.colours[p] = {1, 2, 3};
    }
    // List 11 is the last one, Sunday mobile, so a reset that stops early is noticed.
    doc.providerClipboard.List(11).append(band(1, 0, 2, 0, 0.2f));
    doc.weekClipboard[2].append(band(1, 0, 2, 0, 0.2f));
    doc.bandListClipboard.append(band(1, 0, 2, 0, 0.2f));
    doc.providerCopied = doc.weekCopied = doc.bandListCopied = true;
    doc.legendProvider = 3;
    doc.currentProvider = 4;
    doc.currentCategory = 2;
    doc.currentDayType = 1;

    doc.Reset();

    // Equality proves only what the comparison looks at, so the fields are also checked one by one
    // below.
    EXPECT_EQ(doc, CLcrDocument());
    for (const LcrProvider &p : doc.providers) {
        EXPECT_FALSE(p.InUse());
        for (int l = 0; l < 12; ++l)
            EXPECT_TRUE(p.List(l).isEmpty());
    }
    EXPECT_TRUE(doc.bandListClipboard.isEmpty());
    EXPECT_TRUE(doc.weekClipboard[2].isEmpty());
    EXPECT_TRUE(doc.providerClipboard.List(11).isEmpty());
    EXPECT_FALSE(doc.providerCopied || doc.weekCopied || doc.bandListCopied);
    EXPECT_EQ(doc.legendProvider + doc.currentProvider + doc.currentCategory + doc.currentDayType, 0);
    const LcrColour expected[6] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.colours[i], expected[i]) << i;
    EXPECT_EQ(doc.colours[6], doc.colours[7]); // both the light 3-D face colour
}

TEST(LcrDocument, ResetLeavesTheBestProviderTableAlone)
{
    CLcrDocument doc;
    CategoryChartSet charts(&doc);
    lcrtest::setProvider(doc, 0, "A", "1055");
    // 00:00 to 00:00 is the whole day, so provider 0 wins all 48 half hours.
    doc.providers[0].bands[0][0].append(band(0, 0, 0, 0, 0.1f));
    charts.ComputeAll();
    doc.Reset();
    // The table still names provider 0 although its bands are gone. Whoever resets the record must
    // compute or clear the charts separately.
    EXPECT_EQ(lcrtest::rowProviders(charts.GetChart(0), 0), lcrtest::span(0, 47, 0, 0));
}

TEST(LcrDocument, ListNumbersAreDayMajor)
{
    CLcrDocument doc;
    doc.providers[2].bands[1][3].append(band(8, 0, 9, 0, 0.1f)); // Saturday, mobile
    // Number = day type * 4 + category, here 1 * 4 + 3 = 7.
    EXPECT_EQ(doc.providers[2].List(1 * 4 + 3).size(), 1);
    // Addresses are compared: the lookup gives the list in the record, so changes through it reach
    // the document.
    EXPECT_EQ(GetBandListHead(GetProviderDayLists(doc, 1, 2), 3), &doc.providers[2].bands[1][3]);
}

TEST(LcrDocument, ListLookupsRefuseIndexesOutOfRange)
{
    CLcrDocument doc;
    // The indexes used are the first ones out of range: 3 day types, 6 providers, 4 categories.
    EXPECT_EQ(GetProviderDayLists(doc, 3, 0), nullptr);
    EXPECT_EQ(GetProviderDayLists(doc, -1, 0), nullptr);
    EXPECT_EQ(GetProviderDayLists(doc, 0, 6), nullptr);
    EXPECT_EQ(GetBandListHead(GetProviderDayLists(doc, 0, 0), 4), nullptr);
    // Null in gives null out, so the two lookups can be chained with one check at the end.
    EXPECT_EQ(GetBandListHead(static_cast<LcrDayLists *>(nullptr), 0), nullptr);
}

TEST(LcrDocument, CopyBandListReplacesTheTargetInOrder)
{
    LcrBandList src{band(8, 0, 9, 0, 0.1f), band(6, 0, 7, 0, 0.2f)};
    // Longer than the source, so a leftover third band would show. The source is not sorted by
    // time and must stay in its own order.
    LcrBandList dst{band(1, 0, 2, 0, 0.3f), band(2, 0, 3, 0, 0.3f), band(3, 0, 4, 0, 0.3f)};
    EXPECT_TRUE(CopyBandList(&src, &dst));
    EXPECT_EQ(dst, src);
    dst[0].costPerMinute = 9.0f; // a copy, not a share
    EXPECT_FLOAT_EQ(src[0].costPerMinute, 0.1f);

    LcrBandList empty;
    EXPECT_TRUE(CopyBandList(&empty, &dst));
    EXPECT_TRUE(dst.isEmpty());
    EXPECT_FALSE(CopyBandList(nullptr, &dst));
    EXPECT_FALSE(CopyBandList(&src, nullptr));
    // Source and target are the same list here; emptying the target before copying would lose both
    // bands.
    EXPECT_TRUE(CopyBandList(&src, &src));
    EXPECT_EQ(src.size(), 2);
}

TEST(LcrDocument, TimesKeepTheirHourAndMinute)
{
    for (int h : {0, 8, 12, 23})
        for (int m : {0, 15, 30, 59}) {
            // Values no time can have, so a Split() that leaves them unset is noticed.
            int hh = -1, mm = -1;
            ASSERT_TRUE(LcrTime::Split(LcrTime::Make(h, m), &hh, &mm));
            EXPECT_EQ(hh, h);
            EXPECT_EQ(mm, m);
            // Counted from midnight: 23:59 gives 23 * 60 + 59 = 1439.
            EXPECT_EQ(LcrTime::MinuteOfDay(LcrTime::Make(h, m)), h * 60 + m);
        }
}
