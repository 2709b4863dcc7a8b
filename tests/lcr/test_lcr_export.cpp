/*
 * Checks the 662-byte table exported for the telephone exchange. It has a 50-byte header, six
 * prefix fields of 6 bytes and 576 bytes naming the provider of each half hour. The bands reach
 * the export only through the charts, so ComputeAll() has to run first where the tests expect
 * computed winners. Build() gives the bytes; ExportLcrFile() writes them and reports failures in a
 * message box.
 */
#include "lcr/LcrExport.h"
#include "platform/core/RegularFile.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using lcrtest::band;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The configuration client's header check of a file offered for download as an LCR table.
bool acceptedAsLcrTable(const QByteArray &file)
{
    // The text ends at the first zero, as a C string would; without a zero all of the head is
    // taken.
    const QByteArray head = file.left(256);
    const QByteArray text = head.left(head.indexOf('\0') < 0 ? head.size() : head.indexOf('\0'));
    if (!text.startsWith("VELTO SpA"))
        return false;
    if (head.mid(38, 6) == "4850 v" || head.mid(36, 6) == "4850 F")
        return false; // would be taken as firmware or phrases
    // "VELTO SpA - Tabella LCR Lirna Ketra " is 36 characters long, so the model name starts at
    // 36. Changing the header text would move it.
    return head.mid(36, 8) == "4850 LCR";
}

class LcrExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::clearMessageBoxes();
    }
    QTemporaryDir dir;
    CLcrDocument doc;
    // Declared after doc, because it is built with its address; members are built in this order
    // and destroyed in reverse.
    CategoryChartSet charts{&doc};
};

} // namespace

TEST_F(LcrExportTest, ProviderTwoWinningEverySlotGivesTheGoldenBytes)
{
    lcrtest::setProvider(doc, 2, "Gamma", "1055");
    for (int d = 0; d < 3; ++d)
        for (int c = 0; c < 4; ++c)
            doc.providers[2].bands[d][c].append(band(0, 0, 0, 0, 0.05f));
    charts.ComputeAll();
    const QString path = dir.filePath("t.lcr");
    ASSERT_TRUE(ExportLcrFile(path, doc, charts));

    QByteArray expected = QByteArray("VELTO SpA - Tabella LCR Lirna Ketra 4850 LCR") + QByteArray(6, '\0');
    // Provider 2 has its field at 50 + 2 * 6 = 62, so two empty fields stand before it and three
    // after.
    expected += QByteArray(12, '\0') + QByteArray("1055\0\0", 6) + QByteArray(18, '\0');
    expected += QByteArray(576, '\x02');
    ASSERT_EQ(expected.size(), 662);
    const QByteArray written = readAll(path);
    EXPECT_EQ(written.toHex(), expected.toHex());
    EXPECT_TRUE(acceptedAsLcrTable(written));
}

TEST_F(LcrExportTest, TableBytesFollowCategoryThenDayType)
{
    // Only provider 0 (prefix of five digits) on national Sunday 10:00-11:00, provider 5
    // everywhere on mobile Saturday.
    lcrtest::setProvider(doc, 0, "A", "10550");
    lcrtest::setProvider(doc, 5, "F", "1");
    doc.providers[0].bands[DaySunday][CategoryNational].append(band(10, 0, 11, 0, 0.1f));
    doc.providers[5].bands[DaySaturday][CategoryMobile].append(band(0, 0, 0, 0, 0.1f));
    charts.ComputeAll();
    const QByteArray out = LcrExport::Build(doc, ProviderTable(charts));
    ASSERT_EQ(out.size(), 662);
    EXPECT_EQ(out.mid(50, 6), QByteArray("10550\0", 6));
    EXPECT_EQ(out.mid(80, 6), QByteArray("1\0\0\0\0\0", 6));
    // Offset = 86 + category * 144 + day type * 48: national Sunday is 86 + 144 + 96 = 326, mobile
    // Saturday 86 + 432 + 48 = 566.
    EXPECT_EQ(LcrExport::TableOffset(CategoryNational, DaySunday), 326);
    EXPECT_EQ(LcrExport::TableOffset(CategoryMobile, DaySaturday), 566);
    for (int at = 86; at < 662; ++at) {
        char want = '\xff'; // slots left without provider (6) export as 255
        // 10:00 is half hour 20, and the end at 11:00 is not included, so only 20 and 21 belong to
        // provider 0.
        if (at >= 326 + 20 && at <= 326 + 21)
            want = 0;
        else if (at >= 566 && at < 614)
            want = 5;
        ASSERT_EQ(out[at], want) << at;
    }
}

TEST_F(LcrExportTest, NeverComputedTableExportsEmptySlots)
{
    const QString path = dir.filePath("n.lcr");
    // Without ComputeAll() the charts hold no winners, and the export still succeeds with 255
    // throughout.
    ASSERT_TRUE(ExportLcrFile(path, doc, charts));
    const QByteArray out = readAll(path);
    ASSERT_EQ(out.size(), 662);
    EXPECT_EQ(out.mid(50, 36), QByteArray(36, '\0'));
    EXPECT_EQ(out.mid(86), QByteArray(576, '\xff'));
    EXPECT_TRUE(acceptedAsLcrTable(out));
}

TEST_F(LcrExportTest, HandEditsAndOddBytesAreExportedAsTheyStand)
{
    charts.GetChart(0).Row(0).halfHours[3].provider = 4;   // a hand edit
    charts.GetChart(0).Row(0).halfHours[4].provider = 6;   // no provider
    charts.GetChart(0).Row(0).halfHours[5].provider = 200; // never a provider index
    const QByteArray out = LcrExport::Build(doc, ProviderTable(charts));
    // Provider 4 goes out although it has no prefix: the table is not checked against the record.
    // Both 6 and 200 become 255.
    EXPECT_EQ(out.mid(86 + 3, 3), QByteArray("\x04\xff\xff", 3));
}

TEST_F(LcrExportTest, OverlongPrefixOrUnwritableFileIsReportedAndNothingWritten)
{
    // Six digits would fill the whole field, while five leave the closing zero seen in the test
    // above.
    lcrtest::setProvider(doc, 3, "Delta", "105501");
    const QString path = dir.filePath("x.lcr");
    EXPECT_FALSE(ExportLcrFile(path, doc, charts));
    // The prefix is checked before the file is created, so a refusal leaves no partial file
    // behind.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains("Delta"));

    // Made short enough, so that the second failure can only come from the missing folder.
    doc.providers[3].prefix = "10550";
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(ExportLcrFile(dir.filePath("missing/x.lcr"), doc, charts));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text,
              QStringLiteral("Impossibile scrivere il file %1: %2.")
                  .arg(dir.filePath("missing/x.lcr"), platform::SystemReason(ENOENT)));
}
