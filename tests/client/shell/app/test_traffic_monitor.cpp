// The data-traffic monitor: it lists what the session logs (the file so far, then
// each new line), keeps the newest 3,700 lines, saves them as text, prints them,
// and empties the log when it closes.
#include "platform/core/ProcessWide.h"
#include "Fixture.h"

#include "client/link/LogTxRxFile.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainMenu.h"
#include "settings/CfgIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

using namespace net;

using namespace platform;

namespace {
ServerMessage text(int type, const QByteArray &payload)
{
    ServerMessage m;
    ServerMessage::MakeText(type, payload, &m);
    return m;
}

QStringList listed(CLogTxRxView *view)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        out << view->topLevelItem(i)->text(0);
    return out;
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString("<missing>");
}

class TrafficMonitor : public NetApp
{
protected:
    CLogTxRxView *open()
    {
        EXPECT_TRUE(frame->RouteCommand(ID_TRAFFIC_MONITOR));
        auto *view = dynamic_cast<CLogTxRxView *>(frame->GetActiveView());
        EXPECT_NE(view, nullptr);
        return view;
    }
    // The flush timer's time has come: the waiting lines join the list.
    static void flush(CLogTxRxView *view) { EXPECT_TRUE(view->Timers().Fire(CLogTxRxView::kFlushTimer)); }
    static bool inSight(CLogTxRxView *view, int row)
    {
        return view->viewport()->rect().contains(view->visualItemRect(view->topLevelItem(row)));
    }
};
} // namespace

TEST_F(TrafficMonitor, ListsTheLogSoFarThenEachNewLine)
{
    CServerLink &link = theServerLink();
    link.LogMessage(text(MSG_PABX_TEXT, "*PWDP*1234#"), true);
    link.LogMessage(text(MSG_PABX_TEXT, "*PRIMARY#"), false);
    CLogTxRxView *view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewKind(), 9);
    EXPECT_EQ(view->GetDocument()->GetTitle(), "Monitor traffico Dati");
    EXPECT_EQ(view->headerItem()->text(0), "Codice");
    EXPECT_EQ(view->columnWidth(0), 600);
    EXPECT_TRUE(view->font().fixedPitch());
    EXPECT_EQ(listed(view), (QStringList{">> *PWDP*xxxx#", "<< *PRIMARY#"}));

    // New lines as they are logged; a hex dump's doubled '%' shows as one.
    link.LogMessage(text(MSG_INFO_FROM_SERVER, "*INFO*CLIENTCONN*START#"), false);
    ServerMessage raw;
    ServerMessage::MakeData(MSG_PABX_RAW, "AB%\\\x07", 5, &raw);
    link.LogMessage(raw, true);
    flush(view);
    const QStringList lines = listed(view);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "<< INFO FROM SERVER   *INFO*CLIENTCONN*START#");
    EXPECT_TRUE(lines[3].startsWith(">> 0X4142255c 0X07      "));
    EXPECT_TRUE(lines[3].endsWith("AB%\\\\."));
    // The file keeps the doubled '%' (the lines of a pass reach it at the pass's end).
    pump();
    EXPECT_TRUE(fileText(theLogTxRxFile().Path()).contains("AB%%\\\\."));

    frame->show();
    frame->MDIGetActive()->showMaximized();
    pump();
    snapshot(*frame, "CMainFrame_monitor");
}

TEST_F(TrafficMonitor, KeepsTheNewest3700Lines)
{
    CLogTxRxView *view = open();
    for (int i = 0; i < 3800; ++i)
        view->AddLine(QString("<< *%1#").arg(i));
    flush(view);
    EXPECT_EQ(view->LineCount(), 3700);
    EXPECT_EQ(view->topLevelItemCount(), 3700);
    EXPECT_EQ(view->topLevelItem(0)->text(0), "<< *100#");
    EXPECT_EQ(view->topLevelItem(3699)->text(0), "<< *3799#");
}

TEST_F(TrafficMonitor, LinesJoinTheListTogetherAndTheOldestLeaveInOneStep)
{
    CLogTxRxView *view = open();
    frame->show();
    frame->MDIGetActive()->showMaximized();
    for (int i = 0; i < 3690; ++i)
        view->AddLine(QString("<< *%1#").arg(i));
    flush(view);
    pump();
    int inserted = 0, removed = 0;
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, [&] { ++inserted; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, view, [&] { ++removed; });

    // A transfer's lines over several passes of the event loop: the list waits for the timer.
    for (int pass = 0; pass < 10; ++pass) {
        for (int i = 0; i < 10; ++i)
            view->AddLine(QString(">> *%1#").arg(pass * 10 + i));
        pump();
    }
    EXPECT_EQ(view->LineCount(), 3690);
    EXPECT_EQ(inserted, 0);
    flush(view);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(view->LineCount(), 3700);
    EXPECT_EQ(view->topLevelItem(0)->text(0), "<< *90#");
    EXPECT_EQ(view->topLevelItem(3699)->text(0), ">> *99#");
    pump();
    EXPECT_TRUE(inSight(view, 3699)) << "the newest line is in sight";
    EXPECT_FALSE(view->Timers().IsSet(CLogTxRxView::kFlushTimer));
}

TEST_F(TrafficMonitor, OpensWithTheNewestLineInSight)
{
    CServerLink &link = theServerLink();
    for (int i = 0; i < 300; ++i)
        link.LogMessage(text(MSG_PABX_TEXT, QByteArray("*") + QByteArray::number(i) + "#"), i % 2 == 0);
    frame->show();
    pump();
    CLogTxRxView *view = open();
    pump();
    ASSERT_EQ(view->LineCount(), 300);
    EXPECT_TRUE(inSight(view, 299));
    EXPECT_FALSE(inSight(view, 0));
}

TEST_F(TrafficMonitor, SavesItsLinesAsText)
{
    CLogTxRxView *view = open();
    view->AddLine(">> *910#");
    view->AddLine("<< 100%% *910*0123#");
    const QString path = testsupport::tempRoot() + "/traffico.txt";
    QString proposed;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const FileDialogRequest &r) {
        proposed = r.fileName;
        return QStringList{path};
    });
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(proposed, "Monitor traffico Dati");
    EXPECT_EQ(fileText(path), ">> *910#\n<< 100% *910*0123#\n");
    // The saved file joins the recent files.
    EXPECT_EQ(app->RecentFiles().At(0), path);
}

TEST_F(TrafficMonitor, PrintsItsLinesToPdf)
{
    CLogTxRxView *view = open();
    for (int i = 0; i < 120; ++i)
        view->AddLine(QString(">> *%1*%2#").arg(400 + i).arg(i % 12 + 11, 3, 10, QChar('0')));
    const QString dir = snapshotDir();
    const QString pdf = dir + "/TrafficMonitor.pdf";
    QFile::remove(pdf);
    theCfgIniFile().showPageNumber = 1;
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogHandler([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_PRINT));
    ASSERT_TRUE(QFileInfo(pdf).size() > 1000);
    EXPECT_GE(view->GetPrintReport().GetPageCount(), 2);

    // The pages as pictures, to look at.
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-png", "-r", "60", pdf, dir + "/TrafficMonitor-page"});
    if (!pdftoppm.waitForStarted(testsupport::kUntilTheBound))
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_TRUE(pdftoppm.waitForFinished(testsupport::kUntilTheBound));
    EXPECT_EQ(pdftoppm.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir + "/TrafficMonitor-page-1.png"));
}

TEST_F(TrafficMonitor, ClosingEmptiesTheLogAndReopeningShowsNothing)
{
    CServerLink &link = theServerLink();
    link.LogMessage(text(MSG_PABX_TEXT, "*910#"), true);
    CLogTxRxView *view = open();
    EXPECT_EQ(view->LineCount(), 1);
    const QString spool = view->GetSpoolPath();
    EXPECT_TRUE(spool.endsWith("/TmpFile/TxRxLog.pag"));
    frame->MDIGetActive()->close();
    pump();
    EXPECT_TRUE(frame->MDIChildren().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_EQ(fileText(theLogTxRxFile().Path()), "");
    EXPECT_TRUE(theLogTxRxFile().IsWriteOpen());

    view = open();
    EXPECT_EQ(view->LineCount(), 0);
    // Logging goes on into the file and the list.
    link.LogMessage(text(MSG_PABX_TEXT, "*920#"), true);
    flush(view);
    EXPECT_EQ(listed(view), QStringList{">> *920#"});
    pump();
    EXPECT_TRUE(fileText(theLogTxRxFile().Path()).contains(">> *920#"));
}
