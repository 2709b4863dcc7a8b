// The call-log page's exchanges: the log count at opening, the query bytes, records
// into the list, deletes one kind after another, time-outs and a closed server.
#include "platform/core/ProcessWide.h"
#include "PageFixture.h"
#include "client/link/ExchangeNotices.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffSheet.h"
#include "platform/ui/Dialog.h"

#include <QLabel>
#include <algorithm>
#include <QListWidget>
#include <QTreeView>

using namespace net;

using namespace calltest;
using Page = CPageGestioneTrafficoTelefonico;

namespace {
// Three calls: a priced one, a mobile one and a missed one.
QList<QByteArray> threeCalls()
{
    return {record(11, 33, "0522123456", 2, 125, stamp(2012, 5, 7, 9)),
            record(34, 12, "3351234567", 1, 60, stamp(2012, 5, 7, 10)),
            record(35, 0, "021234", 5, 0, stamp(2012, 5, 8, 11))};
}

QListWidgetItem *filterItem(Page &page, int list, const QString &text)
{
    const QList<QListWidgetItem *> items = page.Item<QListWidget>(list)->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}
} // namespace

TEST_F(CallLogPageTest, OpeningShowsTheLogCount)
{
    ASSERT_NO_FATAL_FAILURE(open(false));
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    reply("*PRIMARY#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*707#"));
    reply("*707*125#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*EXIT#"));
    EXPECT_EQ(page->GetDlgItemText(Page::IDC_COUNT), "125 chiamate nel log del PABX");
    EXPECT_EQ(page->GetState(), Page::Idle);
    EXPECT_FALSE(page->GetDlgItem(Page::IDC_SAVE)->isEnabled());
}

TEST_F(CallLogPageTest, QueryBytes)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The first query of the page: incoming and unanswered of every extension.
    check(Page::IDC_REQ_IN, true);
    check(Page::IDC_REQ_MISSED, true);
    click(Page::IDC_READ);
    ASSERT_TRUE(waitFor([&] { return stub.Queries().size() == 1; }));
    EXPECT_EQ(stub.Queries()[0], QByteArray::fromHex("0b0100010000040006000000"));
    EXPECT_EQ(page->GetState(), Page::WaitQuery);
    // Outgoing of the extension at plan index 12.
    check(Page::IDC_REQ_IN, false);
    check(Page::IDC_REQ_MISSED, false);
    check(Page::IDC_REQ_OUT, true);
    page->Item<QComboBox>(Page::IDC_REQ_EXT)->setCurrentText("42");
    click(Page::IDC_READ);
    ASSERT_TRUE(waitFor([&] { return stub.Queries().size() == 2; }));
    EXPECT_EQ(stub.Queries()[1], QByteArray::fromHex("0b010002000000000c040002"));
    // With no kind checked nothing goes out.
    check(Page::IDC_REQ_OUT, false);
    click(Page::IDC_READ);
    EXPECT_EQ(page->GetState(), Page::Idle);
    EXPECT_EQ(stub.Queries().size(), 2);
}

TEST_F(CallLogPageTest, RecordsAreListedPricedAndRebuilt)
{
    ASSERT_NO_FATAL_FAILURE(openAndRead());
    // An answer that is no acceptance keeps the page waiting.
    stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x05", 2));
    ASSERT_TRUE(waitFor([&] { return theServerLink().ReplyCount() == 0 && page->Timers().Interval(Page::kReplyTimer) > 0; }));
    EXPECT_EQ(page->GetState(), Page::WaitQuery);
    ASSERT_NO_FATAL_FAILURE(deliver(threeCalls()));
    EXPECT_EQ(column(0), QStringList({"81", "82", "83"}));
    // A record cut short is no call.
    stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x03", 2) + record(11, 33, "0522", 2, 5, 0).left(20));
    ASSERT_TRUE(waitFor([&] { return theServerLink().CallLogCount() == 0 && page->Timers().Interval(Page::kRebuildTimer) > 0; }));
    EXPECT_EQ(page->Entries().size(), 3);
    EXPECT_EQ(column(1), QStringList({"41", "42", "--"}));
    // Monday 09:00, peak: 6 cents at answer and 2 a minute for 125 s.
    EXPECT_EQ(column(7), QStringList({"0.10", "--------", "--------"}));
    EXPECT_EQ(column(8), QStringList({"Base Locali", "", ""}));
    EXPECT_TRUE(page->GetDlgItem(Page::IDC_SAVE)->isEnabled());
    EXPECT_TRUE(page->GetDlgItem(Page::IDC_PRINT)->isEnabled());
}

TEST_F(CallLogPageTest, ArrivingCallsAreListedTogetherAtTheTick)
{
    ASSERT_NO_FATAL_FAILURE(openAndRead());
    stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x02", 2));
    ASSERT_TRUE(waitFor([&] { return page->GetState() == Page::Idle; }));
    auto *list = page->Item<QTreeView>(Page::IDC_LIST);
    int inserts = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, page.get(), [&] { ++inserts; });
    const QList<QByteArray> calls = threeCalls();
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &r : calls)
            stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x03", 2) + r);
        ASSERT_TRUE(waitFor([&] { return page->Entries().size() == calls.size() * (round + 1); }));
        EXPECT_EQ(page->Rows().size(), calls.size() * round) << "listed at the tick, not one by one";
        ASSERT_EQ(page->Timers().Interval(Page::kRowTimer), Page::kRowTick);
        page->Timers().Fire(Page::kRowTimer);
        EXPECT_FALSE(page->Timers().IsSet(Page::kRowTimer)) << "nothing more to list";
        EXPECT_EQ(inserts, round + 1);
    }
    EXPECT_EQ(column(3), QStringList({"0522123456", "3351234567", "021234", "0522123456", "3351234567", "021234"}));
    EXPECT_EQ(column(7), QStringList({"0.10", "--------", "--------", "0.10", "--------", "--------"}));
    // The rebuild after the arrivals lists the same.
    const QList<calllog::CallRow> listed = page->Rows();
    page->Timers().Fire(Page::kRebuildTimer);
    ASSERT_EQ(page->Rows().size(), listed.size());
    for (qsizetype k = 0; k < listed.size(); ++k)
        EXPECT_EQ(CCallListModel::Cell(page->Rows()[k], 7), CCallListModel::Cell(listed[k], 7));
    EXPECT_TRUE(filterItem(*page, Page::IDC_EXTENSIONS, "41") != nullptr);
}

TEST_F(CallLogPageTest, DeletingTwoKindsSendsOneCommandAfterTheOther)
{
    ASSERT_NO_FATAL_FAILURE(open());
    check(Page::IDC_DEL_IN, true);
    check(Page::IDC_DEL_OUT, true);
    testsupport::answerMessageBoxes({platform::IDOK});
    click(Page::IDC_DELETE);
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    reply("*PRIMARY#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*704*023#"));
    // A reply of another command is dropped.
    reply("*999*1#");
    reply("*704*023#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*705*023#"));
    reply("*705*023#");
    // The count is asked again.
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    ASSERT_FALSE(testsupport::messageBoxes().isEmpty());
    EXPECT_EQ(testsupport::messageBoxes().last().text,
              "Chiamate entranti/Chiamate uscenti di tutti gli interni sono state cancellate");
    // One extension's calls, all kinds: one command with its plan index.
    check(Page::IDC_DEL_MISSED, true);
    page->Item<QComboBox>(Page::IDC_DEL_EXT)->setCurrentText("41");
    testsupport::answerMessageBoxes({platform::IDOK});
    click(Page::IDC_DELETE);
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    reply("*PRIMARY#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*706*011#"));
    reply("*706*011#");
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    EXPECT_EQ(testsupport::messageBoxes().last().text, "Tutte le chiamate dell'interno 41 sono state cancellate");
}

TEST_F(CallLogPageTest, CancelledDeleteSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    check(Page::IDC_DEL_IN, true);
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    click(Page::IDC_DELETE);
    EXPECT_EQ(page->GetState(), Page::Idle);
    EXPECT_EQ(stub.Texts().size(), seen);
}

TEST_F(CallLogPageTest, ExtensionLoginSeesItsOwnExtensionOnly)
{
    theConfigModel().SetAccessLevel(3);
    theConfigModel().SetLoginExtension("011");
    ASSERT_NO_FATAL_FAILURE(open(false));
    for (int id : {Page::IDC_DEL_IN, Page::IDC_DEL_OUT, Page::IDC_DEL_MISSED, Page::IDC_DEL_EXT, Page::IDC_DELETE})
        EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
    for (int id : {Page::IDC_REQ_EXT, Page::IDC_DEL_EXT}) {
        auto *combo = page->Item<QComboBox>(id);
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "41");
    }
}

// Three unanswered sends (the count, a "Leggi") end with the server asked something it
// answers by itself: the message says which side is silent.
TEST_F(CallLogPageTest, ThreeUnansweredSendsEndSayingWhichSideIsSilent)
{
    const QString exchangeSilent =
        "Il server risponde, ma il centralino no: controllare che il centralino sia acceso e collegato al server.";
    const struct {
        const char *what;
        bool read; // "Leggi" rather than the count at opening
        bool serverAnswers;
        QString said;
    } cases[] = {
        {"count, the server answers", false, true, exchangeSilent},
        {"count, nothing answers", false, false, "Nessuna risposta da parte del server"},
        {"Leggi, the server answers", true, true, exchangeSilent},
        {"Leggi, nothing answers", true, false, "Nessuna risposta da parte del server"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        page.reset();
        stub.sent.clear();
        seen = 0;
        testsupport::clearMessageBoxes();
        const auto asked = [&] {
            return std::count_if(stub.sent.cbegin(), stub.sent.cend(), [](const ServerMessage &m) {
                return m.type == MSG_SERVER_COMMAND && m.Text() == "*PARCL#";
            });
        };
        const auto sends = [&] { return c.read ? stub.Queries().size() : stub.Texts().count("*707#"); };
        if (c.read) {
            ASSERT_NO_FATAL_FAILURE(openAndRead());
        } else {
            ASSERT_NO_FATAL_FAILURE(open(false));
            ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
            reply("*PRIMARY#");
        }
        ASSERT_TRUE(waitFor([&] { return sends() == 1; }));
        for (int n = 2; n <= 3; ++n) {
            page->Timers().Fire(Page::kReplyTimer);
            ASSERT_TRUE(waitFor([&] { return sends() == n; }));
        }
        page->Timers().Fire(Page::kReplyTimer);
        ASSERT_TRUE(waitFor([&] { return asked() == 1; }));
        EXPECT_TRUE(testsupport::messageBoxes().isEmpty()) << "nothing said before the server is heard";
        EXPECT_EQ(page->Timers().Interval(Page::kReplyTimer), kServerAnswerMs);
        if (c.serverAnswers) {
            stub.SendText(MSG_SERVER_COMMAND, "*PARCL*0#");
            ASSERT_TRUE(waitFor([&] { return !testsupport::messageBoxes().isEmpty(); }));
        } else {
            page->Timers().Fire(Page::kReplyTimer);
        }
        EXPECT_EQ(page->GetState(), Page::Idle);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_EQ(testsupport::messageBoxes().last().text, c.said);
    }
}

TEST_F(CallLogPageTest, UnansweredLoginEndsSilently)
{
    ASSERT_NO_FATAL_FAILURE(open(false));
    ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
    page->Timers().Fire(Page::kReplyTimer);
    EXPECT_EQ(page->Timers().Interval(Page::kReplyTimer), -1); // not armed again
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

// A closed server leaves the sheet open: the tariff page's edits can still be confirmed.
TEST_F(CallLogPageTest, ClosedServerKeepsTheTariffEdits)
{
    Page log;
    bool stillOpen = false;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto &sheet = dynamic_cast<platform::PropertySheet &>(d);
        auto *log = dynamic_cast<Page *>(sheet.GetPage(0));
        auto *tariff = dynamic_cast<CPageFasceProvider *>(sheet.GetPage(1));
        ASSERT_TRUE(log && tariff);
        sheet.SetActivePage(1);
        auto *added = new ProviderRecord;
        added->name = "Nuovo";
        added->number = tariff->nextProvider++;
        tariff->Providers() << added;
        stub.Close();
        ASSERT_TRUE(waitFor([&] { return !theServerLink().IsConnected(); }));
        ASSERT_TRUE(waitFor([&] { return log->GetDlgItem(Page::IDC_DELETE) && !log->GetDlgItem(Page::IDC_DELETE)->isEnabled(); }));
        stillOpen = d.Result() == 0;
        sheet.SendCommand(platform::IDOK);
    });
    tariffs::RunLogTariffSheet(nullptr, [&](platform::PropertySheet &sheet) { sheet.AddPage(&log); });
    EXPECT_TRUE(stillOpen);
    QStringList texts;
    for (const platform::MessageBoxRequest &box : testsupport::messageBoxes())
        texts << box.text;
    EXPECT_TRUE(texts.contains("ATTENZIONE: Il server è stato chiuso!")) << texts.join('|').toStdString();
    QStringList names;
    for (ProviderRecord *p : theConfigModel().GetProviders())
        names << p->name;
    EXPECT_TRUE(names.contains("Nuovo")) << names.join(',').toStdString();
}
