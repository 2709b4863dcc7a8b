// The tariff printout: what it lays out for known providers (headings, expanded
// prefixes, the two band tables) with fixed text metrics, and the whole printout
// as a PDF turned into PNG pages to look at.
#include "platform/core/ProcessWide.h"
#include "TariffTestSupport.h"
#include "client/tariffs/TariffPrint.h"
#include "client/views/PrintReport.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"
#include "tests/common/FullDisk.h"
#include "platform/core/RegularFile.h"
#include "tests/client/views/PrintTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace net;

using namespace tarifftest;

namespace {

const QStringList kDays{"Lun.", "Mar.", "Mer.", "Gio.", "Ven.", "Sab.", "Dom."};

// Alfa without access prefix: "Nazionali" (0, -00, -Locali), "Locali" (0522, bands
// on Saturday only) and "Vuota" (nothing). A table names only tables after it.
ProviderRecord *alfaSaturday()
{
    ProviderRecord *p = provider(1, "Alfa", "");
    table(p, "Nazionali", {"0", "-00", "-Locali"});
    table(p, "Locali", {"0522"})->bands[5].append(band(8, 0, 12, 0, 1.5, 5));
    table(p, "Vuota", {});
    return p;
}

class TariffPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dc.SetTextMeasure(&measure);
        spool = testsupport::tempRoot() + "/tariffe.pag";
        ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, &dc, 1, spool, nullptr));
    }
    std::vector<PrintSpoolRecord> records()
    {
        report.PrintPage(0);
        return printtest::readSpool(spool);
    }

    printtest::FixedMeasure measure;
    platform::DeviceContext dc{QSize(612, 792), 72, 72};
    CPrintReport report;
    QString spool;
};

TEST_F(TariffPrintTest, ProvidersTablesPrefixesAndBandTables)
{
    Providers p{alfaSaturday()};
    theConfigModel().ExpandPrefixTables(p.list);
    TariffPrint::AddProviders(report, p.list, kDays);
    const auto all = records();
    QStringList texts;
    for (const auto &r : all)
        texts << r.text;
    const QString b = " ";
    // Tables without bands print no band tables and no spacers.
    QStringList expected{"Alfa [----]", "Nazionali", "Prefissi", "0", "escluso 00", "escluso 0522"};
    expected << "Locali" << "Prefissi" << "0522" << b << "Lun." << "Mar." << "Mer." << "Gio.";
    for (int i = 0; i < 4; ++i)
        expected << "Inizio" << "Fine" << "Risp." << "Min.";
    for (int i = 0; i < 16; ++i)
        expected << b; // Monday to Thursday have no band: one row of blanks
    expected << b << "Ven." << "Sab." << "Dom.";
    for (int i = 0; i < 3; ++i)
        expected << "Inizio" << "Fine" << "Risp." << "Min.";
    expected << b << b << b << b << "08:00" << "12:00" << "5.00" << "1.50" << b << b << b << b;
    expected << b << b;
    expected << "Vuota" << "Prefissi" << b;
    EXPECT_EQ(texts.join('|'), expected.join('|'));

    // Headings: bold, boxed, centred on dark grey, in Arial; the provider spacer in Times.
    EXPECT_EQ(all[0].format, 0x91);
    EXPECT_EQ(all[0].shading, 4);
    EXPECT_EQ(all[0].fontName, "Arial");
    EXPECT_EQ(all[2].format, 0x31);
    EXPECT_EQ(all[2].shading, 2);
    EXPECT_EQ(all[3].format, 0x31);
    EXPECT_EQ(all[3].shading, 16);
    EXPECT_EQ(all.back().fontName, "Times New Roman");

    // The second band table keeps the first one's column widths: Sunday ends at
    // three quarters of the page.
    const int w = 612 / 4;
    const auto sunday = printtest::withText(all, "Dom.");
    ASSERT_EQ(sunday.size(), 1u);
    EXPECT_EQ(sunday[0].left, 2 * w);
    EXPECT_EQ(sunday[0].right, 3 * w);
    const auto minutes = printtest::withText(all, "Min.");
    ASSERT_EQ(minutes.size(), 7u);
    EXPECT_EQ(minutes.back().right, 12 * (w / 4));
}

TEST_F(TariffPrintTest, ProviderWithAccessPrefixAndBandStepLimits)
{
    Providers p{alfa()};
    EXPECT_EQ(TariffPrint::AddBandTables(report, *p.list[0]->tables[0], 4, 7, 0, kDays), 0);
    EXPECT_EQ(TariffPrint::AddBandTables(report, *p.list[0]->tables[0], -1, 3, 0, kDays), 0);
    EXPECT_EQ(TariffPrint::AddBandTables(report, *p.list[0]->tables[0], 0, 0, 100, kDays), 100);
    TariffPrint::AddProviders(report, p.list, kDays);
    EXPECT_EQ(printtest::withText(records(), "Alfa [1055]").size(), 1u);
}

// The whole printout through a printer: a PDF file turned into PNG pages.
// The tariff printout to a PDF file on a full disk: said with the system's reason,
// the old file kept and nothing beside it; with room again it takes the old one's place.
TEST(TariffPrintPdf, APrintoutToAFileOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no file system of the test's own can be mounted (needs root)";
    const QString pdf = disk.Path("tariffe.pdf");
    QFile held(pdf);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly) && held.write("held") == 4);
    held.close();
    Providers p{alfa(1)};
    auto bytesOf = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        bool full;
        bool printed;
        QStringList said;
    } cases[] = {
        {true,
         false,
         {QStringLiteral("Impossibile scrivere il file %1: %2.").arg(pdf, platform::SystemReason(ENOSPC))}},
        {false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.full);
        if (c.full)
            ASSERT_TRUE(disk.Fill());
        else
            disk.Empty();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        testsupport::clearMessageBoxes();
        EXPECT_EQ(TariffPrint::Print(p.list, kDays, printer), c.printed);
        EXPECT_EQ(testsupport::messageBoxTexts(), c.said);
        EXPECT_EQ(bytesOf().startsWith("%PDF"), c.printed);
        if (!c.printed) {
            EXPECT_EQ(bytesOf(), "held");
        }
        const QStringList files = c.full ? QStringList{"filler", "tariffe.pdf"} : QStringList{"tariffe.pdf"};
        EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

TEST(TariffPrintPdf, WholePrintoutToPdfAndPictures)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.headerPages = 2;
    cfg.showPageNumber = 1;
    theConfigModel().SetParam(118, "Ketra 4850 - Ufficio vendite");
    Providers p{alfa(1), alfaSaturday(), provider(3, "Gamma", "1033")};
    p.list[1]->name = "Beta";
    p.list[1]->accessPrefix = "1077";
    PrefixTable *mobile = table(p.list[2], "Mobili", {"3", "-38"});
    for (int d = 0; d < 7; ++d) {
        mobile->bands[size_t(d)] << band(0, 0, 7, 59, 0.9, 6) << band(8, 0, 18, 59, 14.5, 6);
        if (d < 5)
            mobile->bands[size_t(d)] << band(19, 0, 23, 59, 0.9, 6);
    }
    table(p.list[2], "Estero", {"00", "-0041"})->bands[0] << band(0, 0, 23, 59, 45, 10);

    const QString pdf = snapshotDir() + "/tariff-printout.pdf";
    QFile::remove(pdf);
    int printed = 0;
    platform::ScopedHook<&TariffPrint::SetPrinterFactory> printerFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setResolution(300);
        printer->setPageSize(QPageSize(QPageSize::A4));
        ++printed;
        return printer;
    });
    std::unique_ptr<QPrinter> printer = TariffPrint::DefaultPrinter();
    ASSERT_TRUE(printer);
    ASSERT_TRUE(TariffPrint::Print(p.list, kDays, *printer));
    printer.reset();
    EXPECT_EQ(printed, 1);
    EXPECT_FALSE(QFile::exists(TariffPrint::SpoolPath()));
    // Expanded once per print: printing again lists the same prefixes.
    EXPECT_EQ(p.list[1]->tables[0]->excluded, (QStringList{"00", "0522"}));
    // A table named by a table after it is not followed back.
    EXPECT_EQ(p.list[0]->tables[1]->excluded, QStringList{"00"});

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const auto count = QRegularExpression("/Type /Pages[^>]*/Count (\\d+)").match(QString::fromLatin1(bytes));
    ASSERT_TRUE(count.hasMatch());
    const int pages = count.captured(1).toInt();
    EXPECT_GE(pages, 2);

    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: no PNG pages";
    const QString stem = snapshotDir() + "/tariff-printout";
    ASSERT_EQ(QProcess::execute(pdftoppm, {"-r", "70", "-png", pdf, stem}), 0);
    const QStringList pngs = QDir(snapshotDir()).entryList({"tariff-printout-*.png"});
    EXPECT_EQ(pngs.size(), pages);
}

} // namespace
