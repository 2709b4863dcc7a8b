#pragma once
// A stand-in server, manual timers, answered message boxes and a session control
// that records what the dialogs ask of the main window.
#include "platform/core/ProcessWide.h"
#include "tests/common/FakeServer.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "client/shell/MainFrame.h"
#include "client/shell/Veldmark2NetApp.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

class RecordingSession : public CSessionControl
{
public:
    void DisconnectFromServer(bool goodbye) override
    {
        ++disconnects;
        if (goodbye && theServerLink().IsConnected())
            theServerLink().SendText(QString(), MSG_GOODBYE);
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
    }
    int ReLogin() override
    {
        ++reLogins;
        return reLoginLevel;
    }
    int disconnects = 0;
    int reLogins = 0;
    int reLoginLevel = 4;
};

inline void useClientPictures()
{
    Q_INIT_RESOURCE(Veldmark2Net);
    platform::SetIconResourcePrefix(QStringLiteral(":/Veldmark2Net/icons/"));
}

class ConnectionFixture : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&SetSessionControl> keepSession;

    void SetUp() override
    {
        useClientPictures();
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        SetSessionControl(&session);
        server = std::make_unique<FakeServer>();
        ASSERT_TRUE(testsupport::waitFor([&] { return server->Port() != 0; }));
        theCfgIniFile().serverPort = server->Port();
        CConfigModel &model = theConfigModel();
        model.RestoreSavedValues(0xFFFFFFFFu);
        model.SetAllModified(false);
        model.SetAccessLevel(4);
        model.SetLoginExtension(QString());
        g_configModified = 0;
    }
    void TearDown() override
    {
        CServerLink &link = theServerLink();
        link.Close();
        link.SetLoggedIn(false);
        link.SetReceiver(nullptr);
    }

    // The session a login with the main password leaves.
    void loggedIn(int level = 2, const QString &command = "*PWDP*1234#")
    {
        CServerLink &link = theServerLink();
        ASSERT_EQ(link.CreateAndConnect("127.0.0.1", server->Port()), 1);
        ASSERT_TRUE(testsupport::waitFor([&] { return server->HasClient(); }));
        link.SetLoggedIn(true);
        theConfigModel().SetAccessLevel(level);
        theConfigModel().SetLoginCommand(command);
    }
    int received(int type) const
    {
        int n = 0;
        for (const auto &r : server->received)
            n += r.type == type ? 1 : 0;
        return n;
    }

    RecordingSession session;
    std::unique_ptr<FakeServer> server;
};

// The whole client over the fake server: its application object and main window.
class ClientFixture : public ConnectionFixture
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

    void SetUp() override
    {
        ConnectionFixture::SetUp();
        SetSessionControl(nullptr);
        app = std::make_unique<net::CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        theServerLink().Close();
        app.reset();
        ConnectionFixture::TearDown();
    }

    std::unique_ptr<net::CVeldmark2NetApp> app;
    net::CMainFrame *frame = nullptr;
};
