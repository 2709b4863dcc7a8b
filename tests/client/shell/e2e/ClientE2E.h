#pragma once
// The configuration client's end-to-end tests: the real Veldmark2 on the substitute
// exchange, no message box left from an earlier test, and the client's own link
// logged in as the login dialog does it.
#include "client/link/ServerLink.h"
#include "client/shell/ConnectDlg.h"
#include "model/ConfigModel.h"
#include "tests/common/ServerE2E.h"

using namespace net;

namespace e2e {

class ClientE2E : public ServerE2E
{
protected:
    void SetUp() override
    {
        ServerE2E::SetUp();
        testsupport::clearMessageBoxes();
    }

    // Connects the client's link and, after stating the identity when one is given,
    // sends the login command as the login dialog builds it, again after the dialog's
    // watchdog time without an answer, until one comes (or the case's bound). On
    // "*PRIMARY#" the model and the link are logged in at level 2. The exchange's
    // answer, or "<no connection>".
    QString LogInLink(const QString &password, const char *identity = nullptr)
    {
        CServerLink &link = theServerLink();
        if (link.CreateAndConnect("127.0.0.1", port) != 1)
            return "<no connection>";
        if (identity)
            link.SendText(QStringLiteral("*IDCL*%1#").arg(QLatin1String(identity)), MSG_SERVER_COMMAND);
        const QString command = QStringLiteral("*PWDP*%1#").arg(password);
        for (;;) {
            link.ClearReplyQueue();
            link.SendText(command, MSG_PABX_TEXT);
            if (!testsupport::waitFor([&] { return link.ReplyCount() > 0; }, CConnectDlg::kLoginTimeoutMs))
                continue;
            QString answer;
            while (link.PopReplyText(answer) && !answer.startsWith('*')) {}
            if (answer == "*PRIMARY#") {
                CConfigModel &model = theConfigModel();
                model.SetLoginCommand(command);
                model.SetAccessLevel(2);
                link.SetLoggedIn(true);
            }
            return answer;
        }
    }
};

} // namespace e2e
