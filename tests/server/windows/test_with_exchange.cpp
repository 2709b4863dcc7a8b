// The window of the real server on the substitute exchange over a pseudo-terminal:
// what the user sees follows the link, and closing the window quits the server.
#include "tests/server/windows/Fixture.h"

#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/Profile.h"
#include "platform/core/MessageBox.h"
#include "server/ServerApp.h"
#include "wire/ServerMessage.h"

#include <QPushButton>
#include <QTcpSocket>

using namespace server;

using namespace platform;

// The substitute exchange as the server's only port, and a free TCP port in the profile.
class ServerWindowOnTheExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TrayIcon::SetAvailableForTests(1);
        QString error;
        ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
        qputenv("VELDMARK_SERIAL_PORTS", sim.SlavePath().toLocal8Bit());
        port = pabxsim::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    }
    void TearDown() override
    {
        sim.Stop();
        qunsetenv("VELDMARK_SERIAL_PORTS");
        TrayIcon::SetAvailableForTests(-1);
    }
    pabxsim::SimRunner sim;
    quint16 port = 0;
};

TEST_F(ServerWindowOnTheExchange, FindsTheExchangeAtStartAndClosesTheServer)
{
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
}

// Closing the window with a client connected asks first; the client is served while
// the question is open, and what it was last answered is what the file holds after
// "Sì". Once the question is answered, nothing more is answered.
TEST_F(ServerWindowOnTheExchange, ClosingAsksFirstAndSavesWhatTheClientsWereLastAnswered)
{
    QTcpSocket client;
    ServerMessageReader reader;
    QList<QByteArray> answers;
    auto command = [&](const QByteArray &text) {
        ServerMessage m;
        ServerMessage::MakeText(MSG_SERVER_COMMAND, text, &m);
        client.write(m.Encode());
        client.flush();
    };
    auto answered = [&](int count) {
        return testsupport::waitFor(
            [&] {
                const QByteArray bytes = client.readAll();
                reader.Append(bytes.constData(), bytes.size());
                ServerMessage m;
                while (reader.Next(&m))
                    if (m.type == MSG_SERVER_COMMAND)
                        answers.append(m.Text());
                return answers.size() >= count;
            },
            count > 0 ? 10000 : 300);
    };
    {
        CServerApp app;
        CServerDlg window(app);
        window.Create();
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(
            testsupport::waitFor([&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client.waitForConnected(5000));
        command("*PARCL*before#");
        ASSERT_TRUE(answered(1));

        QList<QString> asked;
        ScopedHook<&SetMessageBoxHandler> boxes([&](const MessageBoxRequest &box) {
            asked.append(box.text);
            if (box.text.contains("utenti connessi")) {
                command("*PARCL*set-while-open#");
                answered(2);
            }
            return int(IDYES);
        });
        window.SendCommand(CServerDlg::ID_CLOSE);
        ASSERT_TRUE(testsupport::waitFor([&] { return app.HasQuit(); }));
        EXPECT_EQ(asked, QList<QString>{"1 utenti connessi! Vuoi chiudere ugualmente il server?"});
        ASSERT_EQ(answers.size(), 2);
        EXPECT_EQ(answers.last(), "*PARCL*set-while-open#");
    }
    CDataServer kept;
    ASSERT_TRUE(kept.Load());
    EXPECT_EQ(kept.Find("PARCL")->Value(), "set-while-open") << "what the client was last answered";
}
