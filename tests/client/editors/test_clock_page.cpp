// The date and time page against a stand-in server: the login and the reads when
// the tab is shown, the century of a read date, the watchdog, a busy or closed
// server, the PC's clock, editing rights, and "*EXIT#" when the sheet closes.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "tests/common/FakeServer.h"
#include "client/editors/PageDataOra.h"
#include "client/link/ServerLink.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>

using namespace net;

using platform::IDOK;
using P = CPageDataOra;

namespace {
const QDateTime kPcNow(QDate(2031, 3, 4), QTime(17, 8, 9));

class ClockPage : public Editors
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&CPageDataOra::SetClock> keepClock;

protected:
    void SetUp() override
    {
        Editors::SetUp();
        CPageDataOra::SetClock([] { return kPcNow; });
        server.store = {{"*370#", "240526"}, {"*360#", "0930"}};
        ASSERT_TRUE(testsupport::waitFor([&] { return server.Port() != 0; }));
        theConfigModel().SetLoginCommand("*PWDP*7482#");
    }
    void TearDown() override
    {
        sheet.reset();
        page.reset();
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        theServerLink().SetReceiver(nullptr);
        Editors::TearDown();
    }
    // The session: connected to the stand-in and logged in (or not), at a level.
    void session(int level, bool loggedIn)
    {
        CServerLink &link = theServerLink();
        if (!link.IsConnected()) {
            ASSERT_EQ(link.CreateAndConnect("127.0.0.1", server.Port()), 1);
            ASSERT_TRUE(testsupport::waitFor([&] { return server.HasClient(); }));
        }
        link.SetLoggedIn(loggedIn);
        theConfigModel().SetAccessLevel(level);
    }
    // Opens a sheet whose only tab is the page: it is shown at once.
    void open()
    {
        page = std::make_unique<CPageDataOra>();
        sheet = std::make_unique<CCustomPropertysheet>(QStringLiteral("Prova"), &mainWindow);
        sheet->AddPage(page.get());
        sheet->Create();
    }
    bool waitForTexts(int count)
    {
        return testsupport::waitFor([&] { return server.received.size() >= count; });
    }
    // Waits until the page has no exchange running.
    bool settled()
    {
        return testsupport::waitFor([&] { return page->GetDlgItem(P::IDC_READ_DATE)->isEnabled(); });
    }
    QDate pabxDate() const { return page->Item<QDateEdit>(P::IDC_DATE)->date(); }
    QTime pabxTime() const { return page->Item<QTimeEdit>(P::IDC_TIME)->time(); }
    QString controls() const
    {
        return enabled(*page, {P::IDC_DAYLIGHT_SAVING, P::IDC_DATE, P::IDC_TIME, P::IDC_READ_DATE, P::IDC_SEND_DATE,
                               P::IDC_READ_TIME, P::IDC_SEND_TIME});
    }

    FakeServer server;
    std::unique_ptr<CPageDataOra> page;
    std::unique_ptr<CCustomPropertysheet> sheet;
};
} // namespace

TEST_F(ClockPage, ShowingTheTabLogsInAndReadsDateThenTime)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    EXPECT_EQ(theServerLink().GetReceiver(), page.get());
    ASSERT_TRUE(waitForTexts(3));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.Texts(), QStringList({"*PWDP*7482#", "*370#", "*360#"}));
    EXPECT_EQ(pabxDate(), QDate(2026, 5, 24));
    EXPECT_EQ(pabxTime(), QTime(9, 30));
    EXPECT_EQ(page->PendingOperation(), P::Time);
    EXPECT_EQ(controls(), "1111111");
    // The PC's clock beside the exchange's, every second.
    EXPECT_EQ(page->GetDlgItemText(P::IDC_PC_DATE), "Data di sistema: 04/03/2031");
    EXPECT_EQ(page->GetDlgItemText(P::IDC_PC_TIME), "Ora di sistema: 17.08.09");
    EXPECT_EQ(page->Timers().Interval(P::kClockTimer), 1000);
    platform::ScopedHook<&CPageDataOra::SetClock> clock([] { return kPcNow.addSecs(61); });
    page->Timers().Fire(P::kClockTimer);
    EXPECT_EQ(page->GetDlgItemText(P::IDC_PC_TIME), "Ora di sistema: 17.09.10");
    picture(*sheet, "general-sheet-data-e-ora");

    // Closing the sheet ends the exchange once.
    sheet->SendCommand(IDOK);
    page.reset();
    ASSERT_TRUE(waitForTexts(4));
    EXPECT_EQ(server.Count("*EXIT#"), 1);
    EXPECT_EQ(server.received.last().type, MSG_PABX_TEXT);
}

TEST_F(ClockPage, TheDatePickerShowsTheDateInTheProgramsLanguage)
{
    // Qt's own locale of an English or unset machine showed "24 May 2026".
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    const struct {
        const char *language, *shown;
    } cases[] = {{"Italiano", "24/05/2026"}, {"Spagnolo", "24/5/2026"}}; // the second after a switch
    // Italian again however the loop ends.
    const auto italian =
        qScopeGuard([] { CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc")); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        CLocale::SetProgramDefaults(QString::fromLatin1(c.language), QStringLiteral("LocaleCfg.loc"));
        open();
        ASSERT_TRUE(settled());
        auto *picker = page->Item<QDateEdit>(P::IDC_DATE);
        ASSERT_EQ(picker->date(), QDate(2026, 5, 24));
        EXPECT_EQ(picker->text(), QString::fromLatin1(c.shown));
        sheet->SendCommand(IDOK);
        sheet.reset();
        page.reset();
    }
}

TEST_F(ClockPage, ControlsFollowTheLoginAndTheAccessLevel)
{
    // After the first read: check box, date and time pickers, "Leggi data",
    // "Invia data", "Leggi ora", "Invia ora".
    struct Row {
        int level;
        bool loggedIn;
        const char *controls;
    };
    const Row rows[] = {
        {0, false, "0110000"}, {1, false, "0000000"}, {2, false, "1110000"}, {3, false, "0000000"},
        {4, false, "0110000"}, {1, true, "0001010"},  {2, true, "1111111"},  {3, true, "0001010"},
    };
    for (const Row &row : rows) {
        server.received.clear();
        ASSERT_NO_FATAL_FAILURE(session(row.level, row.loggedIn));
        open();
        if (row.loggedIn) {
            ASSERT_TRUE(settled());
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(server.received.isEmpty()) << "nothing is sent offline";
        }
        EXPECT_EQ(controls(), row.controls) << "level " << row.level << (row.loggedIn ? " logged in" : "");
        if (row.level == 3 && row.loggedIn)
            picture(*sheet, "general-sheet-data-e-ora-level3");
        // Closing the sheet ends the page's exchange, logged in or not.
        const int exits = server.Count("*EXIT#");
        sheet->SendCommand(platform::IDCANCEL);
        sheet.reset();
        page.reset();
        ASSERT_TRUE(testsupport::waitFor([&] { return server.Count("*EXIT#") == exits + 1; }));
    }
}

TEST_F(ClockPage, ADateTakesTheCenturyOfThePc)
{
    platform::ScopedHook<&CPageDataOra::SetClock> clock([] { return QDateTime(QDate(2005, 1, 1), QTime(0, 0)); });
    server.store["*370#"] = "311299";
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(pabxDate(), QDate(2099, 12, 31));
}

TEST_F(ClockPage, SendingDateAndTimeWritesThePickersAndWaitsForTheEcho)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    ASSERT_TRUE(settled());
    page->Item<QDateEdit>(P::IDC_DATE)->setDate(QDate(2027, 11, 2));
    page->SendCommand(P::IDC_SEND_DATE);
    EXPECT_EQ(controls(), "1110000") << "disabled while the exchange runs";
    ASSERT_TRUE(settled());
    page->Item<QTimeEdit>(P::IDC_TIME)->setTime(QTime(7, 5));
    page->SendCommand(P::IDC_SEND_TIME);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.Texts().mid(3), QStringList({"*370*021127#", "*360*0705#"}));
    EXPECT_EQ(server.store["*370#"], "021127");
    EXPECT_EQ(server.store["*360#"], "0705");
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

// The date and time the exchange gave, read or taken after a send, are no work of the
// user's: Escape closes at once. One typed and not sent is: Escape asks.
TEST_F(ClockPage, WhatTheExchangeGaveIsNoTypedWorkWhatIsTypedAndNotSentIs)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    const auto escape = [&] {
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a time typed" : "read, then a time sent");
        testsupport::clearMessageBoxes();
        server.store["*360#"] = QStringLiteral("0930");
        open();
        ASSERT_TRUE(settled());
        ASSERT_EQ(pabxTime(), QTime(9, 30)) << "read when the tab was shown";
        page->Item<QTimeEdit>(P::IDC_TIME)->setTime(QTime(7, 5));
        if (!typed) {
            page->SendCommand(P::IDC_SEND_TIME);
            ASSERT_TRUE(settled());
        }
        testsupport::answerMessageBoxes({platform::IDNO});
        ASSERT_NO_FATAL_FAILURE(escape());
        EXPECT_EQ(testsupport::messageBoxTexts().size(), typed ? 1 : 0)
            << testsupport::messageBoxTexts().join('/').toStdString();
        EXPECT_EQ(sheet->isVisible(), typed) << "No keeps the sheet over a time typed";
        sheet.reset();
        page.reset();
    }
}

TEST_F(ClockPage, AnAnswerOfTheWrongLengthIsIgnoredAndTheReadGoesAgain)
{
    server.store["*360#"] = "093"; // "*360*093#": nine characters
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    ASSERT_TRUE(waitForTexts(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->PendingOperation(), P::Time);
    EXPECT_FALSE(page->GetDlgItem(P::IDC_READ_DATE)->isEnabled());
    EXPECT_EQ(page->Timers().Interval(P::kWatchdogTimer), 5000);
    server.store["*360#"] = "1015";
    ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.Count("*360#"), 2);
    EXPECT_EQ(pabxTime(), QTime(10, 15));
}

// After two sendings and a new login the server itself is asked: the user is told which
// side is silent, the exchange behind an answering server or the server.
TEST_F(ClockPage, ASilentExchangeGetsTwoSendingsThenANewLoginThenTheUserIsToldWhichSideIsSilent)
{
    for (const bool serverSilent : {false, true}) {
        SCOPED_TRACE(serverSilent ? "the server is silent" : "the exchange is silent");
        sheet.reset();
        page.reset();
        testsupport::clearMessageBoxes();
        server.serverSilent = serverSilent;
        server.silent.clear();
        ASSERT_NO_FATAL_FAILURE(session(2, true));
        open();
        ASSERT_TRUE(settled());
        server.received.clear();
        server.silent.insert("*370#");
        page->SendCommand(P::IDC_READ_DATE);
        ASSERT_TRUE(waitForTexts(1));
        ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer)); // the command again
        ASSERT_TRUE(waitForTexts(2));
        ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer)); // a new login, answered: the command again
        ASSERT_TRUE(waitForTexts(4));
        EXPECT_EQ(server.Texts(), QStringList({"*370#", "*370#", "*PWDP*7482#", "*370#"}));
        EXPECT_TRUE(page->IsWaitingForLogin());
        ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer));
        ASSERT_TRUE(waitForTexts(5));
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
        ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer)); // the server is asked
        ASSERT_TRUE(waitForTexts(6));
        EXPECT_EQ(server.Texts().last(), "*PARCL#");
        if (serverSilent) {
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << "nothing said before the server's time is up";
            ASSERT_TRUE(page->Timers().Fire(P::kWatchdogTimer));
        }
        ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); }));
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{serverSilent ? QString("Nessuna risposta da parte del server")
                                           : QString("Il server risponde, ma il centralino no: controllare che il "
                                                     "centralino sia acceso e collegato al server.")});
        EXPECT_EQ(testsupport::messageBoxes().value(0).title, "Messaggio per l'utente");
        EXPECT_EQ(page->PendingOperation(), P::None);
        EXPECT_FALSE(page->Timers().IsSet(P::kWatchdogTimer));
        EXPECT_EQ(controls(), "1110000") << "the buttons stay disabled until the tab is shown again";
    }
}

TEST_F(ClockPage, ABusyServerStopsTheExchange)
{
    server.busy.insert("*370#");
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il server è stato momentaneamente riservato in modo esclusivo da un altro utente, "
                          "riprovare più tardi."});
    EXPECT_FALSE(page->Timers().IsSet(P::kWatchdogTimer));
    EXPECT_EQ(page->PendingOperation(), P::None);
}

TEST_F(ClockPage, AClosedServerEndsTheSessionButKeepsTheSheetOpen)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    open();
    ASSERT_TRUE(settled());
    server.CloseClient();
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_FALSE(theServerLink().IsConnected());
    // What was typed on the other pages can still be confirmed.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->Result(), 0);
    EXPECT_EQ(controls().mid(3), "0000");
}
