// docs/guide.md's step 8 in Veldmark2Lamp, on the demonstration's exchange behind the
// real Veldmark2: the texts the guide names against the windows' own, the calls
// panel greyed out until Veldmark2Net's "Campo lampade" lets the lamp fields show
// callers (the server keeps that, not the exchange), and the guide's picture of the
// demonstration's twentieth second.
#include "platform/core/ProcessWide.h"
#include "tests/common/GuideText.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/Snapshot.h"
#include "tests/guide/GuideWalk.h"
#include "tests/monitor/windows/WindowsSetUp.h"

#include "monitor/LampMonitor.h"
#include "monitor/windows/ConnectModeDlg.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "monitor/windows/SettingsSheet.h"
#include "platform/core/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

using namespace monitor;

using testsupport::waitFor;

namespace {

const guide::Text kModeTexts[] = {
    {8, "Connetti al centralino collegato al tuo PC", "CConnectModeDlg", CConnectModeDlg::IDC_LOCAL},
    {8, "Conferma", "CConnectModeDlg", platform::IDOK},
};
// The check boxes' texts are labels of their own beside them.
const guide::Text kSettingsTexts[] = {
    {8, "Mostra pannello dispositivi", "CPageDimIcon", 1038},
    {8, "Mostra pannello chiamate", "CPageDimIcon", CPageDimIcon::IDC_CALLS_LABEL},
};

// The picture's moment: 81 talking with 42, which offers the call to 44; 45 out on
// 82; 83 with 41 all along.
constexpr qint64 kDemoMoment = 20000;

class GuideMonitorWalk : public e2e::ServerE2E
{
    monitortest::WindowHooks hooks;

protected:
    void SetUp() override
    {
        e2e::ServerE2E::SetUp();
        testsupport::clearMessageBoxes();
        CServerAddressDlg::Environment env;
        env.startServer = [] {}; // the run command started it
        monitortest::SetUpWindows(env);
    }
    void TearDown() override
    {
        monitortest::TearDownWindows(frame, monitor);
        e2e::ServerE2E::TearDown();
    }

    // Opens "Impostazioni"; fn sees its first page, which is then confirmed.
    void Settings(const std::function<void(platform::Dialog &, CPageDimIcon &)> &fn)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            auto *page = dynamic_cast<CPageDimIcon *>(sheet->GetActivePage());
            ASSERT_NE(page, nullptr);
            fn(d, *page);
            d.SendCommand(platform::IDOK);
        });
        frame->ShowSettings(frame.get());
        QCoreApplication::processEvents();
    }
    CLampDevice *Device(int code) { return monitor->table.Lookup(static_cast<unsigned char>(code)); }

    std::unique_ptr<CLampMonitor> monitor = std::make_unique<CLampMonitor>();
    std::unique_ptr<CMainFrame> frame;
    guide::Walk walk;
};

} // namespace

TEST_F(GuideMonitorWalk, StepEightOnTheDemonstrationsExchange)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(guide::PlayDemo(*sim, kDemoMoment));
    // What the run command writes into the monitor's profile.
    platform::Profile("Veldmark2Lamp").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    platform::Profile("Veldmark2Lamp").WriteProfileString("CONFIGURATION", "SERVERNAME", "127.0.0.1");

    frame = std::make_unique<CMainFrame>(*monitor);
    ASSERT_TRUE(frame->OnCreate());
    QCoreApplication::removePostedEvents(frame.get(), platform::AppMessageEvent::eventType());
    frame->resize(760, 560);
    frame->show();
    QString shown;
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                for (const guide::Text &row : kModeTexts)
                    EXPECT_TRUE(walk.Matches(row, d));
                d.SendCommand(platform::IDOK);
                return;
            }
            if (auto *server = dynamic_cast<CServerAddressDlg *>(&d)) {
                EXPECT_TRUE(walk.Matches({8, "Conferma", "CServerAddressDlg", platform::IDOK}, d));
                shown = server->Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentText();
                server->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD)->setText(QStringLiteral("7482"));
                d.SendCommand(platform::IDOK);
            }
            waitFor([&] { return !d.isVisible(); }, 60000);
        });
        ASSERT_EQ(frame->OnStartConnection(), 1);
    }
    ASSERT_TRUE(monitor->link.IsStatusAccepted());
    EXPECT_EQ(shown, "127.0.0.1") << "the dialog shows where it connects";

    // As the demonstration leaves it: the lamps may be shown, the calls panel not.
    EXPECT_EQ(monitor->settings.callsPanelMode, 0);
    Settings([&](platform::Dialog &d, CPageDimIcon &page) {
        EXPECT_TRUE(walk.Matches({8, "Impostazioni", "settings sheet", 0}, d.windowTitle()));
        for (const guide::Text &row : kSettingsTexts)
            EXPECT_TRUE(walk.Matches(row, page));
        EXPECT_FALSE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_PANEL)->isEnabled());
        page.Item<QCheckBox>(CPageDimIcon::IDC_LAMP_PANEL)->setChecked(true);
    });
    EXPECT_TRUE(frame->LampBar()->isVisible());
    EXPECT_FALSE(frame->CallsBar()->isVisible());

    // Veldmark2Net's "Campo lampade", "Visualizza numero chiamante" with the call's
    // duration, as it sends it (the client's walk sends it from the sheet): the
    // running monitor follows.
    auto configurator = NewClient();
    ASSERT_TRUE(configurator->SendText(MSG_MONITORED_COMMAND, "*PARCL*11#"));
    ASSERT_TRUE(waitFor([&] { return monitor->settings.callsPanelMode == 1; }, 20000));
    Settings([&](platform::Dialog &, CPageDimIcon &page) {
        EXPECT_TRUE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_PANEL)->isEnabled());
        page.Item<QCheckBox>(CPageDimIcon::IDC_CALLS_PANEL)->setChecked(true);
    });
    EXPECT_TRUE(frame->CallsBar()->isVisible());

    // The demonstration's twentieth second on the lamps and in the panel.
    ASSERT_TRUE(waitFor(
        [&] {
            return Device(0xB1)->GetLampState() == LAMP_RED_TIMED && Device(0x53)->GetLampState() == LAMP_RED_TIMED
                && Device(0x51)->GetLampState() == LAMP_RED_TIMED && Device(0xB5)->GetLampState() == LAMP_RED_TIMED
                && Device(0x52)->GetLampState() == LAMP_RED_TIMED && Device(0xB4)->GetLampState() == LAMP_GREEN;
        },
        20000));
    ASSERT_TRUE(waitFor([&] { return frame->CallsBar()->List()->topLevelItemCount() > 0; }, 20000));
    frame->View()->Timers().Fire(CCallsPanel::TimerTick);
    frame->LampBar()->Wnd()->Timers().Fire(CLampField::kBlinkTimer);
    snapshot(*frame, "guide-monitor");

    // Nothing step 8 names that no window showed; Veldmark2Net's texts are the client's walk's.
    const QStringList clientTexts = {"Configurazione",
                                     "Configurazione Applicativo",
                                     "Campo lampade",
                                     "Numero chiamante",
                                     "Visualizza numero chiamante",
                                     "Visualizza ma nascondi ultime 3 cifre",
                                     "Visualizza durata della chiamata",
                                     "OK"};
    EXPECT_EQ(walk.Unmatched(8, clientTexts), QStringList()) << "named in step 8, shown by no window";
}
