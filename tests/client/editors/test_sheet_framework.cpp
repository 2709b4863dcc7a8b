// The editing sheet and its launcher: buttons, Enter, help, the access rule, and
// the copy in / copy out rule (only a value the user changed goes back).
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "client/editors/SheetLauncher.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

namespace {
// A page with one timer edit (id 1034) that reads a value of more than two characters
// as 0 and gives it back as two digits: what the DISA timers of the general sheet do.
class TimerPage : public CEditorPage
{
public:
    // The edit gets control id 1034 because both DoDataExchange and Edit() find it by that number.
    // If the ids drifted apart, the exchange would miss the edit.
    explicit TimerPage(const QString &help = QStringLiteral("Prova.html")) : CEditorPage(help)
    {
        auto *layout = new QVBoxLayout(this);
        auto *e = new QLineEdit(this);
        platform::SetControlId(e, 1034);
        layout->addWidget(e);
    }
    // "5" is kept as 5, while "123" has three characters and becomes 0. Together with Get() this
    // makes a round trip that changes the text even when nobody typed anything.
    void Set(const QString &v) { value = v.size() <= 2 ? CProgParam::LeadingInt(v) : 0; }
    // Pads to two digits, so 5 comes back as "05" and 0 as "00". Neither equals the "5" or "123"
    // the model held, which is what puts the launcher's comparison to the test.
    QString Get() const { return QString::asprintf("%02d", value); }
    void DoDataExchange(platform::DataExchange &dx) override
    {
        // The same call serves both directions, filling the edit from value or value from the edit
        // as dx says. The range check has to follow it, since it tests the number just read.
        platform::DDX_Text(dx, 1034, value);
        platform::DDV_MinMaxInt(dx, value, 0, 99);
    }
    QLineEdit *Edit() { return Item<QLineEdit>(1034); }
    int value = 0;
};
} // namespace

TEST_F(Editors, SheetSaysConfermaAndAnnullaHasNoApplyAndEnterNeitherConfirmsNorCloses)
{
    TimerPage page;
    CCustomPropertysheet sheet(QStringLiteral("Prova"), &mainWindow);
    sheet.AddPage(&page);
    // Create() is used here instead of a modal run, so the test keeps control and can press keys
    // and send commands itself.
    sheet.Create();
    EXPECT_EQ(sheet.GetDlgItemText(IDOK), "Conferma");
    EXPECT_EQ(sheet.GetDlgItemText(IDCANCEL), "Annulla");
    QStringList buttons;
    // Counting the push buttons is what shows there is no Apply: a fourth button of any caption
    // would fail the check.
    for (QPushButton *b : sheet.findChildren<QPushButton *>())
        buttons << b->text();
    EXPECT_EQ(buttons.size(), 3) << buttons.join(", ").toStdString(); // Conferma, Annulla, ?

    page.Edit()->setFocus();
    // The main Return key and the keypad's Enter are separate Qt keys. Each is sent to the edit
    // and to the sheet itself, since either could react to it.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(page.Edit(), key);
        QTest::keyClick(&sheet, key);
    }
    EXPECT_TRUE(sheet.isVisible());
    // A result of 0 means no command has ended the sheet yet; IDOK or IDCANCEL here would mean a
    // key had closed it.
    EXPECT_EQ(sheet.Result(), 0);

    // The help button opens the shown page's own help.
    sheet.SendCommand(platform::IDHELP);
    // The whole list is compared, so this also shows that the key presses above opened no help.
    EXPECT_EQ(helpPages, QStringList{"Prova.html"});
    sheet.SendCommand(IDCANCEL);
    EXPECT_EQ(sheet.Result(), IDCANCEL);
}

TEST_F(Editors, SheetButtonsFollowTheLanguage)
{
    struct Case {
        const char *language, *ok, *cancel;
    };
    for (const Case &c : {Case{"Inglese", "Confirm", "Cancel"}, Case{"Spagnolo", "Confirmar", "Cancelar"},
                          Case{"Francese", "Confirmer", "Annuler"}}) {
        // The language is set before the sheet is built, and each round builds a new sheet, so the
        // captions come from the language of that round.
        CLocale::SetProgramDefaults(c.language, QStringLiteral("LocaleCfg.loc"));
        TimerPage page;
        CCustomPropertysheet sheet(QStringLiteral("Prova"));
        sheet.AddPage(&page);
        sheet.Create();
        EXPECT_EQ(sheet.GetDlgItemText(IDOK), c.ok) << c.language;
        EXPECT_EQ(sheet.GetDlgItemText(IDCANCEL), c.cancel) << c.language;
        sheet.SendCommand(IDCANCEL);
    }
    // The language is set by a static call and would outlast this test's objects. Italian is put
    // back because other tests here expect captions such as "Conferma".
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}

TEST_F(Editors, LauncherBringsBackOnlyWhatTheUserChanged)
{
    // Parameters 19 and 20 as an exchange may hold them: "5" (shown as 05) and "123"
    // (more than two characters: shown as 0).
    CConfigModel &model = theConfigModel();
    model.SetParam(19, "5");
    model.SetParam(20, "123");
    // Cleared after the two values are written, so that a mark left by this setup cannot be taken
    // for a change made through the sheet.
    model.SetAllModified(false);
    g_configModified = 0;

    struct Case {
        const char *name;
        // Plays the user: it receives both pages and the running sheet, and has to end with a
        // command that closes the sheet.
        std::function<void(TimerPage &, TimerPage &, CCustomPropertysheet &)> act;
        int result;
        QString p19, p20;
        // Numbers of the parameters that must be marked as modified after the run; an empty list
        // also means g_configModified stays 0.
        QList<int> modified;
    };
    const Case cases[] = {
        {"confirmed untouched, second tab never opened",
         [](TimerPage &, TimerPage &, CCustomPropertysheet &s) { s.SendCommand(IDOK); }, IDOK, "5", "123", {}},
        {"both tabs opened and confirmed untouched",
         [](TimerPage &, TimerPage &, CCustomPropertysheet &s) {
             // Opening the second tab puts "123" on screen as 0, and its Get() then gives "00".
             // The model must still hold "123", so a tab that was merely looked at writes nothing.
             s.SetActivePage(1);
             s.SendCommand(IDOK);
         },
         IDOK, "5", "123", {}},
        {"one value changed",
         [](TimerPage &a, TimerPage &, CCustomPropertysheet &s) {
             // The edit's "7" is read into value as 7 and Get() returns "07", so the model
             // receives the padded form and not the typed one.
             a.Edit()->setText("7");
             s.SendCommand(IDOK);
         },
         IDOK, "07", "123", {19}},
        {"changes cancelled",
         [](TimerPage &a, TimerPage &b, CCustomPropertysheet &s) {
             a.Edit()->setText("7");
             s.SetActivePage(1);
             b.Edit()->setText("8");
             s.SendCommand(IDCANCEL);
         },
         IDCANCEL, "5", "123", {}},
    };
    for (const Case &c : cases) {
        TimerPage first, second;
        CSheetLauncher launcher(QStringLiteral("Prova"), &mainWindow);
        launcher.AddPage(first, QStringLiteral("Timer"));
        launcher.AddPage(second, QStringLiteral("Timer"));
        // The first function carries the model's text into the page, the second fetches the page's
        // text back. Both capture the pages by reference, so the pages have to live until Run()
        // returns.
        launcher.BindParam(19, [&](const QString &v) { first.Set(v); }, [&] { return first.Get(); });
        launcher.BindParam(20, [&](const QString &v) { second.Set(v); }, [&] { return second.Get(); });
        // The responder acts while Run() has the sheet open, in place of a user. It refers to this
        // round's pages and case, so it is set anew in each round. The cast relies on the launcher
        // running a CCustomPropertysheet.
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            c.act(first, second, static_cast<CCustomPropertysheet &>(d));
        });
        EXPECT_EQ(launcher.Run(), c.result) << c.name;
        EXPECT_EQ(param(19), c.p19) << c.name;
        EXPECT_EQ(param(20), c.p20) << c.name;
        EXPECT_EQ(modifiedParams(), c.modified) << c.name;
        EXPECT_EQ(g_configModified, c.modified.isEmpty() ? 0 : 1) << c.name;
        // Tab titles are translated through the table.
        EXPECT_EQ(first.Title(), "Timer");
        // Parameter 19 is the one value a case changes, so it alone is put back; no case expects
        // parameter 20 to differ from "123".
        theConfigModel().SetParam(19, "5");
        theConfigModel().SetAllModified(false);
        g_configModified = 0;
    }
}

TEST_F(Editors, LauncherWritesNothingAnOutgoingConversionRefuses)
{
    TimerPage page;
    CSheetLauncher launcher(QStringLiteral("Prova"), &mainWindow);
    launcher.AddPage(page, QStringLiteral("Timer"));
    launcher.BindParam(
        19, [&](const QString &v) { page.Set(v); }, [&] { return page.Get(); }, {},
        [](const QString &v) -> std::optional<QString> {
            // An empty optional tells the launcher to leave the parameter alone. Other values pass
            // through unchanged, so "13" is the single refused value.
            if (v == "13")
                return std::nullopt;
            return v;
        });
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        page.Edit()->setText("13");
        d.SendCommand(IDOK);
    });
    // The refusal does not hold the sheet open: it still ends with IDOK, while parameter 19 keeps
    // "25" and gets no mark.
    EXPECT_EQ(launcher.Run(), IDOK);
    EXPECT_EQ(param(19), "25");
    EXPECT_TRUE(modifiedParams().isEmpty());
}

TEST_F(Editors, EditingRightsFollowTheLogin)
{
    // Rows: access level; columns: a setting of no password, of the extension
    // password, of the main password.
    const QMap<int, QString> expected = {{0, "111"}, {1, "000"}, {2, "111"}, {3, "110"}, {4, "111"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        theConfigModel().SetAccessLevel(it.key());
        QString got;
        for (int level : {0, 1, 2})
            got += CEditorPage::MayEdit(level) ? '1' : '0';
        EXPECT_EQ(got, it.value()) << "access level " << it.key();
    }
}
