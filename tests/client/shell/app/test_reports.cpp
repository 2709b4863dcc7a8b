// The report windows in the program: opened from the menu and the navigator's
// "Report" folder, once per kind; the print pages in the application settings;
// text files opened by the program.
#include "platform/core/ProcessWide.h"
#include "Fixture.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ReportParts.h"
#include "client/views/ConfigView.h"
#include "client/views/TextFileView.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/TreePropertySheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>

using namespace net;

using namespace platform;

namespace {

// Each test starts and ends with the configuration model restored under a full mask (all 32 bits
// set). The model is reached through a global accessor, so a parameter written by one test could
// otherwise be seen by the next.
class Reports : public NetApp
{
protected:
    void SetUp() override
    {
        NetApp::SetUp();
        theConfigModel().RestoreSavedValues(0xFFFFFFFFu);
    }
    void TearDown() override
    {
        // Restored before the base tear-down, mirroring SetUp, where the base goes first.
        theConfigModel().RestoreSavedValues(0xFFFFFFFFu);
        NetApp::TearDown();
    }
    // Counts the windows whose active view is a report view of the given kind. The cast yields
    // null for a missing view or one of another class, and such windows are skipped.
    int childrenOfKind(int kind)
    {
        int n = 0;
        for (ChildFrame *child : frame->MDIChildren())
            if (auto *view = dynamic_cast<CFatherClassView *>(child->GetActiveView()); view && view->GetViewKind() == kind)
                ++n;
        return n;
    }
};

TEST_F(Reports, GeneralReportFromTheMenuAndTheNavigatorOpensOnce)
{
    // A fatal failure inside a helper returns only from that helper; the wrapper makes it stop the
    // test as well. With 2 as first argument the report opens, with 1 further down it must not.
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    ASSERT_TRUE(frame->RouteCommand(ID_REPORT_GENERALE));
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    ChildFrame *general = frame->MDIChildren().first();
    EXPECT_EQ(general->windowTitle(), QStringLiteral("Configurazione generale"));
    ASSERT_NE(dynamic_cast<CConfigView *>(general->GetActiveView()), nullptr);

    // Another window takes the front first, so that finding the report active afterwards proves
    // the navigator raised it.
    frame->RouteCommand(ID_TRAFFIC_MONITOR);
    EXPECT_NE(frame->MDIGetActive(), general);
    // The navigator's item and its "Visualizza" bring the same window to the front.
    OutlookBar *navigator = frame->Navigator();
    navigator->ClickItem(ID_NAV_REPORT_GENERALE);
    EXPECT_EQ(frame->MDIGetActive(), general);
    frame->RouteCommand(ID_TRAFFIC_MONITOR);
    navigator->BuildItemMenu(ID_NAV_REPORT_GENERALE, frame); // a right click makes it the current item
    EXPECT_TRUE(frame->RouteCommand(ID_NAV_VIEW));
    EXPECT_EQ(frame->MDIGetActive(), general);
    EXPECT_EQ(childrenOfKind(CFatherClassView::KindConfig), 1);

    // Closed, "Visualizza" opens it again.
    delete general;
    pump();
    EXPECT_TRUE(frame->RouteCommand(ID_NAV_VIEW));
    // The old pointer dangles after the delete, so the reopened window is found by its kind and
    // not compared with it.
    EXPECT_EQ(childrenOfKind(CFatherClassView::KindConfig), 1);

    // Without the rights to reports nothing opens.
    for (ChildFrame *child : frame->MDIChildren())
        delete child;
    pump();
    ASSERT_NO_FATAL_FAILURE(session(1, true));
    EXPECT_FALSE(frame->RouteCommand(ID_REPORT_GENERALE));
    // The navigator's current item is still the general report, so this tries the second way in;
    // only the absence of a window is checked.
    frame->RouteCommand(ID_NAV_VIEW);
    EXPECT_TRUE(frame->MDIChildren().isEmpty());
}

TEST_F(Reports, WindowsOpenCascadedOverMostOfTheAreaWithTheProgramsIcon)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    frame->show();
    // The sizes below are measured against the viewport, so the test waits until it has a
    // realistic width.
    ASSERT_TRUE(testsupport::waitFor([&] { return frame->MdiClient()->viewport()->width() > 600; }));
    const QSize area = frame->MdiClient()->viewport()->size();
    // QIcon has no equality operator, so icons are compared as images rendered at the same size.
    // The null check that follows matters because two null images would compare equal.
    const QImage programIcon = frame->windowIcon().pixmap(32).toImage();
    ASSERT_FALSE(programIcon.isNull());
    ASSERT_TRUE(frame->RouteCommand(ID_REPORT_GENERALE));
    ASSERT_TRUE(frame->RouteCommand(ID_TRAFFIC_MONITOR));
    ASSERT_TRUE(frame->RouteCommand(ID_REPORT_INTERNI));
    pump();
    const QList<ChildFrame *> children = frame->MDIChildren();
    ASSERT_EQ(children.size(), 3);
    // Starts below zero so that a first window at 0,0 passes; after that each window must lie
    // strictly further right and down than the one before it in the list.
    QPoint previous(-1, -1);
    for (ChildFrame *child : children) {
        SCOPED_TRACE(child->windowTitle().toStdString());
        // The product is taken before the division: a width of 1000 gives 750, whereas 3 / 4 alone
        // is 0 in integers.
        EXPECT_GE(child->width(), area.width() * 3 / 4);
        EXPECT_GE(child->height(), area.height() * 3 / 4);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(child->geometry()));
        EXPECT_GT(child->x(), previous.x()) << "cascaded";
        EXPECT_GT(child->y(), previous.y());
        previous = child->pos();
        EXPECT_EQ(child->windowIcon().pixmap(32).toImage(), programIcon);
    }
    snapshot(*frame, "CMainFrame_three_reports");
}

TEST_F(Reports, NavigatorReportFolderOffersOnlyVisualizza)
{
    OutlookBar *navigator = frame->Navigator();
    const int folder = navigator->FindFolder(QStringLiteral("Report"));
    ASSERT_GE(folder, 0);
    EXPECT_EQ(navigator->ItemTexts(folder),
              QStringList({"Piano di numerazione", "Configurazione generale", "Configurazione interni",
                           "Configurazione linee", "Configurazione citofono", "Rubrica di sistema",
                           "Numeri telefonici", "Gestori"}));
    EXPECT_EQ(navigator->ItemCommands(folder), NavigatorReportCommands());
    // Runs with the flag at 0 and then at 1: the menu must be the same in both cases.
    for (int logged = 0; logged <= 1; ++logged) {
        ASSERT_NO_FATAL_FAILURE(session(2, logged));
        frame->OnModelChanged(); // the folders again
        // Besides returning the menu, this makes the item current, which is what ID_NAV_VIEW acts
        // on after the loop. The unique_ptr frees the menu on each pass.
        std::unique_ptr<QMenu> menu(navigator->BuildItemMenu(ID_NAV_REPORT_INTERNI, frame));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Visualizza"));
    }
    // "Visualizza" opens the current item's report.
    EXPECT_TRUE(frame->RouteCommand(ID_NAV_VIEW));
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    EXPECT_EQ(frame->MDIChildren().first()->windowTitle(), QStringLiteral("Configurazione interni"));
    // Closed so that first() below is the general report.
    delete frame->MDIChildren().first();
    pump();

    frame->show();
    frame->NavigatorBar()->show();
    navigator->SetCurrentFolder(folder);
    frame->RouteCommand(ID_REPORT_GENERALE);
    frame->MDIChildren().first()->showMaximized();
    pump();
    snapshot(*frame, "CMainFrame_config_report");
}

TEST_F(Reports, PrintPagesInTheSettingsSheet)
{
    CCfgIniFile &cfg = theCfgIniFile();
    // Known starting values: the pages must show them, and the box ticked below then turns 0 into
    // 1.
    cfg.compactPrint = 0;
    cfg.linesPerPage = 25;
    cfg.headerPages = 1;
    ASSERT_TRUE(cfg.SetExtensionPrintFilter(QStringLiteral("43")));
    theConfigModel().SetParam(118, QStringLiteral("Ketra Impianti S.r.l."));

    QStringList tree;
    // Answers the modal sheet in the user's place, so it must be installed before the command that
    // opens the sheet. An ASSERT in here leaves only the lambda, and the reference cast throws if
    // another dialog appears.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &dlg) {
        auto &sheet = dynamic_cast<TreePropertySheet &>(dlg);
        // The iterator goes depth first, each parent before its children, which gives the order
        // expected in the list below.
        for (QTreeWidgetItemIterator it(sheet.Tree()); *it; ++it)
            tree << (*it)->text(0);
        sheet.SelectItem(sheet.FindItem(QStringLiteral("Stampe::Generale")));
        auto *general = dynamic_cast<CPrintSetupGeneralPage *>(sheet.GetActivePage());
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->GetDlgItemText(CPrintSetupGeneralPage::IDC_LINE1), QStringLiteral("Ketra Impianti S.r.l."));
        EXPECT_EQ(general->GetDlgItemText(CPrintSetupGeneralPage::IDC_LINES_PER_PAGE), QStringLiteral("25"));
        EXPECT_EQ(general->Item<QComboBox>(CPrintSetupGeneralPage::IDC_HEADER_PAGES)->currentIndex(), 1);
        general->Item<QCheckBox>(CPrintSetupGeneralPage::IDC_COMPACT)->setChecked(true);
        general->Item<QLineEdit>(CPrintSetupGeneralPage::IDC_LINE3)->setText(QStringLiteral("Reggio Emilia"));
        snapshot(sheet, "ConfigurazioneApplicativo_StampeGenerale");

        // The page is changed before OK, so the checks after the sheet also show that edits on the
        // first page survive the switch.
        sheet.SelectItem(sheet.FindItem(QStringLiteral("Stampe::Dati di programmazione")));
        auto *program = dynamic_cast<CPrintSetupProgramPage *>(sheet.GetActivePage());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->Item<QComboBox>(CPrintSetupProgramPage::IDC_EXTENSION_FILTER)->currentText(),
                  QStringLiteral("43"));
        program->Item<QComboBox>(CPrintSetupProgramPage::IDC_LINE_FILTER)->setCurrentText(QStringLiteral("81"));
        sheet.SendCommand(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_APP_SETTINGS));
    EXPECT_EQ(tree, (QStringList{"Applicativo", "Stampe", "Generale", "Dati di programmazione"}));
    EXPECT_EQ(cfg.compactPrint, 1);
    // Shown on the page but not edited, so OK must write back the same value.
    EXPECT_EQ(cfg.linesPerPage, 25);
    EXPECT_EQ(cfg.GetExtensionPrintFilter(), QStringLiteral("43"));
    EXPECT_EQ(cfg.GetLinePrintFilter(), QStringLiteral("81"));
    EXPECT_EQ(theConfigModel().GetParam(120).GetValue(), QStringLiteral("Reggio Emilia"));
    EXPECT_EQ(theConfigModel().GetParam(118).GetValue(), QStringLiteral("Ketra Impianti S.r.l."));
    // The fixture's own TearDown restores the configuration model, not these settings, so the test
    // resets them itself.
    cfg.compactPrint = 0;
    cfg.SetExtensionPrintFilter(QString());
    cfg.SetLinePrintFilter(QString());
}

TEST_F(Reports, TextFilesOpenInTheirWindow)
{
    const QString path = testsupport::tempRoot() + "/note.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two lines ending in CR LF must give exactly two entries: no stray carriage return, and no
    // empty third line after the last break.
    file.write("Impianto di prova\r\nRiga due\r\n");
    // Closing flushes the buffered text to disk before the program reads it.
    file.close();
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(frame->MDIChildren().size(), 1);
    auto *view = dynamic_cast<CTextFileView *>(frame->MDIChildren().first()->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<CTextFileDoc *>(view->GetDocument())->GetLines(),
              QStringList({"Impianto di prova", "Riga due"}));
    EXPECT_EQ(app->m_pTextFileTemplate->defaultExtension, QStringLiteral("txt"));
    EXPECT_EQ(app->RecentFiles().At(0), path);
    // A text window has no report kind: the walk over report views passes it by.
    EXPECT_FALSE(frame->ActivateViewOfKind(CFatherClassView::KindNone));
    // Nothing is checked afterwards; the call only has to get through with a text window open.
    frame->RetranslateAllViews();
}

} // namespace
