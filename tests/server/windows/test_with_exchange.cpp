// The window of the real server on the substitute exchange over a pseudo-terminal:
// what the user sees follows the link, and closing the window quits the server.
#include "tests/server/windows/Fixture.h"

#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/Profile.h"
#include "server/ServerApp.h"

#include <QPushButton>

using namespace server;

using namespace platform;

TEST(ServerWindowOnTheExchange, FindsTheExchangeAtStartAndClosesTheServer)
{
    TrayIcon::SetAvailableForTests(1);
    pabxsim::SimRunner sim;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    qputenv("VELDMARK_SERIAL_PORTS", sim.SlavePath().toLocal8Bit());
    const quint16 port = pabxsim::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);

    {
        CServerApp app;
        CServerDlg window(app);
        window.Create();
        app.Start();
        EXPECT_EQ(app.Core().ListeningPort(), port);
        // The start-up search asks COM1, the exchange answers: connected.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
        EXPECT_FALSE(window.GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
        EXPECT_EQ(Profile("Veldmark2").GetProfileInt("CONFIGURATION", "COMPORT", -1), 1);
        EXPECT_TRUE(testsupport::messageBoxes().isEmpty());

        // Disconnect from the window, then close it from the tray.
        window.Item<QPushButton>(CServerDlg::IDC_CONNECT)->click();
        EXPECT_FALSE(app.Link().IsOpen());
        EXPECT_EQ(window.GetDlgItemText(CServerDlg::IDC_CONNECT), "Connetti");
        EXPECT_TRUE(window.GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
        window.SendCommand(CServerDlg::ID_CLOSE);
        ASSERT_TRUE(testsupport::waitFor([&] { return app.HasQuit(); }));
        EXPECT_FALSE(window.IsRunning());
        EXPECT_FALSE(window.Tray().IsShown());
        EXPECT_EQ(app.Core().ListeningPort(), 0);
    }
    sim.Stop();
    qunsetenv("VELDMARK_SERIAL_PORTS");
    TrayIcon::SetAvailableForTests(-1);
}
