// The editing rules the tariff page, the file and the CSV exchange share: bands
// and their overlaps, prefixes typed as text, unique names, renames and copies.
#include "TariffTestSupport.h"

#include <gtest/gtest.h>

using namespace tarifftest;

namespace {

TEST(TariffData, BandChecksCompareClosedRangesOfMinutes)
{
    // The two bands leave 12:01 to 13:59 free between them. 12:01-13:00 fits in that gap, while
    // 12:00-13:00 shares the minute 12:00 with the first band and 13:00-14:00 shares 14:00 with
    // the second, so both of those overlap.
    PrefixTable t;
    t.bands[0] << band(8, 0, 12, 0, 1, 0) << band(14, 0, 15, 0, 1, 0);
    struct Case {
        QTime start, end;
        tariffs::BandCheck expected;
    } cases[] = {
        {QTime(12, 0), QTime(13, 0), tariffs::BandCheck::Overlap},       // starts on an end
        {QTime(12, 1), QTime(13, 0), tariffs::BandCheck::Ok},
        {QTime(13, 0), QTime(14, 0), tariffs::BandCheck::Overlap},       // ends on a start
        {QTime(7, 0), QTime(16, 0), tariffs::BandCheck::Overlap},        // encloses both
        {QTime(9, 0), QTime(10, 0), tariffs::BandCheck::Overlap},        // inside one
        {QTime(10, 0), QTime(10, 0), tariffs::BandCheck::Overlap},
        {QTime(20, 0), QTime(20, 0), tariffs::BandCheck::Ok},            // a band of one minute
        {QTime(19, 0), QTime(18, 0), tariffs::BandCheck::EndBeforeStart},
        {QTime(15, 0, 59), QTime(16, 0), tariffs::BandCheck::Overlap},   // seconds do not count
    };
    // The last case starts at 15:00:59, which counts as 15:00. That is the closing minute of the
    // second band, so it overlaps although the clock time lies 59 seconds past the band's end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString() + "-" + c.end.toString().toStdString());
        EXPECT_EQ(tariffs::CheckBand(t.bands[0], c.start, c.end), c.expected);
    }
    // The check looks at the one day's list it is given: 09:00-10:00 lies inside a Monday band,
    // yet passes against Tuesday's empty list.
    EXPECT_EQ(tariffs::CheckBand(t.bands[1], QTime(9, 0), QTime(10, 0)), tariffs::BandCheck::Ok);
}

TEST(TariffData, BandsGoBeforeTheFirstThatStartsAfterThem)
{
    PrefixTable t;
    // The bands go in out of time order, so position and number differ: 12:01 gets number 1, 08:00
    // gets 2, 18:00 gets 3 and 14:00 gets 4.
    tariffs::InsertBand(&t, 0, band(12, 1, 13, 0, 1, 0));
    tariffs::InsertBand(&t, 0, band(8, 0, 12, 0, 1, 0));
    tariffs::InsertBand(&t, 0, band(18, 0, 23, 59, 1, 0));
    tariffs::InsertBand(&t, 0, band(14, 0, 15, 0, 1, 0));
    EXPECT_EQ(bandTexts(&t, 0), (QStringList{"08:00-12:00", "12:01-13:00", "14:00-15:00", "18:00-23:59"}));
    // Numbers come from the day's counter in the order of insertion.
    EXPECT_EQ(t.bands[0][0]->bandId, 2);
    EXPECT_EQ(t.bands[0][3]->bandId, 3);
    // Four insertions on day 0 leave its counter at 5, the number the next band will get. Day 1
    // has a counter of its own, still at its starting value 1.
    EXPECT_EQ(t.nextBandId[0], 5);
    EXPECT_EQ(t.nextBandId[1], 1);
}

TEST(TariffData, ApplyingADayCopiesItOntoTheRangeOnly)
{
    PrefixTable t;
    t.bands[0] << band(8, 0, 18, 0, 1.5, 10);
    t.bands[1] << band(9, 0, 10, 0, 1, 1);
    t.bands[5] << band(0, 0, 23, 59, 0.5, 5);
    tariffs::ApplyDay(&t, 0, 5, 6); // Monday onto the holidays
    EXPECT_EQ(bandTexts(&t, 1), QStringList{"09:00-10:00"});
    EXPECT_EQ(bandTexts(&t, 5), QStringList{"08:00-18:00"});
    EXPECT_EQ(bandTexts(&t, 6), QStringList{"08:00-18:00"});
    // The band on Saturday is a separate object with Monday's values. Were the pointer shared, an
    // edit to one day would show on the other.
    EXPECT_NE(t.bands[5][0], t.bands[0][0]);
    EXPECT_EQ(t.bands[6][0]->costAtAnswer, 10);
    tariffs::ApplyDay(&t, 5, 5, 6); // Saturday onto Sunday only
    EXPECT_EQ(bandTexts(&t, 6), QStringList{"08:00-18:00"});
    t.bands[1].append(band(20, 0, 21, 0, 1, 1));
    // The range 0 to 6 includes the source day 1 itself. Its two bands must survive the call, so a
    // day may not be emptied before it has been copied from.
    tariffs::ApplyDay(&t, 1, 0, 6);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(bandTexts(&t, d), (QStringList{"09:00-10:00", "20:00-21:00"})) << d;
}

TEST(TariffData, TypedPrefixesBecomeEntriesOnce)
{
    struct Case {
        QString text;
        bool exclude;
        QStringList added;
    } cases[] = {
        {"02,, 06;", true, {"-02", "-06"}},
        {"02,, 06;", false, {"02", "06"}},
        {"02:30", false, {"02:30"}},
        {"02 02 0522", false, {"02", "0522"}},
        {"", false, {}},
        {"-00,-Locali,", false, {"-00", "-Locali"}}, // pasted exclusions stay exclusions
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PrefixTable t;
        // The return value lists what was really added, in typing order, and for a fresh table
        // that equals its entries. Commas, blanks and semicolons separate, and empty pieces
        // between them are dropped; a colon stays part of the prefix.
        EXPECT_EQ(tariffs::AddTextToTable(&t, c.text, c.exclude), c.added);
        EXPECT_EQ(t.entries, c.added);
    }
    PrefixTable t;
    t.entries << "02";
    // A prefix the table already holds is skipped and not reported as added, so a caller can tell
    // from an empty list that nothing changed.
    EXPECT_TRUE(tariffs::AddTextToTable(&t, "02", false).isEmpty());
    EXPECT_EQ(t.entries, QStringList{"02"});
}

TEST(TariffData, NamesAreMadeUniqueWithACounter)
{
    const QStringList taken{"Alfa", "Alfa_1", "Beta"};
    auto isTaken = [&](const QString &n) { return taken.contains(n); };
    EXPECT_EQ(tariffs::UniqueName("Gamma", isTaken), "Gamma");
    // "Alfa" is taken and so is "Alfa_1", so the counter moves on to 2. A free name such as
    // "Gamma" comes back without any suffix.
    EXPECT_EQ(tariffs::UniqueName("Alfa", isTaken), "Alfa_2");
    EXPECT_EQ(tariffs::UniqueName("Beta", isTaken), "Beta_1");
}

TEST(TariffData, NewProvidersGetTheStandardTables)
{
    Providers p{tariffs::NewProvider(4, "Alfa", "1055", "0522")};
    const ProviderRecord *a = p.list[0];
    ASSERT_EQ(a->tables.size(), 2);
    EXPECT_EQ(a->tables[0]->name, "Locali");
    // The last argument, the district prefix, becomes the single entry of the first table. The
    // second table takes "0" and excludes both "00" and the first table by its name.
    EXPECT_EQ(a->tables[0]->entries, QStringList{"0522"});
    EXPECT_EQ(a->tables[1]->name, "Nazionali");
    EXPECT_EQ(a->tables[1]->entries, (QStringList{"0", "-00", "-Locali"}));
    EXPECT_EQ(a->currentTable, a->tables[0]);
    EXPECT_EQ(a->tables[1]->tableId, 2);
    EXPECT_TRUE(tariffs::IsStandardTable(a->tables[0]));
    EXPECT_TRUE(tariffs::IsStandardTable(a->tables[1]));
}

TEST(TariffData, RenamingATableFollowsItsExclusions)
{
    Providers p{provider(1, "Alfa", "")};
    PrefixTable *estero = table(p.list[0], "Estero", {"00"});
    PrefixTable *other = table(p.list[0], "Altro", {"Estero", "-Estero", "-Estero"});
    tariffs::RenameTable(p.list[0], estero, "Mondo");
    EXPECT_EQ(estero->name, "Mondo");
    // In one table the first "-Estero" follows the rename. The plain "Estero" is no exclusion and
    // stays, and so does the second "-Estero".
    EXPECT_EQ(other->entries, (QStringList{"Estero", "-Mondo", "-Estero"}));
}

TEST(TariffData, CopiesAreDeepAndNumberedAfresh)
{
    Providers src{alfa(7), provider(9, "Beta", "1033")};
    src.list[0]->tables[0]->included << "0522";
    src.list[0]->currentTable = src.list[0]->tables[1];
    Providers dst{provider(1, "Vecchio", "")};
    // The copy replaces what the target held, so "Vecchio" is gone, and the numbers 7 and 9 become
    // 1 and 2. The result 3 is the next free provider number.
    EXPECT_EQ(tariffs::CopyProviders(src.list, dst.list), 3);
    ASSERT_EQ(dst.list.size(), 2);
    const ProviderRecord *a = dst.list[0];
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(dst.list[1]->number, 2);
    // The source has a current table and an included prefix; neither is carried over. A copied
    // pointer would lead into the source's tables.
    EXPECT_EQ(a->currentTable, nullptr);
    EXPECT_EQ(a->nextTableId, 3);
    EXPECT_TRUE(a->tables[0]->included.isEmpty());
    EXPECT_EQ(bandTexts(a->tables[0], 0), bandTexts(src.list[0]->tables[0], 0));
    EXPECT_NE(a->tables[0]->bands[0][0], src.list[0]->tables[0]->bands[0][0]);
    // Changing the copy leaves the source alone.
    a->tables[0]->bands[0][0]->costPerMinute = 99;
    EXPECT_EQ(src.list[0]->tables[0]->bands[0][0]->costPerMinute, 12.5);
}

} // namespace
