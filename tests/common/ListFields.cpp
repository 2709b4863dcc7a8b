/*
 * Drives an editor window that has fields and a list or other selector with simulated clicks and
 * keys along one road, then compares the entries before and after. Drive() prepares the row's
 * data, copies the entries and opens the editor through row.run; inside that callback an Opening
 * goes to the road's function. Answers replies to the message boxes of one opening from a script,
 * and file and print dialogs are cancelled once the entries of that moment are noted. The road
 * ends the window and records whether it closed; checkEntries() or checkSeries() judges the
 * entries after run returns.
 */
#include "tests/common/ListFields.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/UserInput.h"
#include "tests/common/WindowInput.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTest>
#include <QWidget>
#include <QScopeGuard>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

namespace listfields {

namespace {

// Return on the real box, as the keyboard gives it.
constexpr int kEnter = 0;

// The boxes the editor shows, each answered by the script in order (Return on the
// real box where the script says so, and for any box it did not expect).
class Answers
{
public:
    // The handler captures this, so the object has to stay where it was made while the hook is in
    // place. The text is noted before the answer is given, which keeps asked in the order the
    // boxes came up.
    Answers()
        : m_hook([this](const platform::MessageBoxRequest &request) {
              asked.append(request.text);
              const int answer = m_script.isEmpty() ? kEnter : m_script.takeFirst();
              return answer == kEnter ? testsupport::enterOn(request) : answer;
          })
    {}
    // The next boxes' answers.
    void Next(QList<int> script) { m_script = std::move(script); }
    // Next() replaces the script instead of adding to it, so this speaks for the script set last.
    // False after a run means that an expected question never came.
    bool AllGiven() const { return m_script.isEmpty(); }

    // The texts of the boxes so far. Roads clear it between steps so that each count starts from
    // zero.
    QStringList asked;

private:
    // Declared before the hook, so the script exists when the handler is set and outlives the hook
    // on destruction.
    QList<int> m_script;
    platform::ScopedHook<&platform::SetMessageBoxHandler> m_hook;
};

// Gives what the field shows, as text. Date and time edits count as spin boxes here. A widget of
// another kind is read through its user property, so a ticked check box gives "true"; without such
// a property the text is empty.
QString fieldText(const QWidget *field)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->text();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    const QMetaProperty user = field->metaObject()->userProperty();
    return user.isValid() ? user.read(field).toString() : QString();
}

QStringList texts(const QList<QWidget *> &fields)
{
    QStringList out;
    for (const QWidget *f : fields)
        out << fieldText(f);
    return out;
}

void activate(QWidget &window)
{
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the editor's window never became active";
    Settle();
}

// Each field clicked, all it holds selected and replaced by its text, as typed (or,
// paste, put there from the clipboard by Ctrl+V where it is a plain edit).
void typeInto(QWidget &window, const QList<QWidget *> &fields, const QStringList &typed, bool paste = false,
              int skip = -1)
{
    // A skipped field still needs its place in typed, because texts are matched to fields by
    // position. Like the other assertions here this one leaves only this function, so callers wrap
    // the call or test for a fatal failure.
    ASSERT_EQ(fields.size(), typed.size()) << "one text per field";
    for (int i = 0; i < fields.size(); ++i) {
        if (i == skip)
            continue;
        ASSERT_TRUE(fields[i]->isEnabled()) << "field " << i << " is disabled";
        // The click gives the field the focus. Keys are sent to the window, which hands them to
        // whatever has the focus.
        Click(fields[i]);
        auto *edit = qobject_cast<QLineEdit *>(fields[i]);
        // A field with an input mask, or one that is no line edit, is typed into even when pasting
        // was asked for.
        if (paste && edit && edit->inputMask().isEmpty()) {
            userinput::paste(fields[i], typed[i]);
            Settle();
            continue;
        }
        if (auto *time = qobject_cast<QDateTimeEdit *>(fields[i])) {
            // Digits go over a time's section once it is selected: a double-click
            // selects the first.
            const QPoint first = time->mapTo(&window, QPoint(6, time->height() / 2));
            // The event goes to the window, so the point is mapped into its coordinates; 6 pixels
            // from the left edge, at half height, falls on the first section.
            QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, first);
        } else {
            // With all of it selected, the first key typed replaces the old content.
            QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        }
        if (edit && !edit->inputMask().isEmpty())
            QTest::keyClick(window.windowHandle(), Qt::Key_Home); // a mask's first place
        // An empty text sends no key that would replace the selection, so it is deleted
        // explicitly. blankRoad() relies on this.
        if (typed[i].isEmpty())
            QTest::keyClick(window.windowHandle(), Qt::Key_Delete);
        // Keys are sent as Latin-1 characters, so a row's texts have to stay within that set.
        for (const QChar c : typed[i])
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        Settle();
    }
}

int currentLine(QAbstractItemView *list)
{
    // -1 stands for no current line, which equals no line of a row.
    return list->currentIndex().isValid() ? list->currentIndex().row() : -1;
}

// The command under way takes the entries (its file or printer dialog is asked for):
// what the row's entries were then, joined; cancelled there, it does nothing more.
std::function<void()> &commandTakes()
{
    // One slot shared by the whole process, through which CommandTakes() reaches the Drive() under
    // way. It is empty outside Drive().
    static std::function<void()> takes;
    return takes;
}

// What the model must hold once the window ended.
enum class Outcome {
    Worked,   // the entry worked on holds the work (a new entry: one added), the others stay
    Kept,     // every entry there before stays as it was; new ones may be added
    Replaced, // the data were replaced: nothing to compare
};

// One opening of the row's editor, driven through its window.
class Opening
{
public:
    Opening(const Row &row, QWidget &window, Answers &answers) : row(row), window(window), answers(answers) {}

    void Start()
    {
        activate(window);
        // The row's ready step runs before the list and the fields are fetched, so both are those
        // of the window as that step leaves it.
        if (row.ready) {
            ASSERT_NO_FATAL_FAILURE(row.ready(window));
        }
        list = row.list ? row.list(window) : nullptr;
        fields = row.fields(window);
        // Without a list, Select() and LineNow() have only the row's own functions to go by, so
        // both must be there.
        ASSERT_TRUE(list || (row.select && row.current)) << "a list, or a selector's select and current";
        ASSERT_FALSE(fields.isEmpty());
    }
    void Select(int line)
    {
        // The row's own selector wins even when there is a list as well.
        if (row.select)
            row.select(window, line);
        else
            ClickLine(list, line);
    }
    void Next()
    {
        // The arrow key reaches the list only while the list has the focus, as after a click on a
        // line. After typing, the focus is in a field.
        if (row.next)
            row.next(window);
        else
            Key(&window, Qt::Key_Down);
    }
    int LineNow() const { return row.current ? row.current(window) : currentLine(list); }
    bool Highlighted() const { return row.follow == Follow::Highlighted; }
    std::string Said() const { return " (asked: " + answers.asked.join(u'/').toStdString() + ")"; }
    void Type(const QStringList &typed, bool paste = false, int skip = -1)
    {
        ASSERT_NO_FATAL_FAILURE(typeInto(window, fields, typed, paste, skip));
    }
    // Asked once: Enter on the box keeps the work where it stands.
    void AskedAndKept(const char *what, const QStringList &typed)
    {
        // The caller sets no script for this box, so Answers falls back to Enter. Clearing asked
        // afterwards lets the next step count its own questions.
        EXPECT_EQ(answers.asked.size(), 1) << what << ": asked once" << Said();
        answers.asked.clear();
        // The box had the activation; the window needs it back before further keys are sent.
        activate(window);
        EXPECT_TRUE(window.isVisible()) << what << ": Enter keeps the window";
        EXPECT_EQ(texts(fields), typed) << what << ": Enter keeps the typed fields";
        // Only fields that stand for the highlighted entry tie the work to a line; for fields
        // typing a new entry the list's place says nothing.
        if (Highlighted()) {
            EXPECT_EQ(LineNow(), row.line) << what << ": the list stays on the entry";
        }
    }
    // The window's Conferma, over work asked about (Sì) or not.
    void End(bool asks)
    {
        // Some editors have no such button. There the apply button stores pending work first, and
        // the row's finish then ends the window, asking exactly the questions listed in
        // finishAnswers.
        if (!row.confirm) {
            // No Conferma: the work still typed applied by its button, then the end.
            if (asks) {
                Click(row.apply(window));
                EXPECT_TRUE(answers.asked.isEmpty()) << "applied without a question" << Said();
            }
            answers.asked.clear();
            answers.Next(row.finishAnswers);
            row.finish(window);
            Settle();
            EXPECT_EQ(answers.asked.size(), row.finishAnswers.size()) << "the end asks what it asks" << Said();
            ended = !window.isVisible();
            return;
        }
        // With pending work one question is expected and answered with Sì. Without it the script
        // is left alone, and any box counts as a failure.
        if (asks)
            answers.Next({platform::IDYES});
        Click(row.confirm(window));
        EXPECT_EQ(answers.asked.size(), asks ? 1 : 0) << "Conferma " << (asks ? "asks" : "asks nothing") << Said();
        ended = !window.isVisible();
    }

    // These are references: an Opening may not outlive the callback that was given the window.
    const Row &row;
    QWidget &window;
    Answers &answers;
    QAbstractItemView *list = nullptr;
    QList<QWidget *> fields;
    // Whether the window was gone at the end. Drive() reads it after the road, so a road that
    // stops early leaves it false and fails there too.
    bool ended = false;
};

// Runs the roads that need no function of their own. They share the start, a line selected and the
// fields typed over, and differ in how the work is then left or applied.
void baseRoad(Opening &d, Road road)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    if (d.Highlighted()) {
        ASSERT_EQ(d.LineNow(), row.line) << "the click highlights the line";
    }
    if (road == Road::ArrowsThenApply) {
        // Pressed before anything is typed, while the list still has the focus from the click. The
        // work then belongs to line + 1, which Drive() uses as its target for this road.
        d.Next();
        ASSERT_EQ(d.LineNow(), row.line + 1) << "Down highlights the next line";
    }
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    // Read back from the fields instead of taken from row.typed, because a mask or a time edit may
    // show the same input in another form.
    const QStringList typed = texts(d.fields);
    switch (road) {
    case Road::ArrowsThenApply:
        Click(row.apply(d.window));
        EXPECT_TRUE(d.answers.asked.isEmpty()) << "applied without a question" << d.Said();
        d.End(false);
        break;
    case Road::Move:
        // Three behaviours are told apart: a move that stores at once, a move that asks first, and
        // fields that do not follow the list at all.
        if (d.Highlighted() && row.onMove == OnMove::Apply) {
            ASSERT_NO_FATAL_FAILURE(d.Select(row.line + 1));
            EXPECT_TRUE(d.answers.asked.isEmpty()) << "the move stores without a question" << d.Said();
            EXPECT_EQ(d.LineNow(), row.line + 1) << "and shows the other entry";
            d.End(false);
        } else if (d.Highlighted()) {
            ASSERT_NO_FATAL_FAILURE(d.Select(row.line + 1));
            d.AskedAndKept("a click on another line", typed);
            // The list has the focus: Down, and Sì applies the work to its entry.
            d.answers.Next({platform::IDYES});
            d.Next();
            EXPECT_EQ(d.answers.asked.size(), 1) << "Down asks too" << d.Said();
            d.answers.asked.clear();
            EXPECT_EQ(d.LineNow(), row.line + 1) << "Sì moves on";
            d.End(false);
        } else {
            // The list itself moves (a click on another line, the arrow key there):
            // fields typing a new entry stay as typed.
            ASSERT_NO_FATAL_FAILURE(d.Select(row.line + 1));
            EXPECT_EQ(d.LineNow(), row.line + 1) << "the click moves the list";
            Key(&d.window, Qt::Key_Up);
            EXPECT_EQ(d.LineNow(), row.line) << "the list has the keys";
            EXPECT_TRUE(d.answers.asked.isEmpty()) << "a new entry's fields do not follow the list" << d.Said();
            EXPECT_EQ(texts(d.fields), typed) << "the move keeps them";
            // The fields were never applied on this path, so the end has to ask about them.
            d.End(true);
        }
        break;
    case Road::Confirm:
        Click(row.confirm(d.window));
        d.AskedAndKept("Conferma", typed);
        d.End(true);
        break;
    case Road::Return:
        // The answer is put in the script before the key, since the box opens while the key is
        // being handled.
        if (row.renames)
            d.answers.Next({platform::IDYES});
        Key(&d.window, Qt::Key_Return);
        if (row.renames) {
            // A rename only on the user's word: a question with both names.
            ASSERT_EQ(d.answers.asked.size(), 1) << "Return over a new name asks first" << d.Said();
            EXPECT_TRUE(d.answers.asked.first().contains(row.typed.first())) << d.Said();
            d.answers.asked.clear();
        }
        EXPECT_TRUE(d.answers.asked.isEmpty()) << "Return applies without a question" << d.Said();
        EXPECT_TRUE(d.window.isVisible()) << "Return never ends the window";
        // Return has stored the work already, so the end must find nothing left to ask about.
        d.End(false);
        break;
    case Road::Escape:
        Key(&d.window, Qt::Key_Escape);
        if (row.escapeIgnored) {
            EXPECT_TRUE(d.answers.asked.isEmpty()) << "Escape asks nothing" << d.Said();
            EXPECT_TRUE(d.window.isVisible()) << "Escape keeps the window";
            EXPECT_EQ(texts(d.fields), typed) << "Escape keeps the typed fields";
        } else {
            d.AskedAndKept("Escape", typed);
        }
        d.End(true);
        break;
    case Road::Close:
        // Closing through the window handle takes the way of the title bar's close button, so the
        // editor's close handling gets its say.
        d.window.windowHandle()->close();
        Settle();
        d.AskedAndKept("the close", typed);
        d.End(true);
        break;
    // The remaining roads have functions of their own, chosen in Drive(). Arriving here means a
    // new road was added without one.
    default:
        FAIL() << "no such road";
    }
}

// A Ctrl+click takes the highlight off the line: it stays current, the fields no
// longer stand for it (disabled, or typing a new entry), Return never lands there.
void deselectRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    // Uses the list directly, which is why Runs() admits this road only for a row with a list.
    ASSERT_NO_FATAL_FAILURE(ClickLine(d.list, row.line, Qt::ControlModifier));
    ASSERT_FALSE(d.list->selectionModel()->isSelected(d.list->currentIndex())) << "the Ctrl+click deselects";
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "nothing typed: nothing asked" << d.Said();
    // With no field enabled there is nothing to type, and ending without a question is all that is
    // left to show.
    if (std::none_of(d.fields.begin(), d.fields.end(), [](const QWidget *f) { return f->isEnabled(); })) {
        d.End(false);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    Key(&d.window, Qt::Key_Return);
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "a new entry's Return asks nothing" << d.Said();
    d.End(false);
}

// Sì on a move over fields the editor refuses: said, the list stays with the work;
// then the work typed right is applied there.
void refusedRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    ASSERT_NO_FATAL_FAILURE(d.Type(row.refused));
    const QStringList typed = texts(d.fields);
    // One answer for two boxes: Sì goes to the question, and the refusal that follows finds the
    // script empty and gets Enter. Hence the count of 2 below.
    d.answers.Next({platform::IDYES});
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line + 1));
    EXPECT_EQ(d.answers.asked.size(), 2) << "the move asks, Sì is refused and said" << d.Said();
    d.answers.asked.clear();
    EXPECT_EQ(d.LineNow(), row.line) << "the list stays on the entry";
    EXPECT_EQ(texts(d.fields), typed) << "the refused work stays typed";
    // Typed without selecting the line again, so the work can only land on the entry if the list
    // really stayed there.
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    Click(row.apply(d.window));
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "applied without a question" << d.Said();
    d.End(false);
}

// The list filled again keeps what is typed, then applied where it was typed.
void refillRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    const QStringList typed = texts(d.fields);
    // The fields were fetched once in Start() and are read again afterwards, so a refill has to
    // keep the same widgets.
    ASSERT_NO_FATAL_FAILURE(row.refill(d.window));
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "a refill asks nothing" << d.Said();
    EXPECT_EQ(texts(d.fields), typed) << "the refill keeps the typed fields";
    Click(row.apply(d.window));
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "applied without a question" << d.Said();
    d.End(false);
}

// Five entries typed one after another, keyboard only (the third pasted), each ended
// by Return; returns the index each landed on (where the fields stood for one).
QList<int> seriesRoad(Opening &d)
{
    const Row &row = d.row;
    QList<int> shown;
    if (row.startSeries) {
        row.startSeries(d.window);
        // This function returns a value, so it cannot use the ASSERT macros. It tests for a fatal
        // failure after each call that may raise one and gives back what it has so far.
        if (::testing::Test::HasFatalFailure())
            return shown;
    }
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Read before typing: the entry the fields stand for now is the one that must hold this
        // text at the end. A row without shown only adds entries.
        if (row.shown)
            shown << row.shown(d.window);
        // The third entry, at i == 2, takes the paste way in typeInto().
        typeInto(d.window, d.fields, row.seriesTyped(i), i == 2);
        if (::testing::Test::HasFatalFailure())
            return shown;
        Key(&d.window, Qt::Key_Return);
        EXPECT_TRUE(d.answers.asked.isEmpty()) << "Return adds without a question" << d.Said();
        d.answers.asked.clear();
        EXPECT_TRUE(d.window.isVisible()) << "Return never ends the window";
    }
    d.End(false);
    return shown;
}

// Fields emptied over an entry that holds something: applied, a question names it;
// Enter keeps the entry, the fields stay typed; then the work typed is applied.
void blankRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.blankLine));
    // A list of empty strings, one per field, makes typeInto() clear each of them with Delete.
    ASSERT_NO_FATAL_FAILURE(d.Type(QStringList(d.fields.size(), QString())));
    Click(row.apply(d.window));
    ASSERT_EQ(d.answers.asked.size(), 1) << "emptied fields erase only on a question" << d.Said();
    EXPECT_TRUE(d.answers.asked.first().contains(row.blankName)) << "the question names the entry" << d.Said();
    d.answers.asked.clear();
    // Enter must have changed nothing: the entry is read from the data, not from the window, and
    // still holds its old content.
    EXPECT_TRUE(row.entries().at(row.blankLine).contains(row.blankHeld)) << "Enter keeps the entry";
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    Click(row.apply(d.window));
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "applied without a question" << d.Said();
    d.End(false);
}

// A command over typed fields: asked, Enter stays (the command takes nothing); No goes
// on without them (a save leaves them typed); Sì applies them first.
void filesRoad(Opening &d, const Row::FileCommand &command, QStringList &taken)
{
    const Row &row = d.row;
    SCOPED_TRACE(command.name);
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    const QStringList typed = texts(d.fields);
    const auto runIt = [&](QList<int> answers) {
        // Cleared for each run, so a size of 1 means that this run, and no earlier one, reached
        // the point where the command takes the entries.
        taken.clear();
        // Back from a box the keyboard answered: the window has the keys again.
        activate(d.window);
        d.answers.Next(answers);
        command.run(d.window);
        Settle();
    };
    runIt({});
    EXPECT_EQ(d.answers.asked.size(), 1) << "asked over typed fields" << d.Said();
    EXPECT_TRUE(taken.isEmpty()) << "Enter stays: the command takes nothing";
    EXPECT_EQ(texts(d.fields), typed) << "Enter keeps the typed fields";
    d.answers.asked.clear();
    // No leaves the fields typed, which is what gives the last run something to ask about. Sì
    // comes last because it stores the work and nothing is pending after it.
    runIt({platform::IDNO});
    EXPECT_EQ(d.answers.asked.size(), 1) << "No: asked once" << d.Said();
    ASSERT_EQ(taken.size(), 1) << "No goes on";
    // taken.first() is all the entries joined into one text, so this looks for the work in any
    // entry, not just in the selected one.
    EXPECT_FALSE(taken.first().contains(row.stored)) << "without the work: " << taken.first().toStdString();
    EXPECT_EQ(texts(d.fields), typed) << "left out, still typed (the command did not replace them)";
    d.answers.asked.clear();
    QList<int> yes{platform::IDYES};
    // afterApply answers further boxes the editor shows once the work is applied; with one such
    // answer the run expects two boxes.
    yes << command.afterApply;
    runIt(yes);
    EXPECT_EQ(d.answers.asked.size(), yes.size()) << "Sì and what the editor asks after it" << d.Said();
    ASSERT_EQ(taken.size(), 1) << "Sì goes on";
    EXPECT_TRUE(taken.first().contains(row.stored)) << "with the work: " << taken.first().toStdString();
    d.answers.asked.clear();
    d.End(false);
}

// The owner of the typed fields moved: asked, Enter stays; Sì adds them to the owner
// they were typed for, and the move goes on.
void ownerRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    const QStringList typed = texts(d.fields);
    // The road moves from owner 0 to owner 1, so the row has to open on the first and have a
    // second.
    ASSERT_EQ(row.ownerLine(d.window), 0);
    ASSERT_NO_FATAL_FAILURE(row.moveOwner(d.window, 1));
    EXPECT_EQ(d.answers.asked.size(), 1) << "a move of the owner asks" << d.Said();
    d.answers.asked.clear();
    // Read from the window, to see that the selector went back, or never left, when the move was
    // turned down.
    EXPECT_EQ(row.ownerLine(d.window), 0) << "Enter stays with the owner";
    EXPECT_EQ(texts(d.fields), typed) << "Enter keeps the typed fields";
    d.answers.Next({platform::IDYES});
    ASSERT_NO_FATAL_FAILURE(row.moveOwner(d.window, 1));
    EXPECT_EQ(d.answers.asked.size(), 1) << "asked again" << d.Said();
    d.answers.asked.clear();
    EXPECT_EQ(row.ownerLine(d.window), 1) << "Sì moves on";
    d.End(false);
}

// Keys a field does not take: Return says so and adds nothing; typed right, it adds.
void untakenRoad(Opening &d)
{
    const Row &row = d.row;
    const QStringList before = row.entries();
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    // All fields but one are typed, so the field under test still holds the value it opened with
    // and that value can be compared.
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed, false, row.untakenField));
    QWidget *field = d.fields.at(row.untakenField);
    const QString shown = fieldText(field);
    ASSERT_NO_FATAL_FAILURE(row.untaken(d.window, field));
    // A precondition of the road: keys that did change the field would make the question expected
    // next meaningless.
    ASSERT_EQ(fieldText(field), shown) << "the field did not take the keys";
    Key(&d.window, Qt::Key_Return);
    ASSERT_EQ(d.answers.asked.size(), 1) << "Return says what the field did not take" << d.Said();
    EXPECT_TRUE(d.answers.asked.first().contains(row.untakenName)) << "naming the field" << d.Said();
    d.answers.asked.clear();
    EXPECT_TRUE(d.window.isVisible());
    EXPECT_EQ(row.entries(), before) << "nothing added with the value the field kept";
    // Each field is typed again, this time including the one skipped before.
    ASSERT_NO_FATAL_FAILURE(d.Type(row.typed));
    Key(&d.window, Qt::Key_Return);
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "typed right, Return adds" << d.Said();
    d.End(false);
}

// "Nuovo": no field shows an entry of the data before.
void newRoad(Opening &d)
{
    const Row &row = d.row;
    ASSERT_NO_FATAL_FAILURE(d.Select(row.line));
    // The texts of the selected entry, noted before the data go, to compare each field with itself
    // afterwards.
    const QStringList shown = texts(d.fields);
    d.answers.Next(row.newAnswers);
    row.newFile(d.window);
    Settle();
    EXPECT_EQ(d.answers.asked.size(), row.newAnswers.size()) << "Nuovo asks what it asks" << d.Said();
    d.answers.asked.clear();
    for (int i = 0; i < d.fields.size(); ++i)
        if (!shown[i].isEmpty()) {
            EXPECT_NE(fieldText(d.fields[i]), shown[i]) << "field " << i << " still shows the entry before";
        }
    if (row.confirm) {
        d.End(false);
        return;
    }
    // The data started anew: the end has nothing to ask about.
    row.finish(d.window);
    Settle();
    EXPECT_TRUE(d.answers.asked.isEmpty()) << "the end asks nothing" << d.Said();
    d.ended = !d.window.isVisible();
}

// Compares the data with the copy taken before the window opened. The target line counts only for
// a row whose fields follow the highlighted entry; elsewhere a new entry may land at any place.
void checkEntries(const Row &row, Outcome outcome, const QStringList &before, int target)
{
    const QStringList after = row.entries();
    switch (outcome) {
    case Outcome::Replaced:
        return;
    case Outcome::Kept:
        // Must stop here if entries are missing, since the loop indexes after by the old
        // positions. Added entries have to come after the old ones.
        ASSERT_GE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "line " << i << " takes nothing";
        return;
    case Outcome::Worked:
        break;
    }
    if (row.follow == Follow::Highlighted) {
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            if (i == target)
                EXPECT_TRUE(after[i].contains(row.stored))
                    << "the entry worked on holds the work: " << after[i].toStdString();
            else
                EXPECT_EQ(after[i], before[i]) << "line " << i << " is not the one worked on";
        }
    } else {
        // For a row that adds, 3 entries before must be 4 after. The old ones are looked up by
        // content, since sorting may have moved them.
        EXPECT_EQ(after.size(), before.size() + 1) << "one entry added";
        for (const QString &entry : before)
            EXPECT_TRUE(after.contains(entry)) << "kept: " << entry.toStdString();
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const QString &e) { return e.contains(row.stored); }))
            << "the new entry holds the work: " << after.join(u'/').toStdString();
    }
}

// Five entries, each where it was typed: on the entry the fields stood for, or added.
void checkSeries(const Row &row, const QStringList &before, const QList<int> &shown)
{
    const QStringList after = row.entries();
    if (row.shown) {
        // Fewer than five places means the road stopped early, and the loop below would read past
        // the end.
        ASSERT_EQ(shown.size(), 5);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < 5; ++i) {
            // Two entries typed on the same line would give that line a count of 2, so the later
            // one has overwritten the earlier.
            EXPECT_EQ(shown.count(shown[i]), 1) << "entry " << i << " typed over another typed before it";
            ASSERT_GE(shown[i], 0);
            ASSERT_LT(shown[i], after.size());
            EXPECT_TRUE(after[shown[i]].contains(row.seriesStored(i)))
                << "entry " << i << " where it was typed: " << after[shown[i]].toStdString();
        }
        // The lines no series entry was typed on must be as they were.
        for (int i = 0; i < after.size(); ++i)
            if (!shown.contains(i)) {
                EXPECT_EQ(after[i], before[i]) << "line " << i << " typed over";
            }
        return;
    }
    EXPECT_EQ(after.size(), before.size() + 5) << "five entries added: " << after.join(u'/').toStdString();
    for (const QString &entry : before)
        EXPECT_TRUE(after.contains(entry)) << "kept: " << entry.toStdString();
    // Each stored text must be found in exactly one entry, so a row has to choose texts that do
    // not occur within one another or in the data already there.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const QString &e) { return e.contains(row.seriesStored(i)); }),
                  1)
            << "entry " << i << " once: " << after.join(u'/').toStdString();
}

} // namespace

// The names become part of test names, where GoogleTest takes only letters, digits and
// underscores. The switch has no default, so a compiler that warns about missing cases points at a
// new road.
std::string RoadName(Road road)
{
    switch (road) {
    case Road::ArrowsThenApply:
        return "ArrowsThenApply";
    case Road::Move:
        return "Move";
    case Road::Confirm:
        return "Confirm";
    case Road::Return:
        return "Return";
    case Road::Escape:
        return "Escape";
    case Road::Close:
        return "Close";
    case Road::Deselect:
        return "Deselect";
    case Road::Refused:
        return "Refused";
    case Road::Refill:
        return "Refill";
    case Road::Series:
        return "Series";
    case Road::Blank:
        return "Blank";
    case Road::Files:
        return "Files";
    case Road::Owner:
        return "Owner";
    case Road::Untaken:
        return "Untaken";
    case Road::New:
        return "New";
    }
    return "?";
}

// Each row gets the common roads and then its further ones. withConfirm false drops Confirm from
// the common set only. A road listed twice for a row would give two tests the same name, which
// GoogleTest refuses.
std::vector<Case> Cases(std::initializer_list<std::pair<const char *, std::vector<Road>>> rows, bool withConfirm)
{
    std::vector<Case> out;
    for (const auto &[name, further] : rows) {
        for (const Road road : kRoads)
            if (withConfirm || road != Road::Confirm)
                out.emplace_back(name, road);
        for (const Road road : further)
            out.emplace_back(name, road);
    }
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::get<0>(info.param) + "_" + RoadName(std::get<1>(info.param));
}

// Tells whether the row supplies what a road uses; Drive() fails a road that cannot run instead of
// passing over it.
bool Runs(const Row &row, Road road)
{
    const bool highlighted = row.follow == Follow::Highlighted;
    switch (road) {
    case Road::Confirm:
        return bool(row.confirm);
    case Road::Deselect:
        return highlighted && row.list;
    case Road::Refused:
        return highlighted && !row.refused.isEmpty();
    case Road::Refill:
        return bool(row.refill);
    case Road::Series:
        return row.seriesTyped && row.seriesStored;
    case Road::Blank:
        // A negative line means there is none to blank. The name has to be non-empty because a
        // search for an empty text succeeds in any question.
        return highlighted && row.blankLine >= 0 && !row.blankName.isEmpty();
    case Road::Files:
        return !row.files.isEmpty();
    case Road::Owner:
        return row.moveOwner && row.ownerLine;
    case Road::Untaken:
        return row.untakenField >= 0 && row.untaken;
    case Road::New:
        return bool(row.newFile);
    default:
        return true;
    }
}

void Settle()
{
    // Handling one event may post others, so a single pass is not enough. The fixed number of
    // rounds keeps a window that posts without end from hanging the test.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ClickLine(QAbstractItemView *list, int line, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(list, nullptr);
    const QModelIndex index = list->model()->index(line, 0, list->rootIndex());
    ASSERT_TRUE(index.isValid()) << "no line " << line;
    // A line outside the visible part has no point to click. The scroll is settled before
    // visualRect() is read, so the rectangle is that of the final position.
    list->scrollTo(index);
    Settle();
    QWidget *viewport = list->viewport();
    // The click goes to the window and Qt finds the widget under the point, as with a real mouse,
    // so a widget covering the line would get it instead.
    QTest::mouseClick(viewport->window()->windowHandle(), Qt::LeftButton, modifiers,
                      testsupport::windowPoint(viewport, list->visualRect(index).center()));
    Settle();
}

void Click(QWidget *control)
{
    ASSERT_NE(control, nullptr);
    testsupport::clickThroughWindow(control);
    Settle();
}

void Key(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    // The window passes the key to its focus widget, so what a key does depends on what was
    // clicked before.
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    Settle();
}

// Unlike typeInto(), empty keys leave the field selected but unchanged, since nothing is sent
// after Ctrl+A.
void TypeOverAll(QWidget &window, QWidget *field, const QString &keys)
{
    Click(field);
    Key(&window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : keys)
        QTest::keyClick(window.windowHandle(), c.toLatin1());
    Settle();
}

void CommandTakes()
{
    // Does nothing unless a Drive() is under way, so a hook may call it at other times too.
    if (commandTakes())
        commandTakes()();
}

void Drive(const Row &row, Road road)
{
    ASSERT_FALSE(row.name.empty()) << "the table has no such row";
    SCOPED_TRACE(row.name + ", " + RoadName(road));
    ASSERT_TRUE(Runs(row, road)) << "the row has not what the road needs";
    ASSERT_TRUE(row.confirm || row.finish) << "a Conferma, or a finish";
    // A command takes the entries where it asks for its file or printer; the dialog
    // is cancelled there, so the command ends with nothing written.
    QStringList taken;
    commandTakes() = [&] { taken << row.entries().join(u'/'); };
    // The function set above refers to local variables, so it must be gone on every way out,
    // including a failed assertion.
    const auto forget = qScopeGuard([] { commandTakes() = nullptr; });
    platform::ScopedHook<&platform::SetFileDialogHandler> files([](const platform::FileDialogRequest &) {
        CommandTakes();
        // An empty list is how a cancelled file dialog answers; false does the same for the print
        // dialog below.
        return QStringList();
    });
    platform::ScopedHook<&platform::SetPrintDialogHandler> printers([](QPrinter &, QWidget *) {
        CommandTakes();
        return false;
    });
    // Each file command from an opening of its own.
    const int openings = road == Road::Files ? int(row.files.size()) : 1;
    for (int n = 0; n < openings; ++n) {
        // The data are prepared before each opening, so a command that stored its work does not
        // affect the next one. A series may bring a preparation of its own in place of the usual
        // one.
        if (road == Road::Series && row.prepareSeries)
            row.prepareSeries();
        else if (row.prepare)
            row.prepare();
        const QStringList before = row.entries();
        if (road != Road::Series) {
            ASSERT_GT(before.size(), std::max(row.line, row.blankLine) + 1)
                << "the road needs the line and the one after it";
        }
        // On the Move road the target stays row.line although the list moves on, because the work
        // belongs to the entry it was typed for.
        int target = road == Road::ArrowsThenApply ? row.line + 1 : road == Road::Blank ? row.blankLine : row.line;
        Outcome outcome = road == Road::Deselect ? Outcome::Kept
            : road == Road::New                  ? Outcome::Replaced
                                                 : Outcome::Worked;
        if (road == Road::Files && row.files[n].hook)
            row.files[n].hook();
        // Made anew for each opening, so neither a script nor a count carries over.
        Answers answers;
        bool opened = false;
        bool ended = false;
        QList<int> shown;
        // An assertion that fails in here leaves only the callback; run then goes on by itself.
        // The flags outside tell afterwards how far it got.
        row.run([&](QWidget &window) {
            opened = true;
            Opening d(row, window, answers);
            ASSERT_NO_FATAL_FAILURE(d.Start());
            switch (road) {
            case Road::Deselect:
                deselectRoad(d);
                break;
            case Road::Refused:
                refusedRoad(d);
                break;
            case Road::Refill:
                refillRoad(d);
                break;
            case Road::Series:
                shown = seriesRoad(d);
                break;
            case Road::Blank:
                blankRoad(d);
                break;
            case Road::Files:
                filesRoad(d, row.files[n], taken);
                break;
            case Road::Owner:
                ownerRoad(d);
                break;
            case Road::Untaken:
                untakenRoad(d);
                break;
            case Road::New:
                newRoad(d);
                break;
            default:
                baseRoad(d, road);
                break;
            }
            ended = d.ended;
        });
        ASSERT_TRUE(opened) << "the editor never opened";
        EXPECT_TRUE(ended) << "Conferma ended the window";
        EXPECT_TRUE(answers.AllGiven()) << "a question the road waited for was never asked";
        if (road == Road::Series)
            checkSeries(row, before, shown);
        else
            checkEntries(row, outcome, before, target);
    }
}

} // namespace listfields
