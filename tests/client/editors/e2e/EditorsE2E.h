#pragma once
// The editors against the real Veldmark2 on the substitute exchange: a session of
// the main password for the client's server link, and the exchange's store.
#include "platform/core/ProcessWide.h"
#include "client/editors/MainFrameEditors.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "client/shell/MainFrame.h"
#include "client/shell/NavigatorParts.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "pabxsim/SimProgramming.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/ServerE2E.h"

#include <QCoreApplication>

using namespace net;

class EditorsE2E : public e2e::ServerE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&SetSessionControl> keepSession;

    // Stands in for the main window: a renewed login is cancelled.
    class Session : public CSessionControl
    {
    public:
        void DisconnectFromServer(bool) override { theServerLink().Close(); }
        int ReLogin() override { return 4; }
    };

    void SetUp() override
    {
        e2e::ServerE2E::SetUp();
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        SetSessionControl(&session);
    }
    void TearDown() override
    {
        CServerLink &link = theServerLink();
        if (link.IsConnected())
            link.SendText(QString(), MSG_GOODBYE);
        link.Close();
        link.SetLoggedIn(false);
        e2e::ServerE2E::TearDown();
    }

    // The session a login with the main password leaves. The server takes texts for
    // the exchange only once it has framed it: a first client asks it to.
    void MainPasswordSession()
    {
        std::unique_ptr<e2e::TestClient> first = NewClient();
        first->BecomeConfigClient();
        ASSERT_EQ(first->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        first->SendText(MSG_PABX_TEXT, "*EXIT#");
        ASSERT_TRUE(testsupport::waitFor([&] { return !AnyMainPasswordLogin(); }));
        CServerLink &link = theServerLink();
        ASSERT_EQ(link.CreateAndConnect("127.0.0.1", port), 1);
        link.SendText("*IDCL*ADMIN#", MSG_SERVER_COMMAND);
        link.SetLoggedIn(true);
        CConfigModel &model = theConfigModel();
        model.SetLoginCommand("*PWDP*7482#");
        model.SetAccessLevel(2);
    }
    bool AnyMainPasswordLogin()
    {
        for (int id = 1; id < 255; ++id)
            if (sim->Simulator().GetAccess((unsigned char)id) == pabxsim::AccessPrimary)
                return true;
        return false;
    }
    QString StoreValue(const QString &code, const QString &index = {})
    {
        QString v = "<none>";
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value(code, index, &v); });
        return v;
    }

    Session session;
};

// The same in Veldmark2Net's main window, its editors registered, shown and not at its
// first start; a case sets the file dialogs' answers.
class MainWindowE2E : public EditorsE2E
{
protected:
    platform::ScopedHook<&SetNavigatorPartsFactory> keepNavigatorParts;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

    void SetUp() override
    {
        EditorsE2E::SetUp();
        RegisterConfigurationEditors();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        frame->resize(1000, 700);
        frame->SetFirstStart(false);
        QCoreApplication::processEvents(); // the connection flow's start finds no window to ask over
        frame->show();
    }
    void TearDown() override
    {
        frame->DisconnectFromServer(theServerLink(), true);
        app.reset();
        EditorsE2E::TearDown();
    }

    std::unique_ptr<CVeldmark2NetApp> app;
    CMainFrame *frame = nullptr;
};
