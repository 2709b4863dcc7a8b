// The navigator over the real model: folders, items, pictures and item menus as the
// devices, the extensions and the login say; the item menu's commands; the small
// launchers.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "client/editors/Navigator.h"
#include "client/editors/PageDerivatiGenerali.h"
#include "client/link/ServerLink.h"
#include "client/shell/TransferDlg.h"
#include "platform/ui/OutlookBar.h"

#include <QAction>
#include <QMenu>

using namespace net;

namespace {

// One transfer as the navigator asked for it: the sections as a bit mask, the direction, and the
// extension's index, empty when the transfer is not for a single extension. The defaulted
// comparison lets a test compare whole lists.
struct Transfer {
    quint32 mask;
    int direction;
    QString extension;
    bool operator==(const Transfer &) const = default;
};

// The fixture is itself the navigator's host, so what the navigator asks of the main window
// arrives here and is counted or recorded. A test acts through the bar's menus and then reads
// these records.
class NavigatorTest : public Editors, public CNavigatorHost
{
protected:
    void SetUp() override
    {
        Editors::SetUp();
        theServerLink().SetLoggedIn(false);
        navigator = std::make_unique<CNavigator>(&bar, this);
        // Takes the place of the transfer dialog: it notes the request and answers IDOK, so the
        // navigator goes on as after a completed transfer although nothing was sent.
        navigator->SetTransferRunner([this](quint32 mask, quint8 direction, const QString &ext) {
            transfers.append({mask, direction, ext});
            return platform::IDOK;
        });
        // As the main window routes them: the item menu to the navigator, the rest recorded.
        bar.SetCommandTarget([this](int id) { RunCommand(id); });
        navigator->BuildNavigator();
        editors = std::make_unique<CConfigEditors>(&mainWindow, navigator.get());
    }
    void TearDown() override
    {
        // The login state sits in the process-wide link, so a test that logged in must not leave
        // it to the next one.
        theServerLink().SetLoggedIn(false);
        Editors::TearDown();
    }

    QWidget *Window() override { return &mainWindow; }
    // Called from two sides. The bar sends a menu choice here and it goes on to the navigator's
    // handler; that handler may call back with the item's own command, which falls to the default
    // case. "Proprietà" on 1001 thus arrives first as ID_PROPERTIES and then as 1001, and only
    // 1001 is recorded.
    bool RunCommand(int id) override
    {
        switch (id) {
        case CNavigator::ID_PROPERTIES: navigator->OnNavProperties(); break;
        case CNavigator::ID_SEND: navigator->OnNavSend(); break;
        case CNavigator::ID_RECEIVE: navigator->OnNavReceive(); break;
        case CNavigator::ID_COPY: navigator->OnNavCopy(); break;
        case CNavigator::ID_PASTE: navigator->OnNavPaste(); break;
        default: commands << id; break;
        }
        return true;
    }
    void UpdateStatusIcons() override { ++statusUpdates; }
    // Answers for the user with replaceAnswer, which a test sets beforehand, and counts the
    // questions so that a needless one is noticed too.
    bool QueryReplaceChanges(quint32) override
    {
        ++replaceQuestions;
        return replaceAnswer;
    }
    void TransferEnded() override { ++transfersEnded; }
    // Refills the folders at once, so a test can read the new items straight after the command
    // that changed the model.
    void ModelChanged() override
    {
        ++modelChanges;
        navigator->FillAll();
    }

    // The login as the connection flow leaves it.
    void login(int level, bool loggedIn)
    {
        theConfigModel().SetAccessLevel(level);
        theServerLink().SetLoggedIn(loggedIn);
        // What the folders and menus offer depends on the level and the login, so both are set
        // before the refill.
        navigator->FillAll();
    }
    // Found by caption rather than by position, with the caption taken from the navigator itself.
    int folder(CNavigator::Folder f) const { return bar.FindFolder(CNavigator::FolderCaption(f)); }
    QStringList texts(CNavigator::Folder f) const { return bar.ItemTexts(folder(f)); }
    QList<int> commandsOf(CNavigator::Folder f) const { return bar.ItemCommands(folder(f)); }
    // The texts of an item's menu as a right click shows it.
    QStringList menu(int command)
    {
        QStringList out;
        // The caller owns the menu that BuildItemMenu returns. It may be null, and the list is
        // then empty.
        std::unique_ptr<QMenu> m(bar.BuildItemMenu(command));
        if (m)
            for (QAction *a : m->actions())
                out << a->text();
        return out;
    }
    // A choice in an item's menu.
    void pick(int item, int command)
    {
        // Building the menu also tells the navigator which item the next command is for, as a
        // right click does. The assertions here end only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        std::unique_ptr<QMenu> m(bar.BuildItemMenu(item));
        ASSERT_TRUE(m) << item;
        QAction *a = platform::FindAction(m.get(), command);
        ASSERT_TRUE(a) << "item " << item << " offers no command " << command;
        a->trigger();
    }
    // Changes extension i, counted from 0, so that 0 is number 41 and command 1028. GetInterno's
    // result is edited and takes effect in the model through SetInterno at the end.
    static void setExtension(int i, const QString &name, const QString &phoneType, int present)
    {
        CConfigModel &model = theConfigModel();
        CInternoData e = model.GetInterno(i);
        e.SetName(name);
        QString params = e.GetSupplementaryParams().GetStringValue();
        // The eighth character of the supplementary parameters is the telephone type; the others
        // are kept. phoneType must not be empty.
        params[7] = phoneType.at(0);
        e.SetSupplementaryParams(params);
        e.SetPresent(present);
        model.SetInterno(e, i);
    }

    // Declared before the navigator, which holds a pointer to it, so that it is destroyed after
    // it.
    platform::OutlookBar bar;
    std::unique_ptr<CNavigator> navigator;
    QList<int> commands;
    QList<Transfer> transfers;
    int statusUpdates = 0;
    int modelChanges = 0;
    int replaceQuestions = 0;
    bool replaceAnswer = true;
    int transfersEnded = 0;
};

} // namespace

TEST_F(NavigatorTest, FoldersAndFixedItemsWithTheirMenusFollowTheLogin)
{
    QStringList folders;
    for (int f = 0; f < bar.FolderCount(); ++f)
        folders << bar.FolderCaption(f);
    EXPECT_EQ(folders.join('|'), "Centralino|Interfaccia citofonica|Rubriche, gestori e prefissi|Linee esterne|"
                                 "Interni|Report|Risponditore");
    EXPECT_EQ(texts(CNavigator::Centralino).join('|'),
              "Generale|Prestazioni|Classi di abilitazione|Reset|Configurazione Hardware|Gestione Log");
    EXPECT_EQ(commandsOf(CNavigator::Centralino), QList<int>({1001, 1002, 1003, 1005, 1006, 1007}));
    EXPECT_EQ(texts(CNavigator::Citofono).join('|'), "Impostazioni Citofono|Pannello di controllo relays");
    EXPECT_EQ(texts(CNavigator::Rubriche).join('|'),
              "Rubrica di sistema|Gestori e prefissi|Prefissi abilitati|Numeri telefonici");
    EXPECT_EQ(texts(CNavigator::Risponditore).join('|'),
              "Abilitazioni|Fasce orarie giorno/aperto|Messaggi risponditore|Selezione dall'esterno");
    EXPECT_EQ(commandsOf(CNavigator::Risponditore), QList<int>({1021, 1022, 1023, 1024}));
    EXPECT_TRUE(texts(CNavigator::Report).isEmpty()) << "the report windows fill it";
    EXPECT_EQ(navigator->ItemIcon(1001), 458);
    EXPECT_EQ(navigator->ItemIcon(1024), 478);

    // Menu masks: 0x01 "Proprietà", 0x02 send, 0x04 read.
    struct Row {
        int level;
        bool loggedIn;
        QList<int> masks; // 1001, 1005, 1006, 1007, 1009, 1010, 1021
    };
    // The masks add up: 0x07 is properties, send and read, 0x05 is properties and read. Without a
    // login just 0x01 is left. The hardware item, 1006, stays at 0x05 even at level 2, because it
    // can be read but not sent.
    const Row rows[] = {
        {4, false, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
        {2, true, {0x07, 0x01, 0x05, 0x01, 0x01, 0x07, 0x07}},
        {3, true, {0x07, 0x01, 0x05, 0x01, 0x01, 0x07, 0x07}},
        // A login without password may read but not send.
        {1, true, {0x05, 0x01, 0x05, 0x01, 0x01, 0x05, 0x05}},
    };
    for (const Row &row : rows) {
        login(row.level, row.loggedIn);
        QList<int> masks;
        for (int id : {1001, 1005, 1006, 1007, 1009, 1010, 1021})
            masks << navigator->ItemMenuMask(id);
        EXPECT_EQ(masks, row.masks) << "level " << row.level;
    }
    // The loop ended at level 1, which may not send, so level 2 is set again before the menu texts
    // are compared with the masks 0x07 and 0x05.
    login(2, true);
    EXPECT_EQ(menu(1001), QStringList({"Proprietà", "Invio dati di programmazione", "Lettura dati di programmazione"}));
    EXPECT_EQ(menu(1006), QStringList({"Proprietà", "Lettura dati di programmazione"}));
}

TEST_F(NavigatorTest, LinesFollowTheirBoardsAndTheShowAllOption)
{
    hardware("1010111111111111100"); // the second line board is missing
    navigator->FillAll();
    EXPECT_EQ(texts(CNavigator::Linee), QStringList({"Linea 81", "Linea 83"}));
    EXPECT_EQ(navigator->ItemIcon(1025), 472);
    // An item that is not in the folders has the mask -1, not 0.
    EXPECT_EQ(navigator->ItemMenuMask(1026), -1);
    theConfigModel().SetShowAllDevices(1);
    navigator->FillAll();
    EXPECT_EQ(commandsOf(CNavigator::Linee), QList<int>({1025, 1026, 1027}));
    EXPECT_EQ(navigator->ItemIcon(1026), 473);
    // Nobody is logged in here, so neither send nor read is offered, while copying works on the
    // model alone.
    EXPECT_EQ(menu(1026), QStringList({"Proprietà", "Copia"}));
    theConfigModel().SetShowAllDevices(0);
}

TEST_F(NavigatorTest, ExtensionsShowNameNumberTelephoneAndRole)
{
    CConfigModel &model = theConfigModel();
    // The three telephone types "0", "1" and "2" give the pictures 476, 478 and 491 checked below.
    // An empty name is shown as "Interno".
    setExtension(0, "", "0", 1);
    setExtension(1, "Ufficio", "1", 1);
    setExtension(2, "Magazzino", "2", 1);
    setExtension(3, "", "0", 0);
    navigator->FillAll();
    const QStringList shown = texts(CNavigator::Interni);
    EXPECT_EQ(shown.mid(0, 3), QStringList({"Interno n°41", "Ufficio n°42", "Magazzino n°43"}));
    EXPECT_FALSE(commandsOf(CNavigator::Interni).contains(1031)) << "absent, not shown";
    EXPECT_EQ(navigator->ItemIcon(1028), 476);
    EXPECT_EQ(navigator->ItemIcon(1029), 478);
    EXPECT_EQ(navigator->ItemIcon(1030), 491);

    // Roles override the telephone: operator, then fax, then voice mail, the last match winning.
    struct Case {
        QList<std::pair<int, const char *>> roles;
        int present, absent;
    };
    // Parameters 21, 25 and 24 name the operator, the fax and the voice mail by extension index.
    // "014" is the extension at position 3, item 1031, so it takes the role's picture; "015" is
    // another one, and 1031 keeps the plain telephone's 476 and 477.
    const Case cases[] = {
        {{{21, "014"}}, 487, 488},
        {{{21, "014"}, {25, "014"}}, 485, 486},
        {{{21, "014"}, {25, "014"}, {24, "014"}}, 489, 490},
        {{{21, "015"}}, 476, 477},
    };
    // Without this an absent extension would have no item, and its picture could not be read.
    model.SetShowAllDevices(1);
    for (const Case &c : cases) {
        // Clears the roles of the case before. Otherwise the last case would still find "014" as
        // voice mail and show 489 instead of 476.
        for (int n : {21, 24, 25})
            model.SetParam(n, QString());
        for (const auto &[n, value] : c.roles)
            model.SetParam(n, value);
        setExtension(3, "", "0", 1);
        navigator->FillAll();
        EXPECT_EQ(navigator->ItemIcon(1031), c.present);
        setExtension(3, "", "0", 0);
        navigator->FillAll();
        EXPECT_EQ(navigator->ItemIcon(1031), c.absent);
    }
    model.SetShowAllDevices(0);
}

TEST_F(NavigatorTest, AnExtensionPasswordShowsOnlyItsOwnExtension)
{
    // The login extension may be given as its number or as its index: "43" is the third extension,
    // item 1030, and "014" the fourth, item 1031.
    for (const auto &[loginExtension, command] : {std::pair{"43", 1030}, {"014", 1031}}) {
        theConfigModel().SetLoginExtension(loginExtension);
        login(3, true);
        EXPECT_EQ(commandsOf(CNavigator::Interni), QList<int>{command}) << loginExtension;
    }
}

TEST_F(NavigatorTest, PropertiesRunsTheItemsOwnEditor)
{
    for (int item : {1001, 1006, 1021, 1026, 1039}) {
        commands.clear();
        // Lines and extensions have items only if their device is present, so all are shown to be
        // sure that 1026 and 1039 can be picked.
        theConfigModel().SetShowAllDevices(1);
        navigator->FillAll();
        ASSERT_NO_FATAL_FAILURE(pick(item, CNavigator::ID_PROPERTIES));
        EXPECT_EQ(commands, QList<int>{item});
    }
    // A click on an item runs it straight away.
    commands.clear();
    bar.ClickItem(1007);
    EXPECT_EQ(commands, QList<int>{1007});
}

TEST_F(NavigatorTest, SendAndReadMoveTheItemsSections)
{
    login(2, true);
    theConfigModel().SetShowAllDevices(1);
    navigator->FillAll();
    using namespace section;
    struct Case {
        int item, command;
        QList<Transfer> transfers;
        int modelChanges;
    };
    // A line's item moves two sections in one transfer, so their bits are joined. Item 1030 is the
    // third extension and passes its index "013". Reading an extension reports one model change,
    // while the reads of 1002 and 1024 report none.
    const Case cases[] = {
        {1001, CNavigator::ID_SEND, {{General, CTransferDlg::Send, ""}}, 0},
        {1002, CNavigator::ID_RECEIVE, {{Services, CTransferDlg::Receive, ""}}, 0},
        {1013, CNavigator::ID_SEND,
         {{0x4 | Telemanagement | GeneralBlackList | RelayRemote | FaxNumbers | RelayActivation | IntercomCodes,
           CTransferDlg::Send, ""}},
         0},
        {1026, CNavigator::ID_SEND, {{Line2 | Line2BlackList, CTransferDlg::Send, ""}}, 0},
        {1030, CNavigator::ID_RECEIVE, {{Extensions, CTransferDlg::Receive, "013"}}, 1},
        {1024, CNavigator::ID_RECEIVE, {{ResponderRouting, CTransferDlg::Receive, ""}}, 0},
        // The hardware is only read, and refreshes every folder.
        {1006, CNavigator::ID_RECEIVE, {{Hardware, CTransferDlg::Receive, ""}}, 1},
    };
    for (const Case &c : cases) {
        transfers.clear();
        modelChanges = 0;
        statusUpdates = 0;
        ASSERT_NO_FATAL_FAILURE(pick(c.item, c.command));
        EXPECT_EQ(transfers, c.transfers) << "item " << c.item;
        // The status icons are refreshed once after a transfer, whether it sent or read.
        EXPECT_EQ(statusUpdates, 1) << "item " << c.item;
        EXPECT_EQ(modelChanges, c.modelChanges) << "item " << c.item;
    }
    // Items that have nothing to send, or a login that may not send.
    transfers.clear();
    for (int item : {1005, 1006, 1007, 1009}) {
        // The menu of these items has no send entry, so it is built just to make the item current,
        // and the handler is called directly. OnNavSend must therefore check for itself that the
        // item may be sent.
        bar.BuildItemMenu(item);
        navigator->OnNavSend();
    }
    // Level 1 leaves the general item with mask 0x05, read but no send, so the same direct call
    // must again do nothing.
    login(1, true);
    bar.BuildItemMenu(1001);
    navigator->OnNavSend();
    EXPECT_TRUE(transfers.isEmpty());
    theConfigModel().SetShowAllDevices(0);
}

TEST_F(NavigatorTest, AReadAsksBeforeItReplacesChangesNotYetSent)
{
    login(2, true);
    ProgParamList services;
    // The list refers to the model's own items, so marking one of them below is a change that the
    // navigator sees. The assertion comes first because front() needs a list that is not empty.
    ASSERT_TRUE(theConfigModel().SelectItems(services, 0, 1, QString(), section::Services));
    services.front()->SetModified(true);
    struct Case {
        int item, command;
        bool answer;
        int questions, transfers;
    };
    // One changed item in the Services section is enough for a question when 1002 is read. Reading
    // 1001 touches another section, and sending replaces nothing here, so neither asks, and the
    // false answer does not stop them.
    const Case cases[] = {
        {1002, CNavigator::ID_RECEIVE, false, 1, 0}, // the user keeps the change: nothing is read
        {1002, CNavigator::ID_RECEIVE, true, 1, 1},
        {1001, CNavigator::ID_RECEIVE, false, 0, 1}, // another section's read replaces no change
        {1002, CNavigator::ID_SEND, false, 0, 1},
    };
    for (const Case &c : cases) {
        transfers.clear();
        replaceQuestions = 0;
        transfersEnded = 0;
        replaceAnswer = c.answer;
        ASSERT_NO_FATAL_FAILURE(pick(c.item, c.command));
        EXPECT_EQ(replaceQuestions, c.questions) << "item " << c.item << " command " << c.command;
        EXPECT_EQ(transfers.size(), c.transfers) << "item " << c.item << " command " << c.command;
        // What ran may have left the configuration equal to the exchange's.
        EXPECT_EQ(transfersEnded, c.transfers) << "item " << c.item << " command " << c.command;
    }
    // Takes the mark off again, since the item belongs to the shared model.
    services.front()->SetModified(false);
}

TEST_F(NavigatorTest, CopyAndPasteALineCopiesItsParameters)
{
    login(2, true);
    CConfigModel &model = theConfigModel();
    // Paste before any copy does nothing.
    EXPECT_EQ(menu(1027), QStringList({"Proprietà", "Invio dati di programmazione", "Lettura dati di programmazione",
                                       "Copia"}));
    bar.BuildItemMenu(1027);
    // Called directly, because the menu does not offer "Incolla" until something has been copied.
    navigator->OnNavPaste();
    EXPECT_TRUE(modifiedParams().isEmpty());

    // Line 1's own values: its parameters' numbers for an easy check.
    const QList<int> line1 = {238, 241, 250, 271, 274, 283, 286, 70, 73, 74, 79, 84, 97, 102};
    const QList<int> line3 = {240, 261, 270, 279, 282, 285, 288, 72, 77, 78, 91, 96, 109, 114};
    for (int n : line1)
        model.SetParam(n, QString::number(n));
    // From here on, a modified mark can come only from the copy or the paste.
    model.SetAllModified(false);
    ASSERT_NO_FATAL_FAILURE(pick(1025, CNavigator::ID_COPY));
    // The copied line is counted from 0, so item 1025 gives 0.
    EXPECT_EQ(navigator->CopiedLine(), 0);
    EXPECT_EQ(menu(1027).last(), "Incolla");
    ASSERT_NO_FATAL_FAILURE(pick(1027, CNavigator::ID_PASTE));
    for (int k = 0; k < line1.size(); ++k)
        EXPECT_EQ(param(line3[k]), QString::number(line1[k])) << "parameter " << line3[k];
    const QList<int> modified = modifiedParams();
    for (int n : line3)
        EXPECT_TRUE(modified.contains(n)) << n;
    for (int n : modified)
        EXPECT_TRUE(n >= 240 || n == 72 || n == 77 || n == 78 || (n >= 91 && n <= 96) || (n >= 109 && n <= 114))
            << "parameter " << n << " is not line 3's";
    // "Incolla" stays once something was copied.
    navigator->FillAll();
    // The copy outlives a refill of the folders and is offered on another line than the one it was
    // pasted to.
    EXPECT_EQ(menu(1026).last(), "Incolla");
}

TEST_F(NavigatorTest, CopyAndPasteAnExtensionCopiesItsValuesNotItsCodes)
{
    setExtension(0, "Ufficio", "1", 1);
    CConfigModel &model = theConfigModel();
    model.SetAllModified(false);
    ASSERT_NO_FATAL_FAILURE(pick(1028, CNavigator::ID_COPY));
    setExtension(0, "Cambiato", "1", 1); // the copy is what the extension held at copying
    ASSERT_NO_FATAL_FAILURE(pick(1030, CNavigator::ID_PASTE));
    const CInternoData pasted = model.GetInterno(2);
    EXPECT_EQ(pasted.GetName().GetStringValue(), "Ufficio");
    // The pasted value counts as a change not yet sent, although it came from another extension
    // that had no marks.
    EXPECT_TRUE(pasted.GetName().IsModified());
    EXPECT_EQ(pasted.GetName().GetIndex(), "013") << "its own extension's item";
    // The paste reports one change to the host, whose refill is what puts the new name in the
    // folder for the next check.
    EXPECT_EQ(modelChanges, 1);
    EXPECT_EQ(texts(CNavigator::Interni).value(2), "Ufficio n°43");
}

TEST_F(NavigatorTest, CopyAndPasteFollowTheLogin)
{
    // A login that may not change the configuration is offered neither, and neither runs.
    for (int level : {1, 3}) {
        // Level 3 shows just the login's own extension, so 41 is set to make sure that item 1028
        // is there and has a menu.
        theConfigModel().SetLoginExtension("41");
        login(level, true);
        const QStringList offered = menu(1028);
        EXPECT_FALSE(offered.contains("Copia")) << "level " << level;
        EXPECT_FALSE(offered.contains("Incolla")) << "level " << level;
        // The handler is called without its menu entry and must refuse by itself; -1 means that
        // nothing has been copied.
        navigator->OnNavCopy();
        EXPECT_EQ(navigator->CopiedExtension(), -1) << "level " << level;
    }
    login(2, true);
    ASSERT_NO_FATAL_FAILURE(pick(1028, CNavigator::ID_COPY));
    setExtension(1, "Ufficio", "1", 1);
    login(1, true);
    bar.BuildItemMenu(1028);
    navigator->OnNavPaste();
    EXPECT_EQ(theConfigModel().GetInterno(0).GetName().GetStringValue(), "");
}

TEST_F(NavigatorTest, SmallLaunchersRunTheirDialogAndRefreshWhatDependsOnThem)
{
    // Until their dialogs are plugged in, the commands do nothing.
    editors->OnResetDialog();
    editors->OnRelayPanel();

    // The replacement dialog changes the model and answers IDOK without refilling anything. The
    // new name can reach the folder only if OnResetDialog does the refill.
    editors->SetResetDialog([](QWidget *) {
        setExtension(0, "Dopo il reset", "0", 1);
        return platform::IDOK;
    });
    editors->OnResetDialog();
    EXPECT_EQ(texts(CNavigator::Interni).value(0), "Dopo il reset n°41");

    QObject dialog;
    editors->SetRelayPanel([&](QWidget *) {
        // Plays a panel that takes the link's replies and does not hand them back. OnRelayPanel
        // must return them to the main window, or the link would keep pointing at an object that
        // ends with this test.
        theServerLink().SetReceiver(&dialog);
        return platform::IDOK;
    });
    editors->OnRelayPanel();
    EXPECT_EQ(theServerLink().GetReceiver(), &mainWindow);
}

TEST_F(NavigatorTest, GeneralSheetConfirmedRefreshesTheExtensionRoles)
{
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([](platform::Dialog &d) {
        auto &sheet = static_cast<CCustomPropertysheet &>(d);
        auto *page = show<CPageDerivatiGenerali>(sheet, 1);
        // Entry 2 is extension 42, whose item is 1029. Once the sheet is confirmed, that item must
        // show 485, the picture of a fax that is present, without a refill by the test.
        Editors::choose(page->GetDlgItem(CPageDerivatiGenerali::IDC_FAX), 2); // 42
        confirm(sheet);
    });
    EXPECT_EQ(editors->OnGeneralSheet(), platform::IDOK);
    EXPECT_EQ(navigator->ItemIcon(1029), 485);
}
