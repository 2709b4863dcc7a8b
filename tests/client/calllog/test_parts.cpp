// What RegisterCallLog plugs in: the sheet's first page, the continuous-print tabs,
// the general sheet's "Stampante/Log" page and the settings sheet's "Campo lampade",
// whose value goes to the model (and at once to the server) only when changed.
#include "platform/core/ProcessWide.h"
#include "client/calllog/CallLogParts.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/calllog/SetupPages.h"
#include "client/editors/LogPrinterPage.h"
#include "client/shell/AppSettingsPages.h"
#include "client/shell/MainFrame.h"
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace net;

namespace {

// Checks each registration by using what it yields: a page is made through its factory and cast to
// the concrete class, so a factory that is set but builds the wrong page still fails.
TEST(CallLogParts, RegisterPlugsEveryPageIn)
{
    // The three hook guards come before RegisterCallLog and, as the first locals, are destroyed
    // last, after every page made below.
    platform::ScopedHook<&tariffs::SetLogPageFactory> logPage;
    platform::ScopedHook<&SetContinuousPrintViews> printViews;
    platform::ScopedHook<&SetLogPrinterPageFactory> logPrinterPage;
    RegisterCallLog();
    std::unique_ptr<platform::PropertyPage> page = tariffs::MakeLogPage();
    ASSERT_NE(dynamic_cast<CPageGestioneTrafficoTelefonico *>(page.get()), nullptr);
    EXPECT_EQ(page->Title(), "Gestione Log");

    // An ASSERT, because the next line calls the factory and uses its result.
    ASSERT_TRUE(GetLogPrinterPageFactory());
    std::unique_ptr<CLogPrinterPageLink> log = GetLogPrinterPageFactory()();
    log->SetLogMode("2");
    log->SetPrintLastDigits("1");
    EXPECT_EQ(log->GetLogMode(), "2");
    EXPECT_EQ(log->GetPrintLastDigits(), "1");
    EXPECT_NE(dynamic_cast<CSetupLogStampa *>(&log->Page()), nullptr);

    const QList<AppSettingsPageInfo> pages = RegisteredAppSettingsPages();
    auto camp = std::find_if(pages.begin(), pages.end(), [](const AppSettingsPageInfo &p) { return p.title == "Campo lampade"; });
    // Stops the test here if the title is not found, since camp is dereferenced below.
    ASSERT_NE(camp, pages.end());
    EXPECT_EQ(camp->order, 20);

    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(2);
    // Must precede Load: the first digit of "11" is what the caller combo shows as index 1.
    ASSERT_TRUE(model.SetParam(124, "11"));
    std::unique_ptr<CAppSettingsPage> settings = camp->make();
    settings->Load();
    // A reference cast throws std::bad_cast on a page of another type, which fails the test.
    auto &campPage = dynamic_cast<CSetupCampPage &>(settings->Page());
    campPage.EnsureInitialized();
    EXPECT_EQ(campPage.Item<QComboBox>(CSetupCampPage::IDC_CALLER)->currentIndex(), 1);
    campPage.Item<QComboBox>(CSetupCampPage::IDC_CALLER)->setCurrentIndex(2);
    campPage.Item<QCheckBox>(CSetupCampPage::IDC_DURATION)->setChecked(false);
    campPage.OnOK();
    settings->Store();
    // Caller index 2 gives the first digit and the cleared duration box the second, so "11"
    // becomes "20".
    EXPECT_EQ(model.GetParam(124).GetValue(), "20");
}

} // namespace
