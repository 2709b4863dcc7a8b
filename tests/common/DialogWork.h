#pragma once
// One table over every sheet and dialog of the suite whose fields hold the user's
// work: each row opens a real window by its program's road, over its real model; the
// driver works in one of its fields as a person does (a click, then keys or a paste,
// all through the window) and leaves it:
// - Escape, Paste (the field pasted into, then Escape) and Close (the window's own
//   close, as the title bar's button and Alt+F4 give it): asked once, Enter on the
//   real box keeps the window open with what was typed; asked again, "Sì" (the row's
//   dropping answer) ends it;
// - Untouched: nothing typed, Escape (or the close, where Escape is no way out) ends
//   the window at once without a question.
// A row is added by giving its road in (run), the field and what to type, and the
// question the window asks when it has one of its own. Each program's test
// executable holds its own rows:
//     TEST_P(Table, AsksBeforeDroppingTypedWork) { dialogwork::Drive(row(name), road); }
// over dialogwork::Cases(rows' names), named by dialogwork::CaseName.
#include <QString>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class QWidget;

namespace dialogwork {

struct Row {
    std::string name; // the window, as the failures name it
    // Sets the model up afresh before each road.
    std::function<void()> prepare;
    // Opens the window by its program's road and calls body with it, shown, while it
    // is open; returns once the window ended.
    std::function<void(const std::function<void(QWidget &window)> &body)> run;
    // What the user does first in the open window (a tab, a page of the tree); may be empty.
    std::function<void(QWidget &window)> ready;
    // The field worked in, and what typing it puts there: an edit's text replaced by
    // typed (or pasted); a box clicked; a drop-down list's next line chosen.
    std::function<QWidget *(QWidget &window)> field;
    QString typed;
    // Where the field is no plain control (a list's cells): how the user changes it,
    // and what it holds.
    std::function<void(QWidget &window)> input;
    std::function<QVariant(QWidget &window)> value;
    // What the user does after typing, before leaving (another step or line shown in
    // the same fields): the work typed is still asked about; may be empty.
    std::function<void(QWidget &window)> away;
    // The window's own question over the work; empty: the suite's one question.
    QString question;
    // The answer that drops the work and ends the window.
    int drop = 6; // IDYES
    // Escape is no way out of the window (the window ignores it): Escape and Paste
    // leave by the close instead.
    bool escapeIgnored = false;
};

enum class Road { Escape, Paste, Close, Untouched };
inline constexpr Road kRoads[] = {Road::Escape, Road::Paste, Road::Close, Road::Untouched};
std::string RoadName(Road road);

// A program's rows by name; the row of that name (an empty one when none).
using Rows = std::map<std::string, std::function<Row()>>;
Row Pick(const Rows &rows, const std::string &name);
// Runs open, whose dialog run by DoModal is body's window while it is open.
void RunModal(const std::function<void(QWidget &window)> &body, const std::function<void()> &open);

// Runs the road over the row's window; failures name both.
void Drive(const Row &row, Road road);

// The table's cases: each row with every road; the other rows' fields take no pasted
// text (a box, a drop-down list, a time) and have no Paste road.
using Case = std::tuple<std::string, Road>;
std::vector<Case> Cases(std::initializer_list<const char *> textRows,
                        std::initializer_list<const char *> otherRows = {});
std::string CaseName(const ::testing::TestParamInfo<Case> &info);

// The suite's one question over typed work.
QString TypedWorkQuestion();

} // namespace dialogwork
