// The list beside fields that edit its highlighted entry: the fields follow every way
// of moving, typed work is marked and never dropped without the user's word, Return
// applies and never presses the window's default button.
#include "platform/ui/Dialog.h"
#include "platform/ui/EntryFields.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserInput.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace testsupport;

namespace {

// A phone-book-like window: names and numbers, the fields under the list, OK and Cancel.
class BookDlg : public platform::Dialog
{
public:
    BookDlg()
    {
        auto *layout = new QVBoxLayout(this);
        list = new QListWidget(this);
        group = new QGroupBox(this);
        auto *fieldsLayout = new QHBoxLayout(group);
        number = new QLineEdit(group);
        note = new QLineEdit(group);
        fieldsLayout->addWidget(number);
        fieldsLayout->addWidget(note);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setProperty("ctrlId", platform::IDOK);
        auto *cancel = new QPushButton(QStringLiteral("Annulla"), this);
        cancel->setProperty("ctrlId", platform::IDCANCEL);
        layout->addWidget(list);
        layout->addWidget(group);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        for (const char *code : {"Alfa", "Beta", "Gamma", "Delta"})
            entries[code] = QString();
        refill();
        platform::EntryFields::Member member;
        member.key = [this](int row) { return QVariant(list->item(row)->text()); };
        member.show = [this](const QVariant &key) {
            group->setTitle(key.toString());
            number->setText(key.isValid() ? entries[key.toString()] : QString());
            note->setText(key.isValid() ? key.toString().toLower() : QString());
        };
        member.apply = [this](const QVariant &key) -> std::optional<QVariant> {
            if (!key.isValid() || number->text() == QStringLiteral("refused"))
                return std::nullopt;
            entries[key.toString()] = number->text();
            refill();
            return key;
        };
        member.name = [](const QVariant &key) { return key.toString(); };
        fields = std::make_unique<platform::EntryFields>(list, QList<QWidget *>{number, note}, member);
        fields->SetMarkTarget(group);
    }

    void refill()
    {
        // As the members do: the list filled again after every apply; filtered, it
        // lists the entries without a number only.
        list->clear();
        for (const auto &[code, value] : entries)
            if (!onlyFree || value.isEmpty())
                list->addItem(code);
        if (fields)
            fields->Reselect();
    }
    bool onlyFree = false;

    void OnOK() override
    {
        if (fields->MayLeave())
            Dialog::OnOK();
    }
    // Its own question before Escape and the close, in place of the dialog's.
    bool MayDropWork() override { return fields->MayDiscard(); }

    QListWidget *list;
    QGroupBox *group;
    QLineEdit *number;
    QLineEdit *note;
    std::map<QString, QString> entries; // sorted: Alfa, Beta, Delta, Gamma
    std::unique_ptr<platform::EntryFields> fields;
};

class EntryFieldsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        clearMessageBoxes();
        dlg.EnsureInitialized();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        userinput::clickInWindow(dlg.list->viewport());
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }
    void typeNumber(const QString &text)
    {
        userinput::clickInWindow(dlg.number);
        userinput::key(dlg.number, Qt::Key_A, Qt::ControlModifier);
        userinput::type(dlg.number, text);
    }
    void focusList()
    {
        dlg.list->setFocus();
        settle();
    }
    // A click on the line, through the window.
    void clickRow(int row)
    {
        QListWidget *list = dlg.list;
        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(&dlg, list->visualItemRect(list->item(row)).center()));
        settle();
    }

    BookDlg dlg;
};

} // namespace

TEST_F(EntryFieldsTest, TheFieldsFollowEveryWayOfMovingInTheList)
{
    struct Move {
        const char *how;
        std::function<void(EntryFieldsTest &)> act;
        const char *shown;
    } moves[] = {
        {"click", [](EntryFieldsTest &t) { t.clickRow(3); }, "Gamma"},
        {"Home", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_Home); }, "Alfa"},
        {"Down", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_Down); }, "Beta"},
        {"End", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_End); }, "Gamma"},
        {"Up", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_Up); }, "Delta"},
        {"Page Up", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_PageUp); }, "Alfa"},
        {"Page Down", [](EntryFieldsTest &t) { userinput::key(t.dlg.list, Qt::Key_PageDown); }, "Gamma"},
        {"first letters", [](EntryFieldsTest &t) { userinput::type(t.dlg.list, QStringLiteral("be")); }, "Beta"},
    };
    for (const Move &m : moves) {
        m.act(*this);
        settle();
        EXPECT_EQ(dlg.group->title(), m.shown) << m.how;
        EXPECT_EQ(dlg.note->text(), QString::fromLatin1(m.shown).toLower()) << m.how;
        EXPECT_EQ(dlg.fields->ShownKey().toString(), dlg.list->currentItem()->text()) << m.how;
    }
    EXPECT_TRUE(messageBoxes().isEmpty()) << "nothing typed: nothing asked";
}

TEST_F(EntryFieldsTest, AMoveOverTypedFieldsAsksAndEachAnswerKeepsItsWord)
{
    struct Case {
        int answer;
        const char *alfaAfter;
        const char *shownAfter;
        const char *numberAfter;
    } cases[] = {
        {platform::IDYES, "0511111111", "Beta", ""},
        {platform::IDNO, "", "Beta", ""},
        {platform::IDCANCEL, "", "Alfa *", "0511111111"},
    };
    for (const Case &c : cases) {
        dlg.entries["Alfa"].clear();
        clickRow(0);
        dlg.fields->ShowCurrent(); // the entry changed behind the fields' back
        typeNumber(QStringLiteral("0511111111"));
        EXPECT_EQ(dlg.group->title(), "Alfa *") << "typed work is marked";
        focusList();
        clearMessageBoxes();
        answerMessageBoxes({c.answer});
        userinput::key(dlg.list, Qt::Key_Down);
        settle();
        ASSERT_EQ(messageBoxes().size(), 1) << c.answer;
        EXPECT_TRUE(messageBoxes().first().text.contains("Alfa")) << "the question names the entry";
        EXPECT_EQ(dlg.entries["Alfa"], c.alfaAfter) << c.answer;
        EXPECT_EQ(dlg.group->title(), c.shownAfter) << c.answer;
        EXPECT_EQ(dlg.number->text(), c.numberAfter) << c.answer;
        EXPECT_EQ(dlg.list->currentItem()->text(), QString(c.shownAfter).remove(" *"))
            << "the list shows what the fields stand for";
    }
}

TEST_F(EntryFieldsTest, EnterOnEveryQuestionKeepsTheWork)
{
    const AnswerWithEnter enter;
    clickRow(0);
    typeNumber(QStringLiteral("0511111111"));
    focusList();
    userinput::key(dlg.list, Qt::Key_Down);
    settle();
    EXPECT_EQ(dlg.list->currentItem()->text(), "Alfa") << "the move's question: Enter stays";
    EXPECT_EQ(dlg.number->text(), "0511111111");
    dlg.SendCommand(platform::IDOK);
    EXPECT_TRUE(dlg.isVisible()) << "Conferma's question: Enter stays";
    dlg.SendCommand(platform::IDCANCEL);
    EXPECT_TRUE(dlg.isVisible()) << "Escape's question: Enter stays";
    EXPECT_EQ(dlg.number->text(), "0511111111");
    EXPECT_EQ(messageBoxes().size(), 3);
}

TEST_F(EntryFieldsTest, ReturnInAFieldAppliesThereAndNeverClosesTheWindow)
{
    clickRow(1);
    typeNumber(QStringLiteral("0622222222"));
    userinput::key(dlg.number, Qt::Key_Return);
    settle();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.entries["Beta"], "0622222222");
    EXPECT_EQ(dlg.group->title(), "Beta") << "applied: no mark";
    EXPECT_FALSE(dlg.fields->HoldsTyped());
    // Refused: the fields keep it, still marked, the window still open.
    typeNumber(QStringLiteral("refused"));
    userinput::key(dlg.number, Qt::Key_Return);
    settle();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.fields->HoldsTyped());
    EXPECT_EQ(dlg.entries["Beta"], "0622222222");
    // With nothing typed Return goes on to the default button.
    typeNumber(QStringLiteral("0622222222"));
    EXPECT_FALSE(dlg.fields->HoldsTyped()) << "typed back to what it was: no work";
    userinput::key(dlg.number, Qt::Key_Return);
    settle();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.Result(), platform::IDOK);
}

TEST_F(EntryFieldsTest, ConfermaAndEscapeOverTypedFieldsAsk)
{
    struct Case {
        bool confirm;
        int answer;
        bool closed;
        const char *betaAfter;
    } cases[] = {
        {true, platform::IDYES, true, "0622222222"}, {true, platform::IDNO, true, ""},
        {true, platform::IDCANCEL, false, ""},       {false, platform::IDYES, true, ""},
        {false, platform::IDNO, false, ""},
    };
    for (const Case &c : cases) {
        dlg.entries["Beta"].clear();
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        clickRow(1);
        dlg.fields->ShowCurrent(); // the entry changed behind the fields' back
        typeNumber(QStringLiteral("0622222222"));
        clearMessageBoxes();
        answerMessageBoxes({c.answer});
        if (c.confirm)
            userinput::clickInWindow(dlg.GetDlgItem(platform::IDOK));
        else
            userinput::key(dlg.number, Qt::Key_Escape);
        settle();
        EXPECT_EQ(messageBoxes().size(), 1) << c.confirm << c.answer;
        EXPECT_EQ(!dlg.isVisible(), c.closed) << c.confirm << c.answer;
        EXPECT_EQ(dlg.entries["Beta"], c.betaAfter) << c.confirm << c.answer;
    }
}

// Fields typed for a new entry are asked about in the words a member gives for it
// (there is no entry to name yet); the others keep the move's question.
TEST_F(EntryFieldsTest, AMoveOverANewEntrysFieldsAsksInItsOwnWords)
{
    platform::EntryFields::Texts texts = platform::EntryFields::ItalianTexts();
    texts.move = QStringLiteral("Scritto per %1: applicare?");
    texts.moveNew = QStringLiteral("Scritto per la voce nuova: aggiungerla?");
    dlg.fields->SetTexts(texts);
    const struct {
        bool newEntry;
        QString asked;
    } cases[] = {{true, texts.moveNew}, {false, QStringLiteral("Scritto per Alfa: applicare?")}};
    for (const auto &c : cases) {
        clickRow(0);
        if (c.newEntry)
            dlg.fields->ShowNew();
        typeNumber(QStringLiteral("0511111111"));
        clearMessageBoxes();
        answerMessageBoxes({platform::IDNO});
        clickRow(2);
        EXPECT_EQ(messageBoxTexts(), QStringList{c.asked}) << c.newEntry;
    }
}

// An apply that takes its entry out of the list shown (a filter) leaves the fields
// for the entry now in its place: what is typed next goes there, never over the one
// just written, which the list no longer shows.
TEST_F(EntryFieldsTest, AfterAnApplyTheFieldsStandForAnEntryTheListShows)
{
    dlg.onlyFree = true;
    dlg.refill();
    clickRow(0);
    for (const char *number : {"0511111111", "0622222222"}) {
        const QString shown = dlg.fields->ShownKey().toString();
        ASSERT_NE(dlg.list->currentItem(), nullptr) << "the list highlights the entry the fields stand for";
        ASSERT_EQ(dlg.list->currentItem()->text(), shown);
        typeNumber(QString::fromLatin1(number));
        userinput::key(dlg.number, Qt::Key_Return);
        settle();
        EXPECT_EQ(dlg.entries[shown], number);
        EXPECT_FALSE(dlg.list->findItems(dlg.fields->ShownKey().toString(), Qt::MatchExactly).isEmpty())
            << "the fields stand for an entry the list does not show";
    }
    EXPECT_EQ(dlg.entries["Alfa"], "0511111111");
    EXPECT_EQ(dlg.entries["Beta"], "0622222222") << "the second went to the entry in the first one's place";
    EXPECT_EQ(dlg.group->title(), "Delta") << "the caption names it";
    EXPECT_TRUE(messageBoxes().isEmpty());
}

// A field's inner editor made after the fields were set up (a combo box made
// editable, a field that makes its editor when first used) is watched too: its
// Return applies, also where the editor takes the key itself (a completion it
// accepts) and the field around it never sees it.
TEST(EntryFieldsInner, AnInnerEditorMadeLaterIsWatched)
{
    platform::Dialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *list = new QListWidget(&dlg);
    list->addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
    auto *field = new QWidget(&dlg);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setProperty("ctrlId", platform::IDOK);
    ok->setDefault(true);
    for (QWidget *w : std::initializer_list<QWidget *>{list, field, ok})
        layout->addWidget(w);
    QLineEdit *edit = nullptr;
    QString applied;
    platform::EntryFields::Member member;
    member.key = [&](int row) { return QVariant(list->item(row)->text()); };
    member.show = [&](const QVariant &) {
        if (edit)
            edit->clear();
    };
    member.apply = [&](const QVariant &key) -> std::optional<QVariant> {
        applied = edit->text();
        return key;
    };
    platform::EntryFields fields(list, {field}, member);
    fields.SetTypedRule([&] { return edit && !edit->text().isEmpty(); });
    // The editor comes later, completing what is typed from its names.
    edit = new QLineEdit(field);
    (new QVBoxLayout(field))->addWidget(edit);
    auto *names = new QCompleter(QStringList{QStringLiteral("Gamma"), QStringLiteral("Delta")}, edit);
    names->setCompletionMode(QCompleter::InlineCompletion);
    edit->setCompleter(names);
    dlg.EnsureInitialized();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    fields.ShowEntry(QStringLiteral("Alfa"));
    userinput::clickInWindow(edit);
    userinput::type(edit, QStringLiteral("Ga"));
    ASSERT_EQ(edit->text(), "Gamma") << "completed as typed";
    userinput::key(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, "Gamma") << "Return applies";
    EXPECT_TRUE(dlg.isVisible()) << "Return reached the default button";
}

// A masked field counts what it shows: its text leaves out the characters that read
// as the mask's blanks, so a cost of 0.0200 typed over 0.0020 would read alike.
TEST(EntryFieldsMask, AMaskedFieldCountsWhatItShows)
{
    QListWidget list;
    list.addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
    QLineEdit cost;
    cost.setInputMask(QStringLiteral("  0.0000;0"));
    platform::EntryFields::Member member;
    member.key = [&](int row) { return QVariant(list.item(row)->text()); };
    member.show = [&](const QVariant &) {
        cost.clear();
        cost.home(false);
        QTest::keyClicks(&cost, QStringLiteral("00020"));
    };
    platform::EntryFields fields(&list, {&cost}, member);
    fields.ShowEntry(QStringLiteral("Alfa"));
    ASSERT_EQ(cost.displayText(), QStringLiteral("  0.0020"));
    ASSERT_FALSE(fields.HoldsTyped());
    cost.clear();
    cost.home(false);
    QTest::keyClicks(&cost, QStringLiteral("00200"));
    ASSERT_EQ(cost.displayText(), QStringLiteral("  0.0200"));
    EXPECT_TRUE(fields.HoldsTyped());
}
