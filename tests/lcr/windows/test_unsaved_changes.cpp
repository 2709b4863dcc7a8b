// Work typed into the editor is never dropped without a word: a change shows in the
// title, and closing the window, "Nuova configurazione", "Apri configurazione" and a
// Ctrl+C, TERM or HUP to the program ask whether to save it first (Sì / No / Annulla).
// Everything goes through the real window: clicks and keys at the controls' places.
#include "platform/core/ProcessWide.h"
#include "tests/lcr/windows/Fixture.h"

#include "lcr/LccFile.h"
#include "lcr/windows/Veldmark2LCRApp.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/EndAsEscape.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/ModalGuard.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <csignal>

using namespace lcr;
using namespace lcrwin;

namespace {

const QString kTitle = QStringLiteral("Veldmark2LCR");
const QString kModifiedTitle = QStringLiteral("Veldmark2LCR *");
const QString kAskedUnnamed = QStringLiteral("Salvare le modifiche alla configurazione?");
// Provider fields typed over Wind's name, and a band typed for Wind, asked about
// before a new or opened record or the close drops them.
const QString kAskedTypedProvider =
    QStringLiteral("I dati del provider Wind (rinominato WindX) scritti nella pagina Configurazione non sono stati "
                   "inseriti né aggiornati. Inserirli o aggiornarli prima? (No: i dati scritti vanno persi. Annulla: "
                   "non si prosegue.)");
const QString kAskedTypedBand =
    QStringLiteral("La fascia oraria scritta per Wind (Feriali, LOCALI) nella pagina Configurazione non è stata "
                   "inserita. Inserirla prima? (No: va persa. Annulla: non si prosegue.)");

// A left click where the control is, delivered to its window as the window system does.
void clickAt(QWidget *control)
{
    QWidget *top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
    flush();
}

void typeInto(QWidget *edit, const QString &text)
{
    clickAt(edit);
    for (const QChar c : text)
        QTest::keyClick(edit->window()->windowHandle(), c.toLatin1());
    flush();
}

// Keys to the window, as typed: into whatever has the focus.
void typeKeys(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    flush();
}

// Clicks into the edit, selects what it holds and types over it.
void typeOver(QWidget *edit, const QString &text)
{
    clickAt(edit);
    QTest::keyClick(edit->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(edit->window(), text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The provider names an editor file holds, in slot order ("" when it is no such file).
QStringList namesIn(const QByteArray &bytes)
{
    CLcrDocument loaded;
    LcrProviderTable table;
    if (!LccFile::Decode(bytes, &loaded, &table))
        return {QString()};
    QStringList out;
    for (const LcrProvider &p : loaded.providers)
        if (p.InUse())
            out << p.name;
    return out;
}

class UnsavedChanges : public LcrWindow
{
protected:
    void SetUp() override
    {
        LcrWindow::SetUp();
        // A saved configuration the "Apri" road opens.
        CLcrDocument gamma;
        gamma.providers[0].name = "Gamma";
        gamma.providers[0].prefix = "1077";
        QFile f(files.filePath("gamma.lcc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LccFile::Encode(gamma, LcrProviderTable()));
        f.close();
        // Save dialogs give savePath (empty: cancelled), open dialogs gamma.lcc.
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            fileRequests.append(r);
            if (!r.save)
                return QStringList{files.filePath("gamma.lcc")};
            return savePath.isEmpty() ? QStringList() : QStringList{savePath};
        });
        savePath = files.filePath("saved.lcc");
    }

    QWidget *toolButton(int command) const
    {
        return dlg->ToolBar()->widgetForAction(platform::FindAction(dlg->ToolBar(), command));
    }
    // Two providers and a band, as a user enters them on "Configurazione".
    void enterWork()
    {
        showPage(1);
        for (const auto &[name, prefix] : {std::pair{"Alfa", "1055"}, std::pair{"Beta", "1066"}}) {
            auto *nameEdit = item<QLineEdit>(CDialConfig::IDC_NAME);
            auto *prefixEdit = item<QLineEdit>(CDialConfig::IDC_PREFIX);
            nameEdit->clear();
            prefixEdit->clear();
            typeInto(nameEdit, name);
            typeInto(prefixEdit, prefix);
            clickAt(item<QPushButton>(CDialConfig::IDC_INSERT_PROVIDER));
        }
        enterBand(8, 0, 18, 0, "00200");
        flush();
    }
    // A click on the provider's line in the list, through the window.
    void clickProvider(int slot)
    {
        CColourListBox *list = config()->ProviderList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->GetItemObject(i) != quintptr(slot))
                continue;
            QWidget *top = list->window();
            const QPoint at = list->viewport()->mapTo(top, list->visualItemRect(list->item(i)).center());
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
            flush();
            return;
        }
        ADD_FAILURE() << "no line for provider " << slot;
    }
    // The slot of the provider the list selects, -1 for none.
    int selectedProvider() const
    {
        CColourListBox *list = config()->ProviderList();
        const int row = list->currentRow();
        return row >= 0 && list->item(row)->isSelected() ? int(list->GetItemObject(row)) : -1;
    }
    // Wind (1088) and Tim (1099) entered and saved; Wind selected.
    void windAndTimSaved()
    {
        showPage(1);
        enterProvider("Wind", "1088");
        enterProvider("Tim", "1099");
        command(CVeldmark2LCRDlg::ID_FILE_SAVE);
        ASSERT_EQ(dlg->windowTitle(), kTitle);
        clickProvider(0);
        ASSERT_EQ(selectedProvider(), 0);
    }
    // End 00:08 and cost 0,1234 typed into the band fields, key by key, not inserted:
    // Tab from the start picker selects the end's hours, typing fills its sections.
    void typeBand()
    {
        QWidget *top = dlg.get();
        clickAt(config()->StartPicker());
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
        typeKeys(top, "0008");
        auto *cost = item<QLineEdit>(CDialConfig::IDC_COST);
        clickAt(cost);
        QTest::keyClick(top->windowHandle(), Qt::Key_Home);
        typeKeys(top, "01234");
    }
    void takeRoad(int road)
    {
        switch (road) {
        case 0:
            dlg->windowHandle()->close();
            break;
        case 1:
            clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
            break;
        default:
            clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
            break;
        }
        flush();
    }
    QStringList providers() const
    {
        QStringList out;
        for (const LcrProvider &p : doc().providers)
            if (p.InUse())
                out << p.name;
        return out;
    }

    QString savePath;
};

} // namespace

TEST_F(UnsavedChanges, AChangeShowsInTheTitleUntilItIsSaved)
{
    open();
    EXPECT_EQ(dlg->windowTitle(), kTitle);
    EXPECT_FALSE(dlg->IsModified());
    enterWork();
    EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_SAVE));
    ASSERT_EQ(namesIn(readAll(savePath)), (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(dlg->windowTitle(), kTitle);
    // Computing the table changes what the file holds.
    showPage(0);
    clickAt(toolButton(CVeldmark2LCRDlg::ID_COMPUTE));
    EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
    // The question names the file the configuration has by now.
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Salvare le modifiche a saved.lcc?"});
    EXPECT_EQ(testsupport::messageBoxes().value(0).flags,
              unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION));
}

// Each road with typed work, each answer: Annulla keeps everything as it was, No goes on
// without saving, Sì saves first and then goes on. Without a change nothing is asked.
TEST_F(UnsavedChanges, CloseNewAndOpenAskToSaveFirst)
{
    enum Road { Close, New, Open };
    const struct {
        const char *name;
        Road road;
        bool changed;
        int answer;
        bool saved;            // saved.lcc holds Alfa and Beta afterwards
        bool windowOpen;       // the editor is still open
        QStringList providers; // what the editor holds afterwards (when open)
    } cases[] = {
        {"close, Annulla", Close, true, platform::IDCANCEL, false, true, {"Alfa", "Beta"}},
        {"close, No", Close, true, platform::IDNO, false, false, {}},
        {"close, Sì", Close, true, platform::IDYES, true, false, {}},
        {"close unchanged", Close, false, 0, false, false, {}},
        {"new, Annulla", New, true, platform::IDCANCEL, false, true, {"Alfa", "Beta"}},
        {"new, No", New, true, platform::IDNO, false, true, {}},
        {"new, Sì", New, true, platform::IDYES, true, true, {}},
        {"new unchanged", New, false, 0, false, true, {}},
        {"open, Annulla", Open, true, platform::IDCANCEL, false, true, {"Alfa", "Beta"}},
        {"open, No", Open, true, platform::IDNO, false, true, {"Gamma"}},
        {"open, Sì", Open, true, platform::IDYES, true, true, {"Gamma"}},
        {"open unchanged", Open, false, 0, false, true, {"Gamma"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(savePath);
        fileRequests.clear();
        doc().Reset();
        open();
        if (c.changed)
            enterWork();
        // The box is answered while it is open: the window and the work are still there.
        QStringList asked;
        platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
            asked << r.text;
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(providers(), (QStringList{"Alfa", "Beta"}));
            EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
            return c.answer;
        });
        switch (c.road) {
        case Close:
            dlg->windowHandle()->close();
            break;
        case New:
            clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
            break;
        case Open:
            clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
            break;
        }
        flush();
        EXPECT_EQ(asked, c.changed ? QStringList{kAskedUnnamed} : QStringList());
        EXPECT_EQ(dlg->isVisible(), c.windowOpen);
        EXPECT_EQ(QFile::exists(savePath), c.saved);
        if (c.saved) {
            EXPECT_EQ(namesIn(readAll(savePath)), (QStringList{"Alfa", "Beta"}));
        }
        if (c.windowOpen) {
            EXPECT_EQ(providers(), c.providers);
            EXPECT_EQ(dlg->windowTitle(), c.answer == platform::IDCANCEL ? kModifiedTitle : kTitle);
        }
        // Annulla asks for no file at all.
        if (c.answer == platform::IDCANCEL) {
            EXPECT_TRUE(fileRequests.isEmpty());
        }
        dlg.reset();
    }
}

// Provider fields typed and neither inserted nor written are work too: the title says
// so, and closing, "Nuova configurazione" and "Apri configurazione" ask before they go;
// Annulla stays with the fields as typed, No drops them and goes on, Sì inserts them
// first (the question to save the record follows, Sì saves it).
TEST_F(UnsavedChanges, TypedProviderFieldsAreAskedAboutFirst)
{
    const QString asked =
        QStringLiteral("I dati del provider \"Wind\" scritti nella pagina Configurazione non sono stati inseriti né "
                       "aggiornati. Inserirli o aggiornarli prima? (No: i dati scritti vanno persi. Annulla: non si "
                       "prosegue.)");
    enum Road { Close, New, Open };
    for (const Road road : {Close, New, Open}) {
        for (const int answer : {platform::IDCANCEL, platform::IDNO, platform::IDYES}) {
            SCOPED_TRACE(testing::Message() << "road " << road << " answer " << answer);
            doc().Reset();
            open();
            showPage(1);
            auto *name = item<QLineEdit>(CDialConfig::IDC_NAME);
            auto *prefix = item<QLineEdit>(CDialConfig::IDC_PREFIX);
            typeInto(name, "Wind");
            typeInto(prefix, "1088");
            EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
            QStringList said;
            platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
                if (said.isEmpty()) {
                    EXPECT_EQ(r.flags,
                              unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON3));
                }
                said << r.text;
                return answer;
            });
            switch (road) {
            case Close:
                dlg->windowHandle()->close();
                break;
            case New:
                clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
                break;
            case Open:
                clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
                break;
            }
            flush();
            if (answer == platform::IDYES) {
                EXPECT_EQ(said, (QStringList{asked, kAskedUnnamed})) << "inserted, the record is changed";
                EXPECT_EQ(namesIn(readAll(savePath)), QStringList{"Wind"}) << "and saved";
                QFile::remove(savePath);
            } else {
                EXPECT_EQ(said, QStringList{asked}) << "the record itself is as started";
            }
            if (answer == platform::IDCANCEL) {
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(name->text(), "Wind");
                EXPECT_EQ(prefix->text(), "1088");
                EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
            } else if (road == Close) {
                EXPECT_FALSE(dlg->isVisible());
            } else {
                EXPECT_EQ(prefix->text(), road == Open ? "1077" : "");
                EXPECT_EQ(dlg->windowTitle(), kTitle);
            }
            dlg.reset();
        }
    }
}

// A save that does not happen (its file dialog cancelled, the file not writable) keeps
// the window and the work: nothing is dropped on the way.
TEST_F(UnsavedChanges, ASaveThatDoesNotHappenKeepsTheWork)
{
    for (const QString &target : {QString(), files.filePath("no-such-folder/x.lcc")}) {
        SCOPED_TRACE(target.toStdString());
        doc().Reset();
        open();
        enterWork();
        savePath = target;
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDYES});
        dlg->windowHandle()->close();
        flush();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(providers(), (QStringList{"Alfa", "Beta"}));
        EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
        dlg.reset();
    }
}

// Ctrl+C, TERM and the terminal closing (HUP) take the close button's road.
TEST_F(UnsavedChanges, ASignalAsksAsTheCloseButtonDoes)
{
    // As from a terminal: in the background of a shell the test has INT ignored, and a
    // signal ignored at the start stays ignored.
    const auto before = ::signal(SIGINT, SIG_DFL);
    const auto beforeHup = ::signal(SIGHUP, SIG_DFL);
    const auto restore = qScopeGuard([before, beforeHup] {
        ::signal(SIGINT, before);
        ::signal(SIGHUP, beforeHup);
    });
    const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
    for (const int sig : kinds) {
        SCOPED_TRACE(sig);
        doc().Reset();
        platform::CloseOnSignals closing(kCloseRequestQuestion);
        CVeldmark2LCRApp app;
        int answered = 0;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> run([&](platform::Dialog &d) {
            dlg.reset(dynamic_cast<CVeldmark2LCRDlg *>(&d));
            const auto programsOwn = qScopeGuard([&] { (void)dlg.release(); }); // the program owns its window
            ASSERT_TRUE(dlg);
            struct sigaction taken {};
            ASSERT_EQ(::sigaction(sig, nullptr, &taken), 0);
            ASSERT_NE(taken.sa_handler, SIG_DFL) << "its default would end the editor with the work";
            enterWork();
            testsupport::clearMessageBoxes();
            testsupport::answerMessageBoxes({platform::IDCANCEL, platform::IDNO});
            ASSERT_EQ(::raise(sig), 0);
            EXPECT_TRUE(testsupport::waitFor([] { return testsupport::messageBoxTexts().size() == 1; }));
            flush();
            EXPECT_TRUE(d.isVisible()) << "Annulla keeps it";
            EXPECT_EQ(providers(), (QStringList{"Alfa", "Beta"}));
            ASSERT_EQ(::raise(sig), 0);
            EXPECT_TRUE(testsupport::waitFor([] { return testsupport::messageBoxTexts().size() == 2; }));
            flush();
            EXPECT_FALSE(d.isVisible()) << "No closes it";
            answered = int(testsupport::messageBoxTexts().size());
        });
        EXPECT_FALSE(app.InitInstance(&closing));
        EXPECT_EQ(answered, 2);
        EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{kAskedUnnamed, kAskedUnnamed}));
    }
}

// A signal while another window is open over the editor (Qt's own colour dialog) is
// not dropped: whether to close that window is asked; "Sì" ends it as its Escape
// (no colour taken) and the editor's own question about its work follows.
TEST_F(UnsavedChanges, ASignalOverAnOpenWindowAsksAndIsNotDropped)
{
    const auto before = ::signal(SIGINT, SIG_DFL);
    const auto restore = qScopeGuard([before] { ::signal(SIGINT, before); });
    const QString askedOver = QString::fromUtf8(kCloseRequestQuestion);
    const struct {
        const char *name;
        int answer; // to the question over the colour dialog
        QStringList asked;
        bool closes;
    } cases[] = {
        {"No: the colour dialog stays; the user ends it, then the editor: its question",
         platform::IDNO,
         {askedOver, kAskedUnnamed},
         false},
        {"Sì: the colour dialog ends, the work is asked about, No closes",
         platform::IDYES,
         {askedOver, kAskedUnnamed},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc().Reset();
        platform::CloseOnSignals closing(kCloseRequestQuestion);
        CVeldmark2LCRApp app;
        QColor picked = Qt::blue;
        bool ranOut = false;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> run([&](platform::Dialog &d) {
            dlg.reset(dynamic_cast<CVeldmark2LCRDlg *>(&d));
            const auto programsOwn = qScopeGuard([&] { (void)dlg.release(); });
            ASSERT_TRUE(dlg);
            enterWork();
            testsupport::clearMessageBoxes();
            testsupport::answerMessageBoxes({c.answer, platform::IDNO});
            QTimer::singleShot(0, &d, [&] {
                ASSERT_NE(QApplication::activeModalWidget(), nullptr);
                ASSERT_EQ(::raise(SIGINT), 0);
                ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); }));
                if (QWidget *still = platform::WindowAskingOver(&d)) {
                    // "No": the user goes on in the colour dialog and leaves it.
                    platform::EndAsEscape(still);
                }
            });
            const testsupport::ModalGuard guard(60000);
            picked = platform::ShowColourDialog(Qt::red, &d);
            if (c.closes) {
                EXPECT_TRUE(testsupport::waitFor([&] { return !d.isVisible(); }));
            } else {
                flush();
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(providers(), (QStringList{"Alfa", "Beta"}));
                d.SendCommand(platform::IDCANCEL); // the user ends it: asked, No
            }
            ranOut = true;
        });
        EXPECT_FALSE(app.InitInstance(&closing));
        EXPECT_TRUE(ranOut);
        EXPECT_FALSE(picked.isValid()) << "ended as its Escape: no colour";
        EXPECT_EQ(testsupport::messageBoxTexts(), c.asked);
    }
}

// "Sì" to the question over an opened file saves over that file, without a file
// dialog; only a configuration without a file asks for a name.
TEST_F(UnsavedChanges, YesSavesOverTheOpenFileAndOnlyANewOneAsksForAName)
{
    const QString gamma = files.filePath("gamma.lcc");
    open();
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
    ASSERT_EQ(providers(), QStringList{"Gamma"});
    enterWork();
    ASSERT_EQ(dlg->windowTitle(), kModifiedTitle);
    fileRequests.clear();
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Salvare le modifiche a gamma.lcc?"});
    EXPECT_TRUE(fileRequests.isEmpty()) << "no dialog asks for the name the file has";
    EXPECT_EQ(namesIn(readAll(gamma)), (QStringList{"Gamma", "Alfa", "Beta"}));
    EXPECT_FALSE(QFile::exists(savePath));
    EXPECT_EQ(providers(), QStringList());

    // The new configuration has no file: Sì asks for one.
    enterWork();
    testsupport::answerMessageBoxes({platform::IDYES});
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(fileRequests[0].save);
    EXPECT_EQ(namesIn(readAll(savePath)), (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(namesIn(readAll(gamma)), (QStringList{"Gamma", "Alfa", "Beta"}));
}

// Everything the editor keeps is a change, the prefix's fifth digit too (the editor
// file holds four, the exchange's table five): the title shows it and the close asks.
TEST_F(UnsavedChanges, EveryFieldTheEditorKeepsIsAChange)
{
    const struct {
        const char *what;
        const char *name;
        const char *prefix;
        bool changed;
    } cases[] = {
        {"a fifth prefix digit", "Alfa", "10551", true},
        {"another prefix digit", "Alfa", "1056", true},
        {"another name", "Alfa2", "1055", true},
        {"the same texts again", "Alfa", "1055", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc().Reset();
        open();
        showPage(1);
        enterProvider("Alfa", "1055");
        command(CVeldmark2LCRDlg::ID_FILE_SAVE);
        ASSERT_EQ(dlg->windowTitle(), kTitle);
        pickProvider(0);
        auto *nameEdit = item<QLineEdit>(CDialConfig::IDC_NAME);
        auto *prefixEdit = item<QLineEdit>(CDialConfig::IDC_PREFIX);
        nameEdit->clear();
        prefixEdit->clear();
        typeInto(nameEdit, c.name);
        typeInto(prefixEdit, c.prefix);
        clickAt(item<QPushButton>(CDialConfig::IDC_UPDATE_PROVIDER));
        ASSERT_EQ(doc().providers[0].prefix, c.prefix);
        EXPECT_EQ(dlg->windowTitle(), c.changed ? kModifiedTitle : kTitle);
        EXPECT_EQ(dlg->IsModified(), c.changed);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDCANCEL});
        dlg->windowHandle()->close();
        flush();
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  c.changed ? QStringList{"Salvare le modifiche a saved.lcc?"} : QStringList());
        EXPECT_EQ(dlg->isVisible(), c.changed);
        dlg.reset();
    }
}

// A file with two providers of one name opens with the second made unique, said, and
// shown as unsaved; both can then be edited. The file on the disk stays as it was.
TEST_F(UnsavedChanges, RepeatedProviderNamesOfAFileAreMadeUniqueAndSaid)
{
    CLcrDocument twice;
    for (int slot : {0, 2}) {
        twice.providers[slot].name = "Tim";
        twice.providers[slot].prefix = slot == 0 ? "1055" : "1066";
    }
    twice.providers[1].name = "Tim_1";
    twice.providers[1].prefix = "1077";
    const QByteArray bytes = LccFile::Encode(twice, LcrProviderTable());
    {
        QFile f(files.filePath("gamma.lcc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    open();
    testsupport::clearMessageBoxes();
    clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
    EXPECT_EQ(providers(), (QStringList{"Tim", "Tim_1", "Tim_2"}));
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_EQ(testsupport::messageBoxTexts()[0],
              QStringLiteral("Il file %1 ha provider con lo stesso nome, cambiati così:\nil provider \"Tim\" è ora "
                             "\"Tim_2\"")
                  .arg(QDir::toNativeSeparators(files.filePath("gamma.lcc"))));
    EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
    EXPECT_EQ(readAll(files.filePath("gamma.lcc")), bytes);

    // The renamed provider takes an edit of its prefix.
    showPage(1);
    testsupport::clearMessageBoxes();
    pickProvider(2);
    auto *prefixEdit = item<QLineEdit>(CDialConfig::IDC_PREFIX);
    prefixEdit->clear();
    typeInto(prefixEdit, "1088");
    clickAt(item<QPushButton>(CDialConfig::IDC_UPDATE_PROVIDER));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    EXPECT_EQ(doc().providers[2].prefix, "1088");
}

// Every question of the editor whose "Sì" drops or deletes work, answered by Enter on
// its real box: the work stays. The question to save answers Sì, which keeps it too.
TEST_F(UnsavedChanges, EnterOnEveryQuestionKeepsTheWork)
{
    const struct {
        const char *name;
        std::function<void()> ask; // from Wind and Tim saved, Wind selected
        QString asked;
        std::function<void()> kept;
    } cases[] = {
        {"typed provider fields, then the close",
         [&] {
             typeOver(item<QLineEdit>(CDialConfig::IDC_NAME), "WindX");
             dlg->windowHandle()->close();
         },
         kAskedTypedProvider,
         [&] {
             EXPECT_TRUE(dlg->isVisible());
             EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "WindX");
         }},
        {"a typed band, then Nuova configurazione",
         [&] {
             typeBand();
             clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_NEW));
         },
         kAskedTypedBand,
         [&] {
             EXPECT_EQ(providers(), (QStringList{"Wind", "Tim"}));
             EXPECT_EQ(config()->EndPicker()->time(), QTime(0, 8));
             EXPECT_EQ(config()->CostDigits(), "01234");
         }},
        {"typed provider fields, then a click on another provider",
         [&] {
             typeOver(item<QLineEdit>(CDialConfig::IDC_NAME), "WindX");
             clickProvider(1);
         },
         QStringLiteral("I dati del provider Wind (rinominato WindX) scritti nella pagina Configurazione non sono "
                        "stati aggiornati. "
                        "Aggiornarlo prima di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: "
                        "restano da inserire o aggiornare.)"),
         [&] {
             EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "WindX");
             EXPECT_EQ(providers(), (QStringList{"Wind", "Tim"})) << "nothing written over Wind";
             EXPECT_EQ(selectedProvider(), 0);
         }},
        {"Delete on a provider",
         [&] {
             QTest::keyClick(dlg->windowHandle(), Qt::Key_Delete); // the list has the focus since the click
             flush();
         },
         QStringLiteral("Elimino il provider selezionato?"),
         [&] {
             EXPECT_EQ(providers(), (QStringList{"Wind", "Tim"}));
         }},
        {"Delete on a band",
         [&] {
             enterBand(8, 0, 18, 0, "00200");
             command(CVeldmark2LCRDlg::ID_FILE_SAVE);
             CRightClickListCtrl *bands = config()->BandList();
             const QPoint row = bands->visualItemRect(bands->topLevelItem(0)).center();
             QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, {}, bands->viewport()->mapTo(dlg.get(), row));
             flush();
             ASSERT_TRUE(bands->topLevelItem(0)->isSelected());
             QTest::keyClick(dlg->windowHandle(), Qt::Key_Delete);
             flush();
         },
         QStringLiteral("Elimino la fascia selezionata?"),
         [&] { EXPECT_EQ(bandRows(), QStringList{"08:00-18:00 0.02"}); }},
        {"a fifth prefix digit, then a save",
         [&] {
             typeOver(item<QLineEdit>(CDialConfig::IDC_PREFIX), "10881");
             clickAt(item<QPushButton>(CDialConfig::IDC_UPDATE_PROVIDER));
             QFile::remove(savePath);
             command(CVeldmark2LCRDlg::ID_FILE_SAVE);
         },
         QStringLiteral("Il file di configurazione contiene al massimo 4 cifre del prefisso: il prefisso 10881 del "
                        "provider Wind verrà salvato come 1088. Salvare comunque?"),
         [&] { EXPECT_FALSE(QFile::exists(savePath)) << "nothing written with a digit cut off"; }},
        {"a change, then the close: Sì saves it",
         [&] {
             typeOver(item<QLineEdit>(CDialConfig::IDC_NAME), "WindX");
             clickAt(item<QPushButton>(CDialConfig::IDC_UPDATE_PROVIDER));
             dlg->windowHandle()->close();
         },
         QStringLiteral("Salvare le modifiche a saved.lcc?"),
         [&] {
             EXPECT_EQ(namesIn(readAll(savePath)), (QStringList{"WindX", "Tim"}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc().Reset();
        open();
        ASSERT_NO_FATAL_FAILURE(windAndTimSaved());
        testsupport::clearMessageBoxes();
        {
            const testsupport::AnswerWithEnter enter;
            c.ask();
        }
        flush();
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.asked});
        c.kept();
        dlg.reset();
    }
}

// Values typed for the provider shown are asked about before a click in the list shows
// another: Annulla stays with them, No drops them, Sì writes them into that provider
// first. The title and the close follow.
TEST_F(UnsavedChanges, TypedProviderFieldsAreAskedAboutBeforeAnotherProviderIsShown)
{
    const QString asked = QStringLiteral(
        "I dati del provider Wind scritti nella pagina Configurazione non sono stati aggiornati. Aggiornarlo prima "
        "di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: restano da inserire o "
        "aggiornare.)");
    const struct {
        const char *name;
        int answer;
        QString nameField; // afterwards
        int selected;
        QStringList providers;
        bool unsaved; // the title's " *", and the close asks
    } cases[] = {
        {"Annulla", platform::IDCANCEL, "WindX", 0, {"Wind", "Tim"}, true},
        {"No", platform::IDNO, "Tim", 1, {"Wind", "Tim"}, false},
        {"Sì", platform::IDYES, "Tim", 1, {"WindX", "Tim"}, true},
    };
    // The name typed over Wind's is named beside it: a Sì renames Wind.
    const QString askedRenamed = QString(asked).replace("provider Wind", "provider Wind (rinominato WindX)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc().Reset();
        open();
        ASSERT_NO_FATAL_FAILURE(windAndTimSaved());
        auto *name = item<QLineEdit>(CDialConfig::IDC_NAME);
        typeOver(name, "WindX");
        EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        clickProvider(1);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{askedRenamed});
        EXPECT_EQ(testsupport::messageBoxes().value(0).flags,
                  unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON3));
        EXPECT_EQ(name->text(), c.nameField);
        EXPECT_EQ(selectedProvider(), c.selected);
        EXPECT_EQ(providers(), c.providers);
        EXPECT_EQ(dlg->windowTitle(), c.unsaved ? kModifiedTitle : kTitle);
        // A click on the provider shown keeps what its fields hold.
        if (c.answer == platform::IDCANCEL) {
            clickProvider(0);
            EXPECT_EQ(name->text(), "WindX");
            EXPECT_EQ(testsupport::messageBoxTexts().size(), 1);
        }
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDCANCEL});
        dlg->windowHandle()->close();
        flush();
        EXPECT_EQ(testsupport::messageBoxTexts().size(), c.unsaved ? 1 : 0) << "the close asks";
        EXPECT_EQ(dlg->isVisible(), c.unsaved);
        dlg.reset();
    }

    // A colour picked and not written is typed work too.
    doc().Reset();
    open();
    ASSERT_NO_FATAL_FAILURE(windAndTimSaved());
    nextColour = QColor(0, 160, 0);
    clickAt(item<QPushButton>(CDialConfig::IDC_COLOUR));
    EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    clickProvider(1);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
    EXPECT_EQ(config()->ColourPicker()->Colour(), QColor(0, 160, 0));
    EXPECT_EQ(selectedProvider(), 0);
    dlg.reset();

    // A new provider typed and not inserted: Sì inserts it before another is shown.
    doc().Reset();
    open();
    showPage(1);
    enterProvider("Wind", "1088");
    QWidget *top = dlg.get();
    CColourListBox *list = config()->ProviderList();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                      list->viewport()->mapTo(top, list->visualItemRect(list->item(0)).center()));
    flush();
    ASSERT_EQ(selectedProvider(), -1);
    ASSERT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "");
    typeOver(item<QLineEdit>(CDialConfig::IDC_NAME), "Tim");
    typeOver(item<QLineEdit>(CDialConfig::IDC_PREFIX), "1099");
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    clickProvider(0);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"I dati del nuovo provider scritti nella pagina Configurazione non sono stati inseriti. "
                          "Inserirlo prima di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: "
                          "restano da inserire.)"});
    EXPECT_EQ(providers(), (QStringList{"Wind", "Tim"}));
    EXPECT_EQ(selectedProvider(), 0);
    EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "Wind");
}

// A band typed and not inserted is work too: the title says so, and the close, "Nuova
// configurazione" and "Apri configurazione" ask before they drop it; Annulla keeps it,
// No drops it and goes on.
TEST_F(UnsavedChanges, ATypedBandIsAskedAboutBeforeItIsDropped)
{
    for (const int road : {0, 1, 2}) {
        SCOPED_TRACE(road);
        doc().Reset();
        open();
        ASSERT_NO_FATAL_FAILURE(windAndTimSaved());
        typeBand();
        ASSERT_EQ(config()->EndPicker()->time(), QTime(0, 8));
        ASSERT_EQ(config()->CostDigits(), "01234");
        EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDCANCEL, platform::IDNO});
        takeRoad(road);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kAskedTypedBand});
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(config()->EndPicker()->time(), QTime(0, 8));
        EXPECT_EQ(dlg->windowTitle(), kModifiedTitle);
        takeRoad(road);
        EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{kAskedTypedBand, kAskedTypedBand}));
        EXPECT_EQ(dlg->isVisible(), road != 0);
        if (road != 0) {
            EXPECT_EQ(providers(), road == 1 ? QStringList() : QStringList{"Gamma"});
            EXPECT_EQ(dlg->windowTitle(), kTitle) << "the band typed for the former record is no work";
        }
        dlg.reset();
    }
}

// A name stored with a blank at either end, opened and left alone, is nothing typed:
// the title stays clean and no way out asks.
TEST_F(UnsavedChanges, AnOpenedNameWithBlanksIsNoTypedWork)
{
    for (const QString &stored : {QStringLiteral("Gamma "), QStringLiteral(" Gamma")}) {
        CLcrDocument gamma;
        gamma.providers[0].name = stored;
        gamma.providers[0].prefix = "1077";
        QFile f(files.filePath("gamma.lcc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(LccFile::Encode(gamma, LcrProviderTable()));
        f.close();
        for (const int road : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << '"' << stored.toStdString() << "\" road " << road);
            doc().Reset();
            open();
            clickAt(toolButton(CVeldmark2LCRDlg::ID_FILE_OPEN));
            showPage(1);
            ASSERT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), stored) << "the page shows it as stored";
            EXPECT_EQ(dlg->windowTitle(), kTitle);
            testsupport::clearMessageBoxes();
            takeRoad(road);
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
            EXPECT_EQ(dlg->isVisible(), road != 0);
            dlg.reset();
        }
    }
}
