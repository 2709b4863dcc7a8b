#pragma once
// The configuration client's application and main window, built as the program
// builds them, with manual timers, answered message boxes and dialogs, and a
// stand-in server when a test needs one.
#include "platform/core/ProcessWide.h"
#include "tests/common/FakeServer.h"
#include "client/shell/MainFrame.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

class NetApp : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

    void SetUp() override
    {
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        frame->resize(1000, 700);
        QCoreApplication::processEvents(); // the start of the connection flow
    }
    void TearDown() override
    {
        CServerLink &link = theServerLink();
        link.Close();
        link.SetLoggedIn(false);
        app.reset();
    }

    // A session as the connection flow leaves it: the link connected to the
    // stand-in server (when there is one), the login's level applied.
    void session(int level, bool loggedIn)
    {
        CServerLink &link = theServerLink();
        if (server && !link.IsConnected()) {
            ASSERT_EQ(link.CreateAndConnect("127.0.0.1", server->Port()), 1);
            ASSERT_TRUE(testsupport::waitFor([&] { return server->HasClient(); }));
        }
        theConfigModel().SetAccessLevel(level);
        link.SetLoggedIn(loggedIn);
        frame->ApplyAccessLevel(level);
        frame->UpdateStatusIcons();
        frame->UpdateCommandUI();
    }
    void startServer()
    {
        server = std::make_unique<FakeServer>();
        ASSERT_TRUE(testsupport::waitFor([&] { return server->Port() != 0; }));
    }
    QAction *menuItem(int id) const { return platform::FindAction(frame->GetMenu(), id); }
    // Runs pending posted messages (WM_APP+n) and deferred deletions.
    static void pump()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<CVeldmark2NetApp> app;
    CMainFrame *frame = nullptr;
};
