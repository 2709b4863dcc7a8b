// What the provider page checks before it changes the record: half-hour rounding,
// band order and overlap, band times, sorted insertion and new or updated providers.
#include "lcr/ProviderRules.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <gtest/gtest.h>

using namespace LcrRules;
using lcrtest::band;

namespace {
qint32 at(int h, int m)
{
    return LcrTime::Make(h, m);
}

QString hhmm(qint32 v)
{
    int h = 0, m = 0;
    LcrTime::Split(v, &h, &m);
    return QString::asprintf("%02d:%02d", h, m);
}

// The whole check a new band goes through on the page.
BandCheck checkBand(int h1, int m1, int h2, int m2, const LcrBandList &list, QString *stored = nullptr)
{
    qint32 s = at(h1, m1), e = at(h2, m2);
    BandCheck c = CheckNewBand(s, e, list);
    if (c == BandCheck::Accepted)
        c = ValidateBandTimes(&s, &e);
    if (stored)
        *stored = hhmm(s) + "-" + hhmm(e);
    return c;
}
} // namespace

TEST(ProviderRules, RoundingGoesToTheNearestHalfHour)
{
    const struct {
        int h, m;
        int hour, minute;
        bool nextDay;
    } cases[] = {
        {8, 0, 8, 0, false},   {8, 15, 8, 0, false},  {8, 16, 8, 30, false}, {8, 45, 8, 30, false},
        {8, 46, 9, 0, false},  {9, 50, 10, 0, false}, {23, 45, 23, 30, false}, {23, 46, 0, 0, true},
        {23, 59, 0, 0, true},  {0, 10, 0, 0, false},
    };
    for (const auto &c : cases) {
        const HalfHour r = RoundToHalfHour(at(c.h, c.m));
        EXPECT_EQ(r.hour, c.hour) << c.h << ":" << c.m;
        EXPECT_EQ(r.minute, c.minute) << c.h << ":" << c.m;
        EXPECT_EQ(r.nextDay, c.nextDay) << c.h << ":" << c.m;
    }
}

TEST(ProviderRules, NewBandsAreRoundedOrderedAndRefusedWhenWrong)
{
    const struct {
        int h1, m1, h2, m2;
        BandCheck expected;
        const char *stored; // what an accepted band holds
    } cases[] = {
        {8, 10, 9, 50, BandCheck::Accepted, "08:00-10:00"},
        {22, 0, 0, 0, BandCheck::Accepted, "22:00-00:00"},  // to the end of the day
        {0, 0, 0, 0, BandCheck::Accepted, "00:00-00:00"},   // the whole day
        {0, 0, 0, 30, BandCheck::Accepted, "00:00-00:30"},  // its first half-hour
        {23, 40, 23, 50, BandCheck::Accepted, "23:30-00:00"},
        {10, 0, 0, 30, BandCheck::StartAfterEnd, nullptr},  // the order check comes first
        {0, 30, 0, 30, BandCheck::SameTimes, nullptr},
        {9, 0, 8, 0, BandCheck::StartAfterEnd, nullptr},
        {8, 5, 8, 10, BandCheck::SameTimes, nullptr},       // both round to 08:00
        // A start past 23:45 rounds to midnight: the end of the day, never the
        // beginning of a band that would then cover the whole day.
        {23, 50, 0, 0, BandCheck::SameTimes, nullptr},
        {23, 46, 23, 59, BandCheck::SameTimes, nullptr},
        {23, 50, 10, 0, BandCheck::StartAfterEnd, nullptr},
    };
    for (const auto &c : cases) {
        QString stored;
        const BandCheck got = checkBand(c.h1, c.m1, c.h2, c.m2, {}, &stored);
        const QString name = QString::asprintf("%02d:%02d-%02d:%02d", c.h1, c.m1, c.h2, c.m2);
        EXPECT_EQ(int(got), int(c.expected)) << name.toStdString();
        if (c.stored && got == BandCheck::Accepted) {
            EXPECT_EQ(stored, QString::fromLatin1(c.stored)) << name.toStdString();
        }
    }
    // The direct rule for an end of 00:30 after another start.
    qint32 s = at(10, 0), e = at(0, 30);
    EXPECT_EQ(ValidateBandTimes(&s, &e), BandCheck::BadBand);
    EXPECT_EQ(BandCheckText(BandCheck::BadBand), "La fascia oraria non è corretta!");
}

TEST(ProviderRules, BandsMayTouchButNotOverlap)
{
    const LcrBandList list = {band(10, 0, 12, 0, 0.1f), band(22, 0, 0, 0, 0.1f)};
    const struct {
        int h1, m1, h2, m2;
        BandCheck expected;
    } cases[] = {
        {12, 0, 14, 0, BandCheck::Accepted}, {8, 0, 10, 0, BandCheck::Accepted},
        {11, 0, 13, 0, BandCheck::Overlap},  {8, 0, 18, 0, BandCheck::Overlap},
        {23, 0, 0, 0, BandCheck::Overlap},   {0, 0, 0, 0, BandCheck::Overlap}, // the whole day covers both
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(checkBand(c.h1, c.m1, c.h2, c.m2, list)), int(c.expected)) << c.h1 << ":" << c.m1;
}

TEST(ProviderRules, SortedInsertionKeepsTimeOrderWithMidnightLast)
{
    LcrBandList list;
    InsertBandSorted(list, band(22, 0, 0, 0, 0.1f));
    InsertBandSorted(list, band(10, 0, 12, 0, 0.2f));
    InsertBandSorted(list, band(12, 0, 14, 0, 0.3f));
    InsertBandSorted(list, band(0, 0, 8, 0, 0.4f));
    QStringList order;
    for (const LcrBand &b : list)
        order << hhmm(b.start);
    EXPECT_EQ(order, (QStringList{"00:00", "10:00", "12:00", "22:00"}));
}

TEST(ProviderRules, NewAndUpdatedProvidersAreChecked)
{
    CLcrDocument doc;
    lcrtest::setProvider(doc, 0, "Alfa", "1055");
    lcrtest::setProvider(doc, 2, "Gamma", "1077");
    int slot = -1;
    const struct {
        QString name, prefix;
        ProviderCheck expected;
    } cases[] = {
        {"Beta", "", ProviderCheck::NoPrefix},
        {"Beta", "1055", ProviderCheck::SamePrefix},
        {"Alfa", "1066", ProviderCheck::SameName},
        {"Gamma", "1055", ProviderCheck::SamePrefix}, // slot 0's prefix is met before slot 2's name
        {"Alfa", "1055", ProviderCheck::SameName},    // one slot matching both: the name
        {"", "1066", ProviderCheck::SameName},        // a free slot's empty name
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(CheckNewProvider(doc, c.name, c.prefix, &slot)), int(c.expected)) << c.name.toStdString();
    ASSERT_EQ(CheckNewProvider(doc, "Beta", "1066", &slot), ProviderCheck::Accepted);
    EXPECT_EQ(slot, 1);

    for (int i = 0; i < kLcrProviders; ++i)
        if (!doc.providers[i].InUse())
            lcrtest::setProvider(doc, i, QString("P%1").arg(i), QString("20%1").arg(i));
    EXPECT_EQ(CheckNewProvider(doc, "Nuovo", "3000", &slot), ProviderCheck::NoFreeSlot);

    // An update may keep its own prefix but not take another provider's.
    EXPECT_EQ(CheckUpdatedProvider(doc, 0, doc.providers[0].name, "1055"), ProviderCheck::Accepted);
    EXPECT_EQ(CheckUpdatedProvider(doc, 0, doc.providers[0].name, "1077"), ProviderCheck::SamePrefix);
    EXPECT_EQ(CheckUpdatedProvider(doc, 0, doc.providers[0].name, "9999"), ProviderCheck::Accepted);
}

// A record a file brought: each provider in use whose name a lower one or a free slot
// has is renamed, so that every one of them then passes the page's update check.
TEST(ProviderRules, RepeatedNamesOfARecordAreMadeUnique)
{
    const QString longName = "Telecomunicazioni_Srl"; // 21 characters: the whole field
    const struct {
        const char *what;
        QStringList names;    // slot by slot; a name without prefix is a free slot's
        QStringList expected; // names afterwards
        int told;
    } cases[] = {
        {"none repeated", {"Tim", "Wind", "", "", "", ""}, {"Tim", "Wind", "", "", "", ""}, 0},
        {"the later one renamed", {"Tim", "Wind", "Tim", "", "", ""}, {"Tim", "Wind", "Tim_1", "", "", ""}, 1},
        {"past a name taken", {"Tim", "Tim_1", "Tim", "Tim", "", ""}, {"Tim", "Tim_1", "Tim_2", "Tim_3", "", ""}, 2},
        {"a free slot's name", {"Wind", "free:Wind", "", "", "", ""}, {"Wind_1", "Wind", "", "", "", ""}, 1},
        {"cut to the field",
         {longName, longName, "", "", "", ""},
         {longName, "Telecomunicazioni_S_1", "", "", "", ""},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CLcrDocument doc;
        for (int i = 0; i < kLcrProviders; ++i) {
            QString name = c.names[i];
            const bool free = name.startsWith("free:") || name.isEmpty();
            lcrtest::setProvider(doc, i, name.remove("free:"), free ? QString() : QString("10%1").arg(i));
        }
        const QStringList told = MakeNamesUnique(doc, 21);
        QStringList names;
        for (const LcrProvider &p : doc.providers)
            names << p.name;
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(told.size(), c.told);
        for (int i = 0; i < kLcrProviders; ++i) {
            if (doc.providers[i].InUse()) {
                EXPECT_EQ(CheckUpdatedProvider(doc, i, doc.providers[i].name, doc.providers[i].prefix),
                          ProviderCheck::Accepted)
                    << i;
            }
        }
    }
}

TEST(ProviderRules, CostDigitsAreTenThousandths)
{
    EXPECT_FLOAT_EQ(CostFromDigits("01234"), 0.1234f);
    EXPECT_FLOAT_EQ(CostFromDigits("99999"), 9.9999f);
    EXPECT_FLOAT_EQ(CostFromDigits("00000"), 0.0f);
    EXPECT_FLOAT_EQ(CostFromDigits("00500"), 0.05f);
}
