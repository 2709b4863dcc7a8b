// "Stampante/Log" and "Campo lampade": values in and out, and who may change them.
#include "client/calllog/SetupPages.h"
#include "model/ConfigModel.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace net;

namespace {

// The mode is one digit for two switches: the upper bit is IDC_CONTINUOUS, the lower
// IDC_BUFFER_WARNING, so "2" checks only the first box and "3" checks both. "7" lies outside 0 to
// 3 and checks neither, although both its low bits are set. Values go in before EnsureInitialized,
// which shows them in the boxes; OnOK takes the boxes back into the values the getters return.
TEST(LogPrinterPage, ModeAndLastDigitsRoundTrip)
{
    // The model is shared by the whole process and keeps its level from one test to the next, so
    // each test here sets its own.
    theConfigModel().SetAccessLevel(2);
    struct Case {
        QString mode;
        bool continuous, warning;
    } cases[] = {{"0", false, false}, {"1", false, true}, {"2", true, false}, {"3", true, true}, {"7", false, false}};
    for (const Case &c : cases) {
        CSetupLogStampa page;
        page.SetLogMode(c.mode);
        page.SetPrintLastDigits("1");
        page.EnsureInitialized();
        EXPECT_EQ(page.Item<QCheckBox>(CSetupLogStampa::IDC_CONTINUOUS)->isChecked(), c.continuous) << c.mode.toStdString();
        EXPECT_EQ(page.Item<QCheckBox>(CSetupLogStampa::IDC_BUFFER_WARNING)->isChecked(), c.warning);
        EXPECT_TRUE(page.Item<QCheckBox>(CSetupLogStampa::IDC_LAST_DIGITS)->isChecked());
    }
    CSetupLogStampa page;
    page.SetLogMode("2");
    // Text that is not a known value is not handed back: with its box left alone, "yes" returns
    // from OnOK as "0".
    page.SetPrintLastDigits("yes");
    page.EnsureInitialized();
    page.Item<QCheckBox>(CSetupLogStampa::IDC_CONTINUOUS)->setChecked(false);
    page.Item<QCheckBox>(CSetupLogStampa::IDC_BUFFER_WARNING)->setChecked(true);
    page.OnOK();
    EXPECT_EQ(page.GetLogMode(), "1");
    EXPECT_EQ(page.GetPrintLastDigits(), "0");
}

// Values the session does not hold come masked: the boxes show their third state; the
// mode, two switches in one value, goes back masked while untouched, with a mark beside
// the one switch the user set (which the sheet refuses), whole once both are set.
TEST(LogPrinterPage, ValuesNotKnownShowAsSuchAndTheModeGoesOnlyWhole)
{
    // click() does nothing on a disabled box, so the clicks below need a level that may edit.
    theConfigModel().SetAccessLevel(2);
    CSetupLogStampa page;
    page.SetLogMode("?");
    page.SetPrintLastDigits("?");
    page.EnsureInitialized();
    for (int id :
         {CSetupLogStampa::IDC_CONTINUOUS, CSetupLogStampa::IDC_BUFFER_WARNING, CSetupLogStampa::IDC_LAST_DIGITS})
        EXPECT_EQ(page.Item<QCheckBox>(id)->checkState(), Qt::PartiallyChecked) << id;
    // Compared with what the getter gave before, so the test does not fix how the masked mode is
    // spelled; leaving the page must not turn a third state into off.
    const QString before = page.GetLogMode();
    page.OnKillActive();
    EXPECT_EQ(page.GetLogMode(), before);
    EXPECT_EQ(page.GetPrintLastDigits(), "?");
    // One click takes the box from its third state to checked. In "1?" the digit is this switch
    // and the mark is the warning, still unknown.
    page.Item<QCheckBox>(CSetupLogStampa::IDC_CONTINUOUS)->click();
    page.OnKillActive();
    EXPECT_EQ(page.GetLogMode(), "1?");
    // Two clicks, because the first one only checks the box and the wanted state is off.
    // Continuous on and warning off make 2 + 0, so "2".
    page.Item<QCheckBox>(CSetupLogStampa::IDC_BUFFER_WARNING)->click();
    page.Item<QCheckBox>(CSetupLogStampa::IDC_BUFFER_WARNING)->click(); // two states once clicked
    EXPECT_EQ(page.Item<QCheckBox>(CSetupLogStampa::IDC_BUFFER_WARNING)->checkState(), Qt::Unchecked);
    page.OnOK();
    EXPECT_EQ(page.GetLogMode(), "2");
    EXPECT_EQ(page.GetPrintLastDigits(), "?");
}

// Levels 0 and 2 enable the boxes, 1 and 3 disable them. The level is set before each new page is
// built and initialized.
TEST(LogPrinterPage, OnlyTheMainPasswordAndNoLoginMayEdit)
{
    for (int level : {0, 1, 2, 3}) {
        theConfigModel().SetAccessLevel(level);
        CSetupLogStampa page;
        page.EnsureInitialized();
        const bool editable = level == 0 || level == 2;
        for (int id : {CSetupLogStampa::IDC_CONTINUOUS, CSetupLogStampa::IDC_BUFFER_WARNING, CSetupLogStampa::IDC_LAST_DIGITS})
            EXPECT_EQ(page.GetDlgItem(id)->isEnabled(), editable) << level;
    }
}

// The text has two characters: the index chosen in the caller list, then the duration box, 1 when
// checked. "21" picks index 2 and checks the box; index 1 with the box cleared gives "10".
TEST(CampPage, SettingsTextRoundTrip)
{
    theConfigModel().SetAccessLevel(2);
    // A text one character short is refused whole: the page keeps the "00" it started with and
    // does not take the 2.
    CSetupCampPage refused;
    EXPECT_FALSE(refused.SetSettings("2"));
    EXPECT_EQ(refused.GetSettings(), "00");
    CSetupCampPage page;
    ASSERT_TRUE(page.SetSettings("21"));
    page.EnsureInitialized();
    EXPECT_EQ(page.Item<QComboBox>(CSetupCampPage::IDC_CALLER)->currentText(), "Visualizza ma nascondi ultime 3 cifre");
    EXPECT_TRUE(page.Item<QCheckBox>(CSetupCampPage::IDC_DURATION)->isChecked());
    page.Item<QComboBox>(CSetupCampPage::IDC_CALLER)->setCurrentIndex(1);
    page.Item<QCheckBox>(CSetupCampPage::IDC_DURATION)->setChecked(false);
    page.OnOK();
    EXPECT_EQ(page.GetSettings(), "10");
}

// The caller display not known: no choice, the box in its third state; set in part, the
// page is not left (the value goes only whole); untouched or set whole, it is.
TEST(CampPage, SettingsNotKnownShowAsSuchAndGoOnlyWhole)
{
    theConfigModel().SetAccessLevel(2);
    // The count of message boxes below covers the whole test, so those left by earlier tests must
    // go first.
    testsupport::clearMessageBoxes();
    CSetupCampPage page;
    ASSERT_TRUE(page.SetSettings("??"));
    page.EnsureInitialized();
    auto *list = page.Item<QComboBox>(CSetupCampPage::IDC_CALLER);
    auto *box = page.Item<QCheckBox>(CSetupCampPage::IDC_DURATION);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(page.GetSettings(), "??");
    box->click();
    // The page refuses to be left, yet the getter already shows the half that was set.
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(page.GetSettings(), "?1");
    // One message in all: the refusal raised it, and leaving the untouched page before raised
    // none.
    EXPECT_EQ(testsupport::messageBoxTexts().size(), 1);
    list->setCurrentIndex(2);
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(page.GetSettings(), "21");
}

// Stricter than the log page: level 0 may edit there but not here.
TEST(CampPage, EditableWithTheMainPasswordOnly)
{
    for (int level : {0, 1, 2, 3}) {
        theConfigModel().SetAccessLevel(level);
        CSetupCampPage page;
        page.SetSettings("11");
        page.EnsureInitialized();
        EXPECT_EQ(page.GetDlgItem(CSetupCampPage::IDC_CALLER)->isEnabled(), level == 2) << level;
        EXPECT_EQ(page.GetDlgItem(CSetupCampPage::IDC_DURATION)->isEnabled(), level == 2) << level;
    }
}

// Kept for the pictures it writes.
TEST(SetupPagePictures, LogPrinterAndCallerDisplay)
{
    // Level 2 keeps the controls enabled in the pictures.
    theConfigModel().SetAccessLevel(2);
    CSetupLogStampa log;
    log.SetLogMode("3");
    log.EnsureInitialized();
    log.resize(460, 200);
    log.show();
    snapshot(log, "calllog-log-printer-page");
    CSetupCampPage camp;
    camp.SetSettings("21");
    camp.EnsureInitialized();
    camp.resize(460, 200);
    camp.show();
    snapshot(camp, "calllog-camp-page");
}

} // namespace
