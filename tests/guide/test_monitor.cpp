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

#include "monitor/CallsPanel.h"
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

// The two windows of the connection, in the order they open, with the texts the
// step names in each.
const guide::Text kModeTexts[] = {
    {8, "Connetti al centralino collegato al tuo PC", "CConnectModeDlg", CConnectModeDlg::IDC_LOCAL},
    {8, "Conferma", "CConnectModeDlg", platform::IDOK},
};
const guide::Text kAddressTexts[] = {
    {8, "Indirizzo", "CServerAddressDlg", CServerAddressDlg::IDC_ADDRESS_LABEL},
    {8, "Password", "CServerAddressDlg", CServerAddressDlg::IDC_PASSWORD_LABEL},
    {8, "Conferma", "CServerAddressDlg", platform::IDOK},
};
// The check boxes' texts are labels of their own beside them.
const guide::Text kSettingsTexts[] = {
    {8, "Mostra pannello dispositivi", "CPageDimIcon", 1038},
    {8, "Mostra pannello chiamate", "CPageDimIcon", CPageDimIcon::IDC_CALLS_LABEL},
};

// The picture's moment: 81 talking with 42, which offers the call to 44; 45 out on
// 82; 83 with 41 all along.
constexpr qint64 kDemoMoment = 20000;
// The lamps the demonstration's steps change up to then, as the monitor shows them
// once those of each moment have come.
struct DemoLamps {
    qint64 atMs;
    QList<QPair<int, int>> states; // device, lamp state
};
const DemoLamps kDemoLamps[] = {
    {1000, {{0x51, LAMP_RED}, {0xB2, LAMP_BLINKING}, {0xB3, LAMP_BLINKING}, {0xB4, LAMP_BLINKING}}},
    {6000, {{0x51, LAMP_RED_TIMED}, {0xB2, LAMP_RED_TIMED}, {0xB3, LAMP_IDLE}, {0xB4, LAMP_IDLE}}},
    {12000, {{0xB5, LAMP_RED}}},
    {15000, {{0xB5, LAMP_RED_TIMED}, {0x52, LAMP_RED_TIMED}}},
    {kDemoMoment, {{0xB4, LAMP_GREEN}}},
};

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
    // The monitor starts with the demonstration.
    ASSERT_NO_FATAL_FAILURE(guide::PlayDemo(*sim, 0));
    // What the run command writes into the monitor's profile.
    platform::Profile("Veldmark2Lamp").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    platform::Profile("Veldmark2Lamp").WriteProfileString("CONFIGURATION", "SERVERNAME", "127.0.0.1");

    frame = std::make_unique<CMainFrame>(*monitor);
    ASSERT_TRUE(frame->OnCreate());
    QCoreApplication::removePostedEvents(frame.get(), platform::AppMessageEvent::eventType());
    frame->resize(760, 560);
    frame->show();
    QString shown;
    QList<QStringList> opened; // the texts the step names, window by window as they opened
    const auto seen = [&](const auto &rows, platform::Dialog &d) {
        EXPECT_TRUE(
            walk.Matches({8, "Veldmark2Lamp - Connessione al server", "connection window", 0}, d.windowTitle()));
        QStringList texts;
        for (const guide::Text &row : rows) {
            EXPECT_TRUE(walk.Matches(row, d));
            texts << QString::fromUtf8(row.text);
        }
        opened << texts;
    };
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                seen(kModeTexts, d);
                d.SendCommand(platform::IDOK);
                return;
            }
            if (auto *server = dynamic_cast<CServerAddressDlg *>(&d)) {
                seen(kAddressTexts, d);
                shown = server->Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentText();
                server->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD)->setText(QStringLiteral("7482"));
                d.SendCommand(platform::IDOK);
            }
            EXPECT_TRUE(waitFor([&] { return !d.isVisible(); }, testsupport::kUntilTheBound)) << "the dialog ended";
        });
        ASSERT_EQ(frame->OnStartConnection(), 1);
    }
    ASSERT_TRUE(monitor->link.IsStatusAccepted());
    EXPECT_EQ(shown, "127.0.0.1") << "the dialog shows where it connects";
    // The guide follows the windows: the mode first, then the address and the password.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(guide::InWindowOrder(8, opened));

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
    ASSERT_TRUE(waitFor([&] { return monitor->settings.callsPanelMode == 1; }, testsupport::kUntilTheBound));
    Settings([&](platform::Dialog &, CPageDimIcon &page) {
        EXPECT_TRUE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_PANEL)->isEnabled());
        page.Item<QCheckBox>(CPageDimIcon::IDC_CALLS_PANEL)->setChecked(true);
    });
    EXPECT_TRUE(frame->CallsBar()->isVisible());

    // The demonstration's seconds up to its twentieth: each second's steps, and once
    // the monitor has what they changed, its clock's tick (which draws the tiles).
    for (qint64 at = 1000; at <= kDemoMoment; at += 1000) {
        ASSERT_NO_FATAL_FAILURE(guide::PlayDemo(*sim, at, at - 1000));
        for (const DemoLamps &lamps : kDemoLamps) {
            if (lamps.atMs != at)
                continue;
            for (const auto &[code, state] : lamps.states)
                ASSERT_TRUE(waitFor([&] { return Device(code)->GetLampState() == state; }, testsupport::kUntilTheBound))
                    << "device " << std::hex << code << std::dec << " at " << at
                    << " ms: " << Device(code)->GetLampState();
        }
        frame->View()->Timers().Fire(CCallsPanel::TimerTick);
    }
    // The demonstration's twentieth second on the lamps and in the panel.
    ASSERT_TRUE(waitFor(
        [&] {
            return Device(0xB1)->GetLampState() == LAMP_RED_TIMED && Device(0x53)->GetLampState() == LAMP_RED_TIMED
                && Device(0x51)->GetLampState() == LAMP_RED_TIMED && Device(0xB5)->GetLampState() == LAMP_RED_TIMED
                && Device(0x52)->GetLampState() == LAMP_RED_TIMED && Device(0xB4)->GetLampState() == LAMP_GREEN;
        },
        testsupport::kUntilTheBound));
    ASSERT_TRUE(
        waitFor([&] { return frame->CallsBar()->List()->topLevelItemCount() > 0; }, testsupport::kUntilTheBound));
    // The calls' times on the tiles ("Visualizza durata della chiamata"), both ends of a
    // call alike, in the monitor's seconds since the call began: 83 with 41 all along,
    // 81 with 42 from the sixth second, 45 on 82 from the fifteenth, 44 offered the
    // call in the twentieth.
    EXPECT_EQ(monitor->settings.callerDisplayDetail, 1);
    const QList<QPair<int, QString>> times = {{0x53, "00:00:20"}, {0xB1, "00:00:20"}, {0x51, "00:00:15"},
                                              {0xB2, "00:00:15"}, {0x52, "00:00:06"}, {0xB5, "00:00:06"},
                                              {0xB4, "00:00:01"}};
    for (const auto &[code, time] : times)
        EXPECT_EQ(Device(code)->GetElapsed().toString(QStringLiteral("hh:mm:ss")), time)
            << "device " << std::hex << code;
    // 42's tile shows the call it offers to 44, as the end of a status dump draws it.
    ASSERT_TRUE(waitFor([&] { return Device(0xB2)->GetWaiting(0) == 0xB4; }, testsupport::kUntilTheBound));
    frame->View()->Panel().RedrawCalls();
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
