#pragma once
// Translation of windows and menus through a program's translation table. The
// table itself (CLocale) knows no widgets; these walks give it windows and menus.
#include <QString>

class CLocale;
class QAction;
class QComboBox;
class QWidget;

namespace platform {

class LocaleUi
{
public:
    // Translates the window's own text and the texts of its controls (labels,
    // buttons, group boxes: what a dialog layout shows as fixed text). Missing
    // texts are added to the table. A control marked "transparent" keeps its own
    // text, but the controls it holds are translated; nested dialogs or pages are
    // not entered: they translate themselves.
    // What the user typed (edits, combo boxes) is never looked up. 0 when the
    // window is missing or the table cannot be used, else 1.
    static int TranslateWindow(CLocale &locale, QWidget *window,
                               const QString &fileName = DefaultFileName());
    // Replaces every item text of a menu (QMenu or QMenuBar) and of its submenus
    // by its translation; texts the table lacks stay and are not added. An item
    // with an empty text is skipped, its submenu included.
    static int TranslateMenu(CLocale &locale, QWidget *menu,
                             const QString &fileName = DefaultFileName());
    // Looks every item text of a menu and its submenus up, so that missing texts
    // are added; the menu is not changed.
    static int CollectMenuTexts(CLocale &locale, QWidget *menu,
                                const QString &fileName = DefaultFileName());

    // With the program's own language and database.
    static int TranslateWindow(QWidget *window);
    static int TranslateMenu(QWidget *menu);

    static QString DefaultFileName();

    // Fills a language box with the languages of the program's translation table
    // (sorted when asked) and selects the given one (none when it is not there).
    static void FillLanguageBox(QComboBox *box, const QString &selected, bool sorted = false);
};

} // namespace platform
