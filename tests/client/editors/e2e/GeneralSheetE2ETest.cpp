// The general sheet's clock page against the real Veldmark2 on the substitute
// exchange: showing the tab reads the exchange's clock, "Invia ora" and "Invia data"
// set it, and closing the sheet ends the exchange's programming session.
#include "platform/core/ProcessWide.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/PageDataOra.h"
#include "pabxsim/SimClock.h"
#include "tests/client/editors/e2e/EditorsE2E.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>

using namespace net;

using testsupport::waitFor;

namespace {

class GeneralSheetE2E : public EditorsE2E
{
protected:
    QDateTime ExchangeClock()
    {
        QDateTime now;
        sim->Simulator().WithClock([&](pabxsim::SimClock &c) { now = c.Now(); });
        return now;
    }
};

} // namespace

TEST_F(GeneralSheetE2E, ClockPageReadsAndSetsTheExchangesClock)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    const QDateTime base(QDate(2026, 5, 24), QTime(9, 30, 15));
    sim->Simulator().WithClock([&](pabxsim::SimClock &c) { c.SetBase([base] { return base; }); });
    ASSERT_NO_FATAL_FAILURE(MainPasswordSession());

    QWidget mainWindow;
    CConfigEditors editors(&mainWindow);
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(2));
        auto *page = dynamic_cast<CPageDataOra *>(sheet->GetPage(2));
        ASSERT_NE(page, nullptr);
        const auto settled = [&] {
            return waitFor([&] { return page->GetDlgItem(CPageDataOra::IDC_SEND_TIME)->isEnabled(); });
        };
        ASSERT_TRUE(settled()) << "the date and the time read";
        EXPECT_EQ(page->Item<QDateEdit>(CPageDataOra::IDC_DATE)->date(), QDate(2026, 5, 24));
        EXPECT_EQ(page->Item<QTimeEdit>(CPageDataOra::IDC_TIME)->time(), QTime(9, 30));

        page->Item<QTimeEdit>(CPageDataOra::IDC_TIME)->setTime(QTime(7, 5));
        page->SendCommand(CPageDataOra::IDC_SEND_TIME);
        ASSERT_TRUE(settled());
        page->Item<QDateEdit>(CPageDataOra::IDC_DATE)->setDate(QDate(2026, 12, 31));
        page->SendCommand(CPageDataOra::IDC_SEND_DATE);
        ASSERT_TRUE(settled());

        // The daylight-saving switch is a setting of the configuration, sent later.
        page->Item<QCheckBox>(CPageDataOra::IDC_DAYLIGHT_SAVING)->setChecked(false);
        sheet->SendCommand(platform::IDOK);
    });
    EXPECT_EQ(editors.OnGeneralSheet(), platform::IDOK);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());

    const QDateTime set = ExchangeClock();
    EXPECT_EQ(set.date(), QDate(2026, 12, 31));
    EXPECT_EQ(set.time().hour(), 7);
    EXPECT_EQ(set.time().minute(), 5);
    EXPECT_EQ(theConfigModel().GetParam(3).GetValue(), "0");
    EXPECT_EQ(theServerLink().GetReceiver(), &mainWindow);
    // "*EXIT#" ended the programming session: the exchange asks for a login again.
    EXPECT_TRUE(waitFor([&] { return !AnyMainPasswordLogin(); }));
}
