// Dialog life, data exchange and its standard messages, on a Designer layout.
#include "platform/core/ProcessWide.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "tests/common/TestSupport.h"
#include "ui_TestDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// A dialog that exchanges one member with each kind of control and records the calls it receives,
// so the cases can compare members, counters and command ids after driving the controls.
class TestDlg : public Dialog
{
public:
    explicit TestDlg(QWidget *parent = nullptr) : Dialog(parent) { ui.setupUi(this); }

    bool OnInitDialog() override
    {
        ++inits;
        return Dialog::OnInitDialog();
    }
    // The same list fills the controls and takes their values back. Each DDV check comes right
    // after the DDX of its own member, and the exchange stops at the first failure: a bad 1001,
    // 1002 or 1003 leaves mode, which comes later, as it was.
    void DoDataExchange(DataExchange &dx) override
    {
        DDX_Text(dx, 1001, name);
        DDV_MaxChars(dx, name, 5);
        DDX_Text(dx, 1002, count);
        DDV_MinMaxInt(dx, count, 1, 99);
        // No range check follows: the limits 0 and 255 come from the quint8 type, so 256 is
        // refused with a message naming them.
        DDX_Text(dx, 1003, ring);
        DDX_Check(dx, 1004, active);
        DDX_CBIndex(dx, 1005, mode);
        DDX_CBString(dx, 1006, address);
        // Shares id 1005 with the index above, but gives the member the widget itself instead of
        // its value.
        DDX_Control(dx, 1005, modeBox);
    }
    void OnHelp() override { ++helps; }
    bool OnCommand(int id) override
    {
        commands.append(id);
        return true;
    }
    // Returning true keeps the key from reaching the OK button. Key_Enter is the one on the
    // keypad, Key_Return the main one.
    bool PreTranslateMessage(QKeyEvent *e) override
    {
        return swallowEnter && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    }

    Ui::TestDlg ui;
    QString name = "Mario";
    int count = 7;
    quint8 ring = 3;
    int active = 1;
    int mode = 1;
    QString address = "server";
    QComboBox *modeBox = nullptr;
    int inits = 0;
    int helps = 0;
    QList<int> commands;
    bool swallowEnter = false;
};

// Installs a modal responder for one test.
using Responder = platform::ScopedHook<&Dialog::SetModalResponder>;

QLineEdit *edit(Dialog &d, int id)
{
    return d.Item<QLineEdit>(id);
}
} // namespace

class DialogTest : public ::testing::Test
{
protected:
    // The recorded boxes outlast a case, and the cases count them, so each starts with none.
    void SetUp() override { testsupport::clearMessageBoxes(); }
};

TEST_F(DialogTest, ModalRunFillsControlsOnceAndOkTakesTheValues)
{
    TestDlg dlg;
    dlg.ui.address->addItems({"pc-uno", "server-due"});
    // Runs inside DoModal in the user's place: it first checks what the exchange put in the
    // controls, then edits them and clicks OK, which ends the run with IDOK.
    Responder r([](Dialog &d) {
        auto &t = static_cast<TestDlg &>(d);
        EXPECT_EQ(t.inits, 1);
        EXPECT_EQ(edit(d, 1001)->text(), "Mario");
        EXPECT_EQ(edit(d, 1001)->maxLength(), 5); // the length check limits the edit
        EXPECT_EQ(edit(d, 1002)->text(), "7");
        EXPECT_TRUE(d.Item<QCheckBox>(1004)->isChecked());
        EXPECT_EQ(d.Item<QComboBox>(1005)->currentText(), "Automatico");
        EXPECT_EQ(d.Item<QComboBox>(1006)->currentText(), "server-due"); // first item with the prefix
        EXPECT_EQ(t.modeBox, d.GetDlgItem(1005));
        edit(d, 1001)->setText("Anna");
        // Spaces around the number are accepted: this comes back as 42.
        edit(d, 1002)->setText(" 42 ");
        edit(d, 1003)->setText("255");
        d.Item<QCheckBox>(1004)->setChecked(false);
        d.Item<QComboBox>(1005)->setCurrentIndex(2);
        // Text that is in none of the items comes back as typed.
        d.Item<QComboBox>(1006)->setEditText("192.168.1.9");
        d.Item<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.name, "Anna");
    EXPECT_EQ(dlg.count, 42);
    EXPECT_EQ(dlg.ring, 255);
    EXPECT_EQ(dlg.active, 0);
    EXPECT_EQ(dlg.mode, 2);
    EXPECT_EQ(dlg.address, "192.168.1.9");
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(DialogTest, FailedChecksKeepTheDialogOpenWithTheStandardMessage)
{
    struct Case {
        int id;
        QString input;
        QString message;
    };
    // The number is parsed before its range is checked: 99999999999 does not fit an int and gets
    // the message for text that is no number, while 100 parses and fails the limits 1 to 99.
    const QList<Case> cases = {
        {1002, "abc", "Digitare un numero intero."},
        {1002, "", "Digitare un numero intero."},
        {1002, "12x", "Digitare un numero intero."},
        {1002, "99999999999", "Digitare un numero intero."},
        {1002, "0", "Digitare un numero intero compreso tra 1 e 99."},
        {1002, "100", "Digitare un numero intero compreso tra 1 e 99."},
        {1003, "256", "Digitare un numero intero compreso tra 0 e 255."},
        {1003, "-1", "Digitare un numero intero compreso tra 0 e 255."},
        {1001, "Marcello", "Digitare non più di 5 caratteri."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        testsupport::clearMessageBoxes();
        TestDlg dlg;
        dlg.Create();
        edit(dlg, 1001)->setMaxLength(100); // as if pasted past the limit
        edit(dlg, c.id)->setText(c.input);
        // The control now says 2 and the member still 1, so an exchange that went on past the
        // failing control would show in mode.
        dlg.Item<QComboBox>(1005)->setCurrentIndex(2);
        dlg.Item<QPushButton>(IDOK)->click();
        EXPECT_TRUE(dlg.isVisible());
        // A result of 0 means the dialog has not ended; OK and Cancel would leave their own ids
        // here.
        EXPECT_EQ(dlg.Result(), 0);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_EQ(testsupport::messageBoxes()[0].text, c.message);
        // Only the icon bits are compared, whatever buttons the box has.
        EXPECT_EQ(testsupport::messageBoxes()[0].flags & 0xF0, unsigned(MB_ICONEXCLAMATION));
        // The dialog's own focus widget is asked for, which does not depend on the window being
        // active.
        EXPECT_EQ(dlg.focusWidget(), edit(dlg, c.id));
        // The exchange stopped at the failing control.
        EXPECT_EQ(dlg.mode, 1);
    }
}

TEST_F(DialogTest, CancelEscapeAndCloseLeaveTheValues)
{
    // 0 clicks Cancel, 1 presses Escape in an edit, 2 closes the window; all three must end with
    // IDCANCEL and without taking "Anna" into name.
    for (int way = 0; way < 3; ++way) {
        TestDlg dlg;
        dlg.Create();
        edit(dlg, 1001)->setText("Anna");
        if (way == 0)
            dlg.Item<QPushButton>(IDCANCEL)->click();
        else if (way == 1)
            QTest::keyClick(edit(dlg, 1001), Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_EQ(dlg.Result(), IDCANCEL) << way;
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.name, "Mario");
    }
}

TEST_F(DialogTest, ButtonsReachHelpAndCommands)
{
    TestDlg dlg;
    dlg.Create();
    dlg.Item<QPushButton>(IDHELP)->click();
    dlg.Item<QPushButton>(1020)->click();
    // A command can be sent by id without a button being clicked. Help has its own handler and so
    // is missing from the recorded commands.
    dlg.SendCommand(32773);
    EXPECT_EQ(dlg.helps, 1);
    EXPECT_EQ(dlg.commands, (QList<int>{1020, 32773}));
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DialogTest, MenuCommandsReachTheDialog)
{
    TestDlg dlg;
    QMenu tray;
    QMenu *sub = tray.addMenu("Altro");
    SetControlId(tray.addAction("Connetti"), 32773);
    SetControlId(sub->addAction("Chiudi"), 32774);
    tray.addAction("Senza comando");
    // Called once the menu is filled; the actions of the submenu are connected too.
    dlg.ConnectCommands(&tray);
    ASSERT_NE(FindAction(&tray, 32774), nullptr);
    EXPECT_EQ(FindAction(&tray, 32774)->text(), "Chiudi");
    EXPECT_EQ(FindAction(&tray, 1), nullptr);
    FindAction(&tray, 32774)->trigger();
    FindAction(&tray, 32773)->trigger();
    // The last action has no id, so triggering it adds nothing to the two commands recorded.
    tray.actions().last()->trigger();
    EXPECT_EQ(dlg.commands, (QList<int>{32774, 32773}));
}

TEST_F(DialogTest, EnterPressesOkUnlessTheDialogSwallowsIt)
{
    TestDlg open;
    open.swallowEnter = true;
    open.Create();
    QTest::keyClick(edit(open, 1001), Qt::Key_Return);
    EXPECT_TRUE(open.isVisible());
    EXPECT_EQ(open.Result(), 0);

    TestDlg closing;
    closing.Create();
    QTest::keyClick(edit(closing, 1001), Qt::Key_Return);
    EXPECT_EQ(closing.Result(), IDOK);
}

TEST_F(DialogTest, RealModalLoopEndsWithTheButtonPressed)
{
    TestDlg dlg;
    // The timer fires only when an event loop runs, so the click arrives inside the loop DoModal
    // starts. No responder is installed here.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.Item<QPushButton>(IDCANCEL)->click(); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.inits, 1);
}

TEST_F(DialogTest, ControlsOfANestedDialogBelongToIt)
{
    TestDlg outer;
    auto *inner = new TestDlg(&outer);
    // Qt::Widget makes the inner dialog a plain child instead of a window of its own. Both use the
    // same layout, so 1001 now exists twice under outer, and each dialog must find its own.
    inner->setParent(&outer, Qt::Widget);
    EXPECT_EQ(outer.GetDlgItem(1001), outer.ui.name);
    EXPECT_EQ(inner->GetDlgItem(1001), inner->ui.name);
    EXPECT_EQ(outer.GetDlgItem(4242), nullptr);
    EXPECT_EQ(ControlId(outer.ui.group), 1010);
    EXPECT_EQ(outer.GetDlgItem(1011), outer.ui.inGroup); // inside a group box
}
