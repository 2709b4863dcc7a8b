#include "tests/common/ListFields.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "tests/common/EnterOnBox.h"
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
    Answers()
        : m_hook([this](const platform::MessageBoxRequest &request) {
              asked.append(request.text);
              const int answer = m_script.isEmpty() ? kEnter : m_script.takeFirst();
              return answer == kEnter ? testsupport::enterOn(request) : answer;
          })
    {}
    // The next boxes' answers.
    void Next(QList<int> script) { m_script = std::move(script); }
    bool AllGiven() const { return m_script.isEmpty(); }

    QStringList asked;

private:
    QList<int> m_script;
    platform::ScopedHook<&platform::SetMessageBoxHandler> m_hook;
};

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

// Each field clicked, all it holds selected and replaced by its text, as typed.
void typeInto(QWidget &window, const QList<QWidget *> &fields, const QStringList &typed)
{
    ASSERT_EQ(fields.size(), typed.size()) << "one text per field";
    for (int i = 0; i < fields.size(); ++i) {
        ASSERT_TRUE(fields[i]->isEnabled()) << "field " << i << " is disabled";
        Click(fields[i]);
        if (auto *time = qobject_cast<QDateTimeEdit *>(fields[i])) {
            // Digits go over a time's section once it is selected: a double-click
            // selects the first.
            const QPoint first = time->mapTo(&window, QPoint(6, time->height() / 2));
            QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, first);
        } else {
            QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(fields[i]); edit && !edit->inputMask().isEmpty())
            QTest::keyClick(window.windowHandle(), Qt::Key_Home); // a mask's first place
        for (const QChar c : typed[i])
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        Settle();
    }
}

int currentLine(QAbstractItemView *list)
{
    return list->currentIndex().isValid() ? list->currentIndex().row() : -1;
}

} // namespace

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
    }
    return "?";
}

std::vector<Case> Cases(std::initializer_list<const char *> rows, bool withConfirm)
{
    std::vector<Case> out;
    for (const char *name : rows)
        for (const Road road : kRoads)
            if (withConfirm || road != Road::Confirm)
                out.emplace_back(name, road);
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::get<0>(info.param) + "_" + RoadName(std::get<1>(info.param));
}

bool Runs(const Row &row, Road road)
{
    return road != Road::Confirm || bool(row.confirm);
}

void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ClickLine(QAbstractItemView *list, int line)
{
    ASSERT_NE(list, nullptr);
    const QModelIndex index = list->model()->index(line, 0, list->rootIndex());
    ASSERT_TRUE(index.isValid()) << "no line " << line;
    list->scrollTo(index);
    Settle();
    testsupport::clickThroughWindow(list->viewport(), list->visualRect(index).center());
    Settle();
}

void Click(QWidget *control)
{
    ASSERT_NE(control, nullptr);
    testsupport::clickThroughWindow(control);
    Settle();
}

void Key(QWidget *window, int key)
{
    QTest::keyClick(window->windowHandle(), Qt::Key(key));
    Settle();
}

void Drive(const Row &row, Road road)
{
    ASSERT_FALSE(row.name.empty()) << "the table has no such row";
    SCOPED_TRACE(row.name + ", " + RoadName(road));
    ASSERT_TRUE(Runs(row, road)) << "the window has no such road";
    ASSERT_TRUE(row.confirm || row.finish) << "a Conferma, or a finish";
    if (row.prepare)
        row.prepare();
    const QStringList before = row.entries();
    const bool highlighted = row.follow == Follow::Highlighted;
    ASSERT_GT(before.size(), row.line + 1) << "the road needs the line and the one after it";
    // The entry the work goes to.
    const int target = road == Road::ArrowsThenApply ? row.line + 1 : row.line;
    Answers answers;
    // What was asked, for a failure's message.
    const auto said = [&] { return " (asked: " + answers.asked.join(u'/').toStdString() + ")"; };
    bool opened = false;
    bool ended = false;
    row.run([&](QWidget &window) {
        opened = true;
        activate(window);
        if (row.ready) {
            ASSERT_NO_FATAL_FAILURE(row.ready(window));
        }
        QAbstractItemView *list = row.list ? row.list(window) : nullptr;
        const QList<QWidget *> fields = row.fields(window);
        ASSERT_TRUE(list || (row.select && row.current)) << "a list, or a selector's select and current";
        ASSERT_FALSE(fields.isEmpty());
        const auto select = [&](int line) {
            if (row.select)
                row.select(window, line);
            else
                ClickLine(list, line);
        };
        const auto next = [&] {
            if (row.next)
                row.next(window);
            else
                Key(&window, Qt::Key_Down);
        };
        const auto lineNow = [&] { return row.current ? row.current(window) : currentLine(list); };
        ASSERT_NO_FATAL_FAILURE(select(row.line));
        if (highlighted) {
            ASSERT_EQ(lineNow(), row.line) << "the click highlights the line";
        }
        if (road == Road::ArrowsThenApply) {
            next();
            ASSERT_EQ(lineNow(), row.line + 1) << "Down highlights the next line";
        }
        ASSERT_NO_FATAL_FAILURE(typeInto(window, fields, row.typed));
        const QStringList typed = texts(fields);
        // Asked once more: Enter on the box keeps the work where it stands.
        const auto askedAndKept = [&](const char *what) {
            EXPECT_EQ(answers.asked.size(), 1) << what << ": asked once" << said();
            answers.asked.clear();
            activate(window);
            EXPECT_TRUE(window.isVisible()) << what << ": Enter keeps the window";
            EXPECT_EQ(texts(fields), typed) << what << ": Enter keeps the typed fields";
            if (highlighted) {
                EXPECT_EQ(lineNow(), row.line) << what << ": the list stays on the entry";
            }
        };
        // The window's Conferma, over work asked about (Sì) or not.
        const auto confirm = [&](bool asks) {
            if (!row.confirm) {
                // No Conferma: the work still typed applied by its button, then the end.
                if (asks) {
                    Click(row.apply(window));
                    EXPECT_TRUE(answers.asked.isEmpty()) << "applied without a question" << said();
                }
                answers.asked.clear();
                answers.Next(row.finishAnswers);
                row.finish(window);
                Settle();
                EXPECT_EQ(answers.asked.size(), row.finishAnswers.size()) << "the end asks what it asks" << said();
                ended = !window.isVisible();
                return;
            }
            if (asks)
                answers.Next({platform::IDYES});
            Click(row.confirm(window));
            EXPECT_EQ(answers.asked.size(), asks ? 1 : 0) << "Conferma " << (asks ? "asks" : "asks nothing") << said();
            ended = !window.isVisible();
        };
        switch (road) {
        case Road::ArrowsThenApply:
            Click(row.apply(window));
            EXPECT_TRUE(answers.asked.isEmpty()) << "applied without a question" << said();
            confirm(false);
            break;
        case Road::Move:
            ASSERT_NO_FATAL_FAILURE(select(row.line + 1));
            if (highlighted && row.onMove == OnMove::Apply) {
                EXPECT_TRUE(answers.asked.isEmpty()) << "the move stores without a question" << said();
                EXPECT_EQ(lineNow(), row.line + 1) << "and shows the other entry";
                confirm(false);
            } else if (highlighted) {
                askedAndKept("a click on another line");
                // The list has the focus: Down, and Sì applies the work to its entry.
                answers.Next({platform::IDYES});
                next();
                EXPECT_EQ(answers.asked.size(), 1) << "Down asks too" << said();
                answers.asked.clear();
                EXPECT_EQ(lineNow(), row.line + 1) << "Sì moves on";
                confirm(false);
            } else {
                next();
                EXPECT_TRUE(answers.asked.isEmpty()) << "a new entry's fields do not follow the list" << said();
                EXPECT_EQ(texts(fields), typed) << "the move keeps them";
                confirm(true);
            }
            break;
        case Road::Confirm:
            Click(row.confirm(window));
            askedAndKept("Conferma");
            confirm(true);
            break;
        case Road::Return:
            Key(&window, Qt::Key_Return);
            EXPECT_TRUE(answers.asked.isEmpty()) << "Return applies without a question" << said();
            EXPECT_TRUE(window.isVisible()) << "Return never ends the window";
            confirm(false);
            break;
        case Road::Escape:
            Key(&window, Qt::Key_Escape);
            if (row.escapeIgnored) {
                EXPECT_TRUE(answers.asked.isEmpty()) << "Escape asks nothing" << said();
                EXPECT_TRUE(window.isVisible()) << "Escape keeps the window";
                EXPECT_EQ(texts(fields), typed) << "Escape keeps the typed fields";
            } else {
                askedAndKept("Escape");
            }
            confirm(true);
            break;
        case Road::Close:
            window.windowHandle()->close();
            Settle();
            askedAndKept("the close");
            confirm(true);
            break;
        }
    });
    ASSERT_TRUE(opened) << "the editor never opened";
    EXPECT_TRUE(ended) << "Conferma ended the window";
    EXPECT_TRUE(answers.AllGiven()) << "a question the road waited for was never asked";
    const QStringList after = row.entries();
    if (highlighted) {
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            if (i == target)
                EXPECT_TRUE(after[i].contains(row.stored))
                    << "the entry worked on holds the work: " << after[i].toStdString();
            else
                EXPECT_EQ(after[i], before[i]) << "line " << i << " is not the one worked on";
        }
    } else {
        EXPECT_EQ(after.size(), before.size() + 1) << "one entry added";
        for (const QString &entry : before)
            EXPECT_TRUE(after.contains(entry)) << "kept: " << entry.toStdString();
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const QString &e) { return e.contains(row.stored); }))
            << "the new entry holds the work: " << after.join(u'/').toStdString();
    }
}

} // namespace listfields
