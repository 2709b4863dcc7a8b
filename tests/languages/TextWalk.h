#pragma once
// The check that a program speaks its user's language in every window: a walk over
// every text a window shows (titles, labels, buttons, group titles, tabs, column
// titles, items, tooltips, menus, tool bars, message boxes) that records each text
// which is
//   - an Italian text of the program's translation table whose translation differs,
//   - a text of the table or of Qt's translations in another language than the
//     program's (Qt's English buttons and dialogs under Spanish, say),
//   - is left in English in the program's column while another program's table
//     translates the same Italian text into the program's language,
//   - or holds a word that no text of the program's language holds (a caption
//     written in the code and never passed through the table).
// Each fault names the window and the text. What may show as it is in every language
// (proper names, codes, the fixtures' data) is in one list in TextWalk.cpp.
#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StandardDialogs.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace textwalk {

class Walker
{
public:
    // database: the program's shipped translation database (in the program folder);
    // language: the column it shows ("Inglese", "Spagnolo", "Francese", "Italiano").
    // Without a database (the handheld, whose own texts are English and in no table)
    // only texts of another language are faults, not unknown words.
    Walker(const QString &database, const QString &language);

    // The window, and every control, page and tab it holds.
    void Window(const QString &where, const QWidget *window);
    // A menu bar's or menu's items with their submenus, or a tool bar's actions.
    void Actions(const QString &where, const QList<QAction *> &actions);
    void Text(const QString &where, const QString &text);
    // A message box as the program shows it: its text and title, and the buttons of
    // the real box.
    void MessageBox(const QString &where, const platform::MessageBoxRequest &request);

    QStringList Faults() const { return m_faults; }
    // The faults, one a line, for a failure to print.
    QString Report() const;
    // Names of the windows walked, in order, each once.
    QStringList Walked() const { return m_walked; }
    int TextsSeen() const { return m_seen; }
    // True the first time a key is given: a dialog's buttons are pressed once per walk.
    bool FirstTime(const QString &key);

private:
    void walk(const QString &where, const QWidget *w);
    void check(const QString &where, const QString &text);
    void fault(const QString &where, const QString &text, const QString &why);

    bool m_vocabularyChecked;
    // Normalised texts: those of the program's language; Italian texts and texts of
    // other languages, each with the program's form of it.
    QSet<QString> m_own;
    QHash<QString, QString> m_italian;
    QHash<QString, QString> m_foreign;
    // Texts of the program's language left in English though another program's
    // table translates them, with that translation.
    QHash<QString, QString> m_english;
    // The program's forms of lists of choices that name a choice otherwise than the
    // choice reads, with the list as the choices read.
    QHash<QString, QString> m_composed;
    // Lower-case words of the program's language.
    QSet<QString> m_words;
    QSet<QString> m_faultKeys;
    QSet<QString> m_once;
    QStringList m_faults;
    QStringList m_walked;
    int m_seen = 0;
};

// While it lives, what the program opens is walked: each modal dialog (a sheet with
// every page opened), each message box, and the real file, colour, print and preview
// dialogs. In a dialog of the program every other button (and each item of a
// button's menu) is pressed, the first time that dialog is met, so that the dialogs
// they open are walked too, down to kButtonDepth dialogs deep. A dialog then ends
// with "Annulla" unless `answer` ends it otherwise; the file, colour and print
// dialogs are cancelled unless `file` gives a file. A file dialog lists a folder of
// the walk's own, with a folder and a file in it.
class Watch
{
public:
    Watch(Walker &walker, const QString &where);
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // Given each dialog after its walk; true when it ended the dialog itself.
    std::function<bool(platform::Dialog &)> answer;
    // The file a file dialog returns after its walk (empty: cancelled).
    std::function<QString(const platform::FileDialogRequest &)> file;
    // A window the program shows without a modal loop (a modeless dialog).
    void Walk(const QWidget *window);
    // The class names of the dialogs walked, message boxes as "box: <text>".
    QStringList Opened() const { return m_opened; }

    static constexpr int kButtonDepth = 2;

private:
    void pressButtons(platform::Dialog &dialog, const QString &name);

    platform::ScopedHook<&platform::Dialog::SetModalResponder> m_responder;
    platform::ScopedHook<&platform::SetMessageBoxHandler> m_boxes;
    platform::ScopedHook<&platform::SetFileDialogHandler> m_files;
    platform::ScopedHook<&platform::SetColourDialogHandler> m_colours;
    platform::ScopedHook<&platform::SetPrintDialogHandler> m_prints;
    platform::ScopedHook<&platform::SetPrintPreviewHandler> m_previews;
    Walker &m_walker;
    QString m_where;
    int m_depth = 0;
    QStringList m_opened;
};

// The class name of a window, as failures name it.
QString ClassName(const QWidget *window);

// A text as it is compared: rich text as plain text, no mnemonic '&', no shortcut
// after a tab, spaces simplified, no ending ':' or "...".
QString Normalised(const QString &text);

} // namespace textwalk
