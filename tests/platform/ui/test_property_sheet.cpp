// Property sheets: lazy pages, leaving a page, OK and Cancel over the opened pages.
#include "platform/ui/DataExchange.h"
#include "platform/ui/PropertySheet.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// A page with one number edit (id 1035) that must lie between 1 and 99.
class NumberPage : public PropertyPage
{
public:
    // The edit gets the id by which both the data exchange and Edit() find it, so the number here
    // and in those two places must stay the same.
    explicit NumberPage(int initial, bool help = false) : value(initial)
    {
        auto *layout = new QVBoxLayout(this);
        auto *e = new QLineEdit(this);
        SetControlId(e, 1035);
        layout->addWidget(e);
        SetHasHelp(help);
    }
    // Logged once per page, when it is first opened. An empty log therefore proves that the sheet
    // never touched the page.
    bool OnInitDialog() override
    {
        log.append("init");
        return PropertyPage::OnInitDialog();
    }
    // The order matters: the range check looks at the member, so the text must have been read into
    // it first.
    void DoDataExchange(DataExchange &dx) override
    {
        DDX_Text(dx, 1035, value);
        DDV_MinMaxInt(dx, value, 1, 99);
    }
    bool OnSetActive() override
    {
        log.append("set");
        return true;
    }
    // Takes the edit's text into the member at confirmation, so a number typed on the page that is
    // still open is not lost.
    void OnOK() override
    {
        UpdateData(true);
        log.append("ok");
    }
    void OnCancel() override { log.append("cancel"); }
    void OnHelp() override { log.append("help"); }
    QLineEdit *Edit() { return Item<QLineEdit>(1035); }

    int value;
    QStringList log;
};

// The client's sheets keep Enter from confirming.
class NoEnterSheet : public PropertySheet
{
public:
    using PropertySheet::PropertySheet;
    // True means the key is used up and goes no further. Qt reports the main key as Return and the
    // keypad key as Enter, so both are tested.
    bool PreTranslateMessage(QKeyEvent *e) override
    {
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    }
};

// Each test gets fresh pages, which outlive the sheet because the sheet is a local of the test
// body. Recorded message boxes are cleared first, since one test counts them from zero.
class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::clearMessageBoxes(); }
    NumberPage first{10, true};
    NumberPage second{20};
    NumberPage third{30, true};
};
} // namespace

TEST_F(PropertySheetTest, OnlyOpenedPagesAreInitialisedAndConfirmed)
{
    PropertySheet sheet("Interni");
    first.SetTitle("Generale");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.AddPage(&third);
    sheet.Create();
    EXPECT_EQ(sheet.TabBar()->tabText(0), "Generale");
    // Create opens the starting page at once, and no other.
    EXPECT_EQ(first.log, QStringList({"init", "set"}));
    EXPECT_TRUE(second.log.isEmpty());
    snapshot(sheet, "PropertySheet");

    first.Edit()->setText("11");
    // Jumps from tab 0 to tab 2, so the second page is passed over and never opened.
    sheet.TabBar()->setCurrentIndex(2);
    EXPECT_EQ(sheet.GetActivePage(), &third);
    EXPECT_EQ(first.value, 11); // leaving the page took its values
    third.Edit()->setText("33");
    // click() does not move the focus as a mouse press would, so the focus is taken out of the
    // edit by hand.
    sheet.GetDlgItem(IDOK)->setFocus();
    static_cast<QPushButton *>(sheet.GetDlgItem(IDOK))->click();

    EXPECT_EQ(sheet.Result(), IDOK);
    EXPECT_EQ(first.log, QStringList({"init", "set", "ok"}));
    EXPECT_EQ(third.log, QStringList({"init", "set", "ok"}));
    EXPECT_TRUE(second.log.isEmpty()); // never opened: keeps what it was given
    EXPECT_EQ(second.value, 20);
    EXPECT_EQ(third.value, 33);
}

TEST_F(PropertySheetTest, AnInvalidPageCannotBeLeftNorConfirmed)
{
    // The last argument is the index of the page to open first.
    PropertySheet sheet("Timer", nullptr, 1);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.Create();
    EXPECT_EQ(sheet.GetActivePage(), &second); // the page asked for first
    EXPECT_TRUE(first.log.isEmpty());

    second.Edit()->setText("150");
    // 150 breaks the 1 to 99 rule, so the switch is refused and the tab bar must go back to index
    // 1 as well. OK is refused for the same reason, and each attempt shows one message, two in
    // all.
    sheet.TabBar()->setCurrentIndex(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.TabBar()->currentIndex(), 1);
    sheet.SendCommand(IDOK);
    // 0 means that the sheet has not ended.
    EXPECT_EQ(sheet.Result(), 0);
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(testsupport::messageBoxes().size(), 2);
    EXPECT_EQ(testsupport::messageBoxes()[1].text, "Digitare un numero intero compreso tra 1 e 99.");
    EXPECT_FALSE(second.log.contains("ok"));

    // The upper bound itself is valid, so the page can now be left and its value is taken.
    second.Edit()->setText("99");
    EXPECT_TRUE(sheet.SetActivePage(&first));
    EXPECT_EQ(second.value, 99);
}

TEST_F(PropertySheetTest, CancelReachesOpenedPagesAndKeepsTheirValues)
{
    PropertySheet sheet("Classi");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.Create();
    first.Edit()->setText("55");
    QTest::keyClick(first.Edit(), Qt::Key_Escape); // Esc in a page cancels the sheet
    EXPECT_EQ(sheet.Result(), IDCANCEL);
    EXPECT_EQ(first.log, QStringList({"init", "set", "cancel"}));
    EXPECT_TRUE(second.log.isEmpty());
    // The 55 was only in the edit: cancelling reads nothing back, so the member keeps its initial
    // 10.
    EXPECT_EQ(first.value, 10);
}

TEST_F(PropertySheetTest, HelpFollowsTheActivePage)
{
    PropertySheet sheet("Linee");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    auto *help = static_cast<QPushButton *>(sheet.GetDlgItem(IDHELP));
    EXPECT_EQ(sheet.GetDlgItem(IDCANCEL)->property("text").toString(), "Annulla");
    sheet.Create();
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_TRUE(first.log.contains("help"));
    sheet.SetActivePage(1);
    EXPECT_FALSE(help->isEnabled());
    // The command is sent directly, past the disabled button, and still must not reach a page
    // without help.
    sheet.SendCommand(IDHELP);
    EXPECT_FALSE(second.log.contains("help"));
}

TEST_F(PropertySheetTest, EnterConfirmsUnlessTheSheetSwallowsIt)
{
    {
        NoEnterSheet sheet("Rubrica");
        sheet.AddPage(&first);
        sheet.Create();
        QTest::keyClick(first.Edit(), Qt::Key_Return);
        EXPECT_EQ(sheet.Result(), 0);
        EXPECT_TRUE(sheet.isVisible());
    }
    // A page of its own for the second sheet, since the first one was already used by the sheet
    // that has just gone.
    NumberPage page(5);
    PropertySheet sheet("Rubrica");
    sheet.AddPage(&page);
    sheet.Create();
    QTest::keyClick(page.Edit(), Qt::Key_Return);
    EXPECT_EQ(sheet.Result(), IDOK);
}

TEST(PropertySheetLifetime, PagesMayOutliveOrPrecedeTheSheet)
{
    // Launcher order: pages first, sheet after; the sheet goes first.
    NumberPage before(1);
    {
        PropertySheet sheet("A");
        sheet.AddPage(&before);
        sheet.Create();
    }
    // The page lives on the stack. Had it stayed a Qt child of the sheet, the sheet's destructor
    // would have deleted it, so it must be released from its parent first.
    EXPECT_EQ(before.parent(), nullptr);
    // The other order: a page destroyed while the sheet lives.
    PropertySheet sheet("B");
    {
        NumberPage after(2);
        sheet.AddPage(&after);
    }
    // The slot stays and holds null, which keeps the indexes of the pages steady. Code that walks
    // the pages must therefore expect a null one, as the cancel below does.
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.GetPage(0), nullptr);
    sheet.SendCommand(IDCANCEL);
    EXPECT_EQ(sheet.Result(), IDCANCEL);
}
