// The exchange's call record as the call log reads it: golden bytes, the parties by
// call kind, dates, whole durations and costs.
#include "CallLogTestSupport.h"
#include "client/calllog/CallRecord.h"
#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace net;

using namespace calltest;

namespace {

class CallRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { loadTariffs(theConfigModel()); }
    void TearDown() override { theConfigModel().ClearProviders(); }

    CallLogEntry parse(const QByteArray &r)
    {
        CallLogEntry e;
        calllog::ParseCallRecord(bytes(r), e, theConfigModel());
        return e;
    }
};

TEST_F(CallRecordTest, GoldenRecordDecodesEveryField)
{
    // Extension 41 (plan 11) called 0522 12345 on line 81 (plan 33), Saturday
    // 5 May 2012 13:07:09, 2 min 5 s, transferred.
    const QByteArray golden = QByteArray::fromHex("0b21"
                                                  "052212345fffffffffffffffffff"
                                                  "1737e27d"
                                                  "02"
                                                  "00007d"
                                                  "00"
                                                  "04");
    ASSERT_EQ(golden.size(), calllog::kRecordSize);
    EXPECT_EQ(golden, record(11, 33, "052212345", 2, 125, stamp(2012, 5, 5, 13, 7, 9), true));
    const CallLogEntry e = parse(golden);
    EXPECT_EQ(e.type, "U");
    EXPECT_EQ(e.line, "81");
    EXPECT_EQ(e.extension, "41");
    EXPECT_EQ(e.number, "052212345");
    EXPECT_EQ(e.date, QDate(2012, 5, 5));
    EXPECT_EQ(e.start, QTime(13, 7, 9));
    EXPECT_EQ(e.durationSeconds, 125);
    EXPECT_EQ(e.transferred, 1);
    // Saturday is off-peak on "Locali": 6 cents at answer + 125 s at 1 cent a minute.
    EXPECT_EQ(e.band, "Base Locali");
    EXPECT_NEAR(e.cost, (6.0 + 125.0 / 60.0 + 0.005) * 0.01, 1e-9);
    const calllog::CallRow row = calllog::PriceEntry(e, theConfigModel());
    EXPECT_EQ(row.cost, "0.08");
    EXPECT_EQ(row.image, 4);
}

TEST_F(CallRecordTest, PackedDigits)
{
    struct Case {
        QByteArray digits; // bytes 2 onward
        QString number;
    } cases[] = {
        {QByteArray::fromHex("123f"), "123"},
        {QByteArray::fromHex("abcf"), "*P#"},
        {QByteArray::fromHex("deff"), "PP"},
        // No terminator in bytes 2-14: 26 digits, byte 15 never read.
        {QByteArray::fromHex("1234567890123456789012345612"), "12345678901234567890123456"},
    };
    for (const Case &c : cases) {
        QByteArray r(calllog::kRecordSize, '\0');
        r[20] = 2;
        r.replace(2, c.digits.size(), c.digits);
        EXPECT_EQ(parse(r).number, c.number) << c.digits.toHex().constData();
    }
}

TEST_F(CallRecordTest, DatesAndStartTimes)
{
    struct Case {
        quint32 count;
        QDate date;
        QTime start;
    } cases[] = {
        {0, {2000, 1, 1}, {0, 0, 0}},
        {86399, {2000, 1, 1}, {23, 59, 59}},
        {365u * 86400, {2000, 12, 31}, {0, 0, 0}},
        {stamp(2024, 2, 29, 12, 0, 1), {2024, 2, 29}, {12, 0, 1}},
        // Past 2^31 seconds the date goes on after 2068, never before 2000.
        {0x80000000u, QDate(2000, 1, 1).addDays(0x80000000LL / 86400), QTime(0, 0).addSecs(0x80000000LL % 86400)},
    };
    for (const Case &c : cases) {
        const CallLogEntry e = parse(record(11, 33, "1", 1, 0, c.count));
        EXPECT_EQ(e.date, c.date) << c.count;
        EXPECT_EQ(e.start, c.start) << c.count;
    }
}

TEST_F(CallRecordTest, PartiesFollowTheCallKind)
{
    struct Case {
        int kind;
        const char *type, *line, *extension;
    } cases[] = {
        {2, "U", "81", "41"}, // outgoing: line is party B
        {1, "E", "41", "81"}, // incoming: line is party A
        {5, "N", "41", "--"}, // unanswered: no extension
        {9, "", "--", "--"},  // a kind the client does not know
    };
    for (const Case &c : cases) {
        const CallLogEntry e = parse(record(11, 33, "0522", c.kind, 60, stamp(2012, 5, 7, 9)));
        EXPECT_EQ(e.type, c.type) << c.kind;
        EXPECT_EQ(e.line, c.line) << c.kind;
        EXPECT_EQ(e.extension, c.extension) << c.kind;
    }
    // A plan entry without a number is shown as "--".
    EXPECT_EQ(parse(record(0, 40, "0522", 2, 60, 0)).line, "--");
}

TEST_F(CallRecordTest, UnansweredCallsHaveNoDurationAndNoCost)
{
    const CallLogEntry e = parse(record(33, 11, "0522", 5, 600, stamp(2012, 5, 7, 9)));
    EXPECT_EQ(e.durationSeconds, 0);
    EXPECT_EQ(e.cost, 0.0);
    EXPECT_EQ(calllog::PriceEntry(e, theConfigModel()).cost, "--------");
    // Incoming calls are never priced either.
    EXPECT_EQ(calllog::PriceEntry(parse(record(33, 11, "0522", 1, 600, stamp(2012, 5, 7, 9))), theConfigModel()).cost,
              "--------");
}

TEST_F(CallRecordTest, DurationsKeepEveryHour)
{
    // One day, one hour, one minute and one second.
    const int longCall = 86400 + 3600 + 61;
    const CallLogEntry e = parse(record(11, 33, "3351234567", 2, longCall, stamp(2012, 5, 7, 9)));
    EXPECT_EQ(e.durationSeconds, longCall);
    EXPECT_EQ(calllog::FormatDuration(e.durationSeconds), "25:01:01");
    const calllog::CallRow row = calllog::PriceEntry(e, theConfigModel());
    EXPECT_EQ(row.duration, "25:01:01");
    // The cost covers the whole day too, not only the hour past it.
    const CallLogEntry hour = parse(record(11, 33, "3351234567", 2, 3661, stamp(2012, 5, 7, 9)));
    EXPECT_GT(e.cost, 10 * hour.cost);
    // The largest duration the record can carry.
    EXPECT_EQ(calllog::FormatDuration(0xFFFFFF), "4660:20:15");
}

TEST_F(CallRecordTest, TransferredFlagIsBitTwo)
{
    QByteArray r = record(11, 33, "0522", 1, 60, 0);
    r[25] = 0x04;
    EXPECT_EQ(parse(r).transferred, 1);
    r[25] = 0x03;
    EXPECT_EQ(parse(r).transferred, 0);
    // An unanswered call is never marked transferred: its icon shows no transfer.
    QByteArray unanswered = record(35, 0, "021234", 5, 0, 0);
    unanswered[25] = 0x04;
    EXPECT_EQ(parse(unanswered).transferred, 0);
    EXPECT_EQ(calllog::ExportLine(calllog::PriceEntry(parse(unanswered), theConfigModel()), true).section(u';', 3, 3),
              "N");
}

TEST_F(CallRecordTest, ContinuousPrintRowsLeavePartyZeroEmpty)
{
    CConfigModel &model = theConfigModel();
    calllog::CallRow out = calllog::BroadcastRow(bytes(record(0, 33, "0522", 2, 3725, stamp(2012, 5, 7, 9))), model);
    EXPECT_EQ(out.line, "81");
    EXPECT_EQ(out.extension, "");
    EXPECT_EQ(out.duration, "01:02:05");
    calllog::CallRow in = calllog::BroadcastRow(bytes(record(0, 11, "0522", 1, 5, 0)), model);
    EXPECT_EQ(in.line, "");
    EXPECT_EQ(in.extension, "41");
    EXPECT_EQ(calllog::PrintLine(out),
              "81         U   0522                 07/05/2012 09:00:00 01:02:05       1.30 Base Locali");
}

// The standard tables keep their roles whichever language named them in the tariff
// file and whichever language is shown now: the national table is tried last, so a
// toll-free call is costed by the table after it, in every language.
TEST_F(CallRecordTest, ACallCostsTheSameInEveryLanguage)
{
    CConfigModel &model = theConfigModel();
    const QByteArray calls[] = {record(11, 33, "0800123456", 2, 300, stamp(2012, 5, 7, 10)),
                                record(11, 33, "06123456", 2, 300, stamp(2012, 5, 7, 10)),
                                record(11, 33, "0522123", 2, 300, stamp(2012, 5, 7, 10))};
    const char *expectedTables[] = {"Verdi", "national", "local"};
    struct Naming {
        const char *local;
        const char *national;
    };
    const Naming namings[] = {{"Locali", "Nazionali"}, {"Local", "National"}, {"Locales", "Nacionales"}};
    const QString languages[] = {"Italiano", "Inglese", "Francese"};
    QStringList reference;
    for (const Naming &n : namings) {
        model.ClearProviders();
        auto *base = new ProviderRecord;
        base->number = 1;
        base->name = "Base";
        const QString local = QString::fromUtf8(n.local), national = QString::fromUtf8(n.national);
        addTable(base, local, {"0522"}, 2.0, 1.0, 6.0);
        addTable(base, national, {"0", "-00", "-" + local}, 4.0, 2.0, 6.0);
        addTable(base, "Verdi", {"0800"}, 0.5, 0.5, 1.0);
        model.GetProviders() << base;
        model.ExpandPrefixTables();
        for (const QString &language : languages) {
            theCfgIniFile().SetLanguage(language);
            CLocale::SetProgramDefaults(language, QStringLiteral("LocaleCfg.loc"));
            QStringList costs;
            for (int i = 0; i < 3; ++i) {
                const CallLogEntry e = parse(calls[i]);
                costs << QString::number(e.cost, 'f', 4);
                const QString table = QString::fromUtf8(expectedTables[i]);
                EXPECT_EQ(e.band, "Base " + (table == "national" ? national : table == "local" ? local : table))
                    << n.national << " " << language.toStdString();
            }
            if (reference.isEmpty())
                reference = costs;
            EXPECT_EQ(costs, reference) << n.national << " " << language.toStdString();
        }
    }
    EXPECT_NE(reference[0], reference[1]); // the toll-free table's price, not the national one
    theCfgIniFile().SetLanguage("Italiano");
    CLocale::SetProgramDefaults("Italiano", QStringLiteral("LocaleCfg.loc"));
}

} // namespace
