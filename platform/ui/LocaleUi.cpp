/*
 * Replaces the texts of windows and menus in place with what a CLocale returns for them. A window
 * is walked child by child through its containers, a menu action by action through its submenus.
 * The overloads without a CLocale open one for the program's language and file and use it for that
 * single call.
 */
#include "platform/ui/LocaleUi.h"

#include "platform/core/Locale.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace platform {
namespace {
// Fixed texts of a dialog layout; what a user enters is data, not a text to translate.
bool showsFixedText(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QGroupBox *>(w);
}

bool isTransparent(const QWidget *w)
{
    return w->property(kTransparentProperty).toBool();
}

// Group boxes and plain frames only arrange controls: the controls inside them
// belong to the dialog as much as any other, so the walk goes through them.
bool isContainer(const QWidget *w)
{
    if (qobject_cast<const QGroupBox *>(w))
        return true;
    // Class names are compared exactly, so a subclass with its own Q_OBJECT is not entered: a
    // QLabel is a QFrame, but its name is "QLabel". A new kind of container must be added here, or
    // the texts inside it stay untranslated.
    const char *cls = w->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0
        || qstrcmp(cls, "QStackedWidget") == 0 || qstrcmp(cls, "QScrollArea") == 0
        || qstrcmp(cls, "QTabWidget") == 0 || qstrcmp(cls, "QSplitter") == 0;
}

void translateOne(CLocale &locale, QWidget *w, const QString &fileName)
{
    const QString text = WindowText(w);
    if (text.isEmpty())
        return;
    const QString translated = locale.Translate(text, fileName);
    if (translated != text)
        SetWindowText(w, translated);
}

void walk(CLocale &locale, QWidget *parent, const QString &fileName)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // An embedded Dialog is not a window of its own, so isWindow() alone would let the walk
        // enter it.
        if (!w || w->isWindow() || dynamic_cast<Dialog *>(w))
            continue;
        // The mark keeps a control's own text; what it holds is shown all the same.
        if (showsFixedText(w) && !isTransparent(w))
            translateOne(locale, w, fileName);
        if (isContainer(w))
            walk(locale, w, fileName);
    }
}

template <class Fn>
void forEachItem(QWidget *menu, Fn &&fn)
{
    // Separators normally have no text and drop out here. The submenu is visited after its own
    // item, at any depth.
    for (QAction *action : menu->actions()) {
        if (action->text().isEmpty())
            continue;
        fn(action);
        if (QMenu *sub = action->menu())
            forEachItem(sub, fn);
    }
}
} // namespace

QString LocaleUi::DefaultFileName()
{
    return CLocale::ProgramFileName();
}

int LocaleUi::TranslateWindow(CLocale &locale, QWidget *window, const QString &fileName)
{
    if (!window || !locale.IsOpen())
        return 0;
    translateOne(locale, window, fileName);
    walk(locale, window, fileName);
    return 1;
}

int LocaleUi::TranslateMenu(CLocale &locale, QWidget *menu, const QString &fileName)
{
    if (!menu || !locale.IsOpen())
        return 0;
    // An empty file name counts as success and leaves the menu as it is.
    if (fileName.isEmpty())
        return 1;
    forEachItem(menu, [&](QAction *action) {
        QString translated;
        // A text is replaced only when a translation is found.
        if (locale.FindTranslation(action->text(), &translated))
            action->setText(translated);
    });
    return 1;
}

int LocaleUi::CollectMenuTexts(CLocale &locale, QWidget *menu, const QString &fileName)
{
    if (!menu || !locale.IsOpen())
        return 0;
    if (fileName.isEmpty())
        return 1;
    forEachItem(menu, [&](QAction *action) { locale.Collect(action->text()); });
    return 1;
}

int LocaleUi::TranslateWindow(QWidget *window)
{
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    return TranslateWindow(locale, window);
}

int LocaleUi::TranslateMenu(QWidget *menu)
{
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    return TranslateMenu(locale, menu);
}

void LocaleUi::FillLanguageBox(QComboBox *box, const QString &selected, bool sorted)
{
    if (!box)
        return;
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    QStringList languages;
    locale.GetLanguages(&languages, CLocale::ProgramFileName());
    languages.removeIf([](const QString &name) { return name.trimmed().isEmpty(); });
    if (sorted)
        languages.sort();
    box->clear();
    box->addItems(languages);
    // findText gives -1 for a language that is not in the list, and index -1 clears the selection.
    // Without this call Qt could leave the first item selected, since items were added to an empty
    // box.
    box->setCurrentIndex(box->findText(selected, Qt::MatchExactly));
}

} // namespace platform
