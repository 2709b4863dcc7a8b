// The in-place cell editor of the editable list: moving from cell to cell with the
// keyboard, one end-of-edit notice per edit, Esc, a lost focus, and an owner that
// tears the list down while it is told.
#include "platform/widgets/EditListCtrl.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A list of 30 rows and 3 columns in which each cell's text is its own position, such as "4.1" for
// row 4, column 1. An editor's text therefore tells which cell it was opened on.
class CellEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = std::make_unique<CEditListCtrl>();
        list->setColumnCount(3);
        list->setHeaderLabels({"Nome", "Numero", "Interno"});
        for (int r = 0; r < 30; ++r) {
            auto *item = new QTreeWidgetItem(list.get());
            for (int c = 0; c < 3; ++c)
                item->setText(c, QString("%1.%2").arg(r).arg(c));
        }
        // The height limits how many rows make a page, which the paging cases count on, and the
        // width sets the edge where a growing editor has to stop.
        list->resize(360, 200);
        list->show();
        // Qt gives the keyboard focus only to widgets of the active window, and ending an edit
        // depends on the focus.
        QApplication::setActiveWindow(list.get());
        list->SetEndEditHandler([this](const ListEndEdit &n) { notices.append(n); });
    }
    // Settles deferred deletions of editors that ended.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Position of the open editor, or (-1, -1), which no cell has, when none is open. It reads
    // through list, so the list must still exist.
    std::pair<int, int> cell() const
    {
        CCellEdit *e = list->Editor();
        return e ? std::pair{e->Row(), e->Column()} : std::pair{-1, -1};
    }

    // Held by pointer so that a test can destroy the list in the middle of an edit.
    std::unique_ptr<CEditListCtrl> list;
    QList<ListEndEdit> notices;
};

} // namespace

TEST_F(CellEditTest, KeysMoveTheEditorFromCellToCell)
{
    const int page = list->RowsPerPage();
    // With a page of one row, PageUp from row 20 would reach 19 just as the Up key does, and the
    // case would prove nothing about paging.
    ASSERT_GT(page, 1);
    struct Case {
        int row, column;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int toRow, toColumn; // -1: the editor stays where it is
    };
    // Tab wraps at the end of a row, from (4, 2) to (5, 0), and Shift+Tab goes back the same way.
    // Up and Shift+Tab stay put where nothing lies before the cell. Paging stops at the first and
    // last row, so 2 goes to 0 and 28 to 29. Return goes to the first column of the next row.
    const Case cases[] = {
        {4, 2, Qt::Key_Tab, Qt::NoModifier, 5, 0},
        {4, 0, Qt::Key_Tab, Qt::NoModifier, 4, 1},
        {5, 0, Qt::Key_Tab, Qt::ShiftModifier, 4, 2},
        {5, 1, Qt::Key_Backtab, Qt::ShiftModifier, 5, 0},
        {0, 0, Qt::Key_Tab, Qt::ShiftModifier, -1, -1},
        {3, 1, Qt::Key_Up, Qt::NoModifier, 2, 1},
        {0, 1, Qt::Key_Up, Qt::NoModifier, -1, -1},
        {3, 1, Qt::Key_Down, Qt::NoModifier, 4, 1},
        {7, 2, Qt::Key_End, Qt::ControlModifier, 29, 2},
        {7, 2, Qt::Key_Home, Qt::ControlModifier, 0, 2},
        {2, 0, Qt::Key_PageUp, Qt::NoModifier, 0, 0},
        {20, 0, Qt::Key_PageUp, Qt::NoModifier, 20 - page, 0},
        {28, 1, Qt::Key_PageDown, Qt::NoModifier, 29, 1},
        {3, 1, Qt::Key_Return, Qt::NoModifier, 4, 0},
    };
    // The keys change no text, so cells used by several cases, such as (3, 1), still hold their
    // position when opened again.
    for (const Case &c : cases) {
        CCellEdit *editor = list->EditSubItem(c.row, c.column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString("%1.%2").arg(c.row).arg(c.column));
        QTest::keyClick(editor, c.key, c.mods);
        // Turns the -1 mark into the starting cell, the place where the editor must still be.
        const auto want = c.toRow < 0 ? std::pair{c.row, c.column} : std::pair{c.toRow, c.toColumn};
        EXPECT_EQ(cell(), want) << "from " << c.row << "," << c.column << " key " << c.key;
        // Removes the editors that have ended before the next case opens its own.
        settle();
    }
}

TEST_F(CellEditTest, EnterCommitsWithOneNoticeAndOpensTheNextRow)
{
    CCellEdit *editor = list->EditSubItem(4, 1);
    editor->setText("nuovo");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    // The editor that loses the focus to the next one does not tell a second time.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].item, 4);
    EXPECT_EQ(notices[0].subItem, 1);
    EXPECT_EQ(notices[0].editorId, 1001);
    EXPECT_FALSE(notices[0].cancelled);
    EXPECT_EQ(notices[0].text, "nuovo");
    EXPECT_EQ(list->topLevelItem(4)->text(1), "nuovo");
    // Return starts the next row at column 0, although the edit was in column 1; Down would have
    // kept the column.
    EXPECT_EQ(cell(), (std::pair{5, 0}));
}

TEST_F(CellEditTest, EscCancelsAndLeavingTheCellCommits)
{
    CCellEdit *editor = list->EditSubItem(2, 2);
    editor->setText("scartato");
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].cancelled);
    // A cancelled edit carries a null text, not merely an empty one, and the cell keeps its old
    // "2.2".
    EXPECT_TRUE(notices[0].text.isNull());
    EXPECT_EQ(list->topLevelItem(2)->text(2), "2.2");
    EXPECT_EQ(list->Editor(), nullptr);

    // A click elsewhere takes the focus away: the text stays.
    editor = list->EditSubItem(6, 0);
    editor->setText("tenuto");
    // The event is sent by hand, so the test does not depend on the window system really moving
    // the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor, &out);
    settle();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1].text, "tenuto");
    EXPECT_EQ(list->topLevelItem(6)->text(0), "tenuto");
    // Unlike Return, a lost focus opens no editor on another cell.
    EXPECT_EQ(list->Editor(), nullptr);
}

TEST_F(CellEditTest, DownPastTheLastRowAddsARowAndOutsideColumnsOpenNothing)
{
    // Row 29 is the last of the 30, so Down has to append row 30 before it can move there.
    CCellEdit *editor = list->EditSubItem(29, 0);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(list->topLevelItemCount(), 31);
    EXPECT_EQ(cell(), (std::pair{30, 0}));
    EXPECT_EQ(list->Editor()->text(), "");
    // Columns run from 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(list->EditSubItem(1, 3), nullptr);
    EXPECT_EQ(list->EditSubItem(-1, 0), nullptr);
}

TEST_F(CellEditTest, TypingWidensTheEditorUpToTheListsEdge)
{
    CCellEdit *editor = list->EditSubItem(1, 0);
    const int before = editor->width();
    QTest::keyClicks(editor, "un nome molto lungo, oltre la sua colonna");
    EXPECT_GT(editor->width(), before);
    // The text may need more room than the list has; growth ends at the right edge of the
    // viewport.
    EXPECT_LE(editor->x() + editor->width(), list->viewport()->width());
}

TEST_F(CellEditTest, AnOwnerThatDropsTheListWhileToldIsNoProblem)
{
    // The notice's receiver tears the list, and with it the editor, down.
    list->SetEndEditHandler([this](const ListEndEdit &n) {
        // Recorded before the reset, because the notice comes from the editor that goes down with
        // the list.
        notices.append(n);
        // This runs inside the editor's own key handling. Once the handler returns, the code that
        // called it may touch neither the list nor the editor.
        list.reset();
    });
    CCellEdit *editor = list->EditSubItem(3, 1);
    QTest::keyClick(editor, Qt::Key_Return);
    // Works without a list, since it is static and names no receiver. The editor pointer is
    // dangling by now and must not be used.
    settle();
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].item, 3);
}
