// Every window and message of the configuration client in English, Spanish and
// French: the language is switched as a user switches it (application settings),
// a new configuration is made offline through the connection flow, then every
// command of the menu, every item of the navigator with its menu, the report
// windows and the transfer are reached as a user reaches them and every text they
// show is walked.
#include "platform/core/ProcessWide.h"
#include "tests/client/shell/app/Fixture.h"
#include "tests/common/CaseName.h"
#include "tests/languages/TextWalk.h"

#include "client/calllog/CallLogParts.h"
#include "platform/widgets/DockingBar.h"
#include "client/editors/LogPrinterPage.h"
#include "client/editors/MainFrameEditors.h"
#include "client/shell/CaptionBar.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainMenu.h"
#include "client/shell/PageCfgApp.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/TariffParts.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffSheet.h"
#include "client/tariffs/TariffTransfer.h"
#include "platform/core/Locale.h"
#include "platform/ui/DocView.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/TreePropertySheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

using namespace net;

using namespace platform;

namespace {

// Commands that open no window of their own, or leave the program: not run.
const QSet<int> kNotRun = {
    ID_APP_EXIT, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, ID_FILE_MRU_FILE1 + 3,
    ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_CLIENTS_BAR,
    ID_NAVIGATOR_BAR, ID_SHOW_ALL_DEVICES, ID_PRINT_CONTINUOUS,
    ID_AUDIO_PLAYER,
};

class ClientLanguages : public NetApp, public ::testing::WithParamInterface<const char *>
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&SetNavigatorPartsFactory> keepNavigatorParts;
    platform::ScopedHook<&SetTariffParts> keepTariffParts;
    platform::ScopedHook<&tariffs::SetLogPageFactory> keepLogPage;
    platform::ScopedHook<&SetContinuousPrintViews> keepPrintViews;
    platform::ScopedHook<&SetLogPrinterPageFactory> keepLogPrinterPage;

protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("Veldmark2Net"));
        RegisterConfigurationEditors();
        RegisterCallLog();
        RegisterTariffs();
        NetApp::SetUp();
        frame->show();
    }
    void TearDown() override
    {
        for (ChildFrame *child : frame->MDIChildren())
            delete child;
        NetApp::TearDown();
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
    }
    void switchLanguage(const QString &language)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([language](Dialog &dlg) {
            auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
            auto *page = dynamic_cast<CPageCfgApp *>(sheet.GetActivePage());
            page->Item<QComboBox>(CPageCfgApp::IDC_LANGUAGE)->setCurrentText(language);
            sheet.SendCommand(IDOK);
        });
        ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
    }
    // The report windows a command opened, walked and closed.
    void walkViews(textwalk::Walker &walk, const QString &where)
    {
        pump();
        for (ChildFrame *child : frame->MDIChildren()) {
            walk.Window(where + QStringLiteral(" / ") + textwalk::ClassName(child->widget()), child);
            delete child;
        }
        pump();
    }
};

// On the tariff page, a provider with a table of its own, and the list of known places
// for that table; the sheet then ends with "Annulla".
bool addKnownPlaces(Dialog &d)
{
    auto *sheet = dynamic_cast<PropertySheet *>(&d);
    for (int i = 0; sheet && i < sheet->GetPageCount(); ++i) {
        auto *page = dynamic_cast<CPageFasceProvider *>(sheet->GetPage(i));
        if (!page)
            continue;
        sheet->SetActivePage(i);
        page->Item<QLineEdit>(CPageFasceProvider::IDC_PROVIDER_NAME)->setText(QStringLiteral("Alfa"));
        page->Item<QLineEdit>(CPageFasceProvider::IDC_PROVIDER_PREFIX)->setText(QStringLiteral("1055"));
        page->Item<QAbstractButton>(CPageFasceProvider::IDC_ADD_PROVIDER)->click();
        page->Item<QLineEdit>(CPageFasceProvider::IDC_TABLE_NAME)->setText(QStringLiteral("Beta"));
        page->Item<QAbstractButton>(CPageFasceProvider::IDC_ADD_TABLE)->click();
        page->Item<QAbstractButton>(CPageFasceProvider::IDC_KNOWN)->click();
    }
    return false;
}

// Every command of the menu, each under its menu path.
void commands(QWidget *menu, const QString &path, QList<std::pair<QString, int>> &out)
{
    for (QAction *a : menu->actions()) {
        const QString name = path + textwalk::Normalised(a->text());
        if (QMenu *sub = a->menu())
            commands(sub, name + QStringLiteral(" > "), out);
        else if (const int id = ControlId(a))
            out.append({name, id});
    }
}

} // namespace

TEST_P(ClientLanguages, EveryWindowSpeaksTheLanguage)
{
    const QString language = QString::fromLatin1(GetParam());
    ASSERT_NO_FATAL_FAILURE(switchLanguage(language));
    textwalk::Walker walk(QStringLiteral("LocaleCfg.loc"), language);

    {
        // The connection to a server searched by hand given up, then a new
        // configuration offline, with every right.
        textwalk::Watch watch(walk, QStringLiteral("Connection"));
        int modeDialogs = 0;
        watch.answer = [&](Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                const int choice =
                    ++modeDialogs == 1 ? CConnectModeDlg::IDC_MANUAL_SEARCH : CConnectModeDlg::IDC_NEW_OFFLINE;
                d.Item<QRadioButton>(choice)->setChecked(true);
                d.SendCommand(IDOK);
                return true;
            }
            if (dynamic_cast<CConfigModeDlg *>(&d)) {
                d.SendCommand(IDOK);
                return true;
            }
            return false;
        };
        frame->ConnectionFlow();
        EXPECT_TRUE(watch.Opened().contains("net::CConnectDlg"));
        EXPECT_TRUE(watch.Opened().contains("net::CConfigModeDlg"));
    }
    // An exchange with lines, extensions, an intercom and every device, as its hardware
    // says, reached through a server with every right.
    theConfigModel().SetParam(125, "1110111111111111130");
    frame->OnModelChanged();
    theConfigModel().SetParam(1, "0522"); // the district prefix the tariffs need
    startServer();
    session(2, true);
    frame->UpdateCommandUI();
    frame->ShowControlBar(frame->PrintBar(), true); // "Stampa continua"
    pump();

    walk.Window("CMainFrame", frame);
    walk.Actions("CMainFrame / menu", frame->GetMenu()->actions());
    walk.Actions("CMainFrame / tool bar", frame->ToolBar()->actions());
    OutlookBar *navigator = frame->Navigator();
    for (int f = 0; f < navigator->FolderCount(); ++f) { // painted
        walk.Text("CMainFrame / navigator", navigator->FolderCaption(f));
        for (const QString &item : navigator->ItemTexts(f))
            walk.Text("CMainFrame / navigator", item);
    }

    // Every command of the menu.
    QList<std::pair<QString, int>> menuCommands;
    commands(frame->GetMenu(), QString(), menuCommands);
    // Connecting again ends the session the other commands need: it comes last.
    std::stable_partition(menuCommands.begin(), menuCommands.end(),
                          [](const auto &c) { return c.second != ID_CONNECT; });
    int run = 0;
    for (const auto &[name, id] : menuCommands) {
        frame->UpdateCommandUI();
        if (kNotRun.contains(id) || !frame->QueryCommand(id).IsEnabled())
            continue;
        textwalk::Watch watch(walk, name);
        frame->RouteCommand(id);
        walkViews(walk, name);
        ++run;
    }
    EXPECT_GE(run, 10);

    {
        // A report printed and previewed.
        textwalk::Watch watch(walk, QStringLiteral("Print"));
        ASSERT_TRUE(frame->RouteCommand(ID_REPORT_GENERALE));
        pump();
        frame->UpdateCommandUI();
        for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
            EXPECT_TRUE(frame->RouteCommand(id)) << id;
        EXPECT_TRUE(watch.Opened().contains("QPrintDialog"));
        EXPECT_TRUE(watch.Opened().contains("QPrintPreviewDialog"));
        walkViews(walk, QStringLiteral("Print"));
    }

    // Every item of the navigator, and its menu.
    for (int f = 0; f < navigator->FolderCount(); ++f) {
        navigator->SetCurrentFolder(f);
        for (int id : navigator->ItemCommands(f)) {
            const QString name = QStringLiteral("navigator %1 / item %2").arg(f).arg(id);
            if (QMenu *menu = navigator->BuildItemMenu(id, frame)) {
                walk.Actions(name + QStringLiteral(" / menu"), menu->actions());
                delete menu;
            }
            textwalk::Watch watch(walk, name);
            watch.answer = addKnownPlaces;
            navigator->ClickItem(id);
            walkViews(walk, name);
        }
    }

    {
        // The copy of the tariff file, as the connection flow runs it after a reception.
        textwalk::Watch watch(walk, QStringLiteral("Tariff copy"));
        tariffs::FetchTariffFileFromServer(frame);
        EXPECT_TRUE(watch.Opened().contains("net::CCopiaDlg"));
    }
    {
        // The transfer of the program data, as the connection flow runs it.
        textwalk::Watch watch(walk, QStringLiteral("Transfer"));
        CTransferDlg transfer(frame);
        transfer.SetLoginFirst(false);
        transfer.SetSectionMask(0xFFFFFFFFu);
        transfer.SetDirection(CTransferDlg::Receive);
        transfer.DoModal();
        EXPECT_TRUE(watch.Opened().contains("net::CTransferDlg"));
    }
    EXPECT_GT(walk.TextsSeen(), 1000);
    EXPECT_TRUE(walk.Faults().isEmpty()) << qPrintable(walk.Report());
}

INSTANTIATE_TEST_SUITE_P(Languages, ClientLanguages, ::testing::Values("Inglese", "Spagnolo", "Francese"),
                         testsupport::NameByText());
