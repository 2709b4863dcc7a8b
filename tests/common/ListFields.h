#pragma once
// One table over every editor that shows a list beside fields for one of its
// entries: each row opens a real editor over its program's real model, the driver
// uses it as a person does (clicks and keys through its window, every question
// answered on its own box) and reads the model once the window ended. Each road
// starts from a fresh opening:
// - ArrowsThenApply: a click on a line, the Down key, the fields typed and applied:
//   the entry highlighted takes them, the others stay;
// - Move, Confirm, Return, Escape, Close: the fields typed, then another line, the
//   window's Conferma, Return in the last field, Escape, the window's close: each is
//   asked about (Enter on the real box keeps the work, the window open) or applies;
//   in the end the work is in the model, never dropped.
// Fields that type a new entry (Follow::NewEntry) are never asked about on a move
// and keep their text; applying adds an entry. Where the editor's own rule stores a
// record when another is shown (OnMove::Apply), the move applies without a question.
//
// A row is added by giving the editor's road in (run), its controls (list, fields,
// apply, confirm), what to type and where it shows in the model (entries). Each
// program's test executable holds its own rows and runs every road over each:
//     TEST_P(Table, NeverDropsTypedWork) { listfields::Drive(row(name), road); }
// over listfields::Cases(rows' names), named by listfields::CaseName.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace listfields {

enum class Follow { Highlighted, NewEntry };
enum class OnMove { Ask, Apply };

struct Row {
    std::string name; // the editor, as the failures name it
    Follow follow = Follow::Highlighted;
    OnMove onMove = OnMove::Ask;
    // Sets the model up afresh before each road (the entries the road starts from).
    std::function<void()> prepare;
    // Opens the editor by its program's road and calls body with its window, shown,
    // while it is open; returns once the window ended.
    std::function<void(const std::function<void(QWidget &window)> &body)> run;
    // What the user does first in the open window (a tab, a line of another list), by
    // clicks and keys; may be empty.
    std::function<void(QWidget &window)> ready;
    // The list, the fields typed into (in order, Return goes to the last one), the
    // button that applies them ("Aggiorna", "Inserisci") and the window's Conferma.
    // A selector that is no item view (a record number, a scroll bar) gives instead
    // how the user shows a line (select), goes to the next one (next: the Down key by
    // default, to whatever holds the focus) and which line is shown (current).
    std::function<QAbstractItemView *(QWidget &window)> list;
    std::function<void(QWidget &window, int line)> select;
    std::function<void(QWidget &window)> next;
    std::function<int(QWidget &window)> current;
    std::function<QList<QWidget *>(QWidget &window)> fields;
    std::function<QWidget *(QWidget &window)> apply;
    std::function<QWidget *(QWidget &window)> confirm;
    // A window without Conferma (confirm empty) ends by finish instead: what is still
    // typed is applied first with apply, then finish ends the window (its close, say)
    // and its questions are answered by finishAnswers, in order. It runs no Confirm road.
    std::function<void(QWidget &window)> finish;
    QList<int> finishAnswers;
    // Escape is no way out of the window (the editor ignores it): nothing is asked and
    // nothing dropped.
    bool escapeIgnored = false;
    // One text per field, each replacing what its field holds.
    QStringList typed;
    // The line clicked; the Down key and the move go to the line after it.
    int line = 0;
    // The model's entries in list order, read once the window ended, and the text the
    // typed work makes in its entry.
    std::function<QStringList()> entries;
    QString stored;
};

enum class Road { ArrowsThenApply, Move, Confirm, Return, Escape, Close };
inline constexpr Road kRoads[] = {Road::ArrowsThenApply, Road::Move,   Road::Confirm,
                                  Road::Return,          Road::Escape, Road::Close};
std::string RoadName(Road road);
// Whether the row has the road (a window without Conferma has no Confirm road).
bool Runs(const Row &row, Road road);

// Runs the road over the row's editor; failures name both.
void Drive(const Row &row, Road road);

// The table's cases: each row with every road (without Conferma: a program whose
// windows have none), and a case's name in the list of tests ("Row_Road").
using Case = std::tuple<std::string, Road>;
std::vector<Case> Cases(std::initializer_list<const char *> rows, bool withConfirm = true);
std::string CaseName(const ::testing::TestParamInfo<Case> &info);

// The user's input the rows use in their ready steps too: a click on a line of a
// list, a click on a control, keys, all through the window; then the posted work runs.
void ClickLine(QAbstractItemView *list, int line);
void Click(QWidget *control);
void Key(QWidget *window, int key);
void Settle();

} // namespace listfields
