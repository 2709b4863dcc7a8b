/*
 * Checks the saved tariff file byte by byte and through full write and read cycles. A file holds
 * six provider records, each with its twelve band lists, then a table of 576 bytes naming the best
 * provider of each half hour. Encode() turns a document and a table into bytes; WriteLccFile() and
 * ReadLccFile() add the disk, the questions and the error messages. The refused loads are compared
 * with snapshots of the document, because a load must take effect whole or not at all. Message
 * boxes are recorded by the test support, and answers are queued before the call that asks.
 */
#include "lcr/LccFile.h"
#include "lcr/ProviderRules.h"
#include "platform/core/RegularFile.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>

using lcrtest::band;

namespace {

QByteArray z(int n)
{
    return QByteArray(n, '\0');
}

// 18 characters and three zeros fill a field of 21 bytes.
const QByteArray kMagicField = QByteArray("VELTO LIRNA LCR V1") + z(3);
// Twelve empty band lists.
const QByteArray kNoBands = z(48);

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// 1 January 2000 08:00 and 18:00 UTC as raw time values, cost 0.05.
const qint32 kStart = 946713600;
const qint32 kEnd = 946749600;
// A band takes 12 bytes: start, end and cost, each 32 bits with the low byte first. kStart is
// 0x386DB400 and so begins with 00 b4; 0.05 as a float is 0x3D4CCCCD.
const QByteArray kBandBytes = QByteArray::fromHex("00b46d38" "a0406e38" "cdcc4c3d");

class LccFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Emptied before each test, so that the counts of boxes below concern that test alone.
        testsupport::clearMessageBoxes();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Provider 0 "Alfa" 1055 with one weekday-local band, slot 0 of local weekday won by it.
    void fillSmall()
    {
        lcrtest::setProvider(doc, 0, "Alfa", "1055");
        // Raw values instead of band(), so the list holds exactly the numbers spelled out in
        // kBandBytes.
        doc.providers[0].bands[DayWeekday][CategoryLocal].append({kStart, kEnd, 0.05f});
        table = {};
        for (auto &cat : table)
            for (auto &row : cat)
                row.fill(255);
        // The first and the last cell differ from the 255 around them, which pins both ends of the
        // table in the file.
        table[0][0][0] = 0;
        table[3][2][47] = 6;
    }

    QTemporaryDir dir;
    CLcrDocument doc;
    LcrProviderTable table{};
};

} // namespace

TEST_F(LccFileTest, SmallFileHasTheGoldenBytes)
{
    fillSmall();
    QByteArray expected;
    // Provider 0: magic, blue, name, prefix, list 0 with one band, lists 1-11 empty.
    expected += kMagicField + QByteArray("\x00\x00\xff", 3) + "Alfa" + z(17) + "1055";
    // One band in list 0: its count in four bytes, then the 12 band bytes. The 44 zeros are the
    // counts of the eleven empty lists, four bytes each.
    expected += QByteArray("\x01\x00\x00\x00", 4) + kBandBytes + z(44);
    // Providers 1-5: magic, default colour, empty name and prefix, no bands.
    const char *colours[5] = {"\x00\xff\x00", "\xff\x00\x00", "\xff\xff\x00", "\x00\xff\xff",
                              "\xff\x00\xff"};
    // The length 3 must be given, because colours such as 00 ff 00 hold zero bytes that would end
    // a C string.
    for (const char *c : colours)
        expected += kMagicField + QByteArray(c, 3) + z(21) + z(4) + kNoBands;
    // Table: local weekday starts with provider 0, national... mobile Sunday ends with 6.
    QByteArray t(576, '\xff');
    t[0] = 0;
    // A cell lies at category * 144 + day type * 48 + half hour. For table[3][2][47] that is 432 +
    // 96 + 47 = 575, the last byte.
    t[575] = 6;
    expected += t;
    // Guards the hand-built bytes themselves. A record without bands takes 21 + 3 + 21 + 4 + 48 =
    // 97 bytes, the one with a band 12 more; the whole file is 1170 bytes.
    ASSERT_EQ(expected.size(), 109 + 5 * 97 + 576);
    // Compared as hex, so that a difference can be read in the test output.
    EXPECT_EQ(LccFile::Encode(doc, table).toHex(), expected.toHex());
}

TEST_F(LccFileTest, WriteAndReadRestoreTheWholeRecordAndTheProviderBytes)
{
    CategoryChartSet charts(&doc);
    for (int p = 0; p < kLcrProviders; ++p) {
        // The prefixes run from 1050 to 1055, four digits and all different, since reading refuses
        // two providers with the same prefix.
        lcrtest::setProvider(doc, p, QString::fromUtf8("Prov è %1").arg(p), QString::number(1050 + p));
        doc.colours[p] = {quint8(p), quint8(10 * p), quint8(200 - p)};
        // Each list gets one to three bands, (p + l) % 3 + 1 of them: 00:30-01:00, 02:30-03:00 and
        // 04:30-05:00. They lie on half hours and do not overlap, so the rules checked on reading
        // let them through.
        for (int l = 0; l < 12; ++l)
            for (int b = 0; b <= (p + l) % 3; ++b)
                doc.providers[p].List(l).append(band(b * 2, 30, b * 2 + 1, 0, 0.0001f * (p * 100 + l + b)));
    }
    doc.providers[4].prefix.clear(); // bands without prefix are still saved
    charts.ComputeAll();
    // Made after ComputeAll(), and in a half hour (03:30-04:00) that no band covers. A load that
    // worked the table out again from the bands would lose it.
    charts.GetChart(2).Row(1).halfHours[7].provider = 3; // a hand edit
    const LcrProviderTable saved = ProviderTable(charts);
    const CLcrDocument original = doc;
    ASSERT_TRUE(WriteLccFile(path("a.lcc"), doc, charts));

    CLcrDocument loaded;
    loaded.weekCopied = true; // a load starts from a reset record
    CategoryChartSet loadedCharts(&loaded);
    // Marks a cost in the target charts: a load replaces the provider bytes and leaves the costs
    // beside them as they were.
    loadedCharts.GetChart(0).Row(0).halfHours[0].cost = 7.5f;
    ASSERT_TRUE(ReadLccFile(path("a.lcc"), loaded, loadedCharts));
    EXPECT_EQ(loaded, original);
    EXPECT_EQ(ProviderTable(loadedCharts), saved);
    EXPECT_FLOAT_EQ(loadedCharts.GetChart(0).Row(0).halfHours[0].cost, 7.5f); // costs not stored
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(LccFileTest, LongNamesAreCutToTheirField)
{
    // 25 letters for a field of 21 bytes: A to U remain. The name then fills the field with no
    // zero after it, so the reader has to stop at the field's end.
    lcrtest::setProvider(doc, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", "12");
    CategoryChartSet charts(&doc);
    ASSERT_TRUE(WriteLccFile(path("n.lcc"), doc, charts));
    CLcrDocument loaded;
    ASSERT_TRUE(ReadLccFile(path("n.lcc"), loaded, charts));
    EXPECT_EQ(loaded.providers[1].name, "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(loaded.providers[1].prefix, "12");
}

TEST_F(LccFileTest, FivedigitPrefixIsNeverCutWithoutTheUserAgreeing)
{
    // The prefix field has four bytes. Cutting 10550 gives 1055, a different prefix that would
    // still look valid, hence the question.
    lcrtest::setProvider(doc, 2, "Gamma", "10550");
    CategoryChartSet charts(&doc);
    // Earlier contents show whether the file was touched before the answer came.
    ASSERT_TRUE(writeAll(path("p.lcc"), "old contents"));

    // The answer is queued first, as the box is asked for inside the call.
    testsupport::answerMessageBoxes({platform::IDNO});
    EXPECT_FALSE(WriteLccFile(path("p.lcc"), doc, charts));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    const platform::MessageBoxRequest box = testsupport::messageBoxes()[0];
    EXPECT_TRUE(box.text.contains("10550") && box.text.contains("Gamma") && box.text.contains("1055"))
        << box.text.toStdString();
    // The low four bits hold the set of buttons; masking leaves any icon flag out of the
    // comparison.
    EXPECT_EQ(box.flags & 0xF, platform::MB_YESNO);
    // After a No the old file must be whole, so the question has to come before the file is opened
    // for writing.
    EXPECT_EQ(readAll(path("p.lcc")), "old contents");

    testsupport::answerMessageBoxes({platform::IDYES});
    ASSERT_TRUE(WriteLccFile(path("p.lcc"), doc, charts));
    CLcrDocument loaded;
    ASSERT_TRUE(ReadLccFile(path("p.lcc"), loaded, charts));
    EXPECT_EQ(loaded.providers[2].prefix, "1055");
}

TEST_F(LccFileTest, OlderRecordLayoutIsReadBesideTheCurrentOne)
{
    // Provider 0 in the older layout (name, prefix, lists), the others current.
    QByteArray data = QByteArray("Vecchio") + z(14) + "1066" + QByteArray("\x01\x00\x00\x00", 4)
        + kBandBytes + z(44);
    // The current records start with the magic field and the older one starts at once with the
    // name. The layout is therefore told apart record by record, not once for the file.
    for (int p = 1; p < 6; ++p)
        data += kMagicField + QByteArray("\x11\x22\x33", 3) + "Nuovo" + z(16) + z(4) + kNoBands;
    // 6 stands for no provider, so the whole table is empty.
    data += QByteArray(576, '\x06');
    ASSERT_TRUE(writeAll(path("old.lcc"), data));

    CategoryChartSet charts(&doc);
    // A colour other than the default, so the check below proves that the load puts the default
    // back instead of leaving the old value.
    doc.colours[0] = {9, 9, 9};
    ASSERT_TRUE(ReadLccFile(path("old.lcc"), doc, charts));
    EXPECT_EQ(doc.providers[0].name, "Vecchio");
    EXPECT_EQ(doc.providers[0].prefix, "1066");
    EXPECT_EQ(doc.providers[0].bands[0][0], (LcrBandList{{kStart, kEnd, 0.05f}}));
    EXPECT_EQ(doc.colours[0], CLcrDocument::DefaultColour(0)); // older records carry no colour
    EXPECT_EQ(doc.colours[1], (LcrColour{0x11, 0x22, 0x33}));
    EXPECT_EQ(doc.providers[5].name, "Nuovo");
    EXPECT_EQ(lcrtest::rowProviders(charts.GetChart(3), 2), lcrtest::span(0, 47, 6, 6));
}

TEST_F(LccFileTest, DamagedFilesAreRefusedAndChangeNothing)
{
    fillSmall();
    const QByteArray good = LccFile::Encode(doc, table);
    // Gives a copy of the good file with four bytes at the given offset replaced, low byte first.
    auto withU32 = [&](int at, quint32 v) {
        QByteArray d = good;
        for (int i = 0; i < 4; ++i)
            d[at + i] = char(v >> (8 * i));
        return d;
    };
    // Offsets in the first record: 21 magic, 3 colour, 21 name and 4 prefix bytes put the count of
    // list 0 at 49. Its band starts at 53 and, 12 bytes on, the count of list 1 at 65. They must
    // move with any change to the layout.
    const int list0 = 49, band0 = 53, list1 = 65, tableAt = good.size() - 576;
    struct Case {
        const char *what;
        QByteArray data;
    };
    // Each case damages one thing. A count of 1000 would need 12000 bytes; 0xFFFFFFFF is -1 as a
    // signed number, and times 12 it overflows 32 bits, so the count must be checked before it is
    // used. 0x7FC00000 is a NaN. Provider byte 9 is neither a slot (0 to 5), nor 6, nor 255. The
    // last case has 662 bytes, the size of an exported table.
    const Case cases[] = {
        {"empty", {}},
        {"cut inside a record", good.left(30)},
        {"cut inside a band", good.left(band0 + 5)},
        {"table missing", good.left(tableAt)},
        {"table cut short", good.left(good.size() - 1)},
        {"count past the end", withU32(list0, 1000)},
        {"huge count", withU32(list1, 0xFFFFFFFFu)},
        {"start before 1970", withU32(band0, 0x80000000u)},
        {"end before 1970", withU32(band0 + 4, 0xFFFFFFFFu)},
        {"cost not a number", withU32(band0 + 8, 0x7FC00000u)},
        {"impossible provider byte", [&] { QByteArray d = good; d[tableAt + 5] = 9; return d; }()},
        {"bytes after the table", good + "x"},
        {"another kind of file", QByteArray("VELTO SpA") + QByteArray(653, 'A')},
    };

    CLcrDocument current;
    lcrtest::setProvider(current, 3, "Keep", "1234");
    current.providers[3].bands[1][1].append(band(1, 0, 2, 0, 0.3f));
    // State that is not in the file is set as well: a refused load must not even reset the
    // clipboard flags.
    current.bandListCopied = true;
    CategoryChartSet charts(&current);
    // A hand edit in the charts, which a table copied in before the checks were over would
    // overwrite.
    charts.GetChart(1).Row(1).halfHours[1].provider = 3;
    const CLcrDocument before = current;
    const LcrProviderTable tableBefore = ProviderTable(charts);

    for (const Case &c : cases) {
        testsupport::clearMessageBoxes();
        ASSERT_TRUE(writeAll(path("bad.lcc"), c.data));
        EXPECT_FALSE(ReadLccFile(path("bad.lcc"), current, charts)) << c.what;
        EXPECT_EQ(current, before) << c.what;
        EXPECT_EQ(ProviderTable(charts), tableBefore) << c.what;
        // ASSERT, because the next check indexes the first box and there must be one.
        ASSERT_EQ(testsupport::messageBoxes().size(), 1) << c.what;
        EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains(QString::fromUtf8("danneggiato")))
            << c.what;
    }
    // The unmodified file is accepted.
    ASSERT_TRUE(writeAll(path("good.lcc"), good));
    EXPECT_TRUE(ReadLccFile(path("good.lcc"), current, charts));
}

// A file whose record the provider page would never have let in is refused whole,
// with the rule it breaks; the export would otherwise carry it into the exchange.
TEST_F(LccFileTest, FilesBreakingThePagesRulesAreRefusedWhole)
{
    using lcrtest::band;
    // Starts from a record that keeps the rules, with two bands that touch at 10:00, and applies
    // one change. A refusal can then only come from that change.
    auto record = [](auto change) {
        CLcrDocument d;
        lcrtest::setProvider(d, 0, "Alfa", "1055");
        lcrtest::setProvider(d, 1, "Beta", "1066");
        d.providers[0].bands[DayWeekday][CategoryLocal] = {band(8, 0, 10, 0, 0.05f), band(10, 0, 12, 0, 0.04f)};
        change(d);
        return d;
    };
    // The return type is spelled out so that the lambda gives a reference; a deduced type would be
    // a copy, and the changes would be lost.
    auto beta = [](CLcrDocument &d) -> LcrBandList & { return d.providers[1].bands[DaySaturday][CategoryMobile]; };
    struct Case {
        const char *what;
        CLcrDocument doc;
        const char *told; // a piece of the message
    };
    // The message must name what was broken: the provider, the band with its day type and
    // category, and the value. Of bands starting later than they end, only an end at 00:00 passes,
    // as the end of the day; 00:30 does not. A slot without a name is told by its number counted
    // from one, so providers[4] is "provider 5". Bands are checked even where the slot is not in
    // use.
    const Case cases[] = {
        {"two providers on 1055", record([](CLcrDocument &d) { d.providers[1].prefix = "1055"; }),
         "i provider Alfa e Beta hanno lo stesso prefisso 1055"},
        {"prefix of signs", record([](CLcrDocument &d) { d.providers[1].prefix = "1#*9"; }),
         "il prefisso 1#*9 del provider Beta"},
        {"cost 1e30", record([&](CLcrDocument &d) { beta(d) = {band(8, 0, 9, 0, 1e30f)}; }),
         "la fascia 08:00-09:00 (Sabato, CELLULARI) del provider Beta costa 1e+30"},
        {"cost -1e30", record([&](CLcrDocument &d) { beta(d) = {band(8, 0, 9, 0, -1e30f)}; }), "costa -1e+30"},
        {"cost 10", record([&](CLcrDocument &d) { beta(d) = {band(8, 0, 9, 0, 10.0f)}; }), "costa 10 al minuto"},
        {"off the half hour", record([&](CLcrDocument &d) { beta(d) = {band(8, 10, 9, 0, 0.01f)}; }),
         "la fascia 08:10-09:00 (Sabato, CELLULARI) del provider Beta non inizia o non finisce"},
        {"end off the half hour", record([&](CLcrDocument &d) { beta(d) = {band(8, 0, 9, 45, 0.01f)}; }),
         "non inizia o non finisce"},
        {"start after end", record([&](CLcrDocument &d) { beta(d) = {band(10, 0, 8, 0, 0.01f)}; }),
         "la fascia 10:00-08:00 (Sabato, CELLULARI) del provider Beta non è corretta"},
        {"start equal to end", record([&](CLcrDocument &d) { beta(d) = {band(10, 0, 10, 0, 0.01f)}; }),
         "non è corretta"},
        {"end 00:30", record([&](CLcrDocument &d) { beta(d) = {band(10, 0, 0, 30, 0.01f)}; }), "non è corretta"},
        {"overlap", record([&](CLcrDocument &d) { beta(d) = {band(8, 0, 10, 0, 0.01f), band(9, 0, 11, 0, 0.01f)}; }),
         "la fascia 09:00-11:00 (Sabato, CELLULARI) del provider Beta si sovrappone"},
        {"bands of a slot not in use",
         record([&](CLcrDocument &d) { d.providers[4].bands[DaySunday][CategoryLocal] = {band(7, 15, 8, 0, 0.01f)}; }),
         "del provider 5 non inizia"},
    };

    CLcrDocument current;
    lcrtest::setProvider(current, 3, "Keep", "1234");
    CategoryChartSet charts(&current);
    const CLcrDocument before = current;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::clearMessageBoxes();
        // Encode() does not check the rules, so it can write records that break them. The table is
        // left at zeros, which are valid provider bytes, so only the record is at fault.
        ASSERT_TRUE(writeAll(path("rules.lcc"), LccFile::Encode(c.doc, table)));
        EXPECT_FALSE(ReadLccFile(path("rules.lcc"), current, charts));
        EXPECT_EQ(current, before);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        const QString text = testsupport::messageBoxes()[0].text;
        EXPECT_TRUE(text.startsWith("Il file " + QDir::toNativeSeparators(path("rules.lcc")) + " non è stato aperto"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
    }

    // What the page itself enters opens: the ends of the cost range, a band to the end
    // of the day, the whole day, bands that touch or come out of order, and free slots.
    const CLcrDocument fine = record([&](CLcrDocument &d) {
        // An end at 00:00 counts as minute 1440. The first band is then 1320 to 1440 and the
        // second 0 to 30, so they do not overlap although both name midnight. A cost of zero is
        // allowed.
        beta(d) = {band(22, 0, 0, 0, LcrRules::CostFromDigits("99999")), band(0, 0, 0, 30, 0.0f),
                   band(12, 30, 13, 0, 0.0001f)};
        // 00:00-00:00 is the whole day, while 10:00-10:00 above is refused.
        d.providers[1].bands[DaySunday][CategoryLocal] = {band(0, 0, 0, 0, 0.02f)};
        d.providers[5].bands[DayWeekday][CategoryMobile] = {band(9, 0, 10, 0, 0.01f)};
    });
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(writeAll(path("fine.lcc"), LccFile::Encode(fine, table)));
    EXPECT_TRUE(ReadLccFile(path("fine.lcc"), current, charts));
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_EQ(current.providers, fine.providers);
}

TEST_F(LccFileTest, MissingFileIsReportedAndChangesNothing)
{
    lcrtest::setProvider(doc, 0, "Keep", "1055");
    CategoryChartSet charts(&doc);
    const CLcrDocument before = doc;
    EXPECT_FALSE(ReadLccFile(path("none.lcc"), doc, charts));
    EXPECT_EQ(doc, before);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.startsWith("Impossibile aprire il file"));
}

TEST_F(LccFileTest, UnwritableFileIsReported)
{
    CategoryChartSet charts(&doc);
    // The missing folder makes the write fail with ENOENT, whose text the message must carry.
    EXPECT_FALSE(WriteLccFile(path("no/such/folder/a.lcc"), doc, charts));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    // Both arguments go into one arg() call, which fills the places in a single pass; a percent
    // sign in the path cannot be taken for a place.
    EXPECT_EQ(testsupport::messageBoxes()[0].text,
              QStringLiteral("Impossibile scrivere il file %1: %2.")
                  .arg(path("no/such/folder/a.lcc"), platform::SystemReason(ENOENT)));
    // The flags are compared whole, so the box is a plain notice without a set of buttons to
    // choose from.
    EXPECT_EQ(testsupport::messageBoxes()[0].flags, platform::MB_ICONEXCLAMATION);
}
