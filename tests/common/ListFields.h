#pragma once
// One table over every editor that shows a list beside fields for one of its
// entries: each row opens a real editor over its program's real model, the driver
// uses it as a person does (clicks and keys through its window, every question
// answered on its own box) and reads the model once the window ended. Each road
// starts from a fresh opening. Every row runs:
// - ArrowsThenApply: a click on a line, the Down key, the fields typed and applied:
//   the entry highlighted takes them, the others stay;
// - Move, Confirm, Return, Escape, Close: the fields typed, then another line, the
//   window's Conferma, Return in the last field, Escape, the window's close: each is
//   asked about (Enter on the real box keeps the work, the window open) or applies;
//   in the end the work is in the model, never dropped.
// A row runs the further roads it has what for (Runs):
// - Deselect: a Ctrl+click takes the highlight off the line shown: the fields no
//   longer stand for it, what is typed there never lands on it;
// - Refused: a move answered Sì over fields the editor refuses (a name taken): said,
//   the list stays on the entry with the work;
// - Refill: the list filled again (a search, a filter) keeps what is typed;
// - Series: five entries typed one after another, each ended by Return, keyboard
//   only (one pasted): five entries, each where it was typed (in a filtered list too);
// - Blank: fields emptied over an entry that held something erase it only after a
//   question naming it;
// - Files: a save, print, export or open over typed fields asks (Enter stays, No goes
//   on without them, Sì applies them first): what the command took holds the work
//   after Sì only;
// - Owner: a move of what the typed fields belong to (a band's provider) asks: Enter
//   stays, Sì adds them where they were typed;
// - Untaken: keys a field does not take (digits over a time's whole text) are said
//   when the fields are applied, nothing is added with the value the field kept;
// - New: after the editor's "Nuovo" no field shows an entry of the data before.
// Fields that type a new entry (Follow::NewEntry) are never asked about on a move
// and keep their text; applying adds an entry. Where the editor's own rule stores a
// record when another is shown (OnMove::Apply), the move applies without a question.
//
// A row is added by giving the editor's road in (run), its controls (list, fields,
// apply, confirm), what to type and where it shows in the model (entries). Each
// program's test executable holds its own rows and runs its roads over each:
//     TEST_P(Table, NeverDropsTypedWork) { listfields::Drive(row(name), road); }
// over listfields::Cases({{row's name, its further roads}, ...}), named by
// listfields::CaseName.
#include <QList>
#include <QString>
#include <qnamespace.h>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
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
    // The first field names the entry and typed renames it: Return over it asks first,
    // naming both names (Sì renames).
    bool renames = false;
    // The line clicked; the Down key and the move go to the line after it.
    int line = 0;
    // The model's entries in list order, read once the window ended, and the text the
    // typed work makes in its entry.
    std::function<QStringList()> entries;
    QString stored;

    // ---- what the further roads need; a row without it has not the road ----
    // Refused: texts (one per field) the apply refuses, said in one box.
    QStringList refused;
    // Refill: how the user has the list filled again (a search, a filter and back).
    std::function<void(QWidget &window)> refill;
    // Series: the model to start from when prepare's leaves no room for five more
    // (may be empty), the fields made ready for the first new entry (a filter, a click
    // beside the lines; may be empty), the texts of entry i and what it stores. Where
    // the fields stand for entries that are there (no insert), shown gives the index
    // in entries() of the one they stand for now: each typed entry lands there.
    std::function<void()> prepareSeries;
    std::function<void(QWidget &window)> startSeries;
    std::function<QStringList(int i)> seriesTyped;
    std::function<QString(int i)> seriesStored;
    std::function<int(QWidget &window)> shown;
    // Blank: the line of an entry that holds something, the text it holds and its
    // name in the questions.
    int blankLine = -1;
    QString blankHeld;
    QString blankName;
    // Files: the commands that write or replace what the editor holds.
    struct FileCommand {
        std::string name;
        // An open: No lets the work go (a save, print or export leaves it typed).
        bool replaces = false;
        // The user's road to it: a button, a shortcut, a menu.
        std::function<void(QWidget &window)> run;
        // Where the command takes the entries (its file or printer dialog) when that
        // is none the driver answers: the row calls listfields::CommandTakes() there.
        std::function<void()> hook;
        // The editor's own questions once Sì applied the work (whether to save it).
        QList<int> afterApply;
    };
    QList<FileCommand> files;
    // Owner: the user's move of what the fields' entry belongs to, to line 1 of its
    // list (another provider), and the line it shows (0 at first).
    std::function<void(QWidget &window, int line)> moveOwner;
    std::function<int(QWidget &window)> ownerLine;
    // Untaken: the field (an index in fields), its name as the message says it, and
    // the user's keys it does not take.
    int untakenField = -1;
    QString untakenName;
    std::function<void(QWidget &window, QWidget *field)> untaken;
    // New: the user's "Nuovo" and the answers to what it asks.
    std::function<void(QWidget &window)> newFile;
    QList<int> newAnswers;
};

enum class Road {
    ArrowsThenApply,
    Move,
    Confirm,
    Return,
    Escape,
    Close,
    Deselect,
    Refused,
    Refill,
    Series,
    Blank,
    Files,
    Owner,
    Untaken,
    New,
};
inline constexpr Road kRoads[] = {Road::ArrowsThenApply, Road::Move,   Road::Confirm,
                                  Road::Return,          Road::Escape, Road::Close};
std::string RoadName(Road road);
// Whether the row has what the road needs (a window without Conferma has no Confirm
// road, one without a refill no Refill road ...).
bool Runs(const Row &row, Road road);

// Runs the road over the row's editor; failures name both.
void Drive(const Row &row, Road road);

// Where a command the row hooks itself takes the entries (a printer made for it).
void CommandTakes();

// The table's cases: each row with every road of kRoads (without Conferma: a program
// whose windows have none) and the further roads it names, and a case's name in the
// list of tests ("Row_Road").
using Case = std::tuple<std::string, Road>;
std::vector<Case> Cases(std::initializer_list<std::pair<const char *, std::vector<Road>>> rows,
                        bool withConfirm = true);
std::string CaseName(const ::testing::TestParamInfo<Case> &info);

// The user's input the rows use in their ready steps too: a click on a line of a
// list (with Ctrl, say), a click on a control, keys, all through the window; then the
// posted work runs.
void ClickLine(QAbstractItemView *list, int line, Qt::KeyboardModifiers modifiers = {});
void Click(QWidget *control);
void Key(QWidget *window, int key, Qt::KeyboardModifiers modifiers = {});
// A click into the field, Ctrl+A and the keys, as typed.
void TypeOverAll(QWidget &window, QWidget *field, const QString &keys);
void Settle();

} // namespace listfields
