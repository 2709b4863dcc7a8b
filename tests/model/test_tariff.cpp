// Tariff records: known places, prefix-table expansion and matching, provider
// and table choice, and the charge of a call over its time bands.
#include "model/ConfigModel.h"
#include "settings/Utility.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ctime>

namespace {

const QDate kMonday(2026, 12, 14);
const QDate kSunday(2026, 12, 13);

TimeBand *band(const char *start, const char *end, double perMinute, double atAnswer)
{
    auto *b = new TimeBand;
    b->start = QTime::fromString(QString::fromLatin1(start), QStringLiteral("hh:mm"));
    b->end = QTime::fromString(QString::fromLatin1(end), QStringLiteral("hh:mm"));
    b->costPerMinute = perMinute;
    b->costAtAnswer = atAnswer;
    return b;
}

class Tariff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Costing works on the call's own calendar day and clock time; a fixed
        // zone keeps the fixture's dates what they say.
        qputenv("TZ", "Europe/Rome");
        tzset();
        m.ClearProviders();
    }
    void TearDown() override { m.ClearProviders(); }

    ProviderRecord *provider(const char *name, const char *access = "")
    {
        auto *p = new ProviderRecord;
        p->name = QString::fromUtf8(name);
        p->accessPrefix = QString::fromLatin1(access);
        p->number = int(m.GetProviders().size()) + 1;
        m.GetProviders().append(p);
        return p;
    }

    PrefixTable *table(ProviderRecord *p, const char *name, const QStringList &entries)
    {
        auto *t = new PrefixTable;
        t->name = QString::fromUtf8(name);
        t->entries = entries;
        t->tableId = p->nextTableId++;
        p->tables.append(t);
        return t;
    }

    // The day bands of the worked example, on every weekday.
    static void standardBands(PrefixTable *t)
    {
        for (auto &day : t->bands) {
            day.append(band("08:00", "18:00", 1.5, 10));
            day.append(band("18:00", "23:59", 0.6, 5));
        }
    }

    double cost(const char *number, QDate date, const char *start, int seconds, const char *type = "U")
    {
        entry = CallLogEntry();
        entry.type = QString::fromLatin1(type);
        entry.number = QString::fromLatin1(number);
        entry.date = date;
        entry.start = QTime::fromString(QString::fromLatin1(start), QStringLiteral("hh:mm:ss"));
        entry.duration = QTime(0, 0).addSecs(seconds);
        m.ExpandPrefixTables();
        return m.ComputeCallCost(&entry);
    }

    CConfigModel &m = theConfigModel();
    CallLogEntry entry;
};

} // namespace

TEST_F(Tariff, WorkedBandExamples)
{
    standardBands(table(provider("Alfa"), "Mondo", {"Tutti"}));
    // 60 s at 1.5 per minute, 60 s at 0.6, answer 10: 12.1 cents, returned with the 0.005 rounding.
    EXPECT_NEAR(cost("06123", kMonday, "17:59:00", 120), 12.105, 1e-9);
    EXPECT_EQ(entry.band, QStringLiteral("Alfa Mondo"));
    // Starting on the edge: the answer cost of the first band holding it, the rate of the next.
    EXPECT_NEAR(cost("06123", kMonday, "18:00:00", 60), 10 + 0.6 + 0.005, 1e-9);
    // No conversation: the answer cost alone.
    EXPECT_NEAR(cost("06123", kMonday, "09:00:00", 0), 10.005, 1e-9);
    EXPECT_NEAR(cost("06123", kMonday, "19:00:00", 0), 5.005, 1e-9);
}

TEST_F(Tariff, ChargedBandByBandUntilTheCallEnds)
{
    PrefixTable *t = table(provider("Alfa"), "Mondo", {"Tutti"});
    // Listed out of time order, with a gap from 16:00 to 18:00.
    t->bands[0] = {band("14:00", "16:00", 6.0, 30), band("08:00", "12:00", 1.2, 10),
                   band("12:00", "14:00", 3.0, 20), band("18:00", "20:00", 0.6, 5)};
    // 11:00 to 19:00: 1 h at 1.2, 2 h at 3.0, 2 h at 6.0, the gap free, 1 h at 0.6;
    // the answer cost of the band holding the start.
    EXPECT_NEAR(cost("06123", kMonday, "11:00:00", 8 * 3600), 10 + 60 * 1.2 + 120 * 3.0 + 120 * 6.0 + 60 * 0.6 + 0.005,
                1e-9);
    // Starting in the gap: charged from the band it reaches, with that band's answer cost.
    EXPECT_NEAR(cost("06123", kMonday, "17:00:00", 7200), 5 + 60 * 0.6 + 0.005, 1e-9);
    // Entirely in the gap: not costed.
    EXPECT_EQ(cost("06123", kMonday, "16:30:00", 600), 0.0);
}

TEST_F(Tariff, CallCrossingMidnightIsCostedOnBothDays)
{
    PrefixTable *t = table(provider("Alfa"), "Mondo", {"Tutti"});
    t->bands[0] = {band("18:00", "23:59", 0.6, 5)};                           // Monday
    t->bands[1] = {band("00:00", "08:00", 0.3, 7)};                           // Tuesday
    t->bands[6] = {band("18:00", "23:59", 1.2, 4)};                           // Sunday
    // Monday 23:58 for 4 minutes: 2 minutes at Monday's rate, 2 at Tuesday's.
    EXPECT_NEAR(cost("06123", kMonday, "23:58:00", 240), 5 + 2 * 0.6 + 2 * 0.3 + 0.005, 1e-9);
    // Sunday into Monday: the week wraps; Monday has no band before 18:00.
    EXPECT_NEAR(cost("06123", kSunday, "23:59:00", 120), 4 + 1 * 1.2 + 0.005, 1e-9);
    // The last minute of the day belongs to a band that ends at 23:59.
    EXPECT_NEAR(cost("06123", kMonday, "23:59:30", 20), 5 + 20 * 0.6 / 60 + 0.005, 1e-9);
}

TEST_F(Tariff, WeekdaySelectsTheBandList)
{
    PrefixTable *t = table(provider("Alfa"), "Mondo", {"Tutti"});
    t->bands[0] = {band("00:00", "23:59", 1.0, 1)};
    t->bands[6] = {band("00:00", "23:59", 2.0, 2)};
    EXPECT_NEAR(cost("06123", kMonday, "10:00:00", 60), 2.005, 1e-9);
    EXPECT_NEAR(cost("06123", kSunday, "10:00:00", 60), 4.005, 1e-9);
    EXPECT_EQ(cost("06123", kMonday.addDays(1), "10:00:00", 60), 0.0) << "no bands on Tuesday";
}

TEST_F(Tariff, ProviderChoice)
{
    ProviderRecord *a = provider("Alfa");
    ProviderRecord *b = provider("Beta", "1055");
    standardBands(table(a, "Mondo", {"06"}));
    standardBands(table(b, "Roma", {"06"}));
    EXPECT_GT(cost("105506123", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(entry.band, QStringLiteral("Beta Roma"));
    EXPECT_GT(cost("06123", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(entry.band, QStringLiteral("Alfa Mondo"));
    // A carrier prefix that belongs to no provider: not costed, even with a default provider.
    EXPECT_EQ(cost("109906123", kMonday, "09:00:00", 60), 0.0);
    // Incoming, unanswered and empty calls are not costed and keep their band text.
    for (const char *type : {"E", "N", "u", ""}) {
        CallLogEntry call;
        call.type = QString::fromLatin1(type);
        call.number = QStringLiteral("06123");
        call.date = kMonday;
        call.start = QTime(9, 0);
        call.duration = QTime(0, 1);
        call.band = QStringLiteral("keep");
        EXPECT_EQ(m.ComputeCallCost(&call), 0.0) << type;
        EXPECT_EQ(call.band, QStringLiteral("keep"));
    }
    EXPECT_GT(cost("06123", kMonday, "09:00:00", 60, "*U"), 0.0);
    EXPECT_EQ(cost("", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(m.ComputeCallCost(nullptr), 0.0);
}

TEST_F(Tariff, TableChoiceAndMatching)
{
    ProviderRecord *a = provider("Alfa");
    standardBands(table(a, "Nazionali", {"0", "3"}));
    standardBands(table(a, "Mobili", {"3"}));
    standardBands(table(a, "Urbana", {"0", "-02"}));
    EXPECT_GT(cost("3351234", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(entry.band, QStringLiteral("Alfa Mobili")) << "the national table is tried last";
    EXPECT_GT(cost("06123", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(entry.band, QStringLiteral("Alfa Urbana"));
    EXPECT_GT(cost("02123", kMonday, "09:00:00", 60), 0.0);
    EXPECT_EQ(entry.band, QStringLiteral("Alfa Nazionali"));
    EXPECT_EQ(cost("7777", kMonday, "09:00:00", 60), 0.0);

    PrefixTable *all = table(a, "Tutto", {"Tutti", "-8"});
    m.ExpandPrefixTables();
    EXPECT_EQ(MatchPrefixTable("12345", all), 1);
    EXPECT_EQ(MatchPrefixTable("", all), 1);
    EXPECT_EQ(MatchPrefixTable("800123", all), 0);
}

TEST_F(Tariff, ExpansionFollowsLaterTablesOnly)
{
    ProviderRecord *a = provider("Alfa");
    PrefixTable *early = table(a, "Prima", {"01"});
    PrefixTable *uses = table(a, "Usa", {"Prima", "Dopo", "-Escluse"});
    PrefixTable *later = table(a, "Dopo", {"02", "-021"});
    table(a, "Escluse", {"03"});
    // Tables naming each other end the walk instead of looping.
    PrefixTable *x = table(a, "X", {"Y"});
    PrefixTable *y = table(a, "Y", {"X", "05"});
    m.ExpandPrefixTables();
    EXPECT_EQ(early->included, QStringList({"01"}));
    EXPECT_EQ(uses->included, QStringList({"02"})) << "an earlier table is not pulled in";
    EXPECT_EQ(uses->excluded, QStringList({"021", "03"}));
    EXPECT_EQ(later->included, QStringList({"02"}));
    EXPECT_EQ(x->included, QStringList({"05"}));
    EXPECT_EQ(y->included, QStringList({"05"}));
}

TEST_F(Tariff, KnownPlacesFromPrefissiCsv)
{
    QFile file(CUtility::GetToolsFolder() + QStringLiteral("Prefissi.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Roma;06 centro\r\n\r\nForl\xEC;0543\nMilano\n;\n");
    file.close();
    m.ClearKnownPrefixes();
    ASSERT_EQ(m.LoadKnownPrefixes(), 1);
    const QList<KnownPrefix *> &known = m.GetKnownPrefixes();
    ASSERT_EQ(known.size(), 4);
    EXPECT_EQ(known[0]->name, QStringLiteral("Roma"));
    EXPECT_EQ(known[0]->digits, QStringLiteral("06"));
    EXPECT_EQ(known[1]->name, QStringLiteral("Forlì"));
    EXPECT_EQ(known[1]->digits, QStringLiteral("0543"));
    EXPECT_EQ(known[2]->name, QStringLiteral("Milano"));
    EXPECT_EQ(known[2]->digits, QString());

    ProviderRecord *a = provider("Alfa");
    PrefixTable *rome = table(a, "Capitale", {"Roma"});
    PrefixTable *milan = table(a, "Nord", {"Milano"});
    m.ExpandPrefixTables();
    EXPECT_EQ(MatchPrefixTable("06123", rome), 1);
    EXPECT_EQ(MatchPrefixTable("02123", rome), 0);
    EXPECT_EQ(MatchPrefixTable("02123", milan), 1) << "a place without digits matches every number";

    file.remove();
    m.ClearKnownPrefixes();
    EXPECT_EQ(m.LoadKnownPrefixes(), 0);
    EXPECT_TRUE(m.GetKnownPrefixes().isEmpty());
}

TEST_F(Tariff, ClearingProvidersFreesEverything)
{
    ProviderRecord *a = provider("Alfa");
    a->currentTable = table(a, "Mondo", {"Tutti"});
    standardBands(a->currentTable);
    m.GetProviders().append(nullptr); // an empty slot is skipped, not dereferenced
    standardBands(table(provider("Beta", "1055"), "Roma", {"06"}));
    EXPECT_GT(cost("06123", kMonday, "09:00:00", 60), 0.0);
    m.ClearProviders();
    EXPECT_TRUE(m.GetProviders().isEmpty());
    EXPECT_EQ(cost("06123", kMonday, "09:00:00", 60), 0.0);
}
