/*
 * Takes one row of the table through one way of leaving its window, and checks when the window
 * asks about typed work and when it ends. Drive sets up the answers for message boxes, then hands
 * the row a body to run while the window is open. The body types through workIn, leaves once with
 * Return given to the real box, which must keep the window, and leaves again with the row's
 * dropping answer, which must end it. Cases and CaseName turn the rows into test parameters, and
 * Pick builds the row when its case runs.
 */
#include "tests/common/DialogWork.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/WindowInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace dialogwork {

namespace {

// An event handled in one round can post others, which a later round delivers. The rounds are
// bounded, so something waiting on a timer may still be pending afterwards.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void click(QWidget *control, const QPoint &local = QPoint(-1, -1))
{
    testsupport::clickThroughWindow(control, local);
    settle();
}

// The key goes to the native window and Qt passes it on to the focus widget, so the field has to
// be clicked first. The window must have been shown: windowHandle() is null before that.
void key(QWidget &window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    settle();
}

// Clicked, then what it holds replaced by the text, typed or pasted; a box clicked; a
// drop-down list opened by a click and its next line clicked.
void workIn(QWidget &window, QWidget *field, const QString &text, bool paste)
{
    // A fatal assertion leaves only this function, so the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled() && field->isVisible()) << "the field cannot be worked in";
    if (qobject_cast<QAbstractButton *>(field)) {
        click(field, QPoint(6, field->height() / 2)); // on its box, not beside its label
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && !combo->isEditable()) {
        ASSERT_GT(combo->count(), 1) << "a list with one line offers no choice";
        click(combo);
        QAbstractItemView *lines = combo->view();
        ASSERT_TRUE(lines->isVisible()) << "the list opens";
        const QModelIndex next = lines->model()->index((combo->currentIndex() + 1) % combo->count(), 0);
        testsupport::clickThroughWindow(lines->viewport(), lines->visualRect(next).center());
        settle();
        return;
    }
    click(field);
    if (auto *time = qobject_cast<QDateTimeEdit *>(field)) {
        // Digits go over a time's section once it is selected: a double-click selects the first.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                           time->mapTo(&window, QPoint(6, time->height() / 2)));
    } else {
        // Selects the whole content, so that the keys or the paste below replace it instead of
        // adding to it.
        key(window, Qt::Key_A, Qt::ControlModifier);
    }
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        key(window, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    // Each character is sent as one Latin-1 byte, and toLatin1() gives 0 for a character beyond
    // that set, so a row's typed text has to stay within it.
    for (const QChar c : text)
        QTest::keyClick(window.windowHandle(), c.toLatin1());
    settle();
}

void activate(QWidget &window)
{
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window never became active";
    settle();
}

} // namespace

QString TypedWorkQuestion()
{
    // Drive compares this with the box's text for equality, so a change of wording in the program
    // has to be made here too.
    return QStringLiteral("Le modifiche fatte in questa finestra non sono state confermate e andranno perse. "
                          "Uscire comunque?");
}

std::string RoadName(Road road)
{
    // Indexed by the enumerator's value, so the order must follow Road: Road::Close is 2 and gives
    // "Close".
    static const char *const names[] = {"Escape", "Paste", "Close", "Untouched"};
    return names[int(road)];
}

Row Pick(const Rows &rows, const std::string &name)
{
    // The stored function builds the row only now. An unknown name gives a Row whose empty name
    // fails Drive's first check.
    const auto found = rows.find(name);
    return found == rows.end() ? Row{} : found->second();
}

void RunModal(const std::function<void(QWidget &window)> &body, const std::function<void()> &open)
{
    // The responder refers to body, and both last only for this call, so open() must not return
    // before its dialog has ended.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) { body(d); });
    open();
}

std::vector<Case> Cases(std::initializer_list<const char *> textRows, std::initializer_list<const char *> otherRows)
{
    // One text row and one other row give 4 + 3 = 7 cases.
    std::vector<Case> out;
    for (const char *name : textRows)
        for (const Road road : kRoads)
            out.emplace_back(name, road);
    for (const char *name : otherRows)
        for (const Road road : kRoads)
            if (road != Road::Paste)
                out.emplace_back(name, road);
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    // gtest wants these names unique and made of letters, digits and underscores, so row names
    // must be too: "Edit" with Road::Paste gives "Edit_Paste".
    return std::get<0>(info.param) + "_" + RoadName(std::get<1>(info.param));
}

void Drive(const Row &row, Road road)
{
    ASSERT_FALSE(row.name.empty()) << "the table has no such row";
    SCOPED_TRACE(row.name + ", " + RoadName(road));
    ASSERT_TRUE(row.run && (row.field || (row.input && row.value))) << "a road in, and a field";
    if (row.prepare)
        row.prepare();
    const QString question = row.question.isEmpty() ? TypedWorkQuestion() : row.question;
    // Set before the window opens, so a box raised during opening is recorded too and upsets the
    // counts below.
    testsupport::ScriptedBoxes boxes;
    const auto said = [&] { return " (asked: " + boxes.asked.join(u'/').toStdString() + ")"; };
    bool opened = false;
    bool ended = false;
    row.run([&](QWidget &window) {
        opened = true;
        activate(window);
        if (row.ready) {
            ASSERT_NO_FATAL_FAILURE(row.ready(window));
        }
        // Escape, or the window's close where Escape is no way out.
        const auto leave = [&](bool byClose) {
            if (byClose || row.escapeIgnored)
                window.windowHandle()->close();
            else
                key(window, Qt::Key_Escape);
            settle();
        };
        if (road == Road::Untouched) {
            leave(false);
            EXPECT_TRUE(boxes.asked.isEmpty()) << "nothing typed: nothing asked" << said();
            ended = !window.isVisible();
            EXPECT_TRUE(ended) << "nothing typed: the window ends at once";
            return;
        }
        // May stay null for a row with its own input; the check at the top then guarantees
        // row.value, so InputValue is not given the null field.
        QWidget *field = row.field ? row.field(window) : nullptr;
        const auto value = [&] { return row.value ? row.value(window) : platform::InputValue(field); };
        const QVariant before = value();
        if (row.input) {
            ASSERT_NO_FATAL_FAILURE(row.input(window));
        } else {
            ASSERT_NO_FATAL_FAILURE(workIn(window, field, row.typed, road == Road::Paste));
        }
        QVariant typed = value();
        // Without a change there would be no work to ask about, and the later check that the text
        // was kept would prove nothing. A row's typed text must therefore differ from what the
        // model puts in the field.
        ASSERT_NE(typed, before) << "the input changed nothing: " << typed.toString().toStdString();
        if (row.away) {
            ASSERT_NO_FATAL_FAILURE(row.away(window));
            typed = value(); // what the field shows now
        }
        // The script is still empty, so this box is answered by Return on the real one.
        leave(road == Road::Close);
        ASSERT_EQ(boxes.asked.size(), 1) << "asked once" << said();
        EXPECT_EQ(boxes.asked.first(), question);
        boxes.asked.clear();
        EXPECT_TRUE(window.isVisible()) << "Enter keeps the window";
        EXPECT_EQ(value(), typed) << "Enter keeps what was typed";
        if (!window.isVisible())
            return;
        activate(window);
        // Holds exactly one answer: a second box in the same leave would get Return instead and
        // make the count 2.
        boxes.Next({row.drop});
        leave(road == Road::Close);
        EXPECT_EQ(boxes.asked.size(), 1) << "asked again" << said();
        ended = !window.isVisible();
        EXPECT_TRUE(ended) << "the answer that drops the work ends the window";
    });
    // A fatal failure inside the body ends only the lambda, so control still arrives here; opened
    // stays false only if run never called the body.
    ASSERT_TRUE(opened) << "the window never opened";
    EXPECT_TRUE(boxes.AllGiven()) << "a question the road waited for was never asked";
}

} // namespace dialogwork
