#pragma once
// The server's window over a real core whose serial link is a stand-in: timers of
// the window are manual, the notification area exists unless a test says otherwise,
// and modal dialogs go to a responder.
#include "platform/core/ProcessWide.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowTimers.h"
#include "server/CoreHost.h"
#include "server/ServerCore.h"
#include "server/windows/ServerDlg.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"
#include "tests/server/Fakes.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace server;

class ServerWindow : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;

    void SetUp() override
    {
        platform::TrayIcon::SetAvailableForTests(trayAvailable);
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        // As the start does: a close saves only items that were loaded.
        core.DataItems().Load();
    }
    void TearDown() override
    {
        dlg.reset();
        platform::TrayIcon::SetAvailableForTests(-1);
    }
    // Builds and opens the window; it posts itself into the tray.
    void open()
    {
        dlg = std::make_unique<CServerDlg>(core, link);
        dlg->AttachHost(host);
        dlg->Start();
        ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Tray().IsShown() || !trayAvailable; }));
    }
    void restore()
    {
        dlg->OnCommand(CServerDlg::ID_SHOW);
        ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isVisible() && !dlg->isMinimized(); }));
    }
    FakeClient *addClient(const QByteArray &name, const QByteArray &identity)
    {
        auto client = std::make_unique<FakeClient>();
        FakeClient *raw = client.get();
        raw->m_name = name;
        raw->m_identity = identity;
        raw->m_address = "192.168.001.010";
        core.AddClient(std::move(client));
        return raw;
    }
    // The core's wait on the line ends now rather than when its timer would fire.
    void endLineWait()
    {
        ASSERT_TRUE(host.IsTimerActive(CServerCore::TimerLinkWait));
        host.KillTimer(CServerCore::TimerLinkWait);
        core.OnTimer(CServerCore::TimerLinkWait);
    }
    // A dialog answered by the responder: fn runs on the dialog, which is then closed
    // by the responder's return.
    void answerNextDialogs(platform::Dialog::ModalResponder fn) { platform::Dialog::SetModalResponder(std::move(fn)); }

    int trayAvailable = 1;
    FakeLink link;
    CServerCoreHost host{[this](int id) { core.OnTimer(id); }};
    CServerCore core{&link, &host};
    std::unique_ptr<CServerDlg> dlg;
};
