// The continuous-print tabs: broadcasts listed and priced, the printer queue printed
// in batches, the daily file of the call's date, the saved list.
#include "platform/core/ProcessWide.h"
#include "CallLogTestSupport.h"
#include "client/calllog/CallPrint.h"
#include "client/calllog/StampaContinua.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"
#include "tests/common/FullDisk.h"
#include "platform/core/RegularFile.h"
#include "settings/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

using namespace calltest;

namespace {

ServerMessage broadcast(const QByteArray &record, char kind = 3)
{
    ServerMessage m;
    const QByteArray payload = QByteArray(1, char(0xFF)) + kind + record;
    ServerMessage::MakeData(MSG_PABX_BROADCAST, payload.constData(), int(payload.size()), &m);
    return m;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ContinuousPrintTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&CallPrint::SetPrinterFactory> keepPrinterFactory;
    platform::ScopedHook<&platform::SetPrintDialogHandler> keepPrintDialogs;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        loadTariffs(theConfigModel());
        CCfgIniFile &cfg = theCfgIniFile();
        cfg.printToPrinter = 0;
        cfg.printToLogFile = 0;
        cfg.linesPerPage = 40;
        CallPrint::SetPrinterFactory([this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(dir.filePath(QString("auto%1.pdf").arg(++printouts)));
            return p;
        });
    }
    void TearDown() override { theConfigModel().ClearProviders(); }
    QTemporaryDir dir;
    int printouts = 0;
};

TEST_F(ContinuousPrintTest, TheLinkHandsBroadcastsToThePage)
{
    CStampaContinuaPage page;
    EXPECT_EQ(CStampaContinuaPage::Instance(), &page);
    page.AddCallRecord(broadcast(record(11, 33, "0522123456", 2, 3725, stamp(2012, 5, 7, 9))));
    // Another kind of data changes nothing, nor does a record cut short.
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 5, 0), 2));
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 5, 0).left(25)));
    ASSERT_EQ(page.Rows().size(), 1);
    const calllog::CallRow &r = page.Rows()[0];
    EXPECT_EQ(r.line, "81");
    EXPECT_EQ(r.extension, "41");
    EXPECT_EQ(r.duration, "01:02:05");
    EXPECT_EQ(r.cost, "1.30");
    EXPECT_EQ(r.band, "Base Locali");
    EXPECT_EQ(page.Queue().size(), 1);
}

TEST_F(ContinuousPrintTest, AFullPageOfLinesGoesToThePrinterWithoutADialog)
{
    theCfgIniFile().printToPrinter = 1;
    CStampaContinuaPage page;
    for (int k = 0; k < 39; ++k)
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60 + k, stamp(2012, 5, 7, 9, k))));
    EXPECT_EQ(printouts, 0);
    EXPECT_EQ(page.Queue().size(), 39);
    page.AddCallRecord(broadcast(record(12, 34, "3351234567", 2, 60, stamp(2012, 5, 7, 10))));
    EXPECT_EQ(printouts, 1);
    EXPECT_TRUE(page.Queue().isEmpty());
    EXPECT_GT(readFile(dir.filePath("auto1.pdf")).size(), 1000);
    EXPECT_EQ(page.Rows().size(), 40);
}

TEST_F(ContinuousPrintTest, WithoutAPrinterInstalledTheUserIsToldAndTheLinesWait)
{
    // The system's printer when none is installed: one that cannot begin.
    theCfgIniFile().printToPrinter = 1;
    platform::ScopedHook<&platform::SetInstalledPrinters> installed([] { return QStringList(); });
    CallPrint::SetPrinterFactory([] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        return p;
    });
    CStampaContinuaPage page;
    for (int k = 0; k < 40; ++k)
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60 + k, stamp(2012, 5, 7, 9, k))));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessuna stampante è installata: non è possibile stampare."});
    EXPECT_EQ(page.Queue().size(), 40);
}

TEST_F(ContinuousPrintTest, PrintNowAsksForThePrinterAndKeepsTheQueueWhenCancelled)
{
    CStampaContinuaPage page;
    CStampaContinuaPageSetup setup;
    for (int k = 0; k < 3; ++k)
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 9, k))));
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogHandler(
        [](QPrinter &, QWidget *) { return false; });
    setup.OnItemClick(0);
    EXPECT_EQ(page.Queue().size(), 3);
    const QString pdf = dir.filePath("now.pdf");
    printDialogHandler.Set([&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    setup.OnItemClick(0);
    EXPECT_TRUE(page.Queue().isEmpty());
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
}

TEST_F(ContinuousPrintTest, DailyFileOfTheCallsDate)
{
    theCfgIniFile().printToLogFile = 1;
    CStampaContinuaPage page;
    // A call of 23:59 and one of the next day: two files, each opened by the titles.
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 23, 59, 30))));
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 23, 59, 50))));
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 8, 0, 0, 10))));
    const QString titles = calllog::PrintTitleLine() + "\n\n";
    const QByteArray first = readFile(CStampaContinuaPage::DailyLogPath(QDate(2012, 5, 7)));
    EXPECT_EQ(first, (titles + calllog::PrintLine(page.Rows()[0]) + "\n" + calllog::PrintLine(page.Rows()[1]) + "\n")
                         .toLatin1());
    const QByteArray second = readFile(CStampaContinuaPage::DailyLogPath(QDate(2012, 5, 8)));
    EXPECT_EQ(second, (titles + calllog::PrintLine(page.Rows()[2]) + "\n").toLatin1());
    EXPECT_TRUE(CStampaContinuaPage::DailyLogPath(QDate(2012, 5, 8)).endsWith("/Log/PrintLog_08-05-2012.txt"));
}

// A call its daily file cannot take (a full disk) is said once, with the system's
// reason, and waits: the next call that can be written brings it in, in order, and no
// half line is left between them.
TEST_F(ContinuousPrintTest, ACallTheDailyFileCannotTakeIsSaidOnceAndWrittenWithTheNextCall)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The Log folder on the small disk for the length of the case.
    struct LogOnDisk {
        QString log = QDir::cleanPath(CUtility::GetLogFolder());
        QString aside = log + ".aside";
        bool moved = false;
        LogOnDisk(const QString &target) { moved = QDir().rename(log, aside) && QFile::link(target, log); }
        ~LogOnDisk()
        {
            QFile::remove(log);
            QDir().rename(aside, log);
        }
    } onDisk(QFileInfo(disk.Path("x")).path());
    ASSERT_TRUE(onDisk.moved);
    theCfgIniFile().printToLogFile = 1;
    CStampaContinuaPage page;
    const QString daily = CStampaContinuaPage::DailyLogPath(QDate(2012, 5, 7));
    ASSERT_TRUE(disk.Fill());
    for (int second : {0, 15, 28})
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 9, 3, second))));
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList{QStringLiteral("Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano in "
                                   "memoria e sono scritte con la prossima chiamata.")
                        .arg(daily, platform::SystemReason(ENOSPC))});
    EXPECT_EQ(readFile(daily), "");
    EXPECT_EQ(page.UnwrittenCalls(), 3);

    disk.Empty();
    testsupport::clearMessageBoxes();
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 9, 4, 0))));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    QString expected = calllog::PrintTitleLine() + "\n\n";
    ASSERT_EQ(page.Rows().size(), 4);
    for (const calllog::CallRow &row : page.Rows())
        expected += calllog::PrintLine(row) + "\n";
    EXPECT_EQ(readFile(daily), expected.toLatin1());
    EXPECT_EQ(page.UnwrittenCalls(), 0);
}

TEST_F(ContinuousPrintTest, SavedListMarksTransferredCalls)
{
    CStampaContinuaPage page;
    CStampaContinuaPageSetup setup;
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 9), true)));
    page.AddCallRecord(broadcast(record(33, 11, "0522", 5, 60, stamp(2012, 5, 7, 9), true)));
    const QString path = dir.filePath("list.txt");
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [&](const platform::FileDialogRequest &) { return QStringList{path}; });
    setup.OnItemClick(1);
    // Text, as the call-log exports: CR LF.
    const QStringList lines = QString::fromLatin1(readFile(path)).split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[5], "");
    EXPECT_TRUE(lines[0].startsWith("VELTO Lirna SpA"));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "LU    Int.  T  Trasf. Numero               Data       Ora    Durata     Costo      Fascia              ");
    EXPECT_EQ(lines[3].mid(15, 6), "     S");
    EXPECT_EQ(lines[4].mid(15, 6), "     N"); // an unanswered call is never transferred
}

// Kept for the pictures it writes.
class ContinuousPrintPictures : public ContinuousPrintTest
{
};

TEST_F(ContinuousPrintPictures, PageAndItsSetup)
{
    CStampaContinuaPage page;
    CStampaContinuaPageSetup setup;
    page.resize(900, 220);
    setup.resize(300, 220);
    page.AddCallRecord(broadcast(record(11, 33, "0522123456", 2, 3725, stamp(2012, 5, 7, 9))));
    page.AddCallRecord(broadcast(record(34, 12, "3351234567", 1, 60, stamp(2012, 5, 7, 10), true)));
    page.AddCallRecord(broadcast(record(35, 0, "021234", 5, 0, stamp(2012, 5, 8, 11))));
    page.AddCallRecord(broadcast(record(13, 33, "10550612345", 2, 90, stamp(2012, 5, 8, 12), true)));
    page.show();
    setup.show();
    snapshot(page, "calllog-continuous-print");
    snapshot(setup, "calllog-continuous-print-setup");
}

} // namespace
