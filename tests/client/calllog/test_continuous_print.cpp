// The continuous-print tabs: broadcasts listed and priced, the printer queue printed
// in batches, the daily file of the call's date, the saved list.
#include "platform/core/ProcessWide.h"
#include "CallLogTestSupport.h"
#include "client/calllog/CallPrint.h"
#include "client/calllog/StampaContinua.h"
#include "client/link/ServerLink.h"
#include "settings/CfgIniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Settled.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"
#include "tests/common/FullDisk.h"
#include "platform/core/RegularFile.h"
#include "settings/Utility.h"
#include "platform/core/DurableFile.h"
#include "platform/ui/WindowTimers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <csignal>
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

// A disk that takes this many more bytes, then fails every write for want of space:
// a write that reaches its end is taken in part.
qint64 g_room = 0;
ssize_t fillingWrite(int fd, const void *data, size_t size)
{
    if (g_room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t put = ::write(fd, data, size_t(std::min<qint64>(qint64(size), g_room)));
    if (put > 0)
        g_room -= put;
    return put;
}

// What the page left to the event loop (its notices, its printouts) happens now.
void settle()
{
    QCoreApplication::sendPostedEvents();
}

// The daily file's bytes for these lines: the titles, then each line.
QByteArray dailyBytes(const QStringList &lines)
{
    QString out = calllog::PrintTitleLine() + "\n\n";
    for (const QString &l : lines)
        out += l + "\n";
    return out.toLatin1();
}

class ContinuousPrintTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&CallPrint::SetPrinterFactory> keepPrinterFactory;
    platform::ScopedHook<&platform::SetPrintDialogHandler> keepPrintDialogs;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;
    platform::ScopedHook<&platform::SetAppendWriteCall> keepWrites;
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        loadTariffs(theConfigModel());
        CCfgIniFile &cfg = theCfgIniFile();
        cfg.printToPrinter = 0;
        cfg.printToLogFile = 0;
        cfg.linesPerPage = 40;
        platform::WindowTimers::SetManual(true);
        CallPrint::SetPrinterFactory([this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(dir.filePath(QString("auto%1.pdf").arg(++printouts)));
            return p;
        });
    }
    void TearDown() override { theConfigModel().ClearProviders(); }
    // The system's printer when none is installed: one that cannot begin.
    static void UseTheSystemsPrinter()
    {
        CallPrint::SetPrinterFactory([] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            return p;
        });
    }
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
    settle();
    EXPECT_EQ(printouts, 0);
    EXPECT_EQ(page.Queue().size(), 39);
    page.AddCallRecord(broadcast(record(12, 34, "3351234567", 2, 60, stamp(2012, 5, 7, 10))));
    settle();
    EXPECT_EQ(printouts, 1);
    EXPECT_TRUE(page.Queue().isEmpty());
    EXPECT_GT(readFile(dir.filePath("auto1.pdf")).size(), 1000);
    EXPECT_EQ(page.Rows().size(), 40);
}

TEST_F(ContinuousPrintTest, WithoutAPrinterInstalledTheUserIsToldAndTheLinesWait)
{
    theCfgIniFile().printToPrinter = 1;
    platform::ScopedHook<&platform::SetInstalledPrinters> installed([] { return QStringList(); });
    UseTheSystemsPrinter();
    CStampaContinuaPage page;
    for (int k = 0; k < 40; ++k)
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60 + k, stamp(2012, 5, 7, 9, k))));
    settle();
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessuna stampante è installata: non è possibile stampare."});
    EXPECT_EQ(page.Queue().size(), 40);
}

// The box of a printout that cannot begin opens from the event loop, never inside the
// delivery of a call (the link offers no record until that returns): while it is open
// the calls behind it are listed and join the queue.
TEST_F(ContinuousPrintTest, APrintoutsBoxOpensFromTheEventLoopNeverInsideACallsDelivery)
{
    theCfgIniFile().printToPrinter = 1;
    platform::ScopedHook<&platform::SetInstalledPrinters> installed([] { return QStringList(); });
    UseTheSystemsPrinter();
    CStampaContinuaPage page;
    bool delivering = false;
    auto deliver = [&](int k) {
        delivering = true;
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60 + k, stamp(2012, 5, 7, 9, k))));
        delivering = false;
    };
    QStringList said, saidInADelivery;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &box) {
        said << box.text;
        if (delivering)
            saidInADelivery << box.text;
        if (said.size() == 1) // open: more calls come
            for (int k = 40; k < 43; ++k)
                deliver(k);
        return int(platform::IDOK);
    });
    for (int k = 0; k < 40; ++k)
        deliver(k);
    EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
    settle();
    ASSERT_FALSE(said.isEmpty()) << "the printout said nothing";
    EXPECT_EQ(said.first(), "Nessuna stampante è installata: non è possibile stampare.");
    EXPECT_TRUE(saidInADelivery.isEmpty()) << saidInADelivery.join('|').toStdString();
    EXPECT_EQ(page.Rows().size(), 43);
    EXPECT_EQ(page.Queue().size(), 43) << "nothing printed, nothing lost";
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
    settle();
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList{QStringLiteral("Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano in "
                                   "memoria e sono scritte appena il file le accetta.")
                        .arg(daily, platform::SystemReason(ENOSPC))});
    EXPECT_FALSE(QFile::exists(daily)) << "no empty file without its titles";
    EXPECT_EQ(page.UnwrittenCalls(), 3);

    disk.Empty();
    testsupport::clearMessageBoxes();
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 5, 7, 9, 4, 0))));
    settle();
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    QString expected = calllog::PrintTitleLine() + "\n\n";
    ASSERT_EQ(page.Rows().size(), 4);
    for (const calllog::CallRow &row : page.Rows())
        expected += calllog::PrintLine(row) + "\n";
    EXPECT_EQ(readFile(daily), expected.toLatin1());
    EXPECT_EQ(page.UnwrittenCalls(), 0);
}

// The disk fills in the middle of a line: what went in of it is cut back, the user is
// told the system's reason, and the calls kept are written once the file takes them
// again, by the retry timer, with no call to bring them, the log off meanwhile.
TEST_F(ContinuousPrintTest, AHalfWrittenLineIsCutBackAndTheKeptCallsAreWrittenWithoutANewCall)
{
    const QString daily = CStampaContinuaPage::DailyLogPath(QDate(2012, 6, 4));
    QFile::remove(daily);
    theCfgIniFile().printToLogFile = 1;
    CStampaContinuaPage page;
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 6, 4, 9, 0))));
    ASSERT_EQ(readFile(daily), dailyBytes({calllog::PrintLine(page.Rows()[0])}));

    g_room = 20; // part of the next line
    platform::SetAppendWriteCall(fillingWrite);
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 6, 4, 9, 1))));
    page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 6, 4, 9, 2))));
    settle();
    EXPECT_EQ(g_room, 0) << "the write was taken in part";
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano "
                                         "in memoria e sono scritte appena il file le accetta.")
                              .arg(daily, platform::SystemReason(ENOSPC))});
    EXPECT_EQ(readFile(daily), dailyBytes({calllog::PrintLine(page.Rows()[0])})) << "no half line";
    EXPECT_EQ(page.UnwrittenCalls(), 2);
    ASSERT_TRUE(page.Timers().IsSet(CStampaContinuaPage::kRetryTimer));
    EXPECT_EQ(page.Timers().Interval(CStampaContinuaPage::kRetryTimer), CStampaContinuaPage::kRetryMs);

    // Still full: the retry changes nothing and says nothing again.
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(page.Timers().Fire(CStampaContinuaPage::kRetryTimer));
    EXPECT_EQ(page.UnwrittenCalls(), 2);
    EXPECT_EQ(readFile(daily), dailyBytes({calllog::PrintLine(page.Rows()[0])}));

    // Space comes back, the log is turned off, no call comes: the timer writes them.
    theCfgIniFile().printToLogFile = 0;
    platform::SetAppendWriteCall(nullptr);
    ASSERT_TRUE(page.Timers().Fire(CStampaContinuaPage::kRetryTimer));
    EXPECT_EQ(page.UnwrittenCalls(), 0);
    EXPECT_FALSE(page.Timers().IsSet(CStampaContinuaPage::kRetryTimer));
    QStringList lines;
    for (const calllog::CallRow &row : page.Rows())
        lines << calllog::PrintLine(row);
    EXPECT_EQ(readFile(daily), dailyBytes(lines));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    QFile::remove(daily);
}

// A new day's file that takes not even its titles is not left behind empty.
TEST_F(ContinuousPrintTest, ANewDailyFileThatTakesNothingIsNotLeftBehind)
{
    for (const qint64 room : {qint64(0), qint64(30)}) {
        const QString daily = CStampaContinuaPage::DailyLogPath(QDate(2012, 6, 5));
        QFile::remove(daily);
        theCfgIniFile().printToLogFile = 1;
        CStampaContinuaPage page;
        g_room = room;
        platform::SetAppendWriteCall(fillingWrite);
        page.AddCallRecord(broadcast(record(11, 33, "0522", 2, 60, stamp(2012, 6, 5, 9, 0))));
        EXPECT_EQ(page.UnwrittenCalls(), 1) << room;
        EXPECT_FALSE(QFile::exists(daily)) << room;
        testsupport::clearMessageBoxes();
    }
}

// A close confirmed while a notice of the log is open (a signal's question answered
// "Sì") ends the notices: the next one waiting is not shown over the close.
TEST_F(ContinuousPrintTest, NoNoticeOfTheLogIsShownOverAConfirmedClose)
{
    const QDate day(2012, 6, 8);
    const QString daily = CStampaContinuaPage::DailyLogPath(day);
    QFile::remove(daily);
    CStampaContinuaPage page;
    // Two failures, each said: the file took a line between them.
    g_room = 0;
    platform::SetAppendWriteCall(fillingWrite);
    page.LogCall("prima", day);
    platform::SetAppendWriteCall(nullptr);
    page.LogCall("seconda", day);
    platform::SetAppendWriteCall(fillingWrite);
    page.LogCall("terza", day);
    ASSERT_EQ(page.PendingNotices().size(), 2);

    QWidget window;
    window.show();
    int closed = 0;
    platform::CloseOnSignals onSignal(QStringLiteral("Chiudere?"), &window, [&] { ++closed; });
    QStringList said;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &box) {
        said << box.text;
        if (said.size() > 1)
            return int(platform::IDYES); // the close's question, if asked
        const platform::BusyScope open;  // as the box's own loop
        EXPECT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(
            testsupport::waitFor([] { return platform::CloseOnSignals::IsClosing(); }, testsupport::kUntilTheBound))
            << "the close was confirmed";
        return int(platform::IDOK);
    });
    settle();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.first().startsWith("Impossibile scrivere il file di log")) << said.first().toStdString();
    EXPECT_EQ(said.filter("Impossibile scrivere il file di log").size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; }, testsupport::kUntilTheBound)) << "the close followed";
    EXPECT_TRUE(
        testsupport::waitFor([] { return !platform::CloseOnSignals::IsClosing(); }, testsupport::kUntilTheBound));
    settle();
    EXPECT_EQ(said.filter("Impossibile scrivere il file di log").size(), 1) << said.join('|').toStdString();
    QFile::remove(daily);
}

// Past kMaxUnwritten calls the oldest go, and that is said once, naming the first one
// that went; the ones kept are written in order once the file takes them.
TEST_F(ContinuousPrintTest, TheBoundOnKeptCallsSaysWhatItDrops)
{
    const QDate day(2012, 6, 6);
    const QString daily = CStampaContinuaPage::DailyLogPath(day);
    QFile::remove(daily);
    CStampaContinuaPage page;
    g_room = 0;
    platform::SetAppendWriteCall(fillingWrite);
    const qsizetype total = CStampaContinuaPage::kMaxUnwritten + 3;
    QStringList lines;
    for (qsizetype k = 0; k < total; ++k) {
        lines << QStringLiteral("linea %1").arg(k);
        page.LogCall(lines.last(), day);
    }
    settle();
    EXPECT_EQ(page.UnwrittenCalls(), CStampaContinuaPage::kMaxUnwritten);
    EXPECT_EQ(page.DroppedCalls(), 3);
    const QStringList said = testsupport::messageBoxTexts();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[1], QStringLiteral("Più di %1 chiamate attendono di essere scritte nel file di log: la più vecchia "
                                      "(linea 0) è stata scartata, e così sarà per una ad ogni nuova chiamata finché "
                                      "il file non le accetta.")
                           .arg(CStampaContinuaPage::kMaxUnwritten));

    platform::SetAppendWriteCall(nullptr);
    ASSERT_TRUE(page.Timers().Fire(CStampaContinuaPage::kRetryTimer));
    EXPECT_EQ(page.UnwrittenCalls(), 0);
    EXPECT_EQ(page.DroppedCalls(), 0);
    EXPECT_EQ(readFile(daily), dailyBytes(lines.mid(3)));
    QFile::remove(daily);
}

// Before the program ends the kept calls are written; while they still cannot be, the
// user is told how many would be lost and why, and chooses.
TEST_F(ContinuousPrintTest, TheCloseWritesTheKeptCallsOrSaysHowManyWouldBeLost)
{
    const QDate day(2012, 6, 7);
    const QString daily = CStampaContinuaPage::DailyLogPath(day);
    QFile::remove(daily);
    CStampaContinuaPage page;
    EXPECT_EQ(theServerLink().ContinuousPrintPage(), &page);
    g_room = 0;
    platform::SetAppendWriteCall(fillingWrite);
    const QString reason = platform::SystemReason(ENOSPC);
    const struct {
        QString line;
        QString question;
    } kept[] = {
        {"prima",
         QStringLiteral("1 chiamata non è stata scritta nel file di log %1: %2. Se il programma si chiude "
                        "ora, è persa. Chiudere comunque?")
             .arg(daily, reason)},
        {"seconda",
         QStringLiteral("2 chiamate non sono state scritte nel file di log %1: %2. Se il programma si "
                        "chiude ora, sono perse. Chiudere comunque?")
             .arg(daily, reason)},
    };
    qsizetype count = 0;
    for (const auto &k : kept) {
        page.LogCall(k.line, day);
        settle();
        ASSERT_EQ(page.UnwrittenCalls(), ++count);
        for (const int answer : {platform::IDNO, platform::IDYES}) {
            testsupport::clearMessageBoxes();
            testsupport::answerMessageBoxes({answer});
            EXPECT_EQ(page.QueryCloseWithUnwritten(), answer == platform::IDYES);
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{k.question});
            EXPECT_EQ(page.UnwrittenCalls(), count);
        }
    }

    // Space again: written, nothing asked.
    platform::SetAppendWriteCall(nullptr);
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(page.QueryCloseWithUnwritten());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    EXPECT_EQ(readFile(daily), dailyBytes({"prima", "seconda"}));
    QFile::remove(daily);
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
