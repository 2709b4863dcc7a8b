// Every window and message of the lamp-field monitor in English, Spanish and French:
// connected to a stand-in server, the language is switched as a user switches it
// (the settings sheet), then each window, menu, tooltip and message is reached the
// way a user reaches it and every text it shows is walked.
#include "tests/languages/TextWalk.h"
#include "tests/common/CaseName.h"
#include "tests/monitor/windows/Fixture.h"

#include "monitor/windows/LampFieldBar.h"
#include "platform/core/Locale.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/ReadDataDlg.h"
#include "monitor/windows/SettingsSheet.h"

#include <QComboBox>
#include <QPushButton>

using namespace monitor;

namespace {

class MonitorLanguages : public MonitorWindows, public ::testing::WithParamInterface<const char *>
{
public:
    using MonitorWindows::frame;
    using MonitorWindows::monitor;
    using MonitorWindows::server;

protected:
    void TearDown() override
    {
        MonitorWindows::TearDown();
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleClp.loc"));
    }
    void switchLanguage(const QString &language)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([language](platform::Dialog &d) {
            auto &sheet = dynamic_cast<CCustomPropertysheet &>(d);
            QComboBox *combo = sheet.GetPage(0)->Item<QComboBox>(CPageDimIcon::IDC_LANGUAGE);
            combo->setCurrentIndex(combo->findText(language));
            sheet.SendCommand(platform::IDOK);
        });
        frame->ShowSettings(frame.get());
        QCoreApplication::processEvents();
    }
};

// The monitor's windows and messages, each reached as a user reaches it. A new window
// gets its line here.
const struct {
    const char *name;
    void (*open)(MonitorLanguages &t, textwalk::Watch &watch);
} kWindows[] = {
    {"Settings", [](MonitorLanguages &t, textwalk::Watch &) { t.frame->ShowSettings(t.frame.get()); }},
    {"About", [](MonitorLanguages &t, textwalk::Watch &) {
         platform::FindAction(&t.frame->SystemMenu(), CMainFrame::ID_APP_ABOUT)->trigger();
     }},
    // The connection's dialogs, as the flow at start shows them.
    {"Connection mode",
     [](MonitorLanguages &t, textwalk::Watch &watch) {
         CConnectModeDlg dlg(t.frame.get());
         dlg.Create();
         watch.Walk(&dlg);
     }},
    {"Server address",
     [](MonitorLanguages &t, textwalk::Watch &watch) {
         for (auto mode : {CServerAddressDlg::SearchLocal, CServerAddressDlg::SearchManual}) {
             CServerAddressDlg dlg(t.monitor->link, t.frame.get());
             dlg.SetSearchMode(mode);
             dlg.Create();
             watch.Walk(&dlg);
             if (mode == CServerAddressDlg::SearchManual) {
                 dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->setEditText(QString());
                 dlg.Item<QPushButton>(platform::IDOK)->click(); // no address
                 dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->setEditText(QStringLiteral("127.0.0.17482"));
                 dlg.Item<QPushButton>(platform::IDOK)->click(); // no address either
             }
         }
         t.monitor->link.SetServerWindow(t.frame.get());
     }},
    {"Reading",
     [](MonitorLanguages &t, textwalk::Watch &watch) {
         CReadDataDlg dlg(t.monitor->link, t.monitor->store, t.frame.get(), t.frame.get());
         dlg.Create();
         watch.Walk(&dlg);
         ASSERT_TRUE(testsupport::waitFor([&] { return !dlg.isVisible(); }));
         t.monitor->link.SetReplyWindow(t.frame.get());
     }},
    {"Server closed", [](MonitorLanguages &t, textwalk::Watch &) { t.frame->OnServerClosed(0); }},
};

} // namespace

TEST_P(MonitorLanguages, EveryWindowSpeaksTheLanguage)
{
    OpenFrame();
    ASSERT_TRUE(Connect());
    frame->LampBar()->show();
    frame->CallsBar()->show();
    frame->LampBar()->Relayout();
    const QString language = QString::fromLatin1(GetParam());
    switchLanguage(language);
    textwalk::Walker walk(QStringLiteral("LocaleClp.loc"), language);

    walk.Window("CMainFrame", frame.get());
    walk.Actions("CMainFrame / system menu", frame->SystemMenu().actions());
    // Painted: the lamps' and the tiles' tooltips.
    for (const platform::TooltipTools::Tool &tool : frame->LampBar()->Wnd()->Field().Tools().Tools())
        walk.Text("CLampFieldBar / lamp tooltips", tool.text);
    for (const platform::TooltipTools::Tool &tool : frame->View()->Panel().Tools().Tools())
        walk.Text("CVeldmark6LampView / tile tooltips", tool.text);
    for (const auto &w : kWindows) {
        textwalk::Watch watch(walk, QString::fromLatin1(w.name));
        w.open(*this, watch);
        EXPECT_FALSE(watch.Opened().isEmpty()) << w.name << " opened nothing";
    }
    EXPECT_GT(walk.TextsSeen(), 60);
    EXPECT_TRUE(walk.Faults().isEmpty()) << qPrintable(walk.Report());
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorLanguages, ::testing::Values("Inglese", "Spagnolo", "Francese"),
                         testsupport::NameByText());
