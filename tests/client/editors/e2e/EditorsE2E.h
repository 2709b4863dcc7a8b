#pragma once
// The editors against the real Veldmark2 on the substitute exchange: a session of
// the main password for the client's server link, and the exchange's store.
#include "platform/core/ProcessWide.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "model/ConfigModel.h"
#include "pabxsim/SimProgramming.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/ServerE2E.h"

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
