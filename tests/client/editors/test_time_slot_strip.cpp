// The digit strip: its typing rule (each character enters at the right), deleting,
// read-only, digits only, and the two notices it posts to its dialog.
#include "client/editors/TimeSlotStrip.h"
#include "platform/ui/Dialog.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace net;

namespace {

// A dialog with an edit, three strips and an edit, recording the notices it gets.
class StripDialog : public platform::Dialog
{
public:
    // The strips are created between the two edits, and creation order is Qt's default tab order,
    // so the focus moves through the row as it is laid out.
    StripDialog()
    {
        auto *row = new QHBoxLayout(this);
        before = new QLineEdit(this);
        row->addWidget(before);
        for (int i = 0; i < 3; ++i) {
            strips[i] = new CTimeSlotStrip(this);
            // The ids run from 1845 to 1847. The strip in the middle is therefore 1846, the number
            // found in most expected notices.
            platform::SetControlId(strips[i], 1845 + i);
            strips[i]->SetCellCount(2);
            row->addWidget(strips[i]);
        }
        after = new QLineEdit(this);
        row->addWidget(after);
    }
    void OnAppMessage(int message, qintptr wparam, qintptr) override
    {
        // Turns a notice into text such as "changed:1846", the kind followed by the strip's id
        // from wparam, so that tests can compare plain string lists.
        notices << QStringLiteral("%1:%2").arg(message == CTimeSlotStrip::WM_STRIP_FOCUS ? "focus" : message == CTimeSlotStrip::WM_STRIP_CHANGED ? "changed" : "?").arg(wparam);
    }
    QStringList take()
    {
        // The strips post their notices, so the event queue has to run before the list is
        // complete. The list is then emptied, and each call returns what came since the previous
        // one.
        QCoreApplication::processEvents();
        QStringList out = notices;
        notices.clear();
        return out;
    }
    QLineEdit *before;
    QLineEdit *after;
    CTimeSlotStrip *strips[3];
    QStringList notices;
};

class TimeSlotStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.show();
        dlg.activateWindow();
        QApplication::setActiveWindow(&dlg);
        // Without an active window QApplication::focusWidget() returns null, and the focus checks
        // would have nothing to compare.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        middle()->setFocus();
        // Drops the notices caused by showing the dialog and setting the focus, so a test starts
        // from an empty list.
        dlg.take();
    }
    CTimeSlotStrip *middle() { return dlg.strips[1]; }
    QWidget *focused() { return QApplication::focusWidget(); }
    StripDialog dlg;
};

} // namespace

TEST_F(TimeSlotStrip, CharactersEnterAtTheRight)
{
    CTimeSlotStrip *s = middle();
    // A count of zero is refused and changes nothing, so the strip keeps the two cells the dialog
    // gave it.
    EXPECT_FALSE(s->SetCellCount(0));
    EXPECT_EQ(s->CellCount(), 2) << "the old cells stay";
    // With two cells the text goes "1", "12", "23": the third character pushes the first one out.
    // Each accepted character posts its own notice, hence three.
    QTest::keyClicks(s, "123");
    EXPECT_EQ(s->GetText(), "23");
    EXPECT_EQ(dlg.take(), QStringList({"changed:1846", "changed:1846", "changed:1846"}));
    // Without digits-only, letters enter too; other characters do not.
    QTest::keyClicks(s, "a-");
    EXPECT_EQ(s->GetText(), "3a");
    EXPECT_EQ(dlg.take(), QStringList{"changed:1846"});

    EXPECT_TRUE(s->SetText("7", false));
    EXPECT_EQ(s->GetText(), "7");
    EXPECT_TRUE(dlg.take().isEmpty()) << "no notice asked";
    // The second argument asks for a notice. A text set in one call posts one notice, however many
    // characters it has.
    EXPECT_TRUE(s->SetText("0930", true));
    EXPECT_EQ(s->GetText(), "30") << "only the last two characters remain";
    EXPECT_EQ(dlg.take(), QStringList{"changed:1846"});
    // An empty text is refused even though a notice was asked for, and the old "30" stays.
    EXPECT_FALSE(s->SetText(QString(), true));
    EXPECT_EQ(s->GetText(), "30");

    // Laid out centred, each cell 0.8 of the height wide.
    s->resize(60, 25);
    EXPECT_EQ(s->CellRect(0), QRect(10, 0, 20, 25));
    EXPECT_EQ(s->CellRect(1), QRect(30, 0, 20, 25));
}

TEST_F(TimeSlotStrip, DigitsOnlyTakesNothingElse)
{
    CTimeSlotStrip *s = middle();
    s->SetDigitsOnly(true);
    QTest::keyClicks(s, "4x");
    EXPECT_EQ(s->GetText(), "4");
    EXPECT_EQ(dlg.take(), QStringList{"changed:1846"}) << "the letter posts nothing";
}

TEST_F(TimeSlotStrip, BackspaceShiftsRightAndLeavesAnEmptyStrip)
{
    CTimeSlotStrip *s = middle();
    s->SetText("23", false);
    // Removes the rightmost character and moves the rest right: "23" becomes "2", then nothing.
    // The focus leaves when the strip becomes empty, not before.
    QTest::keyClick(s, Qt::Key_Backspace);
    EXPECT_EQ(s->GetText(), "2");
    EXPECT_EQ(focused(), s);
    QTest::keyClick(s, Qt::Key_Backspace);
    EXPECT_EQ(s->GetText(), "");
    EXPECT_EQ(focused(), dlg.strips[0]) << "an emptied strip hands the focus back";
    // The last change is announced before the focus moves, and the focus notice carries the id of
    // the strip that received it, 1845.
    EXPECT_EQ(dlg.take(), QStringList({"changed:1846", "changed:1846", "focus:1845"}));

    // Delete shifts the same way but keeps the focus.
    s->SetText("59", false);
    s->setFocus();
    // Discards the notices of the setup and of the returning focus before Delete is tried.
    dlg.take();
    QTest::keyClick(s, Qt::Key_Delete);
    QTest::keyClick(s, Qt::Key_Delete);
    EXPECT_EQ(s->GetText(), "");
    EXPECT_EQ(focused(), s);
}

TEST_F(TimeSlotStrip, ReadOnlyTakesNothingButPassesTheFocusKeysOn)
{
    CTimeSlotStrip *s = middle();
    s->SetText("12", false);
    s->SetReadOnly(true);
    QTest::keyClicks(s, "9");
    QTest::keyClick(s, Qt::Key_Backspace);
    QTest::keyClick(s, Qt::Key_Delete);
    EXPECT_EQ(s->GetText(), "12");
    EXPECT_TRUE(dlg.take().isEmpty());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The widget that must have the focus after the key. Return and Right act like Tab, and
        // Left acts like Shift+Tab.
        QWidget *to;
    } moves[] = {
        {Qt::Key_Tab, Qt::NoModifier, dlg.strips[2]},     {Qt::Key_Backtab, Qt::ShiftModifier, dlg.strips[0]},
        {Qt::Key_Return, Qt::NoModifier, dlg.strips[2]},  {Qt::Key_Right, Qt::NoModifier, dlg.strips[2]},
        {Qt::Key_Left, Qt::NoModifier, dlg.strips[0]},
    };
    for (const auto &m : moves) {
        // Each key starts from the middle strip again, since the previous one moved the focus
        // away.
        s->setFocus();
        QTest::keyClick(s, m.key, m.modifiers);
        EXPECT_EQ(focused(), m.to) << m.key;
    }
    // The moves leave many focus notices, so this looks for one from the next strip instead of
    // comparing the whole list.
    EXPECT_TRUE(dlg.take().contains("focus:1847"));
}

TEST_F(TimeSlotStrip, MarksExcludeEachOtherAndArePictured)
{
    CTimeSlotStrip *s = middle();
    dlg.strips[0]->SetText("08", false);
    s->SetText("3", false);
    s->SetErrorMark(true);
    EXPECT_TRUE(s->HasErrorMark());
    // Setting one mark takes the other away, so a strip shows one of them at most.
    s->SetMissingMark(true);
    EXPECT_FALSE(s->HasErrorMark());
    EXPECT_TRUE(s->HasMissingMark());
    dlg.strips[2]->SetErrorMark(true);
    dlg.strips[2]->SetText("75", false);
    // Clearing the error mark also clears the missing mark, although the error mark was already
    // off. The missing mark is therefore set again below for the picture.
    s->SetErrorMark(false);
    EXPECT_FALSE(s->HasMissingMark());
    s->SetMissingMark(true);
    snapshot(dlg, "digit-strips");
}
