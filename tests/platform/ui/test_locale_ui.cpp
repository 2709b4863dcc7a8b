// Window and menu translation over a translation table of the test's own.
#include "platform/core/System.h"
#include "platform/core/Locale.h"
#include "platform/core/SqliteDb.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/LocaleUi.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// Runs the window and menu translators over a small SQLite table with one column per language. The
// fixture writes the table into a program folder and points the environment at it; each test then
// builds widgets, translates them through a CLocale naming the target column, and checks the texts
// shown. Texts the table lacks may be added to the copy in the language data folder, which is
// where the tests count rows. Databases are shared between CLocale objects, so they are released
// before the files are removed and again after each case.
class LocaleUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString programDir = testsupport::tempRoot() + "/program/";
        QDir().mkpath(programDir);
        // Each case starts from the shipped table alone.
        CLocale::ReleaseSharedDatabases();
        QFile::remove(programDir + "Ui.loc");
        // This second copy is the one rowsFor reads. Rows collected by an earlier case would
        // otherwise be counted in this one.
        QFile::remove(platform::suiteDataFolder("Language") + "Ui.loc");
        savedProgramDir = qgetenv("VELDMARK_PROGRAM_DIR");
        qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(programDir));
        SqliteDb db;
        ASSERT_TRUE(db.open(programDir + "Ui.loc"));
        // The column names are the language names passed to CLocale. Italian is the key the texts
        // are looked up by, unless SetKeyLanguage names another column.
        ASSERT_TRUE(db.exec("create table Locale (Italiano char(255), Inglese char(255), "
                            "Francese char(255))"));
        // Some rows are traps: "Nome" has an empty English cell, so English must leave it as it
        // is, and "Mario" has a translation, so an edit field that was wrongly translated would
        // show "Mark".
        const QList<QStringList> rows = {
            {"Opzioni", "Options", "Options"}, {"Linee", "Lines", "Lignes"},
            {"Chiudi", "Close", "Fermer"},     {"Conferma", "Confirm", "Confirmer"},
            {"&File", "&File", "&Fichier"},    {"Apri\tCtrl+O", "Open\tCtrl+O", "Ouvrir\tCtrl+O"},
            {"Esporta", "Export", "Exporter"}, {"Nascosto", "Hidden", "Caché"},
            {"Mario", "Mark", "Marc"},         {"Nome", "", "Nom"},
        };
        for (const QStringList &r : rows)
            ASSERT_TRUE(db.exec("insert into Locale values (?,?,?)", {r[0], r[1], r[2]}));
    }
    void TearDown() override
    {
        // A database left open here would carry this case's table into the next one.
        CLocale::ReleaseSharedDatabases();
        qputenv("VELDMARK_PROGRAM_DIR", savedProgramDir);
    }
    QByteArray savedProgramDir;

    // Counts exact matches of the Italian text through a connection of its own, so the result
    // shows what was really written to the file and not what a CLocale holds in memory.
    int rowsFor(const QString &text)
    {
        SqliteDb db;
        db.open(platform::suiteDataFolder("Language") + "Ui.loc");
        return int(db.query("select * from Locale where Italiano = ?", {text}).size());
    }
};

// The parent must already have a layout, as it is used without a check; that is why the tests
// create a QVBoxLayout before their first label.
QLabel *label(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    parent->layout()->addWidget(l);
    return l;
}
} // namespace

TEST_F(LocaleUiTest, WindowWalkTranslatesFixedTextsOnly)
{
    Dialog dlg;
    dlg.setWindowTitle("Opzioni");
    new QVBoxLayout(&dlg);
    QLabel *plain = label(&dlg, "Chiudi");
    QLabel *empty = label(&dlg, "");
    QLabel *untranslated = label(&dlg, "Nome");
    QLabel *unknown = label(&dlg, "Testo nuovo dell'utente");
    QLabel *transparent = label(&dlg, "Chiudi");
    // On a label the property protects its own text: "Chiudi" has a translation and still must not
    // change. On a group box, below, it protects just the title.
    transparent->setProperty("transparent", true);
    auto *group = new QGroupBox("Linee", &dlg);
    new QVBoxLayout(group);
    QLabel *inGroup = label(group, "Chiudi");
    auto *check = new QCheckBox("Conferma", group);
    auto *marked = new QGroupBox("Linee", &dlg); // keeps its own title, not its controls' texts
    marked->setProperty("transparent", true);
    new QVBoxLayout(marked);
    QLabel *inMarked = label(marked, "Chiudi");
    auto *edit = new QLineEdit("Mario", &dlg); // what the user typed
    auto *page = new Dialog(&dlg);
    // A Dialog is a window of its own by default. Qt::Widget makes it an embedded child, the case
    // where the walk must stop at the page and leave its title and labels alone.
    page->setParent(&dlg, Qt::Widget);
    page->setWindowTitle("Linee");
    new QVBoxLayout(page);
    QLabel *inPage = label(page, "Chiudi");

    CLocale en("Inglese", "Ui.loc");
    // The result is 1 for a window that was walked and 0 for a null one, as the last line of the
    // test shows.
    EXPECT_EQ(LocaleUi::TranslateWindow(en, &dlg, "Ui.loc"), 1);
    EXPECT_EQ(dlg.windowTitle(), "Options");
    EXPECT_EQ(plain->text(), "Close");
    EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(untranslated->text(), "Nome");
    EXPECT_EQ(unknown->text(), "Testo nuovo dell'utente");
    EXPECT_EQ(transparent->text(), "Chiudi");
    EXPECT_EQ(group->title(), "Lines");
    EXPECT_EQ(inGroup->text(), "Close");
    EXPECT_EQ(check->text(), "Confirm");
    EXPECT_EQ(marked->title(), "Linee");
    EXPECT_EQ(inMarked->text(), "Close");
    EXPECT_EQ(edit->text(), "Mario");
    EXPECT_EQ(page->windowTitle(), "Linee");
    EXPECT_EQ(inPage->text(), "Chiudi");
    EXPECT_EQ(rowsFor("Testo nuovo dell'utente"), 1); // collected for the translators
    EXPECT_EQ(rowsFor(""), 0);

    EXPECT_EQ(LocaleUi::TranslateWindow(page), 1); // the page translates itself
    EXPECT_EQ(LocaleUi::TranslateWindow(en, nullptr, "Ui.loc"), 0);
}

TEST_F(LocaleUiTest, MenuTranslationKeepsCommandsAndSubmenusAndAddsNothing)
{
    QMenuBar bar;
    QMenu *file = bar.addMenu("&File");
    // The shortcut after the tab is part of the key: the table row holds the same "\tCtrl+O", so
    // the whole string is looked up and replaced.
    QAction *open = file->addAction("Apri\tCtrl+O");
    open->setData(57601);
    file->addSeparator();
    QMenu *sub = file->addMenu("Esporta");
    QAction *inSub = sub->addAction("Chiudi");
    QAction *missing = sub->addAction("Voce senza traduzione");
    QMenu *untitled = file->addMenu("");
    QAction *underUntitled = untitled->addAction("Chiudi");
    QMenu *english = bar.addMenu("Nome");

    CLocale fr("Francese", "Ui.loc");
    EXPECT_EQ(LocaleUi::TranslateMenu(fr, &bar, "Ui.loc"), 1);
    EXPECT_EQ(file->title(), "&Fichier");
    EXPECT_EQ(open->text(), "Ouvrir\tCtrl+O");
    EXPECT_EQ(open->data().toInt(), 57601);
    EXPECT_EQ(sub->title(), "Exporter");
    EXPECT_EQ(sub->menuAction()->menu(), sub);
    EXPECT_EQ(inSub->text(), "Fermer");
    EXPECT_EQ(missing->text(), "Voce senza traduzione");
    EXPECT_EQ(underUntitled->text(), "Chiudi"); // a submenu without a title is not entered
    EXPECT_EQ(english->title(), "Nom");
    // Unlike the window walk, translating a menu does not collect unknown texts.
    EXPECT_EQ(rowsFor("Voce senza traduzione"), 0);

    // Back from French to English, keyed by the former language.
    CLocale back("Inglese", "Ui.loc");
    // The menu now shows French, so lookups must start from the French column: "&Fichier" leads to
    // "&File" and "Fermer" to "Close". With the Italian key these texts would not be found.
    back.SetKeyLanguage("Francese");
    LocaleUi::TranslateMenu(back, &bar, "Ui.loc");
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(inSub->text(), "Close");
    EXPECT_EQ(LocaleUi::TranslateMenu(back, nullptr, "Ui.loc"), 0);
}

TEST_F(LocaleUiTest, CollectingMenuTextsAddsMissingOnesAndChangesNothing)
{
    QMenu menu;
    menu.addAction("Chiudi");
    menu.addSeparator();
    QMenu *sub = menu.addMenu("Strumenti nuovi");
    sub->addAction("Voce nuova");
    CLocale en("Inglese", "Ui.loc");
    // Collecting goes down into submenus, so both the new title and the new item under it gain a
    // row. "Chiudi" is already in the table and must stay at one row, and it stays Italian on
    // screen although the locale is English.
    EXPECT_EQ(LocaleUi::CollectMenuTexts(en, &menu, "Ui.loc"), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Chiudi");
    EXPECT_EQ(rowsFor("Strumenti nuovi"), 1);
    EXPECT_EQ(rowsFor("Voce nuova"), 1);
    EXPECT_EQ(rowsFor("Chiudi"), 1);
    EXPECT_EQ(LocaleUi::CollectMenuTexts(en, nullptr, "Ui.loc"), 0);
}
