// Colour list box, sortable list and cell list.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/ListCtrls.h"
#include "platform/widgets/SortListCtrl.h"
#include "platform/widgets/XListCtrl.h"
#include "platform/ui/WindowTimers.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using controlstest::Message;
using controlstest::RecordingWindow;

namespace {
class ColourList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new CColourListBox(&owner);
        list->setGeometry(0, 0, 200, 200);
        list->SetOwnerPage(&owner, 2);
        for (int i = 0; i < 3; ++i) {
            ColourListItem r;
            r.object = quintptr(100 + i);
            r.editable = i != 1;
            r.text = QString("Gestore %1").arg(i);
            r.textColour = i == 2 ? RGB(255, 0, 0) : 0;
            ASSERT_EQ(list->AddItem(r), i);
        }
        owner.resize(200, 200);
        owner.show();
        QApplication::setActiveWindow(&owner);
    }
    void click(int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    RecordingWindow owner;
    CColourListBox *list = nullptr;
};
} // namespace

TEST_F(ColourList, SecondClickOnTheSelectedLineEditsItInPlace)
{
    click(0);
    EXPECT_EQ(list->Editor(), nullptr) << "a first click only selects";
    click(0);
    ASSERT_NE(list->Editor(), nullptr);
    EXPECT_EQ(list->Editor()->text(), "Gestore 0");
    controlstest::drain();
    EXPECT_EQ(owner.take(), (QList<Message>{{0x800B, 0, 2}, {0x800B, 0, 2}}));
    list->Editor()->setText("Nuovo");
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    controlstest::drain();
    EXPECT_EQ(list->item(0)->text(), "Nuovo");
    EXPECT_EQ(list->GetItemObject(0), quintptr(100)) << "renaming keeps object, flags and position";
    EXPECT_TRUE(list->Record(0)->editable);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->EditStartText(), "Gestore 0");
    EXPECT_EQ(list->EditedIndex(), 0);
    EXPECT_EQ(owner.take(), (QList<Message>{{0x8014, 0, 2}}));
}

// The owner may put the selection back (the user stayed on the entry): the line
// clicked before is not the selected one, and neither a click on it nor a key moving
// onto it is a second click.
TEST_F(ColourList, OnlyTheLineTheUserHadSelectedIsRenamedByAClick)
{
    click(0);
    list->setCurrentRow(2); // the owner's doing, no click
    click(0);
    EXPECT_EQ(list->Editor(), nullptr) << "line 0 was no longer the selected one";
    list->setCurrentRow(2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->Editor(), nullptr) << "a key move renames nothing";
    click(0);
    EXPECT_NE(list->Editor(), nullptr) << "the selected line clicked again is renamed";
}

TEST_F(ColourList, EscapeKeepsTheTextButStillReportsTheEnd)
{
    click(2);
    click(2);
    ASSERT_NE(list->Editor(), nullptr);
    list->Editor()->setText("zzz");
    QTest::keyClick(list->Editor(), Qt::Key_Escape);
    controlstest::drain();
    EXPECT_EQ(list->item(2)->text(), "Gestore 2");
    ASSERT_FALSE(owner.messages.isEmpty());
    EXPECT_EQ(owner.messages.last(), (Message{0x8014, 0, 2}));
}

TEST_F(ColourList, DisabledOrNotEditableLinesNeverEdit)
{
    click(1);
    click(1);
    EXPECT_EQ(list->Editor(), nullptr);
    ColourListItem disabled;
    disabled.text = "Spento";
    disabled.disabled = 1;
    disabled.editable = 1;
    const int row = list->AddItem(disabled);
    click(row);
    click(row);
    EXPECT_EQ(list->Editor(), nullptr);
}

TEST_F(ColourList, ClickBelowTheLastLineClearsTheSelection)
{
    click(1);
    controlstest::drain();
    owner.take();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 190));
    controlstest::drain();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(owner.take(), (QList<Message>{{0x800D, 0, 2}}));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(40, 150));
    QTest::keyClick(list, Qt::Key_Down);
    controlstest::drain();
    const QList<Message> m = owner.take();
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m[0], (Message{0x800C, 0, 2}));
    EXPECT_EQ(list->RightClickPoint(), QPoint(40, 150));
    EXPECT_EQ(m[1], (Message{0x800A, 0x28, 2}));
}

TEST_F(ColourList, ColourZeroMeansTheSystemColourAndDisabledListsUseDisabledColours)
{
    EXPECT_EQ(list->DrawTextColour(0, false), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(list->DrawBackColour(0, false), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(list->DrawTextColour(2, false), RGB(255, 0, 0));
    EXPECT_EQ(list->DrawTextColour(2, true), GetSysColor(COLOR_HIGHLIGHTTEXT));
    list->setEnabled(false);
    EXPECT_EQ(list->DrawTextColour(2, false), RGB(128, 128, 128));
    EXPECT_EQ(list->DrawBackColour(2, true), GetSysColor(COLOR_WINDOW)) << "never highlighted";
    EXPECT_EQ(list->GetItemObject(7), 0u);
    EXPECT_EQ(list->GetItemObject(-1), 0u);
}

TEST(SortListCtrl, ComparatorByKindOfValue)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"9", "10", -1},           // decimal digits pass as hexadecimal, in numeric order
        {"100", "10", 1},
        {"0x1F", "20", -1},        // 31 < 32
        {"FF", "1A", 1},           // words of A-F are numbers too
        {"5%", "12.5%", -1},       // decimals with a final percent
        {"12.5%", "7%", 1},
        {"1.5", "-2", 1},
        {"12345678", "FFFFFFFFF", -1},  // nine digits saturate
        {"1FFFFFFFF", "FFFFFFFFF", 0}, // both saturate to the largest value
        {"abc", "abd", -1},        // "abc" is hexadecimal, "abd" is not: text
        {"", "1", -1},             // an empty text is never a number
        {"Zeta", "alfa", -1},      // byte order
    };
    for (const Case &c : cases) {
        const int r = CSortListCtrl::CompareCells(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    const QLocale locale;
    const QString d1 = locale.toString(QDate(2024, 1, 2), QLocale::ShortFormat);
    const QString d2 = locale.toString(QDate(2023, 12, 31), QLocale::ShortFormat);
    EXPECT_GT(CSortListCtrl::CompareCells(d1, d2), 0) << d1.toStdString() << " " << d2.toStdString();
}

namespace {
class SortList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new CSortListCtrl(&parent);
        list->setColumnCount(2);
        list->setHeaderLabels({"Nome", "Valore"});
        parent.resize(300, 300);
        list->setGeometry(0, 0, 300, 300);
    }
    void fill(const QStringList &values)
    {
        for (const QString &v : values)
            list->InsertRow(list->GetRowCount(), {QString("r%1").arg(list->GetRowCount()), v});
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list->GetRowCount(); ++r)
            out << list->GetCellText(r, c);
        return out;
    }
    RecordingWindow parent;
    CSortListCtrl *list = nullptr;
};
} // namespace

TEST_F(SortList, HeaderClicksSortAscendingThenDescendingAndTellTheParent)
{
    fill({"100", "9", "10"});
    list->SetCellColours(0, 1, RGB(1, 2, 3), RGB(4, 5, 6));
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"9", "10", "100"}));
    EXPECT_EQ(list->CellTextColour(2, 1), RGB(1, 2, 3)) << "the colours travel with their row";
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"100", "10", "9"}));
    emit list->header()->sectionClicked(0);
    EXPECT_TRUE(list->SortAscending());
    EXPECT_EQ(parent.take(), (QList<Message>{{0xA711, 1, 1}, {0xA711, 1, 0}, {0xA711, 0, 1}}));
    list->setHeaderHidden(true);
    list->SortByColumn(1, true);
    EXPECT_EQ(list->SortColumn(), 0) << "no sort without a visible header";
}

TEST_F(SortList, BlockMarkerRowsStayAndEachBlockSortsAlone)
{
    fill({"3", "1", "--", "9", "2", "--", "5"});
    list->SetBlockMarker("--");
    list->SortByColumn(1, true);
    EXPECT_EQ(column(1), (QStringList{"1", "3", "--", "2", "9", "--", "5"}));
    list->SortByColumn(1, false);
    EXPECT_EQ(column(1), (QStringList{"3", "1", "--", "9", "2", "--", "5"}));
}

TEST_F(SortList, EditingACellForgetsTheSortOrder)
{
    fill({"b", "a"});
    list->SetEditable(true);
    list->SortByColumn(1, true);
    list->SortByColumn(1, false);
    parent.show();
    ASSERT_TRUE(list->BeginEdit(0, 1));
    list->Editor()->setText("z");
    EXPECT_TRUE(list->EndEdit(true));
    EXPECT_EQ(list->GetCellText(0, 1), "z");
    EXPECT_EQ(list->SortColumn(), -1);
    EXPECT_EQ(parent.messages.last(), (Message{0xA712, 0, 1}));
    emit list->header()->sectionClicked(1);
    EXPECT_TRUE(list->SortAscending()) << "the next click on the same column sorts ascending";
    ASSERT_TRUE(list->BeginEdit(0, 1));
    list->Editor()->setText("unchanged?");
    EXPECT_FALSE(list->EndEdit(false));
    EXPECT_EQ(list->GetCellText(0, 1), "a");
}

TEST_F(SortList, ClickingTheSelectedRowEditsTheCell)
{
    fill({"uno", "due"});
    list->SetEditable(true);
    parent.show();
    const QRect cell = list->visualItemRect(list->topLevelItem(1));
    const QPoint inValue(list->header()->sectionViewportPosition(1) + 10, cell.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inValue);
    EXPECT_EQ(list->EditRow(), -1) << "the first click selects";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inValue);
    EXPECT_EQ(list->EditRow(), 1);
    EXPECT_EQ(list->EditColumn(), 1);
}

TEST_F(SortList, CheckModes)
{
    fill({"a", "b", "c"});
    list->SetCheckBoxes(true);
    parent.show();
    auto checkBoxPoint = [&](int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QStyleOptionViewItem opt;
        opt.rect = r;
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
        return box.isValid() ? box.center() : QPoint(r.left() + 8, r.center().y());
    };
    list->SetCheckMode(3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBoxPoint(0));
    EXPECT_FALSE(list->GetCheck(0)) << "read-only check boxes";

    list->SetCheckMode(2);
    list->SetCheck(1, true);
    parent.take();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBoxPoint(2));
    ASSERT_TRUE(list->GetCheck(2));
    EXPECT_FALSE(list->GetCheck(1)) << "one checked row at most";
    EXPECT_EQ(list->RowState(2) & (CSortListCtrl::RS_SELECTED | CSortListCtrl::RS_FOCUSED),
              CSortListCtrl::RS_SELECTED | CSortListCtrl::RS_FOCUSED);
    EXPECT_EQ(parent.take(), (QList<Message>{{0xA710, 2, 0x201}}));
    EXPECT_EQ(list->DeleteRows(CSortListCtrl::RS_CHECKED), 1);
    EXPECT_EQ(column(1), (QStringList{"a", "b"}));
    EXPECT_EQ(list->DeleteRows(CSortListCtrl::RS_ALL), 2);
}

namespace {
class XList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new CXListCtrl(&parent);
        list->setColumnCount(4);
        list->setHeaderLabels({"File", "Tipo", "Stato", "Avanzamento"});
        list->setGeometry(0, 0, 400, 200);
        parent.resize(400, 200);
        choices = QStringList{" Assente", " Presente"};
    }
    RecordingWindow parent;
    CXListCtrl *list = nullptr;
    QStringList choices;
};
} // namespace

TEST_F(XList, CellModelAndBadIndices)
{
    EXPECT_EQ(list->InsertItemText(0, "a.bin"), 0);
    EXPECT_EQ(list->InsertItemColours(5, "b.bin", RGB(1, 1, 1), RGB(2, 2, 2)), 1);
    EXPECT_EQ(list->InsertItem(-1, "no"), -1);
    EXPECT_EQ(list->Cell(1, 0)->textColour, RGB(1, 1, 1));
    EXPECT_TRUE(list->SetItemText(0, 2, "x", CXListCtrl::kDefaultColour, RGB(9, 9, 9)));
    EXPECT_EQ(list->Cell(0, 2)->textColour, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(list->Cell(0, 2)->backColour, RGB(9, 9, 9));
    EXPECT_TRUE(list->SetItemText(0, 2, QString(), RGB(3, 3, 3), RGB(3, 3, 3)));
    EXPECT_EQ(list->GetItemText(0, 2), "x") << "no text given: the text stays";
    EXPECT_FALSE(list->SetItemText(0, 4, "out"));
    EXPECT_FALSE(list->SetItemText(2, 0, "out"));
    EXPECT_EQ(list->SetItem(0, 1, "img", 3), 1);
    EXPECT_EQ(list->SetItem(0, 9, "img", 3), 0);
    EXPECT_EQ(list->SetItem(-1, 0, "img", 3), -1);
    EXPECT_TRUE(list->SetItemData(1, 4242));
    EXPECT_EQ(list->GetItemData(1), 4242u);
    EXPECT_EQ(list->GetItemData(7), 0u);
    EXPECT_FALSE(list->SetItemData(-1, 1));
    EXPECT_EQ(list->GetComboText(9, 9), "");
    EXPECT_FALSE(list->SetProgress(0, 7));
    EXPECT_TRUE(list->SetProgress(0, 3));
    list->UpdateProgress(0, 3, 150);
    EXPECT_EQ(list->Cell(0, 3)->progressPercent, 100);
    list->DeleteProgress(0, 3);
    EXPECT_FALSE(list->Cell(0, 3)->progress);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetColumns(), 4);
    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_FALSE(list->DeleteItem(3));
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(XList, ComboCommitColoursCancelRestoresAndArrowsPreview)
{
    list->InsertItemText(0, "Scheda 1");
    EXPECT_FALSE(list->SetComboBox(0, 1, true, nullptr, 2, 0));
    ASSERT_TRUE(list->SetComboBox(0, 1, true, &choices, 2, 7));
    EXPECT_EQ(list->GetComboText(0, 1), " Assente") << "an initial index outside starts on the first choice";
    parent.show();
    QSignalSpy selections(list, &CXListCtrl::ComboSelection);
    const QRect cell = list->CellRect(0, 1);
    // The text part opens nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(list->DropDown(), nullptr);
    const QPoint button(cell.right() - 2, cell.center().y());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, button);
    ASSERT_NE(list->DropDown(), nullptr);
    EXPECT_TRUE(list->Cell(0, 1)->comboPressed);
    QTest::keyClick(list->DropDown(), Qt::Key_Down);
    controlstest::drain();
    EXPECT_EQ(list->GetComboText(0, 1), " Presente") << "the cell follows the arrows";
    ASSERT_NE(list->DropDown(), nullptr);
    QTest::keyClick(list->DropDown(), Qt::Key_Escape);
    controlstest::drain();
    EXPECT_EQ(list->DropDown(), nullptr);
    EXPECT_EQ(list->GetComboText(0, 1), " Assente") << "Escape restores the text it had";
    EXPECT_EQ(selections.count(), 0);
    EXPECT_FALSE(list->Cell(0, 1)->comboPressed);

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, button);
    ASSERT_NE(list->DropDown(), nullptr);
    QTest::keyClick(list->DropDown(), Qt::Key_Down);
    QTest::keyClick(list->DropDown(), Qt::Key_Return);
    controlstest::drain();
    EXPECT_EQ(list->GetComboText(0, 1), " Presente");
    EXPECT_EQ(list->Cell(0, 1)->textColour, RGB(0, 0, 0));
    EXPECT_EQ(list->Cell(0, 1)->backColour, RGB(0, 255, 0));
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(selections[0][0].toInt(), 0);
    EXPECT_EQ(selections[0][1].toInt(), 1);

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, button);
    ASSERT_NE(list->DropDown(), nullptr);
    QTest::keyClick(list->DropDown(), Qt::Key_Up);
    QTest::keyClick(list->DropDown(), Qt::Key_Return);
    controlstest::drain();
    EXPECT_EQ(list->GetComboText(0, 1), " Assente");
    EXPECT_EQ(list->Cell(0, 1)->textColour, RGB(255, 255, 255)) << "the first choice: white on red";
    EXPECT_EQ(list->Cell(0, 1)->backColour, RGB(255, 0, 0));
}

TEST_F(XList, AHeldComboButtonIsReleasedWhenTheMouseLeavesIt)
{
    platform::ScopedHook<&platform::WindowTimers::SetManual> manualTimers(true);
    list->InsertItemText(0, "Scheda 1");
    ASSERT_TRUE(list->SetComboBox(0, 1, true, &choices, 2, 0));
    parent.show();
    const QRect cell = list->CellRect(0, 1);
    const QPoint button(cell.right() - 2, cell.center().y());
    QCursor::setPos(list->viewport()->mapToGlobal(button));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, button);
    ASSERT_NE(list->DropDown(), nullptr);
    EXPECT_EQ(list->Timers().Interval(CXListCtrl::kButtonTimer), 100);
    // Still on the button: it stays held and the drop-down stays open.
    ASSERT_TRUE(list->Timers().Fire(CXListCtrl::kButtonTimer));
    EXPECT_TRUE(list->Cell(0, 1)->comboPressed);
    EXPECT_TRUE(list->IsComboPressed());
    // Off the button: released at the next tick; the drop-down is still there.
    QCursor::setPos(list->viewport()->mapToGlobal(QPoint(cell.left() + 3, cell.center().y())));
    ASSERT_TRUE(list->Timers().Fire(CXListCtrl::kButtonTimer));
    EXPECT_FALSE(list->Cell(0, 1)->comboPressed);
    EXPECT_FALSE(list->IsComboPressed());
    EXPECT_NE(list->DropDown(), nullptr);
    EXPECT_TRUE(list->Timers().IsSet(CXListCtrl::kButtonTimer)) << "it keeps the drop-down active";
    // Once the drop-down is gone, the timer stops.
    list->CloseDropDown(true);
    ASSERT_TRUE(list->Timers().Fire(CXListCtrl::kButtonTimer));
    EXPECT_FALSE(list->Timers().IsSet(CXListCtrl::kButtonTimer));
}

TEST_F(XList, CheckBoxIsTheCellHeightLessOne)
{
    list->InsertItemText(0, "a");
    list->SetItemText(0, 2, "", RGB(0, 0, 0), RGB(200, 30, 30));
    list->SetCheckbox(0, 2, 1);
    parent.show();
    const QRect cell = list->CellRect(0, 2);
    const QImage img = list->viewport()->grab().toImage();
    const QColor back(200, 30, 30);
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (img.pixelColor(x, y) != back)
                box |= QRect(x, y, 1, 1);
    EXPECT_EQ(box.width(), cell.height() - 1);
    EXPECT_EQ(box.height(), cell.height() - 1);
    EXPECT_EQ(box.center().x(), cell.center().x()) << "centred in a cell without text";
}

TEST_F(XList, WithoutTheFocusOnlyAShowSelectionAlwaysListShowsTheSelection)
{
    auto *always = new CXListCtrl(&parent);
    always->setColumnCount(2);
    always->setGeometry(0, 0, 400, 100);
    always->SetShowSelectionAlways(true);
    list->setGeometry(0, 100, 400, 100);
    auto *elsewhere = new QLineEdit(&parent);
    elsewhere->setGeometry(0, 200, 100, 20);
    parent.resize(400, 230);
    const QColor back(10, 120, 200);
    for (CXListCtrl *l : {always, list}) {
        l->InsertItemText(0, "");
        l->SetItemText(0, 1, "", RGB(0, 0, 0), RGB(10, 120, 200));
        l->topLevelItem(0)->setSelected(true);
    }
    EXPECT_FALSE(list->ShowSelectionAlways());
    parent.show();
    QApplication::setActiveWindow(&parent);
    elsewhere->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return elsewhere->hasFocus(); }, testsupport::kUntilTheBound));
    auto shown = [](CXListCtrl *l) {
        return l->viewport()->grab().toImage().pixelColor(l->CellRect(0, 1).center());
    };
    EXPECT_EQ(shown(always), toQColor(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(shown(list), back);
    list->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return list->hasFocus(); }, testsupport::kUntilTheBound));
    EXPECT_EQ(shown(list), toQColor(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(XList, ToolTipIdsAndTexts)
{
    for (int r = 0; r < 3; ++r)
        list->InsertItemText(r, QString("riga %1").arg(r));
    parent.show();
    const QString longText(100, QChar('x'));
    ASSERT_TRUE(list->SetItemToolTipText(2, 3, longText));
    EXPECT_FALSE(list->SetItemToolTipText(3, 0, "x"));
    const QRect cell = list->CellRect(2, 3);
    EXPECT_EQ(list->ToolHitTest(cell.center()), 2004);
    EXPECT_EQ(list->ToolTipText(cell.center()), longText.left(80));
    EXPECT_EQ(list->ToolHitTest(QPoint(5, 190)), -1);
    EXPECT_EQ(list->ToolTipText(list->CellRect(0, 0).center()), "");
}

TEST_F(XList, CheckCellsToggleAndFollowTheColumnCheck)
{
    list->InsertItemText(0, "a");
    list->InsertItemText(1, "b");
    list->SetCheckbox(0, 2, 0);
    list->SetCheckbox(1, 2, 1);
    list->SetColumnCheck(2, CXListCtrl::HEADER_UNCHECKED);
    parent.show();
    QSignalSpy clicks(list, &CXListCtrl::CheckboxClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(0, 2).center());
    EXPECT_EQ(list->GetCheckbox(0, 2), 1);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(list->GetColumnCheck(2), CXListCtrl::HEADER_CHECKED) << "every row checked";
    emit list->header()->sectionClicked(2);
    EXPECT_EQ(list->GetColumnCheck(2), CXListCtrl::HEADER_UNCHECKED);
    EXPECT_EQ(list->GetCheckbox(0, 2), 0);
    EXPECT_EQ(list->GetCheckbox(1, 2), 0);
    list->EnableItem(1, false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(1, 2).center());
    EXPECT_EQ(list->GetCheckbox(1, 2), 0) << "a disabled row ignores clicks";
}

class XListLocale : public controlstest::LocaleFixture
{
};

TEST_F(XListLocale, EmptyListShowsTheTranslatedTextUntilARowArrives)
{
    makeLocale({{"Non ci sono elementi da visualizzare in questa pagina.", "There are no items to show on this page.",
                 "No hay elementos", "Il n'y a aucun"}});
    CLocale::SetProgramDefaults("Inglese", "LocaleCfg.loc");
    CXListCtrl list;
    list.setColumnCount(1);
    list.resize(400, 120);
    EXPECT_EQ(list.EmptyText(), "There are no items to show on this page.");
    auto inked = [&] {
        const QImage img = list.viewport()->grab().toImage();
        int n = 0;
        const QColor window = toQColor(GetSysColor(COLOR_WINDOW));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) != window;
        return n;
    };
    list.show();
    EXPECT_GT(inked(), 20);
    list.InsertItemText(0, "");
    EXPECT_EQ(inked(), 0);
}

TEST(RightClickListCtrl, KeepsThePressPointForTheOwnersMenu)
{
    CRightClickListCtrl list;
    list.setColumnCount(1);
    list.resize(200, 100);
    list.show();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(30, 40));
    EXPECT_EQ(list.GetRightClickPoint(), QPoint(30, 40));
}
