// Character filter, wait dialog, bitmap combo box, hyperlink and translated menus.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/BitmapComboBox.h"
#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/LinkLabel.h"
#include "platform/widgets/TranslatedMenu.h"
#include "platform/widgets/WaitDlg.h"
#include "settings/CfgIniFile.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

// Drives the small widgets with synthetic keys, clicks, drags and hover events, and checks what
// they show and accept. Each test builds its own widgets, while the clipboard, the link opener and
// the program language are shared by the whole process. The edit tests therefore fill the
// clipboard just before each paste, and the link tests that open something replace the opener
// through a guard. The userRoadsIn helper gives two edit tests the same list of ways in, so typing
// and inserting whole texts can be held to their different rules.
TEST(CharFilterEdit, TypedCharactersOutsideTheSetAreDropped)
{
    // Typed characters are judged one at a time and by case. With "P" in the set, "*12#P9p" loses
    // only its last letter and gives "*12#P9".
    struct Case {
        QString allowed, typed, expected;
    } cases[] = {
        {"0123456789", "12a3-4", "1234"},
        {"0123456789*#P", "*12#P9p", "*12#P9"},
        {"0123456789 ,;:", "1, 2;3:4x", "1, 2;3:4"},
        {"", "abc123", ""},
    };
    for (const Case &c : cases) {
        CCharFilterEdit edit;
        edit.SetAllowedChars(c.allowed);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected) << c.allowed.toStdString();
    }
}

namespace {

// The standard context menu's action that carries the shortcut (Paste, Undo ...).
QAction *contextAction(QLineEdit &edit, QKeySequence::StandardKey key, std::unique_ptr<QMenu> &menu)
{
    // The caller's pointer owns the menu, and the menu owns its actions. The action returned below
    // is valid only until that pointer is reset again.
    menu.reset(edit.createStandardContextMenu());
    // QLineEdit writes the shortcut after a tab in the action's text, so matching the end finds
    // the action whatever language its label is in.
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    for (QAction *a : menu->actions())
        if (!shortcut.isEmpty() && a->text().endsWith(u'\t' + shortcut))
            return a;
    return nullptr;
}

// Drops the text on the edit as a drag from another program would.
void dropText(QLineEdit &edit, const QString &text)
{
    // The events keep only a pointer to this data. It can live on the stack because sendEvent
    // delivers them before returning.
    QMimeData data;
    data.setText(text);
    // Two pixels in from the right edge, so that the drop lands behind a short text and the result
    // is an append, as with the pastes.
    const QPointF at(edit.width() - 2, edit.height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
}

// Paste by Ctrl+V, paste by the context menu, drop: the roads a text takes into an edit.
std::vector<std::function<void(const QString &)>> userRoadsIn(QLineEdit &edit, std::unique_ptr<QMenu> &menu)
{
    // The functions hold the edit and the menu pointer by reference, so both must outlive the
    // returned list.
    return {
        [&edit](const QString &t) {
            QApplication::clipboard()->setText(t);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        },
        [&edit, &menu](const QString &t) {
            // The clipboard is filled before the menu is built, because the menu decides at its
            // creation whether Paste is enabled.
            QApplication::clipboard()->setText(t);
            QAction *paste = contextAction(edit, QKeySequence::Paste, menu);
            // ASSERT needs a function returning void, which this lambda is. A failure leaves only
            // this road, and the caller's text comparison then runs as well.
            ASSERT_NE(paste, nullptr);
            ASSERT_TRUE(paste->isEnabled());
            paste->trigger();
        },
        [&edit](const QString &t) { dropText(edit, t); },
    };
}

} // namespace

TEST(CharFilterEdit, EveryRoadInTakesOnlyTheSetAndClipboardKeysWork)
{
    CCharFilterEdit edit;
    edit.SetAllowedChars("0123456789*#P");
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // The filter guards what the user enters, not setText: the "a" stays although it is outside
    // the set.
    edit.setText("12a45"); // set from code: shown as it is
    EXPECT_EQ(edit.text(), "12a45");
    edit.setText("123");
    edit.setCursorPosition(3);

    // Paste by Ctrl+V and by the context menu, drop: a text with a refused
    // character is refused whole, an allowed one goes in.
    std::unique_ptr<QMenu> menu;
    const auto roads = userRoadsIn(edit, menu);
    // Grows with each road, so a text accepted by one is the start for the next: "123", "123*9#P"
    // and so on, up to three appended copies.
    QString expected = "123";
    for (const auto &road : roads) {
        // Each of these mixes allowed and refused characters. In "4\t5" the digits alone would
        // pass, so an unchanged edit shows that nothing was filtered out and kept.
        for (const QString &refused : {QStringLiteral("xy*Z1"), QStringLiteral("4\t5"), QStringLiteral("0521 1")}) {
            road(refused);
            EXPECT_EQ(edit.text(), expected) << refused.toStdString();
        }
        road("*9#P");
        expected += "*9#P";
        EXPECT_EQ(edit.text(), expected);
    }

    // Select all, copy, cut, undo.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), expected);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "");
    // The cut is one undo step, so a single Ctrl+Z brings the whole text back.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), expected);

    // Backspace and the caret keys.
    edit.setText("12345");
    // From the end, Backspace takes the 5 and leaves the caret at 4. Left moves it to 3, where
    // Delete takes the 4, giving "123".
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1234");
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "123");
}

// A refused key must not act as a replacement that deletes the selection and inserts nothing.
TEST(CharFilterEdit, RefusedCharacterKeepsTheSelection)
{
    CCharFilterEdit edit;
    edit.SetAllowedChars("0123456789");
    edit.setText("12345");
    // Start 1 and length 3 select "234". The letter leaves that selected, so the 7 then replaces
    // it and gives "175".
    edit.setSelection(1, 3);
    QTest::keyClick(&edit, Qt::Key_Z);
    EXPECT_EQ(edit.text(), "12345");
    EXPECT_EQ(edit.selectedText(), "234");
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.text(), "175");
}

TEST(CommandText, StarHashAndControlCharactersNeverEnterByAnyRoad)
{
    // Accented letters and ordinary punctuation pass. Star, hash, tab, carriage return and the
    // delete character 0x7f each make the whole text fail.
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {"Rossi Mario, int. 3/B", true}, {QStringLiteral("Citt\u00e0"), true}, {"", true},
        {"nota#x", false},               {"xy*Z1", false},                     {"a\tb", false},
        {"a\rb", false},                 {"a\x7f", false},
    };
    for (const auto &[text, ok] : cases)
        EXPECT_EQ(controls::IsCommandText(text), ok) << text.toStdString();

    QLineEdit edit;
    // Puts the rule on a plain QLineEdit, so no subclass is needed.
    controls::KeepCommandText(&edit);
    edit.setMaxLength(12);
    edit.show();
    edit.setFocus();
    // Typing loses only the refused keys, while the pastes and drops below are refused whole.
    QTest::keyClicks(&edit, "a*b#c");
    EXPECT_EQ(edit.text(), "abc");
    std::unique_ptr<QMenu> menu;
    QString expected = "abc";
    for (const auto &road : userRoadsIn(edit, menu)) {
        // Back to the end before each road, so that an accepted text is appended.
        edit.setCursorPosition(int(edit.text().size()));
        road("nota#x*y");
        road("d\re");
        EXPECT_EQ(edit.text(), expected);
        // An allowed text follows the refused ones, to show that the road itself works and that
        // the edit was not merely ignoring it.
        road("d");
        expected += "d";
        EXPECT_EQ(edit.text(), expected);
    }
    // The length limit holds for a paste as for typing.
    QApplication::clipboard()->setText("xyzxyzxyz");
    // The three roads left "abcddd", 6 of the 12 characters allowed. Of the 9 pasted, the first 6
    // go in and the rest are cut off.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "abcdddxyzxyz");
}

TEST(WaitDlg, TitlesAppearAtCreationInBoldAndMessageAtOnce)
{
    CWaitDlg dlg;
    // The titles are set before the window exists. They are kept and put into the controls by
    // Create.
    dlg.SetTitles("Attendere", "Ricerca server centralino in corso");
    ASSERT_TRUE(dlg.Create());
    // Create fails while the dialog already exists, and the first window stays up.
    EXPECT_FALSE(dlg.Create());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_TITLE1)->text(), "Attendere");
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_TITLE2)->text(), "Ricerca server centralino in corso");
    EXPECT_TRUE(dlg.Control(CWaitDlg::IDC_TITLE1)->font().bold());
    EXPECT_TRUE(dlg.Control(CWaitDlg::IDC_TITLE2)->font().bold());
    EXPECT_FALSE(dlg.Control(CWaitDlg::IDC_MESSAGE)->font().bold());
    // Unlike the titles, the message goes straight to the visible control.
    dlg.SetMessage("PC-UFFICIO");
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_MESSAGE)->text(), "PC-UFFICIO");
    dlg.SetTitles("Altro", "Testo");
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_TITLE1)->text(), "Attendere") << "only the next creation shows them";
    // The window must be destroyed before Create succeeds again. The titles set meanwhile outlast
    // it and appear in the new one.
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_TITLE1)->text(), "Altro");
    EXPECT_EQ(dlg.Control(CWaitDlg::IDC_TITLE1)->property("ctrlId").toInt(), 1519);
}

TEST(BitmapComboBox, TallerBitmapRaisesEveryItemAndPlainStringsAreRefused)
{
    CBitmapComboBox combo;
    QPixmap small(10, 8), tall(20, 24);
    small.fill(Qt::red);
    tall.fill(Qt::blue);
    // An item needs a bitmap, so a plain string returns CB_ERR and adds nothing.
    EXPECT_EQ(combo.AddString("Nessuna"), CBitmapComboBox::CB_ERR);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.AddBitmap(&small, "Nessuna"), 0);
    // The row height is that of the tallest bitmap plus 6: 14 with the small one, 30 once the
    // 24-pixel one is added. It applies to every row, so row 0 grows too.
    EXPECT_EQ(combo.ItemHeight(), 8 + 6);
    EXPECT_EQ(combo.AddBitmap(&tall, "Linea 1"), 1);
    EXPECT_EQ(combo.ItemHeight(), 24 + 6);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 30);
    EXPECT_GE(combo.sizeHint().height(), 30);
    // Inserting at 0 moves the first item to index 1 with its bitmap. The check compares
    // addresses, so the combo must hand back the caller's own pointer.
    EXPECT_EQ(combo.InsertAt(0, &small, "Prima linea libera"), 0);
    EXPECT_EQ(combo.ItemBitmap(1), &small);
    // With three items, index 9 is out of range and is refused instead of being moved to the end.
    EXPECT_EQ(combo.InsertAt(9, &small, "x"), CBitmapComboBox::CB_ERR);
    EXPECT_EQ(combo.LargestWidth(), 20);
}

TEST(BitmapComboBox, TextsLineUpAfterTheWidestBitmapAndEmptyTextCentresIt)
{
    CBitmapComboBox combo;
    QPixmap narrow(6, 6), wide(20, 6);
    narrow.fill(Qt::red);
    wide.fill(Qt::red);
    combo.AddBitmap(&wide, "");
    combo.AddBitmap(&narrow, "A");
    QImage img(100, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read or filled again.
        QPainter p(&img);
        combo.DrawContent(&p, img.rect(), 0);
    }
    // Centred in 100 by 20, the 20 by 6 bitmap covers x 40 to 59 and y 7 to 12. So (50, 10) is red
    // and (5, 10) is still background.
    EXPECT_EQ(img.pixelColor(50, 10), QColor(Qt::red)) << "empty text: bitmap centred";
    EXPECT_EQ(img.pixelColor(5, 10), QColor(Qt::white));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        combo.DrawContent(&p, img.rect(), 1);
    }
    EXPECT_EQ(img.pixelColor(3, 10), QColor(Qt::red)) << "bitmap 2 pixels in";
    int firstInk = -1;
    // The 6-pixel bitmap drawn at x 2 ends at x 7, so a scan from 9 meets only text. It goes
    // column by column to find the leftmost ink.
    for (int x = 9; x < 100 && firstInk < 0; ++x)
        for (int y = 0; y < 20; ++y)
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                firstInk = x;
                break;
            }
    // The widest bitmap is 20, so text may start at 24 even beside the 6-pixel one. If no ink was
    // found, the -1 fails here.
    EXPECT_GE(firstInk, 24) << "text starts after the widest bitmap + 4";
}

TEST(DeviceChoiceEntry, StartsEmptyAndUnlisted)
{
    DeviceChoiceEntry e;
    EXPECT_EQ(e.listIndex, 0);
    EXPECT_EQ(e.kind, DeviceChoiceEntry::None);
    EXPECT_TRUE(e.number.isEmpty());
    // The marker differs from the index 0 that a new entry starts with.
    EXPECT_EQ(DeviceChoiceEntry::kNotListed, 255);
}

namespace {
using OpenerGuard = platform::ScopedHook<&CLinkLabel::SetOpener>;
} // namespace

TEST(LinkLabel, TemplateTextIsTheTargetAndAClickVisitsIt)
{
    QString opened;
    // The guard's opener records the target and launches nothing. Its result of 42 counts as
    // success, whereas 31 in the next test counts as failure.
    OpenerGuard guard([&](const QString &t) {
        opened = t;
        return 42;
    });
    QWidget page;
    // Given no separate address, the link uses its text as both target and tooltip.
    CLinkLabel link("http://www.example.com", &page);
    page.show();
    EXPECT_EQ(link.GetURL(), "http://www.example.com");
    EXPECT_EQ(link.toolTip(), "http://www.example.com");
    EXPECT_EQ(link.CurrentColour(), RGB(0, 0, 238));
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opened, "http://www.example.com");
    // A successful open marks the link visited, and the current colour follows from that.
    EXPECT_TRUE(link.GetVisited());
    EXPECT_EQ(link.CurrentColour(), RGB(85, 26, 139));
}

TEST(LinkLabel, FailedOpenExplainsTheShellResult)
{
    OpenerGuard guard([](const QString &) { return 31; });
    // Boxes recorded by earlier tests are dropped, so the count below is this test's own.
    testsupport::clearMessageBoxes();
    CLinkLabel link("mailto:info@example.com");
    link.show();
    // A failed open returns false, leaves the link unvisited and shows one message box.
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.GetVisited());
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_EQ(CLinkLabel::ErrorText(2), "The specified file was not found.");
    // A code without a text of its own is still reported, with its number in the message.
    EXPECT_EQ(CLinkLabel::ErrorText(99), "Unknown Error (99) occurred.");
}

TEST(LinkLabel, ColoursAndUnderlineModes)
{
    CLinkLabel link("http://a");
    link.show();
    link.SetColours(RGB(0, 0, 255), RGB(0, 0, 255), -1);
    // Sent straight to the link, these events make the hover state independent of where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.CurrentColour(), GetSysColor(COLOR_HIGHLIGHT)) << "hover -1: highlight colour";
    EXPECT_TRUE(link.IsUnderlinedNow()) << "mode -1 underlines on hover";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_FALSE(link.IsUnderlinedNow());
    link.SetUnderline(1);
    EXPECT_TRUE(link.IsUnderlinedNow());
    QApplication::sendEvent(&link, &enter);
    QApplication::sendEvent(&link, &leave);
    EXPECT_TRUE(link.IsUnderlinedNow()) << "mode 1 stays underlined";
    // Mode 0 keeps the underline off even under the pointer.
    link.SetUnderline(0);
    QApplication::sendEvent(&link, &enter);
    EXPECT_FALSE(link.IsUnderlinedNow());
}

TEST(LinkLabel, RightAlignedLinkGrowsToTheLeft)
{
    QWidget page;
    page.resize(400, 100);
    CLinkLabel link("http://a", &page);
    link.setAlignment(Qt::AlignRight | Qt::AlignTop);
    link.setGeometry(100, 10, 200, 20);
    page.show();
    // The right edge is the fixed point: a longer text has to move the left edge outwards.
    const int right = link.geometry().right();
    link.setText("http://www.a-much-longer-address.example.com");
    link.SetURL("http://www.a-much-longer-address.example.com");
    EXPECT_EQ(link.geometry().right(), right);
    EXPECT_GT(link.width(), 100);
}

// Adds nothing to the shared locale fixture but a suite name. The test takes makeLocale from it.
class TranslatedMenu : public controlstest::LocaleFixture
{
};

TEST_F(TranslatedMenu, ItemsTakeTheProgramLanguageAndUnknownTextsStay)
{
    // The row holds the Italian key, then English, Spanish and French. "Inglese" below picks the
    // second text and "Francese" the fourth.
    makeLocale({{"Firmware centralino", "Exchange firmware", "Firmware centralita", "Firmware du standard"}});
    CLocale::SetProgramDefaults("Inglese", "LocaleCfg.loc");
    QMenu menu;
    // The items sit one level down, so translating the top menu must also reach its submenus.
    QMenu *sub = menu.addMenu("Popup");
    QAction *known = sub->addAction("Firmware centralino");
    QAction *unknown = sub->addAction("Messaggi DISA");
    sub->addSeparator();
    TranslateMenuItems(&menu);
    EXPECT_EQ(known->text(), "Exchange firmware");
    EXPECT_EQ(unknown->text(), "Messaggi DISA");
    CLocale::SetProgramDefaults("Francese", "LocaleCfg.loc");
    TranslateMenuItems(&menu); // again from the Italian, not from the English
    EXPECT_EQ(known->text(), "Firmware du standard");
    // The table has learnt the missing text.
    platform::SqliteDb db;
    ASSERT_TRUE(db.open(CCfgIniFile::GetLanguageFolder() + "LocaleCfg.loc"));
    // The unknown text was looked up in two languages, yet it must be stored only once.
    EXPECT_EQ(db.query("select * from Locale where Italiano = ?", {"Messaggi DISA"}).size(), 1);
}
