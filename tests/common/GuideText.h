#pragma once
// docs/guide.md as a user reads it: the texts a step names in double quotes, to hold
// against the windows' own texts (the guide's walk by each program's tests).
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

class QMenuBar;

namespace guide {

// The text of a step ("## 2. Connect" is step 2; 0 is the troubleshooting), empty
// when the guide has no such step.
QString Step(int step);
// Every text the step puts in double quotes, in order.
QStringList Quoted(int step);

// What the guide tells a user to look for, and where the program shows it: the
// control of that id in the window (a button, a label, a check box, a radio button,
// a group box's title; an action's text without its '&' for a menu).
struct Text {
    int step;
    const char *text;
    const char *window; // for the failure's message
    int id;
};

// Success when the step names the text in double quotes and the window's control
// shows it; else a failure that says which of the two differs.
::testing::AssertionResult Matches(const Text &row, const QWidget &window);
// The same for a text the program shows elsewhere than in a control of an id (a
// window's title, a page's tab, a menu's item): shown is what the window shows.
::testing::AssertionResult Matches(const Text &row, const QString &shown);

// Success when the step names the texts of the windows in the order the windows
// opened: each window's texts after every text of the window before it. A failure
// names the first text the step does not name where the windows want it.
::testing::AssertionResult InWindowOrder(int step, const QList<QStringList> &windows);

// The title of the menu bar's menu that holds the command ("<no menu>" when none does).
QString MenuTitleOf(const QMenuBar &bar, int command);

// A walk over the steps: what it matched, so that a text the guide names and no
// window shows (a button called otherwise) is found too.
class Walk
{
public:
    ::testing::AssertionResult Matches(const Text &row, const QWidget &window);
    ::testing::AssertionResult Matches(const Text &row, const QString &shown);
    // The texts the step names in double quotes that this walk did not match, leaving
    // out those others checks (another program's walk, a message).
    QStringList Unmatched(int step, const QStringList &others = {}) const;

private:
    ::testing::AssertionResult noted(const Text &row, ::testing::AssertionResult result);
    QMap<int, QStringList> m_matched;
};

} // namespace guide
