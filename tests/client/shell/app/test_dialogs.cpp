// The application-settings sheet with its first page and the pages other areas
// register, a change of language, the About box and the send-command console.
#include "platform/core/ProcessWide.h"
#include "Fixture.h"
#include "tests/common/UserInput.h"

#include "platform/widgets/DockingBar.h"
#include "client/shell/AboutDlg.h"
#include "client/shell/AppSettingsPages.h"
#include "platform/widgets/ListCtrls.h"
#include "client/shell/CaptionBar.h"
#include "client/shell/ClientsBar.h"
#include "client/shell/MainMenu.h"
#include "client/shell/PageCfgApp.h"
#include "client/shell/SendCommandDlg.h"
#include "client/views/PrintSetupPages.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/TreePropertySheet.h"

#include <QApplication>
#include <QTest>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace net;

using namespace platform;

namespace {

// A page another area registers: it shows one value of the settings.
class PrintLink : public CAppSettingsPage
{
public:
    // The list belongs to the test and is only borrowed here: it must outlive the page, and pages
    // given the same list write into one common order of calls.
    explicit PrintLink(QStringList *log) : log(log)
    {
        // The layout and the field are children of the member `page`, so Qt deletes them with it
        // and the class needs no destructor of its own.
        auto *layout = new QVBoxLayout(&page);
        auto *edit = new QLineEdit(&page);
        SetControlId(edit, 5000);
        layout->addWidget(edit);
    }
    PropertyPage &Page() override { return page; }
    void Load() override { *log << "load"; }
    void Store() override { *log << "store"; }
    PropertyPage page;
    QStringList *log;
};

template <class T>
T *findDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
} // namespace

// The sheet is driven from a responder that stands for the user. What it sees is copied into the
// test's own variables, and these are checked once the command has returned and the sheet is gone.
TEST_F(NetApp, SettingsSheetShowsItsPagesAndTakesTheFirstPageBackAfterOK)
{
    QStringList log;
    // The registered pages are kept outside the test, so what was registered earlier would add
    // rows to the tree and break the exact lists expected below.
    ClearAppSettingsPages();
    // The two pages are registered in the opposite order to the one expected: 40 first, then 30,
    // while the tree must show "Generale" (30) before "Dati di programmazione" (40). So the number
    // sets the order, not the call. "::" parts the branch from the leaf, and two pages under
    // "Stampe" share a single branch.
    RegisterAppSettingsPage({40, "Stampe::Dati di programmazione", 3, [&] { return std::make_unique<PrintLink>(&log); }});
    RegisterAppSettingsPage({30, "Stampe::Generale", 2, [&] { return std::make_unique<PrintLink>(&log); }});
    theCfgIniFile().SetAudioPlayerPath("/usr/bin/lettore");
    const QString chosen = testsupport::tempRoot() + "/altro-lettore";

    QStringList languages, tree;
    QString emptyText;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &dlg) {
        // The cast is to a reference: a dialog of another type throws here instead of going on
        // with a null pointer.
        auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
        EXPECT_EQ(sheet.windowTitle(), "Configurazione applicativo");
        // The iterator goes depth first, a branch before its leaves, so a flat list of texts is
        // enough to check both the order and the grouping.
        for (QTreeWidgetItemIterator it(sheet.Tree()); *it; ++it)
            tree << (*it)->text(0);
        auto *page = dynamic_cast<CPageCfgApp *>(sheet.GetActivePage());
        // An ASSERT inside the lambda leaves the lambda, not the test: the checks after
        // RouteCommand still run and then fail on the variables left empty.
        ASSERT_NE(page, nullptr);
        auto *combo = page->Item<QComboBox>(CPageCfgApp::IDC_LANGUAGE);
        for (int i = 0; i < combo->count(); ++i)
            languages << combo->itemText(i);
        EXPECT_EQ(combo->currentText(), "Italiano");
        EXPECT_EQ(page->GetDlgItemText(CPageCfgApp::IDC_PATH), "/usr/bin/lettore");
        sheet.resize(620, 380);
        snapshot(sheet, "ConfigurazioneApplicativo");

        // "Sfoglia": cancelled, then a program chosen.
        SetFileDialogHandler([](const FileDialogRequest &) { return QStringList{}; });
        // The click runs the whole choice before it returns, since the handler answers in place of
        // a window. An empty list is what a cancelled choice gives, and the path must stay as it
        // was.
        page->Item<QPushButton>(CPageCfgApp::IDC_BROWSE)->click();
        EXPECT_EQ(page->GetDlgItemText(CPageCfgApp::IDC_PATH), "/usr/bin/lettore");
        SetFileDialogHandler([&](const FileDialogRequest &r) {
            EXPECT_EQ(r.filter, "Programma (*)|*||");
            return QStringList{chosen};
        });
        page->Item<QPushButton>(CPageCfgApp::IDC_BROWSE)->click();
        EXPECT_EQ(page->GetDlgItemText(CPageCfgApp::IDC_PATH), chosen);

        // "Stampe" is a branch without a page of its own, so the sheet shows a hint in the page's
        // place. It stays selected when OK comes, which also proves that the first page is taken
        // back although it is no longer the one shown.
        sheet.SelectItem(sheet.FindItem("Stampe"));
        emptyText = sheet.ShownEmptyText();
        snapshot(sheet, "ConfigurazioneApplicativo_Stampe");
        sheet.SendCommand(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
    EXPECT_EQ(languages, (QStringList{"Francese", "Inglese", "Italiano", "Spagnolo"}));
    EXPECT_EQ(tree, (QStringList{"Applicativo", "Stampe", "Generale", "Dati di programmazione"}));
    EXPECT_EQ(emptyText, "Selezionare la voce desiderata di Stampe");
    EXPECT_EQ(theCfgIniFile().GetAudioPlayerPath(), chosen);
    // The language was never touched in the sheet, so OK must write back the same one.
    EXPECT_EQ(theCfgIniFile().GetLanguage(), "Italiano");
    // Each page was loaded before the sheet and stored after OK.
    EXPECT_EQ(log, (QStringList{"load", "load", "store", "store"}));

    // Cancel takes nothing back.
    log.clear();
    // The responder is replaced within the same hook, so the end of the test still puts back the
    // one that was there before it.
    answer.Set([](Dialog &dlg) { dlg.SendCommand(IDCANCEL); });
    frame->RouteCommand(ID_APP_SETTINGS);
    EXPECT_EQ(log, (QStringList{"load", "load"}));
    // The registered factories hold a reference to `log`, a local of this test. Left registered,
    // they would write to a destroyed list when a later test opened the sheet.
    ClearAppSettingsPages();
}

// The sheet opens with the keyboard in its first field, the language: Enter confirms
// the sheet, never opens the help page through "?".
TEST_F(NetApp, TheSettingsSheetOpensInItsFirstFieldAndEnterConfirms)
{
    // With no other pages registered the sheet holds its first page alone, and the result does not
    // depend on what other tests registered.
    ClearAppSettingsPages();
    QWidget *focused = nullptr;
    QComboBox *language = nullptr;
    int result = -1;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &dlg) {
        auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
        sheet.activateWindow();
        // Qt reports a focused widget for an active window only. Asking before the activation has
        // arrived could give null although the sheet chose its field correctly.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        focused = QApplication::focusWidget();
        language = dynamic_cast<CPageCfgApp &>(*sheet.GetActivePage()).Item<QComboBox>(CPageCfgApp::IDC_LANGUAGE);
        // The key goes to the window and not to a widget, so Qt delivers it to whatever has the
        // focus, as for a real keyboard. Sent straight to the combo box it would not show where
        // Enter really ends up.
        QTest::keyClick(sheet.windowHandle(), Qt::Key_Return);
        // A result of 0 means that Enter did not end the sheet. It is then cancelled here, so that
        // the test fails on the result below instead of leaving the sheet open.
        result = sheet.Result();
        if (result == 0)
            sheet.SendCommand(IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
    // This must come before the comparison: had the responder left early, both pointers would
    // still be null and would compare equal, and the focus check would pass without having looked
    // at anything.
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(focused, language) << (focused ? focused->objectName().toStdString() : "no focus");
    EXPECT_EQ(result, IDOK) << "Enter confirms the sheet";
}

TEST_F(NetApp, ThePlayersPathIsKeptWholeOrRefusedSayingWhy)
{
    // The settings file keeps a Windows-1252 path in 259 characters and a NUL, any
    // other as UTF-8 in 515 bytes: the field takes either whole, and OK or "Sfoglia"
    // refuses one the settings cannot keep, with the reason; nothing is cut.
    const QString root = testsupport::tempRoot() + "/";
    // Windows-1252 has a code for "ó" but none for "Ł" and "ź", so this folder name alone moves a
    // path from the limit in characters to the limit in bytes.
    const QString polish = root + QStringLiteral("Łódź/");
    // The filler makes the whole path 259 characters long, whatever the length of the temporary
    // folder: with a root of 30 characters, 229 times "q". This is the longest path the first
    // limit lets through.
    const QString fits = root + QString(259 - root.size(), u'q');
    const QString tooLong = root + QString(300 - root.size(), u'p');
    // 290 characters are too many for a Windows-1252 path, but with an ASCII root they make 293
    // bytes in UTF-8, well within 515. The case proves that the limit of 259 characters is not
    // applied to such a path.
    const QString utf8 = polish + QString(290 - polish.size(), u'u');
    // With an ASCII root of 30 characters, `polish` is 35 characters and 38 bytes; the 265 letters
    // that follow add 530 bytes, 568 in all.
    const QString utf8TooLong = polish + QString(300 - polish.size(), QChar(0x142)); // ł, two bytes
    const QString maxChars = "Digitare non più di 259 caratteri.";
    const struct {
        const char *what;
        bool browse; // picked with "Sfoglia", else pasted
        QString path;
        QString refusal; // empty: kept
    } cases[] = {
        {"pasted, Windows-1252, 259 characters", false, fits, {}},
        {"pasted, Windows-1252, 300 characters", false, tooLong, maxChars},
        {"pasted, UTF-8, 290 characters", false, utf8, {}},
        {"pasted, UTF-8, more than 515 bytes", false, utf8TooLong, CCfgIniFile::CannotKeepPathText(utf8TooLong)},
        {"picked, UTF-8, 290 characters", true, utf8, {}},
        {"picked, Windows-1252, 300 characters", true, tooLong, maxChars},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The byte counts depend on the length of the temporary folder: a longer root leaves room
        // for fewer two-byte letters. With an ASCII root of n characters the long path takes 598 -
        // n bytes, so from 83 characters on it would fit in 515 and no longer be a case of
        // refusal. The test stops here rather than check the wrong thing.
        ASSERT_TRUE(utf8.toUtf8().size() <= 515 && utf8TooLong.toUtf8().size() > 515);
        // A known path is put back before each case, so that a refusal can be told from a path
        // left over by the case before.
        theCfgIniFile().SetAudioPlayerPath("/usr/bin/lettore");
        testsupport::clearMessageBoxes();
        QString shown;
        bool stayedOpen = false;
        // Set without a hook of its own: each pass replaces the responder, and the fixture's
        // keepResponder puts the former one back after the test.
        Dialog::SetModalResponder([&](Dialog &dlg) {
            auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
            auto *page = dynamic_cast<CPageCfgApp *>(sheet.GetActivePage());
            ASSERT_NE(page, nullptr);
            auto *edit = page->Item<QLineEdit>(CPageCfgApp::IDC_PATH);
            if (c.browse) {
                SetFileDialogHandler([&](const FileDialogRequest &) { return QStringList{c.path}; });
                page->Item<QPushButton>(CPageCfgApp::IDC_BROWSE)->click();
                SetFileDialogHandler({});
            } else {
                ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
                // Ctrl+A selects the old path, so the paste replaces it. Without it the two would
                // be joined and the lengths worked out above would not hold.
                userinput::key(edit, Qt::Key_A, Qt::ControlModifier);
                userinput::paste(edit, c.path);
            }
            // Read before OK, so that it shows what the field itself took, apart from what the
            // sheet then accepts or refuses.
            shown = edit->text();
            sheet.SendCommand(IDOK);
            // A refused OK leaves the sheet open with the text in it. After a refused choice
            // through "Sfoglia" the field still holds the old path, so the same OK goes through
            // and closes the sheet.
            stayedOpen = sheet.isVisible();
            if (stayedOpen)
                sheet.SendCommand(IDCANCEL);
        });
        ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
                << testsupport::messageBoxTexts().join('|').toStdString();
            EXPECT_EQ(shown, c.path);
            EXPECT_EQ(theCfgIniFile().GetAudioPlayerPath(), c.path);
        } else {
            // Pasted: the page kept open, and its "Annulla" asks before dropping the path.
            QStringList asked{c.refusal};
            if (!c.browse)
                asked << Dialog::TypedWorkQuestion();
            EXPECT_EQ(testsupport::messageBoxTexts(), asked);
            // Pasted: shown whole and the page kept open; picked: never taken.
            EXPECT_EQ(shown, c.browse ? QString("/usr/bin/lettore") : c.path);
            EXPECT_EQ(stayedOpen, !c.browse);
            EXPECT_EQ(theCfgIniFile().GetAudioPlayerPath(), "/usr/bin/lettore");
        }
    }
}

TEST_F(NetApp, EveryPathOfTheSettingsComesBackByteForByte)
{
    // Each path the settings file keeps, picked through its window in folders whose
    // names Windows-1252 has no code for (and in one it has), saved, read back by a
    // new settings object: the same name on disk. The player then starts.
    const QString root = testsupport::tempRoot();
    // The player is a shell script that leaves a file behind as proof that it ran. The quotes
    // around the path keep a root with spaces in one piece.
    const QString player = QStringLiteral("#!/bin/sh\necho started > '%1/played'\n").arg(root);
    // Creates the folder and the file and returns the full path. It runs while the table below is
    // being filled, so these files exist before the first pass of the loop.
    const auto make = [&](const QString &folder, const QString &name, const QByteArray &bytes, bool executable) {
        EXPECT_TRUE(QDir().mkpath(root + "/" + folder));
        const QString path = root + "/" + folder + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        // Without the owner's execute permission the system would refuse to start the script as a
        // program.
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    };
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    const struct {
        const char *what;
        const char *page; // the settings sheet's page that picks it, or none
        int browse;
        // A function and not a value: it is called again after the settings object has been
        // replaced and loaded, and must then read the new contents.
        std::function<QString()> kept;
        QString file;
    } paths[] = {
        {"audio player", "Applicativo", CPageCfgApp::IDC_BROWSE, [] { return theCfgIniFile().GetAudioPlayerPath(); },
         make(QStringLiteral("Łódź ☎"), QStringLiteral("lettore 東京.sh"), player.toUtf8(), true)},
        {"header picture", "Stampe::Generale", CPrintSetupGeneralPage::IDC_BROWSE,
         [] { return theCfgIniFile().GetHeaderImagePath(); }, make(QStringLiteral("Ωmega"), "logo.png", png, false)},
        {"header picture kept as ever", "Stampe::Generale", CPrintSetupGeneralPage::IDC_BROWSE,
         [] { return theCfgIniFile().GetHeaderImagePath(); }, make(QStringLiteral("Città €"), "logo.png", png, false)},
        {"folder of the configuration files", nullptr, 0,
         [] { return theCfgIniFile().GetLastFolder("lir") + "/impianto.lir"; },
         root + QStringLiteral("/Źródło ☎/impianto.lir")},
    };
    // The last row names a file that is still to be saved, so `make` is not used for it and only
    // its folder is prepared.
    QDir().mkpath(root + QStringLiteral("/Źródło ☎"));
    for (const auto &p : paths) {
        SCOPED_TRACE(p.what);
        SetFileDialogHandler([&](const FileDialogRequest &) { return QStringList{p.file}; });
        if (p.page) {
            Dialog::SetModalResponder([&](Dialog &dlg) {
                auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
                sheet.SelectItem(sheet.FindItem(QString::fromUtf8(p.page)));
                auto *page = sheet.GetActivePage();
                ASSERT_NE(page, nullptr);
                page->Item<QPushButton>(p.browse)->click();
                EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
                    << testsupport::messageBoxTexts().join('|').toStdString();
                sheet.SendCommand(IDOK);
            });
            ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
        } else {
            // No sheet takes part in this row: the save asks for a file name, the handler set
            // above gives it, and the settings remember its folder. The row's getter adds the file
            // name again so that the whole path can be compared.
            ASSERT_TRUE(frame->SaveConfiguration());
        }
        EXPECT_EQ(p.kept(), p.file);
        ASSERT_EQ(theCfgIniFile().Save(), 1);
        const QString file = theCfgIniFile().GetFilePath();
        // Assigning a new object drops everything held in memory, so what is read next can only
        // come from the file. The path is fetched before this and set again after it, since it is
        // lost with the old object.
        theCfgIniFile() = CCfgIniFile();
        theCfgIniFile().SetFilePath(file);
        ASSERT_EQ(theCfgIniFile().Load(), 1);
        // Compares the bytes the system would be given as a file name, which is what decides
        // whether the same file is found again.
        EXPECT_EQ(QFile::encodeName(p.kept()), QFile::encodeName(p.file));
    }
    SetFileDialogHandler({});
    // The player was chosen in the first pass and has since been through the save and load of the
    // other three, so its start also shows that they left its path whole.
    ASSERT_TRUE(frame->RouteCommand(ID_AUDIO_PLAYER));
    // The script runs as a process of its own, and the shell creates the file before echo fills
    // it. So the contents are polled, with a new QFile each time, and not just the file's
    // existence.
    EXPECT_TRUE(testsupport::waitFor([&] {
        QFile f(root + "/played");
        return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "started";
    }));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(NetApp, ChangingTheLanguageRetranslatesTheWholeWindowWithoutReopening)
{
    // The monitor is opened before the change, so that there is a child window which has to be
    // translated while it is open.
    frame->RouteCommand(ID_TRAFFIC_MONITOR);
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    platform::ChildFrame *monitor = frame->MDIChildren().first();
    EXPECT_EQ(monitor->windowTitle(), "Monitor traffico Dati");

    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([](Dialog &dlg) {
        auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
        auto *page = dynamic_cast<CPageCfgApp *>(sheet.GetActivePage());
        page->Item<QComboBox>(CPageCfgApp::IDC_LANGUAGE)->setCurrentText("Inglese");
        sheet.SendCommand(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
    EXPECT_EQ(theCfgIniFile().GetLanguage(), "Inglese");
    EXPECT_EQ(theCfgIniFile().GetRememberedLanguage(), "Inglese");
    // Items are found by their command id, which stays the same in every language; only the text
    // is expected to change.
    EXPECT_EQ(menuItem(ID_APP_SETTINGS)->text(), "&Application Settings");
    EXPECT_EQ(frame->GetMenu()->actions().at(2)->text(), "&Reports");
    EXPECT_EQ(FindAction(frame->ToolBar(), ID_CONNECT)->toolTip(), "Connect to the PABX");
    EXPECT_EQ(frame->PrintBar()->TabCtrl()->tabText(0), "Continuous printing");
    EXPECT_EQ(frame->PrintBar()->TabCtrl()->tabText(1), "Properties");
    EXPECT_EQ(frame->ClientsBar()->List()->headerItem()->text(3), "Extension");
    EXPECT_EQ(frame->Navigator()->FolderCount(), 7);
    // The open monitor is the same window, in the new language.
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    // The same pointer as before the change: a window closed and opened again could show the right
    // title too, but would lose what the user had in it.
    EXPECT_EQ(frame->MDIChildren().first(), monitor);
    EXPECT_EQ(monitor->windowTitle(), "Data traffic monitor");
    auto *list = dynamic_cast<QTreeWidget *>(monitor->widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), "Code");
}

TEST_F(NetApp, AboutOfflineShowsTheProgramAndNoExchangeData)
{
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Informazioni su " + QApplication::applicationName());
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_PRODUCT), QApplication::applicationName());
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_VERSION), "Versione: 02.31");
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_FIRMWARE), "Versione Non disponibile");
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE), "");
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_MAKER), "Velto Lirna");
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DEVELOPER_LABEL), "Sviluppato");
        // Offline there is nobody to ask: an armed timer would mean that the box had started a
        // query and was waiting for its answer.
        EXPECT_TRUE(dlg.Timers().ArmedIds().isEmpty());
        snapshot(dlg, "CAboutDlg_offline");
        dlg.SendCommand(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_APP_ABOUT));
    // The box must leave the main window as the link's receiver, also when it had nothing to ask.
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
}

TEST_F(NetApp, AboutOfflineShowsWhatTheLastSessionReadAsOnline)
{
    // The replies come in two shapes. "0231" gets its point and becomes 02.31, while "01.23" is
    // shown as it stands. The date is read in pairs, day, month, year, hour, minute: 1403260930
    // gives 14/03/26 09:30, and the six digits 140326 give the date without a time.
    const struct {
        const char *firmwareReply, *dateReply, *firmware, *date;
    } cases[] = {
        {"*910*0231#", "*920*1403260930#", "Versione: 02.31", "14/03/26 09:30"},
        {"*910*01.23#", "*920*140326#", "Versione: 01.23", "14/03/26"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firmwareReply);
        // The answers as a session took them; the server has ended since.
        ASSERT_TRUE(theConfigModel().ParseReply(c.firmwareReply));
        ASSERT_TRUE(theConfigModel().ParseReply(c.dateReply));
        // Makes sure that the box is really opened offline: with a login it could ask the
        // exchange, and the texts below would prove nothing about the values held in the model.
        ASSERT_FALSE(theServerLink().IsLoggedIn());
        QString firmware, label, date;
        Dialog::SetModalResponder([&](Dialog &dlg) {
            firmware = dlg.GetDlgItemText(CAboutDlg::IDC_FIRMWARE);
            label = dlg.GetDlgItemText(CAboutDlg::IDC_DATE_LABEL);
            date = dlg.GetDlgItemText(CAboutDlg::IDC_DATE);
            dlg.SendCommand(IDOK);
        });
        ASSERT_TRUE(frame->RouteCommand(ID_APP_ABOUT));
        EXPECT_EQ(firmware, c.firmware);
        EXPECT_EQ(label, "creata il:");
        EXPECT_EQ(date, c.date);
    }
}

TEST_F(NetApp, AboutAsksTheExchangeOneQueryAtATime)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->store["*910#"] = "0123";
    server->store["*920#"] = "2103241530";
    theConfigModel().SetLoginCommand("*PWDP*1234#");
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    const QString heldFirmware = theConfigModel().GetParam(115).GetValue();
    const QString heldDate = theConfigModel().GetParam(117).GetValue();
    // If the model already held "0123", the later check that the box left it unchanged would pass
    // even if the box had overwritten it.
    ASSERT_NE(heldFirmware, "0123");

    CAboutDlg dlg(frame);
    // Created without a modal loop, so that the test itself can follow the queries one after the
    // other.
    dlg.Create();
    auto sent = [&] { return server->Texts(); };
    // "*EXIT#" is the last step of the sequence, so waiting for it is enough to know that both
    // answers have been taken and the fields filled.
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg.CurrentQuery() == "*EXIT#"; }));
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_FIRMWARE), "Versione: 01.23");
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE_LABEL), "creata il:");
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE), "21/03/24 15:30");
    // Shown only: the configuration keeps what it holds of its own exchange.
    EXPECT_EQ(theConfigModel().GetParam(115).GetValue(), heldFirmware);
    EXPECT_EQ(theConfigModel().GetParam(117).GetValue(), heldDate);
    // The box's own step and the arrival at the server are two events: the box may already stand
    // at "*EXIT#" while the server has not read it yet, hence the second wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return sent().size() >= 4; }));
    EXPECT_EQ(sent().mid(0, 4), (QStringList{"*PWDP*1234#", "*910#", "*920#", "*EXIT#"}));
    dlg.resize(dlg.sizeHint());
    snapshot(dlg, "CAboutDlg_connected");

    // An unanswered "*EXIT#" is not sent again.
    EXPECT_TRUE(dlg.Timers().Fire(CAboutDlg::kTimer));
    EXPECT_EQ(dlg.Attempts(), 0);
}

TEST_F(NetApp, AboutShowsFirmwareAndDateInTheirTwoShapes)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    theConfigModel().SetLoginCommand("*PWDP*1234#");
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    struct Case {
        QString firmwareReply, firmware, dateReply, dateLabel, date;
    };
    // The label and the value change together: with a date the label is "creata il:", with an
    // empty answer "Data creazione" beside "Non disponibile". Seven digits, 1403261, give the date
    // and then the one digit left over: "14/03/26 1".
    const Case cases[] = {
        {"*910*01.23#", "Versione: 01.23", "*920*3112991259#", "creata il:", "31/12/99 12:59"},
        {"*910#", "Versione Non disponibile", "*920*#", "Data creazione", "Non disponibile"},
        // A short answer shows what it holds.
        {"*910*0231#", "Versione: 02.31", "*920*140326#", "creata il:", "14/03/26"},
        {"*910*0231#", "Versione: 02.31", "*920*1403261#", "creata il:", "14/03/26 1"},
    };
    // The test answers the exchange's queries itself.
    server->loginAnswer.clear();
    server->store["*910#"] = server->store["*920#"] = "0000";
    // The server keeps quiet on both queries, so the replies the box sees are those sent by
    // SendRecord below, in the shape each case wants.
    server->silent = {"*910#", "*920#"};
    for (const Case &c : cases) {
        CAboutDlg dlg(frame);
        dlg.Create();
        ASSERT_EQ(dlg.CurrentQuery(), "*PWDP*1234#");
        // The login goes unanswered three times: "*910#" follows.
        dlg.Timers().Fire(CAboutDlg::kTimer);
        dlg.Timers().Fire(CAboutDlg::kTimer);
        EXPECT_EQ(dlg.Attempts(), 2);
        dlg.Timers().Fire(CAboutDlg::kTimer);
        EXPECT_EQ(dlg.CurrentQuery(), "*910#");
        server->SendRecord(MSG_PABX_TEXT, c.firmwareReply.toLatin1());
        // The next query appears after the answer to the one before has been handled, so the
        // firmware field can be read from here on.
        ASSERT_TRUE(testsupport::waitFor([&] { return dlg.CurrentQuery() == "*920#"; }));
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_FIRMWARE), c.firmware);
        server->SendRecord(MSG_PABX_TEXT, c.dateReply.toLatin1());
        ASSERT_TRUE(testsupport::waitFor([&] { return dlg.CurrentQuery() == "*EXIT#"; }));
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE_LABEL), c.dateLabel);
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE), c.date);
    }
    // A creation date that never comes: three attempts, then the not-available text.
    CAboutDlg dlg(frame);
    dlg.Create();
    for (int i = 0; i < 3; ++i)
        dlg.Timers().Fire(CAboutDlg::kTimer);
    server->SendRecord(MSG_PABX_TEXT, "*910*0203#");
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg.CurrentQuery() == "*920#"; }));
    // The same rule of three attempts holds for the date. Giving up still leads on to "*EXIT#", so
    // the sequence ends also without an answer.
    for (int i = 0; i < 3; ++i)
        dlg.Timers().Fire(CAboutDlg::kTimer);
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_DATE), "Data di creazione Non disponibile");
    EXPECT_EQ(dlg.CurrentQuery(), "*EXIT#");
}

TEST_F(NetApp, ConsoleSendsAsTypedAndListsTheAnswers)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->store["*910#"] = "0123";
    auto *dlg = new CSendCommandDlg(frame);
    // The test owns the console and destroys it at its end, before the fixture closes the link in
    // TearDown.
    std::unique_ptr<CSendCommandDlg> owner(dlg);
    dlg->Create();
    auto *edit = dlg->Item<QLineEdit>(CSendCommandDlg::IDC_COMMAND);

    // Without a login nothing is sent.
    edit->setText("*910#");
    dlg->Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Idle);

    ASSERT_NO_FATAL_FAILURE(session(2, true));
    // The console is not opened through the menu command here, so the test makes it the receiver
    // itself; otherwise the answers would go to another window.
    theServerLink().SetReceiver(dlg);
    edit->clear();
    dlg->Item<QPushButton>(IDOK)->click(); // an empty command: nothing
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Idle);
    edit->setText("*910#");
    dlg->Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Waiting);
    EXPECT_EQ(dlg->Timers().Interval(CSendCommandDlg::kTimer), 5000);
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Answers().size() == 1; }));
    EXPECT_EQ(dlg->Answers(), QStringList{"*910*0123#"});
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Idle);
    // The answer has to stop the timer, or the message about a silent server would follow a
    // command that was answered.
    EXPECT_FALSE(dlg->Timers().IsSet(CSendCommandDlg::kTimer));
    EXPECT_TRUE(dlg->isVisible()); // the console stays open

    // It travels in Windows-1252: a paste holding a letter it has no code for is
    // refused, such a typed letter dropped.
    dlg->show();
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
    ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(edit));
    userinput::key(edit, Qt::Key_A, Qt::ControlModifier);
    // "€" has a code in Windows-1252 and stays, "Ω" has none and is dropped as it is typed: five
    // keys leave the four characters "*€9#".
    userinput::type(edit, QStringLiteral("*€Ω9#"));
    EXPECT_EQ(edit->text(), QStringLiteral("*€9#")) << "'*' and '#' are a command's own";

    // Sent as typed: no '*' or '#' added, nothing changed.
    edit->setText("a*b 9");
    dlg->Item<QPushButton>(IDOK)->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Answers().size() == 2; }));
    EXPECT_TRUE(server->Texts().contains("a*b 9"));
    EXPECT_EQ(dlg->Answers().last(), "*ER*01#");

    // A second answer to the same command is taken and not shown.
    QStringList logged;
    // The second answer must not appear in the list, so there is nothing in the console to wait
    // for. The link's log shows that it has arrived, and only then does an unchanged list mean
    // something.
    theServerLink().SetLogViewSink([&](const QString &line) { logged << line; });
    server->SendRecord(MSG_PABX_TEXT, "*910*0123#");
    ASSERT_TRUE(testsupport::waitFor([&] { return logged.contains("<< *910*0123#"); }));
    // Runs what was posted on arrival, so that a line added late would be there before the count
    // is checked.
    pump();
    EXPECT_EQ(theServerLink().ReplyCount(), 0);
    EXPECT_EQ(dlg->Answers().size(), 2);

    // Silence: the message, and the command is not repeated.
    server->silent.insert("*910#");
    // The same command was sent earlier in this test, so the check below counts from here: exactly
    // one more, with no repeat after the timeout.
    const int before = server->Count("*910#");
    edit->setText("*910#");
    dlg->Item<QPushButton>(IDOK)->click();
    ASSERT_TRUE(dlg->Timers().Fire(CSendCommandDlg::kTimer));
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList{"Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato."});
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Idle);
    EXPECT_FALSE(dlg->Timers().IsSet(CSendCommandDlg::kTimer));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->Count("*910#") == before + 1; }));

    // Busy: the text in the list.
    server->busy.insert("*920#");
    server->store["*920#"] = "x";
    edit->setText("*920#");
    dlg->Item<QPushButton>(IDOK)->click();
    // The third entry is the busy text. The silent command before it added none, since its message
    // came in a box.
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Answers().size() == 3; }));
    EXPECT_TRUE(dlg->Answers().last().startsWith("Il server è stato momentaneamente riservato"));
    EXPECT_EQ(theServerLink().ReplyCount(), 0);
    dlg->resize(460, 300);
    snapshot(*dlg, "CSendCommandDlg");

    // The server closes: the session ends and the console closes.
    testsupport::clearMessageBoxes();
    server->CloseClient();
    // The console ends itself with the result of a Cancel, and the access level falls back to 4,
    // the one an ended session leaves.
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Result() == IDCANCEL; }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);
}

TEST_F(NetApp, AConsoleCommandThatCannotGoIsSaidAndNotWaitedFor)
{
    auto *dlg = new CSendCommandDlg(frame);
    std::unique_ptr<CSendCommandDlg> owner(dlg);
    dlg->Create();
    dlg->show();
    // The session still counts as logged in, the link to the server is gone.
    theServerLink().SetLoggedIn(true);
    ASSERT_FALSE(theServerLink().IsConnected());
    auto *edit = dlg->Item<QLineEdit>(CSendCommandDlg::IDC_COMMAND);
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
    userinput::paste(edit, "*910#");
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(dlg->Item<QPushButton>(IDOK)));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Il comando non è stato inviato al server."});
    // Back to Idle with no timer set: a command that never left has no answer to wait for, and the
    // user must not get the message about a silent server after this one.
    EXPECT_EQ(dlg->GetState(), CSendCommandDlg::Idle);
    EXPECT_FALSE(dlg->Timers().IsSet(CSendCommandDlg::kTimer));
    theServerLink().SetLoggedIn(false);
}

TEST_F(NetApp, TheConsoleCommandGivesTheReceiverBackToTheMainWindow)
{
    // No server was started, so this sets the access level and the login mark and makes no
    // connection; for the handing over of the receiver that is enough.
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &dlg) {
        EXPECT_NE(dynamic_cast<CSendCommandDlg *>(&dlg), nullptr);
        EXPECT_EQ(theServerLink().GetReceiver(), &dlg);
        dlg.SendCommand(IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_SEND_COMMAND));
    // Checked after a Cancel: the receiver goes back however the console ends, since answers sent
    // on to a closed console would reach nobody.
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
}
