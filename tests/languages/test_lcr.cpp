// Every window and message of the LCR editor in English, Spanish and French: the
// language is switched as a user switches it (Options), then each window, menu and
// message is reached the way a user reaches it and every text it shows is walked.
#include "platform/core/ProcessWide.h"
#include "tests/languages/TextWalk.h"
#include "tests/common/CaseName.h"
#include "tests/lcr/windows/Fixture.h"

#include "lcr/windows/CaptionStrip.h"
#include "lcr/windows/HtmlPrint.h"
#include "lcr/windows/OptionsDlg.h"

#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

using namespace lcr;

using namespace lcrwin;

namespace {

// The kWindows lambdas are not members of this class, so they can use only what it makes public.
// The using declarations therefore repeat the fixture's helpers in the public section, and a new
// window that needs another helper must add it here.
class LcrLanguages : public LcrWindow, public ::testing::WithParamInterface<const char *>
{
public:
    using LcrWindow::command;
    using LcrWindow::config;
    using LcrWindow::enterProvider;
    using LcrWindow::files;
    using LcrWindow::item;
    using LcrWindow::pickCategory;
    using LcrWindow::pickProvider;
    using LcrWindow::showPage;

protected:
    // The language switched in a case belongs to the whole program, so Italian and its table are
    // put back once the window is down. Without this the next test in the same run would start in
    // the language of the last case.
    void TearDown() override
    {
        LcrWindow::TearDown();
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleLcr.loc"));
    }
    void switchLanguage(const QString &language)
    {
        // The responder takes the user's place only while this hook lives, that is until the
        // function returns. The entries of kWindows that open dialogs later are not answered by
        // it.
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([language](platform::Dialog &d) {
            auto *combo = d.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES);
            // The text is looked up exactly as the list shows it. A language that is not listed
            // gives index -1, which leaves nothing selected.
            combo->setCurrentIndex(combo->findText(language));
            d.SendCommand(platform::IDOK);
        });
        command(CVeldmark2LCRDlg::ID_OPTIONS);
    }
};

// The editor's windows and messages, each reached as a user reaches it (with two
// providers entered). A new window gets its line here.
const struct {
    const char *name;
    // A plain function pointer, so an entry's lambda can capture nothing: all it needs comes in
    // through t and watch. An ASSERT inside an entry leaves that entry only, and the loop in the
    // test goes on.
    void (*open)(LcrLanguages &t, textwalk::Watch &watch);
} kWindows[] = {
    {"Open", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_FILE_OPEN); }},
    {"Open a damaged file",
     [](LcrLanguages &t, textwalk::Watch &watch) {
         const QString damaged = t.files.filePath("rotto.lcc");
         QFile f(damaged);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("no configuration");
         // Closed before the command runs, so that the text is on disk when the program opens the
         // file.
         f.close();
         // Answers the file dialog with the damaged file. The path is captured by value because
         // watch outlives this lambda.
         watch.file = [damaged](const platform::FileDialogRequest &) { return damaged; };
         t.command(CVeldmark2LCRDlg::ID_FILE_OPEN);
     }},
    {"Save", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_FILE_SAVE); }},
    {"Export", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_EXPORT); }},
    {"Print", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_PRINT); }},
    {"Options", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_OPTIONS); }},
    {"About", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_APP_ABOUT); }},
    {"Help", [](LcrLanguages &t, textwalk::Watch &) { t.command(CVeldmark2LCRDlg::ID_HELP_FINDER); }},
    {"Provider colour",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.item<QPushButton>(CDialConfig::IDC_COLOUR)->click();
     }},
    {"A provider without a name",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.enterProvider("", "1077");
     }},
    {"Removing a provider",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.pickProvider(0);
         // The answer is set before the key is pressed. It is No because later entries still pick
         // providers 0 and 1.
         testsupport::answerMessageBoxes({platform::IDNO});
         t.item<QWidget>(CDialConfig::IDC_PROVIDERS)->setFocus();
         QTest::keyClick(t.config()->ProviderList(), Qt::Key_Delete);
         flush();
     }},
    {"Removing a band",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.pickProvider(0);
         t.pickCategory(0);
         // Provider and category are picked first and a line is made current, so that Delete has a
         // band to act on.
         t.config()->BandList()->setCurrentItem(t.config()->BandList()->topLevelItem(0));
         testsupport::answerMessageBoxes({platform::IDNO});
         QTest::keyClick(t.config()->BandList(), Qt::Key_Delete);
         flush();
     }},
    {"Provider fields typed, then another provider",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.pickProvider(0);
         t.item<QLineEdit>(CDialConfig::IDC_NAME)->setText("Alfa2");
         // Cancel refuses the move to provider 1, so the typed Alfa2 is still in the field when
         // provider 0 is picked again.
         testsupport::answerMessageBoxes({platform::IDCANCEL});
         t.pickProvider(1);
         t.pickProvider(0); // the one shown: its fields stay
         // Puts the entered name back, so that the next entry starts without a pending change.
         t.item<QLineEdit>(CDialConfig::IDC_NAME)->setText("Alfa");
     }},
    {"A new provider typed, then another provider",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         t.pickProvider(0);
         CColourListBox *list = t.config()->ProviderList();
         // With Ctrl held, the click takes the selection off the provider just picked, so the name
         // and prefix typed next belong to a new one.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                           list->visualItemRect(list->item(0)).center());
         flush();
         t.item<QLineEdit>(CDialConfig::IDC_NAME)->setText("Gamma");
         t.item<QLineEdit>(CDialConfig::IDC_PREFIX)->setText("1099");
         testsupport::answerMessageBoxes({platform::IDCANCEL});
         t.pickProvider(0);
     }},
    {"Provider fields and a band typed, then a new configuration",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         // Only the end time of a band is typed here. The provider fields are the Gamma and 1099
         // left by the entry before, so the two entries must keep this order.
         t.config()->EndPicker()->setTime(QTime(0, 8));
         testsupport::answerMessageBoxes({platform::IDNO});
         t.command(CVeldmark2LCRDlg::ID_FILE_NEW);
     }},
    {"A band typed, then a new configuration",
     [](LcrLanguages &t, textwalk::Watch &) {
         t.showPage(1);
         // Empties the provider fields left from earlier, so that only the typed band is still
         // pending.
         t.item<QLineEdit>(CDialConfig::IDC_NAME)->clear();
         t.item<QLineEdit>(CDialConfig::IDC_PREFIX)->clear();
         testsupport::answerMessageBoxes({platform::IDNO});
         t.command(CVeldmark2LCRDlg::ID_FILE_NEW);
     }},
};

} // namespace

// The data is entered and computed in Italian and the language switched afterwards, so texts
// already on screen must change too. The walker then collects the main window, its menus and each
// entry of kWindows, and its faults are judged once at the end.
TEST_P(LcrLanguages, EveryWindowSpeaksTheLanguage)
{
    open();
    showPage(1);
    // The entries of kWindows rely on these two providers being items 0 and 1 of the list.
    enterProvider("Alfa", "1055", QColor(200, 30, 30));
    enterBand(8, 0, 18, 0, "00200");
    enterProvider("Beta", "10666", QColor(30, 30, 200));
    // From 0:00 to 0:00 means the whole day, not an empty band.
    enterBand(0, 0, 0, 0, "00300");
    showPage(0);
    command(CVeldmark2LCRDlg::ID_COMPUTE);
    const QString language = QString::fromLatin1(GetParam());
    switchLanguage(language);
    textwalk::Walker walk(QStringLiteral("LocaleLcr.loc"), language);

    for (int page : {0, 1}) {
        showPage(page);
        walk.Window("CVeldmark2LCRDlg", dlg.get());
        walk.Text("CVeldmark2LCRDlg / caption", dlg->CaptionBar()->Title()); // painted
    }
    walk.Actions("CVeldmark2LCRDlg / menu", dlg->MenuBar()->actions());
    walk.Actions("CVeldmark2LCRDlg / tool bar", dlg->ToolBar()->actions());
    walk.Actions("CVeldmark2LCRDlg / system menu", dlg->SystemMenu().actions());
    for (int c = 0; c < kLcrCategories; ++c)
        walk.Text("CViewClass / charts", GetCategoryChart(c)->Title()); // painted
    pickProvider(0);
    // The right click is what brings the menu up for that line, so its actions are read after the
    // click. The menu is hidden again before the next list is clicked, as all three are read
    // through the same ContextMenu().
    rightClickLine(config()->ProviderList(), 0);
    walk.Actions("CDialConfig / providers menu", config()->ContextMenu().actions());
    config()->ContextMenu().hide();
    pickCategory(0);
    rightClickLine(config()->CategoryList(), 0);
    walk.Actions("CDialConfig / categories menu", config()->ContextMenu().actions());
    config()->ContextMenu().hide();
    rightClickBands();
    walk.Actions("CDialConfig / bands menu", config()->ContextMenu().actions());
    config()->ContextMenu().hide();

    // The entries run in table order on one window, and some build on what an earlier one left.
    // Each has its own watch, so Opened() speaks for that entry alone.
    for (const auto &w : kWindows) {
        textwalk::Watch watch(walk, QString::fromLatin1(w.name));
        w.open(*this, watch);
        EXPECT_FALSE(watch.Opened().isEmpty()) << w.name << " opened nothing";
    }
    // The view must exist once the Print entry has run. The check is fatal because the next line
    // dereferences it.
    ASSERT_NE(dlg->ReportView(), nullptr);
    walk.Text("Print / report", dlg->ReportView()->toPlainText());
    // An empty list of faults proves nothing if hardly any text was walked, hence the lower bound.
    EXPECT_GT(walk.TextsSeen(), 100);
    EXPECT_TRUE(walk.Faults().isEmpty()) << qPrintable(walk.Report());
}

// These are the names the language list shows while the program is still in Italian.
INSTANTIATE_TEST_SUITE_P(Languages, LcrLanguages, ::testing::Values("Inglese", "Spagnolo", "Francese"),
                         testsupport::NameByText());
