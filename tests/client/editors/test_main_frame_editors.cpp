// The editors in Veldmark2Net's main window: the navigator's folders and items, the
// items' commands in the window's command table, the general sheet opened from the
// navigator, the folders again after a change of the model and of the language.
#include "platform/core/ProcessWide.h"
#include "MainFrameFixture.h"
#include "client/editors/MainFrameEditors.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/shell/MainFrame.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

namespace {

class FrameEditors : public MainFrameFixture
{
protected:
    // Sheets opened while fn runs, by caption; each is cancelled.
    QStringList sheetsOpenedBy(const std::function<void()> &fn)
    {
        QStringList opened;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            opened << d.windowTitle();
            EXPECT_EQ(d.parentWidget(), frame);
            d.SendCommand(platform::IDCANCEL);
        });
        fn();
        return opened;
    }
};

} // namespace

TEST_F(FrameEditors, NavigatorShowsTheFoldersWithTheirPicturesAndItems)
{
    ASSERT_EQ(bar->FolderCount(), 7);
    EXPECT_NE(EditorsOf(*frame), nullptr);
    EXPECT_EQ(bar->ItemCommands(folder("Centralino")), QList<int>({1001, 1002, 1003, 1005, 1006, 1007}));
    EXPECT_EQ(bar->ItemCount(folder("Report")), 8) << "the report windows' folder is still theirs";
    // A new configuration has no board: no line, no extension.
    EXPECT_EQ(bar->ItemCount(folder("Linee esterne")), 0);
    EXPECT_EQ(bar->ItemCount(folder("Interni")), 0);
    bar->SetCurrentFolder(folder("Centralino"));
    snapshot(*frame, "main-window-navigator-centralino");

    // Showing every device refills the folders through the main window.
    ASSERT_TRUE(frame->RouteCommand(32772));
    EXPECT_EQ(bar->ItemCount(folder("Linee esterne")), 3);
    EXPECT_EQ(bar->ItemCount(folder("Interni")), 12);
    EXPECT_EQ(EditorsOf(*frame)->Navigator().ItemIcon(1025), 473);
    // A board that is there: the hardware string tells the window (WM_APP+3).
    theConfigModel().SetParam(125, "1000110000000000000");
    QCoreApplication::processEvents();
    EXPECT_EQ(EditorsOf(*frame)->Navigator().ItemIcon(1025), 472);
    EXPECT_EQ(EditorsOf(*frame)->Navigator().ItemIcon(1028), 476);
    EXPECT_EQ(EditorsOf(*frame)->Navigator().ItemIcon(1030), 477);
    bar->SetCurrentFolder(folder("Interni"));
    snapshot(*frame, "main-window-navigator-interni");
}

TEST_F(FrameEditors, ItemsOpenTheirEditorAndItemsOfLaterEditorsDoNothing)
{
    // The general sheet, from a click and from "Proprietà".
    EXPECT_EQ(sheetsOpenedBy([&] { bar->ClickItem(1001); }), QStringList{"Programmazioni generali del centralino"});
    EXPECT_EQ(sheetsOpenedBy([&] {
                  std::unique_ptr<QMenu> menu(bar->BuildItemMenu(1001));
                  ASSERT_TRUE(menu);
                  platform::FindAction(menu.get(), 10)->trigger();
              }),
              QStringList{"Programmazioni generali del centralino"});
    EXPECT_EQ(theServerLink().GetReceiver(), frame) << "the clock page gave the replies back";

    // Editors of later pieces: listed, disabled, nothing opens.
    // The log and tariff sheet is the main window's own command (it wants the
    // district's prefix).
    theConfigModel().SetParam(1, "02");
    EXPECT_EQ(sheetsOpenedBy([&] { bar->ClickItem(1007); }), QStringList{"Gestione Log e Calcolo Tariffe"});
    EXPECT_EQ(EditorsOf(*frame)->Navigator().ItemMenuMask(1007), 0x01);
    // The reset dialog and the relay panel come with the shell.
    EXPECT_EQ(sheetsOpenedBy([&] { bar->ClickItem(1005); }), QStringList{"Veldmark2Net - Reset"});
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
    EXPECT_EQ(sheetsOpenedBy([&] { bar->ClickItem(1009); }), QStringList{"Pannello di controllo relays"});
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
    for (int id : {1001, 1002, 1003, 1005, 1006, 1008, 1009, 1010, 1013, 1021, 1025, 1028, 1039, 10, 11, 12, 14, 15})
        EXPECT_TRUE(frame->QueryCommand(id).IsEnabled()) << id;
    for (const auto &box : testsupport::messageBoxes())
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(FrameEditors, AChangeOfLanguageTranslatesTheNavigator)
{
    for (const auto &[language, centralino, generale] :
         {std::tuple{"Inglese", "Exchange", "General"}, {"Spagnolo", "Centralita", "General"},
          {"Francese", "Standard", "Général"}}) {
        CLocale::SetProgramDefaults(language, QStringLiteral("LocaleCfg.loc"));
        bar->RemoveAllFolders();
        frame->BuildNavigator();
        EXPECT_EQ(bar->FolderCaption(0), centralino) << language;
        EXPECT_EQ(bar->ItemTexts(0).value(0), generale) << language;
        theServerLink().SetLoggedIn(true);
        theConfigModel().SetShowAllDevices(1);
        frame->OnModelChanged();
        std::unique_ptr<QMenu> menu(bar->BuildItemMenu(1028));
        ASSERT_TRUE(menu);
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text();
        EXPECT_EQ(entries.size(), 4) << language;
        if (QByteArray(language) == "Inglese") {
            EXPECT_EQ(entries.join('|'), "Properties|Send programming data|Read programming data|Copy");
            bar->SetCurrentFolder(4);
            snapshot(*frame, "main-window-navigator-english");
        }
        theServerLink().SetLoggedIn(false);
    }
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
    theConfigModel().SetShowAllDevices(0);
}
