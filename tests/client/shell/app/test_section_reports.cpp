// The section report windows in the program: each opened from its menu command
// and its navigator item, once per kind, in its own window; all of them again in
// another language after the application settings.
#include "Fixture.h"
#include "client/shell/MainMenu.h"
#include "client/views/ConfigCitofonoView.h"
#include "client/views/ConfigIntView.h"
#include "client/views/ConfigLineeView.h"
#include "client/views/ConfigNumerazioneView.h"
#include "client/views/EmergencyNumView.h"
#include "client/views/PrefGestoriView.h"
#include "client/views/SysRubView.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/OutlookBar.h"

#include <functional>

using namespace net;

using namespace platform;

namespace {

struct ReportCase {
    int menuCommand;
    int navigatorCommand;
    int kind;
    const char *title;
    const char *english;
    std::function<bool(CFatherClassView *)> isView;
};

template <typename View>
std::function<bool(CFatherClassView *)> is()
{
    return [](CFatherClassView *v) { return dynamic_cast<View *>(v) != nullptr; };
}

const QList<ReportCase> &reportCases()
{
    static const QList<ReportCase> cases = {
        {ID_REPORT_INTERNI, ID_NAV_REPORT_INTERNI, CFatherClassView::KindConfigInt, "Configurazione interni",
         "Extensions configuration", is<CConfigIntView>()},
        {ID_REPORT_LINEE, ID_NAV_REPORT_LINEE, CFatherClassView::KindConfigLinee, "Configurazione linee",
         "Lines configuration", is<CConfigLineeView>()},
        {ID_REPORT_CITOFONO, ID_NAV_REPORT_CITOFONO, CFatherClassView::KindConfigCitofono, "Configurazione citofono",
         "Intercom configuration", is<CConfigCitofonoView>()},
        {ID_REPORT_NUMERAZIONE, ID_NAV_NUMERAZIONE, CFatherClassView::KindConfigNumerazione, "Numerazione PNC",
         "Numbering plan (PNC)", is<CConfigNumerazioneView>()},
        {ID_REPORT_NUMERI_TELEFONICI, ID_NAV_REPORT_NUMERI, CFatherClassView::KindEmergencyNum,
         "Num. Emergenza/Telegestione", "Emergency/Remote mgmt numbers", is<CEmergencyNumView>()},
        {ID_REPORT_GESTORI, ID_NAV_REPORT_GESTORI, CFatherClassView::KindPrefGestori, "Gestori e prefissi",
         "Providers and prefixes", is<CPrefGestoriView>()},
        {ID_REPORT_RUBRICA, ID_NAV_REPORT_RUBRICA, CFatherClassView::KindSysRub, "Rubrica di sistema",
         "System phone book", is<CSysRubView>()},
    };
    return cases;
}

class SectionReportWindows : public NetApp
{
protected:
    void SetUp() override
    {
        NetApp::SetUp();
        theConfigModel().RestoreSavedValues(0xFFFFFFFFu);
    }
    void TearDown() override
    {
        theCfgIniFile().SetLanguage(QStringLiteral("Italiano"));
        theConfigModel().RestoreSavedValues(0xFFFFFFFFu);
        NetApp::TearDown();
    }
    ChildFrame *childOfKind(int kind)
    {
        ChildFrame *found = nullptr;
        int n = 0;
        for (ChildFrame *child : frame->MDIChildren()) {
            auto *view = dynamic_cast<CFatherClassView *>(child->GetActiveView());
            if (view && view->GetViewKind() == kind) {
                found = child;
                ++n;
            }
        }
        EXPECT_LE(n, 1);
        return found;
    }
};

TEST_F(SectionReportWindows, EachOpensOnceFromItsMenuCommandAndItsNavigatorItem)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    OutlookBar *navigator = frame->Navigator();
    for (const ReportCase &c : reportCases()) {
        SCOPED_TRACE(c.title);
        EXPECT_NE(app->TemplateOfKind(c.kind), nullptr);
        ASSERT_TRUE(frame->RouteCommand(c.menuCommand));
        ChildFrame *child = childOfKind(c.kind);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(c.isView(dynamic_cast<CFatherClassView *>(child->GetActiveView())));
        EXPECT_GT(dynamic_cast<CFatherClassView *>(child->GetActiveView())->topLevelItemCount(), 0);

        frame->RouteCommand(ID_TRAFFIC_MONITOR);
        EXPECT_NE(frame->MDIGetActive(), child);
        navigator->ClickItem(c.navigatorCommand);
        EXPECT_EQ(frame->MDIGetActive(), child);
        EXPECT_TRUE(frame->RouteCommand(c.menuCommand));
        EXPECT_EQ(childOfKind(c.kind), child);
    }
    // Eight reports and the traffic monitor.
    EXPECT_EQ(frame->MDIChildren().size(), reportCases().size() + 1);

    // Closed, the navigator opens it again.
    ChildFrame *lines = childOfKind(CFatherClassView::KindConfigLinee);
    delete lines;
    pump();
    EXPECT_EQ(childOfKind(CFatherClassView::KindConfigLinee), nullptr);
    navigator->ClickItem(ID_NAV_REPORT_LINEE);
    EXPECT_NE(childOfKind(CFatherClassView::KindConfigLinee), nullptr);
}

TEST_F(SectionReportWindows, AllFollowTheLanguageOfTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    for (const ReportCase &c : reportCases())
        ASSERT_TRUE(frame->RouteCommand(c.menuCommand));
    theCfgIniFile().SetLanguage(QStringLiteral("Inglese"));
    frame->RetranslateAllViews();
    for (const ReportCase &c : reportCases()) {
        SCOPED_TRACE(c.title);
        ChildFrame *child = childOfKind(c.kind);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->windowTitle(), QString::fromUtf8(c.english));
        auto *view = dynamic_cast<CFatherClassView *>(child->GetActiveView());
        EXPECT_EQ(view->headerItem()->text(0), QStringLiteral("Code"));
    }
    frame->show();
    ChildFrame *extensions = childOfKind(CFatherClassView::KindConfigInt);
    frame->MDIActivate(extensions);
    extensions->showMaximized();
    pump();
    snapshot(*frame, "CMainFrame_extensions_report_english");

    // The lines in the two other languages.
    ChildFrame *lines = childOfKind(CFatherClassView::KindConfigLinee);
    frame->MDIActivate(lines);
    lines->showMaximized();
    for (const char *language : {"Spagnolo", "Francese"}) {
        theCfgIniFile().SetLanguage(QString::fromUtf8(language));
        frame->RetranslateAllViews();
        pump();
        EXPECT_NE(lines->windowTitle(), QStringLiteral("Configurazione linee"));
        snapshot(*frame, QStringLiteral("CMainFrame_lines_report_%1").arg(language));
    }
}

} // namespace
