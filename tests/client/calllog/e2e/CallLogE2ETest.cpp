// The call log end to end: the exchange holds 300 calls; the page reads them
// through the real server, lists, prices, filters, sorts, exports, imports, prints
// and deletes them, while broadcast calls reach the continuous-print tab and the
// daily file.
#include "platform/core/ProcessWide.h"
#include "tests/client/calllog/CallLogTestSupport.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/calllog/StampaContinua.h"
#include "client/calllog/CallRecord.h"
#include "platform/core/RegularFile.h"
#include "client/link/ServerLink.h"
#include "settings/CfgIniFile.h"
#include "platform/core/DurableFile.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/CaseBound.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/Snapshot.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>

using namespace net;

using namespace calltest;
using testsupport::waitFor;
using Page = CPageGestioneTrafficoTelefonico;

namespace {

// Enough for pages of a printout and every kind, prefix and line; light enough for a
// busy machine within the case's bound (it took 45 s alone with 1,000 calls).
constexpr int kCalls = 300;

QString spec(int k)
{
    // Parties by kind: outgoing from an extension on a line, incoming the other way.
    const int kind = k % 5 == 4 ? 5 : k % 3 == 0 ? 1 : 2;
    const int extension = 11 + k % 12, line = 33 + k % 3;
    const int a = kind == 2 ? extension : line, b = kind == 2 ? line : extension;
    static const char *const prefixes[] = {"0522", "02", "335", "0044", "10550"};
    const QString number = QString("%1%2").arg(prefixes[k % 5]).arg(100000 + k);
    return QString("%1:%2:%3:%4:%5:%6").arg(a).arg(b).arg(number).arg(kind).arg(20 + (k * 37) % 1800)
        .arg(stamp(2026, 11, 1 + k % 28, 7 + k % 14, k % 60));
}

// The server on the substitute exchange, and the program's link logged in to it.
class LinkE2E : public e2e::ServerE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void StartAndLogIn(const pabxsim::SimOptions &options)
    {
        testsupport::clearMessageBoxes();
        platform::WindowTimers::SetManual(true);
        CConfigModel &model = theConfigModel();
        loadTariffs(model);
        model.SetAccessLevel(2);
        model.SetLoginCommand("*PWDP*7482#");
        CCfgIniFile &cfg = theCfgIniFile();
        cfg.printToLogFile = 1;
        cfg.printToPrinter = 0;
        ASSERT_NO_FATAL_FAILURE(StartAll(options));
        CServerLink &link = theServerLink();
        ASSERT_EQ(link.CreateAndConnect("127.0.0.1", port), 1);
        link.SendText("*IDCL*ADMIN#", MSG_SERVER_COMMAND);
        // The server takes texts for the exchange once the line is framed: log in
        // as the connection dialog does until the exchange answers.
        bool answered = false;
        while (!answered) {
            link.SendText("*PWDP*7482#", MSG_PABX_TEXT);
            answered = waitFor([&] { return link.ReplyCount() > 0; }, 2000);
        }
        ASSERT_TRUE(answered);
        link.ClearReplyQueue();
        link.ClearInfoQueue();
        link.SetLoggedIn(true);
    }
    void TearDown() override
    {
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        theConfigModel().ClearProviders();
        e2e::ServerE2E::TearDown();
    }
};

class CallLogE2E : public LinkE2E
{
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        pabxsim::SimOptions options;
        for (int k = 0; k < kCalls; ++k)
            options.records << spec(k);
        ASSERT_NO_FATAL_FAILURE(StartAndLogIn(options));
    }
    QString countText(Page &page) const { return page.GetDlgItemText(Page::IDC_COUNT); }
};

TEST_F(CallLogE2E, CallsReadPricedFilteredExportedPrintedAndDeleted)
{
    CStampaContinuaPage printTab;
    Page page;
    page.resize(1000, 700);
    page.EnsureInitialized();
    page.show();
    ASSERT_TRUE(waitFor([&] { return countText(page) == QString("%1 chiamate nel log del PABX").arg(kCalls); },
                        testsupport::kUntilTheBound))
        << countText(page).toStdString();

    // Read everything.
    for (int id : {Page::IDC_REQ_IN, Page::IDC_REQ_OUT, Page::IDC_REQ_MISSED})
        page.Item<QCheckBox>(id)->setChecked(true);
    page.Item<QAbstractButton>(Page::IDC_READ)->click();
    ASSERT_TRUE(waitFor([&] { return page.Entries().size() == kCalls; }, testsupport::kUntilTheBound))
        << page.Entries().size();
    page.Timers().Fire(Page::kRebuildTimer);
    ASSERT_EQ(page.Rows().size(), kCalls);
    int priced = 0;
    for (const calllog::CallRow &r : page.Rows()) {
        if (r.type == "U")
            priced += r.cost != "--------";
        else
            EXPECT_EQ(r.cost, "--------");
    }
    EXPECT_GT(priced, kCalls * 3 / 10);
    snapshot(page, "calllog-page");

    // A broadcast during the run reaches the continuous-print tab and the daily file.
    pabxsim::SimCallRecord call;
    call.partyA = 11;
    call.partyB = 33;
    call.number = "0522777777";
    call.kind = 2;
    call.duration = 185;
    call.start = stamp(2026, 12, 14, 10, 30);
    sim->BroadcastCallRecord(call);
    ASSERT_TRUE(waitFor([&] { return printTab.Rows().size() == 1; }, testsupport::kUntilTheBound));
    EXPECT_EQ(printTab.Rows()[0].number, "0522777777");
    QFile daily(CStampaContinuaPage::DailyLogPath(QDate(2026, 12, 14)));
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    EXPECT_TRUE(daily.readAll().contains("0522777777"));

    // Filter out the incoming calls, sort by cost.
    for (QListWidgetItem *item : page.Item<QListWidget>(Page::IDC_TYPES)->findItems("E", Qt::MatchExactly))
        item->setCheckState(Qt::Unchecked);
    const qsizetype shown = page.Rows().size();
    EXPECT_LT(shown, kCalls);
    for (const calllog::CallRow &r : page.Rows())
        ASSERT_NE(r.type, "E");
    page.SortByColumn(7);
    double last = -1;
    for (const calllog::CallRow &r : page.Rows()) {
        const double cost = r.cost == "--------" ? 0.0 : r.cost.toDouble();
        ASSERT_GE(cost + 0.005, last);
        last = cost;
    }

    // Export and import: the same calls come back.
    QTemporaryDir dir;
    const QString csv = dir.filePath("log.csv");
    ASSERT_TRUE(page.ExportTo(csv));
    const QList<calllog::CallRow> before = page.Rows();
    ASSERT_TRUE(page.ImportCalls(csv, "CSV"));
    ASSERT_EQ(page.Rows().size(), before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        ASSERT_EQ(page.Rows()[k].number, before[k].number);
        ASSERT_EQ(page.Rows()[k].cost, before[k].cost);
    }

    // Printed to PDF.
    const QString pdf = dir.filePath("log.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(page.PrintOn(printer));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_GT(printed.size(), 20000);

    // Delete every call of the exchange: the count follows.
    for (int id : {Page::IDC_DEL_IN, Page::IDC_DEL_OUT, Page::IDC_DEL_MISSED})
        page.Item<QCheckBox>(id)->setChecked(true);
    testsupport::answerMessageBoxes({platform::IDOK});
    page.Item<QAbstractButton>(Page::IDC_DELETE)->click();
    ASSERT_TRUE(waitFor([&] { return countText(page) == "0 chiamate nel log del PABX"; }, testsupport::kUntilTheBound))
        << countText(page).toStdString();
    int exchangeCount = -1;
    sim->Simulator().WithCalls([&](pabxsim::SimCalls &c) { exchangeCount = c.LogCount(); });
    EXPECT_EQ(exchangeCount, 0);
    bool told = false;
    for (const platform::MessageBoxRequest &box : testsupport::messageBoxes())
        told |= box.text == "Tutte le chiamate di tutti gli interni sono state cancellate";
    EXPECT_TRUE(told);
}

// The daily file's disk is full: every write fails.
ssize_t fullDisk(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

class ContinuousLogE2E : public LinkE2E
{
protected:
    platform::ScopedHook<&platform::SetAppendWriteCall> keepWrites;
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartAndLogIn({}));
    }
};

// The notice that the daily file cannot be written stays open while more calls than
// the log keeps arrive over the link: each is listed and kept while it is open, the
// bound's notice follows it, the close counts what waits, and once the disk has room
// the kept calls are written in order.
TEST_F(ContinuousLogE2E, TheNoticeLeftOpenStopsNoCall)
{
    constexpr qsizetype kSent = CStampaContinuaPage::kMaxUnwritten + 5;
    CStampaContinuaPage printTab;
    CServerLink &link = theServerLink();
    platform::SetAppendWriteCall(fullDisk);
    // Every call sent has reached this client: listed, or still waiting in the link.
    auto arrived = [&] {
        const CListeningSocket *socket = link.Socket();
        const qint64 unread = socket && socket->Socket() ? socket->Socket()->bytesAvailable() : 0;
        return printTab.Rows().size() + (socket ? socket->ReadyRecords() : 0) + unread / ServerMessage::kRecordSize;
    };
    pabxsim::SimCallRecord call;
    call.partyA = 11;
    call.partyB = 33;
    call.kind = 2;
    call.duration = 61;
    const QDate day(2026, 12, 15);
    qsizetype sent = 0;
    // The next calls, k seconds after 08:00; the server takes what its line brings, so
    // they go in steps this client keeps up with, as a busy day's calls would.
    auto send = [&](qsizetype count) {
        for (const qsizetype end = sent + count; sent < end; ++sent) {
            call.number = QByteArray("0522") + QByteArray::number(100000 + sent);
            call.start = stamp(2026, 12, 15, 8 + int(sent / 3600), int(sent / 60) % 60, int(sent % 60));
            sim->BroadcastCallRecord(call);
        }
        return waitFor([&] { return arrived() >= sent; });
    };
    QStringList said;
    qsizetype listedWhileOpen = -1;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &box) {
        said << box.text;
        if (said.size() == 1) {
            // Open while the other calls reach the client, however it handles them.
            while (sent < kSent)
                if (!send(std::min<qsizetype>(250, kSent - sent)))
                    ADD_FAILURE() << "calls sent but never arrived: " << arrived() << " of " << sent;
            listedWhileOpen = printTab.Rows().size();
        }
        return int(box.flags & 0xF) == platform::MB_YESNO ? int(platform::IDNO) : int(platform::IDOK);
    });

    ASSERT_TRUE(send(1));
    ASSERT_TRUE(waitFor([&] { return listedWhileOpen >= 0; }, testsupport::kUntilTheBound)) << "no notice";
    ASSERT_EQ(listedWhileOpen, kSent) << "calls listed while the notice was open";
    ASSERT_TRUE(
        waitFor([&] { return printTab.Rows().size() == kSent && said.size() == 2; }, testsupport::kUntilTheBound))
        << printTab.Rows().size() << " " << said.size();
    const QString daily = CStampaContinuaPage::DailyLogPath(day);
    EXPECT_EQ(said[0],
              QStringLiteral("Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano "
                             "in memoria e sono scritte appena il file le accetta.")
                  .arg(daily, platform::SystemReason(ENOSPC)));
    EXPECT_TRUE(
        said[1].startsWith(QStringLiteral("Più di 10000 chiamate attendono di essere scritte nel file di log: la "
                                          "più vecchia (%1) è stata scartata")
                               .arg(calllog::PrintLine(printTab.Rows()[0]).simplified())))
        << said[1].toStdString();
    EXPECT_EQ(printTab.UnwrittenCalls(), CStampaContinuaPage::kMaxUnwritten);
    EXPECT_EQ(printTab.DroppedCalls(), kSent - CStampaContinuaPage::kMaxUnwritten);

    // The close counts the calls kept; "No" keeps them.
    EXPECT_FALSE(printTab.QueryCloseWithUnwritten());
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[2],
              QStringLiteral("10000 chiamate non sono state scritte nel file di log %1: %2. Se il programma "
                             "si chiude ora, sono perse. Chiudere comunque?")
                  .arg(daily, platform::SystemReason(ENOSPC)));

    // Room again: the close writes them, in the order they came.
    QFile::remove(daily);
    platform::SetAppendWriteCall(nullptr);
    EXPECT_TRUE(printTab.QueryCloseWithUnwritten());
    QString expected = calllog::PrintTitleLine() + "\n\n";
    for (qsizetype k = kSent - CStampaContinuaPage::kMaxUnwritten; k < kSent; ++k)
        expected += calllog::PrintLine(printTab.Rows()[k]) + "\n";
    QFile written(daily);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == expected.toLatin1()) << "the kept calls, in order";
    QFile::remove(daily);
}

} // namespace
