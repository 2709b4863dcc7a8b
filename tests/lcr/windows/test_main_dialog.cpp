// The editor's main window: its pages, menu, tool bar and caption strip; Escape;
// the language change without a restart; options and About; the program's start
// and end with its settings file.
#include "platform/core/ProcessWide.h"
#include "tests/lcr/windows/Fixture.h"
#include "platform/core/RegularFile.h"

#include "platform/widgets/LinkLabel.h"
#include "lcr/windows/AboutDlg.h"
#include "lcr/windows/CaptionStrip.h"
#include "lcr/windows/HtmlPrint.h"
#include "lcr/windows/OptionsDlg.h"
#include "lcr/windows/Veldmark2LCRApp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

using namespace lcr;

using namespace lcrwin;

namespace {
// Leaves separators out, so the first entry is the first real button.
QStringList toolTips(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions())
        if (!a->isSeparator())
            out << a->toolTip();
    return out;
}

// Flattens the menu bar into one list that can be compared at a glance: a title as it stands, its
// items below it with two spaces, their id and text, and "-" for a separator. Each title must have
// a menu, since it is followed without a check.
QStringList menuItems(QMenuBar *bar)
{
    QStringList out;
    for (QAction *top : bar->actions()) {
        out << top->text();
        for (QAction *a : top->menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : QStringLiteral("  %1 %2").arg(platform::ControlId(a)).arg(a->text()));
    }
    return out;
}

// Chooses a language in the options dialog when it opens.
void chooseLanguage(const QString &language)
{
    // The responder runs later, when a command opens the dialog, so it holds its own copy of the
    // language. For the same reason chooseLanguage has to be called before ID_OPTIONS and not
    // after it.
    platform::Dialog::SetModalResponder([language](platform::Dialog &d) {
        auto *options = dynamic_cast<COptionsDlg *>(&d);
        ASSERT_NE(options, nullptr);
        auto *combo = options->Item<QComboBox>(COptionsDlg::IDC_LANGUAGES);
        // The entry is looked up by its text, and the names in the list stay Italian whatever
        // language is on screen: "Inglese", "Francese".
        combo->setCurrentIndex(combo->findText(language));
        options->SendCommand(platform::IDOK);
    });
}
} // namespace

TEST_F(LcrWindow, MainWindowShowsItsPagesMenuAndToolBar)
{
    open();
    EXPECT_EQ(dlg->windowTitle(), "Veldmark2LCR");
    ASSERT_EQ(dlg->PageCount(), 2);
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->text(0), "Fasce orarie");
    EXPECT_EQ(dlg->Tree()->topLevelItem(1)->text(0), "Configurazione");
    EXPECT_EQ(dlg->CurrentPage(), dlg->Page(0));
    EXPECT_TRUE(grid()->isVisible());
    EXPECT_FALSE(config()->isVisible());
    EXPECT_TRUE(config()->IsInitialized()); // every page has its window from the start
    EXPECT_EQ(dlg->CaptionBar()->text(), "Fasce orarie");
    EXPECT_EQ(dlg->CaptionBar()->Title(), "Veldmark2 LCR");
    EXPECT_EQ(menuItems(dlg->MenuBar()),
              (QStringList{"&File", "  32771 &Nuova configurazione", "  32772 &Apri configurazione",
                           "  32773 &Salva configurazione", "-", "  32777 S&tampa tabelle Provider",
                           "&Tabella Provider", "  32775 &Calcola tabella", "  32776 Salva tabella per il &PABX",
                           "&Opzioni", "  32778 &Opzioni applicativo", "&?", "  57667 &Argomenti della guida",
                           "  57664 &Informazioni su Veldmark2LCR"}));
    // The buttons carry the same ids as the menu items, so both run the same command; 0 marks the
    // separator.
    QList<int> tools;
    for (QAction *a : dlg->ToolBar()->actions())
        tools << (a->isSeparator() ? 0 : platform::ControlId(a));
    EXPECT_EQ(tools, (QList<int>{32771, 32772, 32773, 0, 32775}));
    EXPECT_EQ(toolTips(dlg->ToolBar()).first(), "Crea una nuova configurazione");
    // The window's system menu has an About item of its own, with a different text and id from the
    // one in the help menu.
    EXPECT_EQ(platform::FindAction(&dlg->SystemMenu(), CVeldmark2LCRDlg::IDM_ABOUTBOX)->text(),
              "Infor&mazioni su Veldmark2LCR...");
    snapshot(*dlg, "CVeldmark2LCRDlg");

    showPage(1);
    EXPECT_TRUE(config()->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    EXPECT_EQ(dlg->CaptionBar()->text(), "Configurazione");
    // Pages are added only before the window exists.
    EXPECT_FALSE(dlg->AddPage(std::make_unique<QWidget>(), "Altro", 0));
}

// Every menu and every item has its Alt letter, one of a kind in its menu, in every
// language; new, open, save and print their usual shortcuts, which work from the window.
TEST_F(LcrWindow, MenusHaveAltLettersAndShortcutsInEveryLanguage)
{
    open();
    // The letter after the '&' ("&&" is a plain '&'); empty when there is none.
    const auto letter = [](const QString &text) {
        // Stops one short of the end so that text[i + 1] exists; a single '&' at the very end
        // gives no letter. "S&tampa" gives "t".
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] != u'&')
                return QString(text[i + 1]).toLower();
            // Steps over the second '&' of a pair. Without this "a&&b" would be read again from
            // that second sign and give "b" as its letter.
            ++i;
        }
        return QString();
    };
    // The list of letters seen starts empty on each call, so a letter must be unique within one
    // menu only: "&Opzioni" in the bar and "&Opzioni applicativo" below it may share the O.
    const auto expectLetters = [&](const QList<QAction *> &actions, const QString &where) {
        QStringList seen;
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            const QString l = letter(a->text());
            EXPECT_FALSE(l.isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
            EXPECT_FALSE(seen.contains(l)) << where.toStdString() << ": " << a->text().toStdString();
            seen << l;
        }
    };
    // The first round chooses the language already in use, so it looks at the texts as the window
    // was built; the other three look at texts that were replaced in place.
    for (const char *language : {"Italiano", "Inglese", "Spagnolo", "Francese"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
        command(CVeldmark2LCRDlg::ID_OPTIONS);
        expectLetters(dlg->MenuBar()->actions(), "the menu bar");
        for (QAction *title : dlg->MenuBar()->actions())
            expectLetters(title->menu()->actions(), title->text());
    }
    // The window is in French by now, so these checks also show that the shortcuts outlast the
    // changes of language.
    const struct {
        int id;
        QKeySequence keys;
    } shortcuts[] = {
        {CVeldmark2LCRDlg::ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {CVeldmark2LCRDlg::ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {CVeldmark2LCRDlg::ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {CVeldmark2LCRDlg::ID_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    for (const auto &s : shortcuts)
        EXPECT_EQ(platform::FindAction(dlg->MenuBar(), s.id)->shortcut(), s.keys) << s.id;
    // Ctrl+S and Ctrl+O from the window ask for their files.
    dlg->show();
    dlg->activateWindow();
    // Shortcuts work only in the active window, and activation may arrive some time after the
    // request, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    fileRequests.clear();
    // The key goes to the window and not to a widget, as the platform delivers it, so that the
    // shortcuts get their turn before the focused control.
    QTest::keyClick(dlg->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    flush();
    QTest::keyClick(dlg->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    flush();
    // Exactly two requests: each shortcut ran its command once, the save first and then the open.
    ASSERT_EQ(fileRequests.size(), 2);
    EXPECT_TRUE(fileRequests[0].save);
    EXPECT_FALSE(fileRequests[1].save);
}

// In an ordinary dialog Escape cancels and Enter presses the default button, and either would end
// the program's only window while someone is typing in a field.
TEST_F(LcrWindow, EscapeAndEnterNeverCloseTheEditor)
{
    open();
    showPage(1);
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        QTest::keyClick(config()->Item<QLineEdit>(CDialConfig::IDC_NAME), Qt::Key(key));
        flush();
        EXPECT_TRUE(dlg->isVisible()) << key;
        // A visible window is not enough: the result must still be 0, so that no end of the dialog
        // has been recorded either.
        EXPECT_EQ(dlg->Result(), 0) << key;
    }
}

// At start the keyboard is in the page tree, the window's first list: arrows and a
// page's first letter go from page to page with no click first, the tree keeping them.
TEST_F(LcrWindow, AtStartTheKeysGoThroughThePages)
{
    open();
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    flush();
    // Nothing has been clicked or given the focus by hand, so this is the focus the window chose
    // itself.
    EXPECT_EQ(QApplication::focusWidget(), dlg->Tree());
    // Each step starts from the page the one before left: Down to the second, Up back to the
    // first, C to "Configurazione", Home to the first again.
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Up, 0}, {Qt::Key_C, 1}, {Qt::Key_Home, 0}};
    for (const auto &step : steps) {
        // Keys sent to the window go to whichever widget has the focus. If changing the page moved
        // the focus into that page, the next key would no longer reach the tree.
        QTest::keyClick(dlg->windowHandle(), step.key);
        flush();
        EXPECT_EQ(dlg->CurrentPage(), dlg->Page(step.page)) << step.key;
    }
}

// The change goes through the options dialog each time, from Italian to English, Spanish and
// French in one window. Each step translates the texts the previous one left, so a text lost on
// the way would show in the next language.
TEST_F(LcrWindow, LanguageChangesWithoutRestartAndIsWrittenAtOnce)
{
    open();
    // With the second page in front, the caption strip also has to follow the change: it must read
    // "Settings" without a change of page.
    showPage(1);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("Inglese"));
    command(CVeldmark2LCRDlg::ID_OPTIONS);

    EXPECT_EQ(dlg->MenuBar()->actions().first()->text(), "&File");
    EXPECT_EQ(platform::FindAction(dlg->MenuBar(), CVeldmark2LCRDlg::ID_COMPUTE)->text(), "&Compute table");
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->text(0), "Time bands");
    EXPECT_EQ(dlg->CaptionBar()->text(), "Settings");
    EXPECT_EQ(toolTips(dlg->ToolBar()).first(), "Create a new configuration");
    // The pages translate themselves when their message arrives.
    EXPECT_EQ(config()->GetDlgItemText(1007), "Provider name");
    EXPECT_EQ(config()->DayTypeTabs()->tabText(0), "Weekdays");
    EXPECT_EQ(config()->CategoryList()->item(3)->text(), "MOBILE");
    EXPECT_EQ(config()->BandList()->headerItem()->text(2), "Cost");
    EXPECT_EQ(GetCategoryChart(0)->Title(), "Local");

    // Reads the file into a fresh object while the window is still open, so the language must have
    // been written at the change and not at the end of the program.
    CLcrIniFile stored;
    ASSERT_EQ(stored.Read(), 1);
    EXPECT_EQ(stored.language, "Inglese");
    // After the change the copy follows the new language, while previousLanguage holds the one the
    // texts were in before.
    EXPECT_EQ(LcrIniFile().languageCopy, "Inglese");
    EXPECT_EQ(LcrIniFile().previousLanguage, "Italiano");
    snapshot(*dlg, "CVeldmark2LCRDlg-english");

    // On to Spanish: looked up through the English texts now on screen.
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("Spagnolo"));
    command(CVeldmark2LCRDlg::ID_OPTIONS);
    EXPECT_EQ(dlg->Tree()->topLevelItem(1)->text(0), QString::fromUtf8("Configuración"));
    EXPECT_EQ(config()->GetDlgItemText(1007), "Nombre del proveedor");
    snapshot(*dlg, "CVeldmark2LCRDlg-spanish");
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("Francese"));
    command(CVeldmark2LCRDlg::ID_OPTIONS);
    EXPECT_EQ(config()->GetDlgItemText(1008), QString::fromUtf8("Préfixe de l'opérateur (ex. : 1055)"));
    showPage(0);
    snapshot(*dlg, "CVeldmark2LCRDlg-french");
}

// Two ways of changing nothing, OK with the language already in use and Cancel. The file is looked
// for once, after both, so neither may have written it.
TEST_F(LcrWindow, SameLanguageOrCancelChangesAndWritesNothing)
{
    open();
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("Italiano"));
    command(CVeldmark2LCRDlg::ID_OPTIONS);
    // Takes the place of the responder that chooseLanguage left behind, which would answer OK
    // again.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [](platform::Dialog &d) { d.SendCommand(platform::IDCANCEL); });
    command(CVeldmark2LCRDlg::ID_OPTIONS);
    EXPECT_FALSE(QFile::exists(LcrIniFile().path));
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->text(0), "Fasce orarie");
}

TEST_F(LcrWindow, OptionsAndAboutDialogs)
{
    COptionsDlg options;
    // Set before Create, because the list takes its initial choice from this member when the
    // dialog is built.
    options.m_language = "Francese";
    // The dialogs are created but not run modally, so their controls can be read without a
    // responder to close them.
    options.Create();
    auto *combo = options.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES);
    QStringList languages;
    for (int i = 0; i < combo->count(); ++i)
        languages << combo->itemText(i);
    // The languages come in alphabetical order and not in the order of the program's tables or
    // with the current one first.
    EXPECT_EQ(languages, (QStringList{"Francese", "Inglese", "Italiano", "Spagnolo"}));
    EXPECT_EQ(combo->currentText(), "Francese");
    EXPECT_EQ(options.windowTitle(), "Opzioni applicativo");
    snapshot(options, "COptionsDlg");

    CAboutDlg about;
    about.Create();
    EXPECT_EQ(about.windowTitle(), "Informazioni su Veldmark2LCR");
    EXPECT_EQ(about.GetDlgItemText(CAboutDlg::IDC_VERSION), "Veldmark2LCR Versione: 02.31");
    auto *maker = about.Item<CLinkLabel>(CAboutDlg::IDC_MAKER);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->GetURL(), CAboutDlg::kMakerSite);
    EXPECT_EQ(maker->CurrentColour(), controls::RGB(0, 0, 255));
    EXPECT_EQ(about.Item<CLinkLabel>(CAboutDlg::IDC_DEVELOPER)->GetURL(), CAboutDlg::kDeveloperSite);
    snapshot(about, "CAboutDlg");
}

TEST_F(LcrWindow, ProgramStartsInTheStoredLanguageAndWritesItAtTheEnd)
{
    // The two fields are stored with different values on purpose: the check below then shows that
    // the start sets the copy to the language in use.
    LcrIniFile().language = "Inglese";
    LcrIniFile().languageCopy = "Italiano";
    ASSERT_EQ(LcrIniFile().Write(), 1);
    // Forgets the values in memory, so that "Inglese" can come only from the file.
    LcrIniFile() = CLcrIniFile();
    doc().providers[0].prefix = "1055"; // the record starts empty

    CVeldmark2LCRApp app;
    EXPECT_FALSE(doc().providers[0].InUse());
    EXPECT_EQ(LcrIniFile().language, "Inglese");
    EXPECT_EQ(LcrIniFile().languageCopy, "Inglese");
    EXPECT_EQ(CLocale::ProgramLanguage(), "Inglese");

    QString title;
    // InitInstance runs the main window as a modal dialog, so the window can be examined only from
    // inside this responder.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        title = d.windowTitle();
        auto *main = dynamic_cast<CVeldmark2LCRDlg *>(&d);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->Tree()->topLevelItem(0)->text(0), "Time bands");
        EXPECT_EQ(platform::FindAction(main->MenuBar(), CVeldmark2LCRDlg::ID_FILE_NEW)->text(), "&New configuration");
        // Closing the window ends the modal run; without it InitInstance would not return.
        d.close();
    });
    // False is the normal end here: the window has already been run and closed, so no message loop
    // is to follow.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(title, "Veldmark2LCR");
    EXPECT_EQ(app.ExitInstance(), 0);
    CLcrIniFile stored;
    ASSERT_EQ(stored.Read(), 1);
    EXPECT_EQ(stored.language, "Inglese");
    EXPECT_EQ(stored.languageCopy, "Inglese");
}

// A settings file cut short (between its two records) or with a header that is not the
// editor's is said at start and kept beside; the file written at the end is a new one.
TEST_F(LcrWindow, ADamagedOrForeignSettingsFileIsSaidAndKeptBesideAndANewOneWrittenAtTheEnd)
{
    // The good file says "Inglese" and the default is "Italiano", so the language found after a
    // start tells whether anything was taken from a damaged file.
    LcrIniFile().language = "Inglese";
    ASSERT_EQ(LcrIniFile().Write(), 1);
    const QString path = LcrIniFile().path;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    QByteArray foreign = good;
    // "Velto Lirna " is twelve characters, so the three replaced are the product's letters. The
    // length stays the same and the title is the only difference.
    foreign.replace(12, 3, "CFG"); // "Velto Lirna CFG - Ketra 2005 -"
    QByteArray garbage = good;
    // The length 8 is given because the bytes include a zero, at which the text would otherwise
    // end.
    garbage.replace(0, 8, QByteArray("\x7f\x01\xfe\x00garb", 8));
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut between its records", good.left(50 + 8 + 8)},
        {"another program's title", foreign},
        {"a header of bytes that are no title", garbage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the settings file and the copies set aside in earlier rounds, so that the copy
        // found below was made from this round's bytes.
        for (const QString &old : QDir(QFileInfo(path).path()).entryList({"LCRIniFile.cfg*"}))
            QFile::remove(QFileInfo(path).path() + "/" + old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closed before the program starts, so that the bytes have left the buffer when the
        // settings are read.
        f.close();
        LcrIniFile() = CLcrIniFile();
        testsupport::clearMessageBoxes();

        // The constructor reads the settings, so the box, the copy and the default language are
        // all there before InitInstance is called.
        CVeldmark2LCRApp app;
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains(path + ".damaged"))
            << testsupport::messageBoxes()[0].text.toStdString();
        EXPECT_EQ(LcrIniFile().language, "Italiano") << "a damaged file gives nothing";
        QFile copy(path + ".damaged");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, the zero byte and the cut end included, so that
        // nothing of the user's file is lost.
        EXPECT_EQ(copy.readAll(), c.bytes);
        EXPECT_EQ(app.ExitInstance(), 0);
        CLcrIniFile stored;
        // Reading succeeds again, so the file written at the end has taken the place of the
        // damaged one.
        EXPECT_EQ(stored.Read(), 1);
    }
}

TEST(CaptionStrip, BackgroundFadesInBandsFromTheRightToBlack)
{
    const QColor face(200, 100, 40);
    // A strip of 64 pixels fades pixel by pixel, one of 512 in bands of four.
    for (const auto &[width, band] : {std::pair{64, 1}, std::pair{512, 4}}) {
        const QImage img = CCaptionStrip::ShadeBackground(width, 10, face);
        // The band that starts half way: one colour across its width, another beside it.
        const int x0 = width - (width / 2 / band) * band;
        for (int x = x0; x < x0 + band; ++x)
            EXPECT_EQ(img.pixelColor(x, 5), img.pixelColor(x0, 5)) << width << " " << x;
        // The pixel to the left belongs to the next band. It must differ, or the loop above would
        // also pass on a strip of a single colour.
        EXPECT_NE(img.pixelColor(x0 - 1, 5), img.pixelColor(x0, 5)) << width;
        EXPECT_EQ(img.pixelColor(0, 5), QColor(Qt::black)) << width;
        const int d = band; // the first band's distance from the right edge
        // In whole numbers the first band loses nothing: 200 * 1 / 4096 and 200 * 16 / 262144 are
        // both 0, so the right edge keeps the full 200.
        EXPECT_EQ(img.pixelColor(width - 1, 5).red(), 200 - 200 * d * d / (width * width)) << width;
        // Channels fall with the square of the distance: a quarter of the way in loses 1/16.
        const QColor quarter = img.pixelColor(width - width / 4, 5);
        // 200 / 16 is 12 in whole numbers, so about 188 is expected. The margin of 2 allows for
        // the pixel's place within its band.
        EXPECT_NEAR(quarter.red(), 200 - 200 / 16, 2) << width;
    }
}

TEST_F(LcrWindow, NewCaptionRepaintsTheStripAndKeepsItsTitle)
{
    open();
    showPage(1);
    const QImage before = dlg->CaptionBar()->grab().toImage();
    showPage(0);
    const QImage after = dlg->CaptionBar()->grab().toImage();
    // The two pictures are of the same strip and differ by the page's caption, so equal ones would
    // mean it was not painted again.
    EXPECT_NE(before, after);
    EXPECT_EQ(dlg->CaptionBar()->Title(), "Veldmark2 LCR");
    // The title's right end is drawn the same way both times.
    EXPECT_EQ(before.copy(before.width() - 60, 0, 60, before.height()),
              after.copy(after.width() - 60, 0, 60, after.height()));
}

// Settings the file cannot take, at the end or at a change of language, are said with
// the system's reason.
TEST_F(LcrWindow, SettingsThatCannotBeWrittenAreSaidWithTheSystemsReason)
{
    // A plain file stands where the path needs a folder. Whatever the user's rights, nothing can
    // be created below it and the system answers ENOTDIR.
    const QString blocker = files.path() + "/not-a-folder";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/LCRIniFile.cfg";
    const QString said =
        QStringLiteral("Impossibile scrivere il file %1: %2.").arg(path, platform::SystemReason(ENOTDIR));
    {
        CVeldmark2LCRApp app;
        // Changed only after the program object exists, since its constructor reads the settings;
        // the write at the end is then the one that fails.
        LcrIniFile().path = path;
        testsupport::clearMessageBoxes();
        // The failed write is reported but does not change the exit code.
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{said});
    }
    open();
    // The same path again, now for the write that a change of language makes at once. It is set
    // after open(), and the boxes are cleared, so the single message comes from the options
    // command.
    LcrIniFile().path = path;
    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("Inglese"));
    command(CVeldmark2LCRDlg::ID_OPTIONS);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{said});
}
