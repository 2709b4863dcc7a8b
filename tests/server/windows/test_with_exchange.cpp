// The window of the real server on the substitute exchange over a pseudo-terminal:
// what the user sees follows the link, and closing the window quits the server.
#include "tests/server/windows/Fixture.h"

#include "tests/common/ForkedChild.h"

#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/Profile.h"
#include "platform/core/MessageBox.h"
#include "server/ServerApp.h"
#include "server/WindowLink.h"
#include "server/windows/ComDlg.h"
#include "server/windows/WindowProcess.h"
#include "wire/ServerMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <optional>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace server;

using namespace platform;

namespace testsupport {
// The case's own responder (test_main.cpp): records each box, answers without blocking.
int respond(const platform::MessageBoxRequest &r);
} // namespace testsupport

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

// A client of the server over TCP: the server commands it sends, the answers and the
// types of every record it got.
struct CommandClient {
    QTcpSocket socket;
    ServerMessageReader reader;
    QList<QByteArray> answers;
    QList<int> types;

    bool connect(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void command(const QByteArray &text)
    {
        ServerMessage m;
        ServerMessage::MakeText(MSG_SERVER_COMMAND, text, &m);
        socket.write(m.Encode());
        socket.flush();
    }
    void read()
    {
        const QByteArray bytes = socket.readAll();
        reader.Append(bytes.constData(), bytes.size());
        ServerMessage m;
        while (reader.Next(&m)) {
            types.append(m.type);
            if (m.type == MSG_SERVER_COMMAND)
                answers.append(m.Text());
        }
    }
    bool answered(int count)
    {
        return testsupport::waitFor(
            [&] {
                read();
                return answers.size() >= count;
            },
            count > 0 ? testsupport::kUntilTheBound : 300);
    }
};

// Closing the window with a client connected asks first; the client is served while
// the question is open, and what it was last answered is what the file holds after
// "Sì". Once the question is answered, nothing more is answered.
TEST_F(ServerWindowOnTheExchange, ClosingAsksFirstAndSavesWhatTheClientsWereLastAnswered)
{
    CommandClient client;
    QList<QByteArray> &answers = client.answers;
    auto command = [&](const QByteArray &text) { client.command(text); };
    auto answered = [&](int count) { return client.answered(count); };
    {
        CServerApp app;
        CServerDlg window(app);
        window.Create();
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(
            testsupport::waitFor([&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
        ASSERT_TRUE(client.connect(port));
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

// The server and its window as the program runs them, each side over its end of the
// window's link (server/WindowLink.h), here in one process: the window's boxes are the
// case's own (both sides share one message box handler).
struct SplitServer {
    explicit SplitServer(platform::MessageBoxHandler boxes = [](const MessageBoxRequest &box) {
        return testsupport::respond(box);
    })
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        link = std::make_unique<CWindowLink>(fds[0], app);
        remote = std::make_unique<CRemoteServer>(fds[1]);
        remote->SetBoxes(std::move(boxes));
        window = std::make_unique<CServerDlg>(*remote);
        remote->Attach(*window);
        ending = std::make_unique<CWindowEnd>(*remote);
        remote->onServerEnded = [this] { window->EndByServer(); };
        app.Core().SetSaveDelay(600000); // only a save asked now can write
    }
    // Started as the program starts them: the window up and said so, the server on the
    // exchange, a client answered.
    void start(CommandClient &client, quint16 port, const QByteArray &value)
    {
        window->Start();
        remote->SayReady();
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(
            testsupport::waitFor([&] { return window->GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
        ASSERT_TRUE(client.connect(port));
        client.command("*PARCL*" + value + "#");
        ASSERT_TRUE(client.answered(1));
    }
    CServerApp app;
    std::unique_ptr<CWindowLink> link;
    std::unique_ptr<CRemoteServer> remote;
    std::unique_ptr<CServerDlg> window;
    std::unique_ptr<CWindowEnd> ending;
};

QByteArray savedValue()
{
    CDataServer kept;
    return kept.Load() ? kept.Find("PARCL")->Value() : QByteArray("<unreadable>");
}

bool toldGoodbye(CommandClient &client)
{
    return testsupport::waitFor([&] {
        client.read();
        return client.types.contains(MSG_SERVER_EXIT);
    });
}

// The session manager's save-yourself (a checkpoint, or the first step of a logout),
// which the window's application gets: the server writes what the clients were last
// answered before the request's end, and runs on.
TEST_F(ServerWindowOnTheExchange, TheSessionManagersSaveYourselfWritesWhatWasAnsweredAndTheServerRunsOn)
{
#if QT_CONFIG(sessionmanager)
    QSessionManager *manager = qApp->findChild<QSessionManager *>();
    ASSERT_NE(manager, nullptr) << "Qt's own, made with the application";
    const QList<QPair<const char *, void (QGuiApplication::*)(QSessionManager &)>> requests = {
        {"commitDataRequest", &QGuiApplication::commitDataRequest},
        {"saveStateRequest", &QGuiApplication::saveStateRequest}};
    SplitServer split;
    CommandClient client;
    ASSERT_NO_FATAL_FAILURE(split.start(client, port, "before"));
    int answers = 1;
    for (const auto &[name, request] : requests) {
        SCOPED_TRACE(name);
        const QByteArray value = QByteArray(name) + "-acknowledged";
        client.command("*PARCL*" + value + "#");
        ASSERT_TRUE(client.answered(++answers));
        (qApp->*request)(*manager);
        EXPECT_EQ(savedValue(), value) << "written during the request";
        EXPECT_FALSE(split.app.HasQuit());
        EXPECT_FALSE(split.app.QuitRequested());
    }
    client.command("*PARCL#");
    EXPECT_TRUE(client.answered(++answers)) << "still serving";
#else
    GTEST_SKIP() << "this Qt has no session management";
#endif
}

// The window's process ends under the server, however (its display lost: Qt ends it
// with exit or _exit, whatever it said; or a crash): its end of the link goes with it.
// The server closes as on a closing signal: the save, the goodbye, its code by the save;
// a window that ended before it was up is a start that failed.
TEST_F(ServerWindowOnTheExchange, TheWindowsProcessEndingClosesTheServerSavedWithItsGoodbye)
{
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "the window up" : "before the window was up");
        const QByteArray value = up ? "window-up" : "window-never-up";
        SplitServer split;
        CommandClient client;
        if (up) {
            ASSERT_NO_FATAL_FAILURE(split.start(client, port, value));
        } else {
            ASSERT_TRUE(split.app.Start());
            ASSERT_TRUE(client.connect(port));
            // Sent again until the search for the exchange is over (it drops what comes).
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    client.command("*PARCL*" + value + "#");
                    return testsupport::waitFor(
                        [&] {
                            client.read();
                            return !client.answers.isEmpty();
                        },
                        500);
                },
                testsupport::kUntilTheBound));
        }
        // Its end of the link closes with its process; the server's loop ends at the close.
        QTimer::singleShot(0, qApp, [&] {
            split.ending.reset();
            split.window.reset();
            split.remote.reset();
        });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(split.app.QuitRequested()) << "closed as on a signal, without a question";
        EXPECT_EQ(split.app.ExitCode(), server::kExitClosed);
        EXPECT_EQ(split.link->WentBeforeUp(), !up);
        EXPECT_TRUE(toldGoodbye(client)) << "the goodbye";
        EXPECT_EQ(savedValue(), value) << "what the client was last answered";
    }
}

// A program the window starts (the help viewer) is a copy of the window's process until
// its exec, and one whose exec fails ends with _exit: the copy's end of the link is its
// own, the window's stays open, and the server serves on without a save or a goodbye.
TEST_F(ServerWindowOnTheExchange, ACopyOfTheWindowsProcessEndingNeverClosesTheServer)
{
    SplitServer split;
    CommandClient client;
    ASSERT_NO_FATAL_FAILURE(split.start(client, port, "before-the-copy"));

    testsupport::ForkedChild child([] { ::_exit(127); });
    ASSERT_TRUE(child.started());
    const std::optional<int> status = child.WaitForEnd(testsupport::kUntilTheBound);
    ASSERT_TRUE(status.has_value()) << "the copy ended";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127) << *status;

    client.command("*PARCL*after-the-copy#");
    EXPECT_TRUE(client.answered(2)) << "still serving";
    testsupport::runEventsFor(200);
    EXPECT_FALSE(client.types.contains(MSG_SERVER_EXIT)) << "no goodbye";
    EXPECT_FALSE(split.app.HasQuit());
    EXPECT_FALSE(split.app.QuitRequested());
    EXPECT_TRUE(split.link->Channel().IsOpen());
    EXPECT_NE(savedValue(), "before-the-copy") << "nothing saved by the copy";
}

// Every way the window's application ends that is not the window's close closes the
// server as a closing signal does: the save of what the clients were last answered
// (here only the closing save can write it), type 17 to every client, no question, and
// the code by the save; then the window ends. The window is where it starts (in the
// tray, where a desktop's quit does not close it) or on screen (where it would ask its
// question, and a quit would wait for the answer).
TEST_F(ServerWindowOnTheExchange, EveryEndOfTheApplicationSavesWhatWasAnsweredAndSaysGoodbye)
{
    const QString blocked = testsupport::tempRoot() + "/blocked";
    {
        QFile in(blocked);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char *what;
        std::function<void()> end;
        int tray;
        bool saveFails;
    };
    const auto quit = [] { QCoreApplication::quit(); };
    // What Qt does with the session manager's "die".
    const auto die = [] {
        QEvent event(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &event);
    };
    const QList<Case> cases = {
        {"QCoreApplication::quit, in the tray", quit, 1, false},
        {"QCoreApplication::quit, on screen", quit, 0, false},
        {"the session manager's die, in the tray", die, 1, false},
        {"the session manager's die, on screen", die, 0, false},
        {"the session manager's die while saves fail", die, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrayIcon::SetAvailableForTests(c.tray);
        const QByteArray value = QByteArray::number(&c - cases.data()) + "-acknowledged";
        CommandClient client;
        QList<QString> asked;
        {
            // Whatever the close asks is noted and answered "No" (the question's default).
            SplitServer split([&](const MessageBoxRequest &box) {
                asked.append(box.text);
                return DefaultButton(box.flags);
            });
            ASSERT_NO_FATAL_FAILURE(split.start(client, port, value));
            if (c.saveFails)
                split.app.Core().DataItems().SetFilePath(blocked + "/DataServer358.dts");
            QTimer::singleShot(0, qApp, c.end);
            const int code = QApplication::exec();
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(split.app.HasQuit());
            EXPECT_EQ(split.app.ExitCode(), c.saveFails ? server::kExitNotSaved : server::kExitClosed);
            EXPECT_EQ(split.app.Core().ListeningPort(), 0);
            // The server's end is the window's: told, it goes.
            split.link->EndWindow(5000);
            EXPECT_TRUE(testsupport::waitFor([&] { return !split.window->IsRunning(); }));
        }
        EXPECT_FALSE(asked.contains("1 utenti connessi! Vuoi chiudere ugualmente il server?")) << "decided, not asked";
        EXPECT_TRUE(toldGoodbye(client)) << "the goodbye";
        if (c.saveFails)
            EXPECT_NE(savedValue(), value);
        else
            EXPECT_EQ(savedValue(), value) << "what the client was last answered";
    }
}

// The window's commands reach the server over the window's link and the window follows
// what the server says back: the connect button lets the exchange go, the COM dialog's
// port is the one the next connect opens, and the close with a client connected asks
// in the window (the server serves meanwhile): "No" keeps it running, "Sì" closes it.
TEST_F(ServerWindowOnTheExchange, TheWindowsCommandsReachTheServerOverItsLink)
{
    QList<QString> asked;
    int answer = IDNO;
    SplitServer split([&](const MessageBoxRequest &box) {
        asked.append(box.text);
        return answer;
    });
    CommandClient client;
    ASSERT_NO_FATAL_FAILURE(split.start(client, port, "over-the-link"));
    CServerDlg &window = *split.window;

    window.Item<QPushButton>(CServerDlg::IDC_CONNECT)->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return !split.app.Link().IsOpen(); })) << "the exchange let go";
    EXPECT_TRUE(testsupport::waitFor([&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Connetti"; }));

    ScopedHook<&CComDlg::SetPortProbeForTests> ports([] { return QList<int>{1, 2}; });
    ScopedHook<&Dialog::SetModalResponder> responder([](Dialog &d) {
        d.Item<QComboBox>(CComDlg::IDC_PORTS)->setCurrentText("COM2");
        d.Item<QPushButton>(IDOK)->click();
    });
    window.OnComSettings();
    EXPECT_TRUE(testsupport::waitFor([&] { return split.app.Adapter().GetPort() == 2; })) << "the next connect's port";

    window.SendCommand(CServerDlg::ID_CLOSE);
    ASSERT_TRUE(testsupport::waitFor([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked.first(), "1 utenti connessi! Vuoi chiudere ugualmente il server?");
    testsupport::runEventsFor(100);
    EXPECT_FALSE(split.app.HasQuit()) << "\"No\" keeps it running";
    EXPECT_TRUE(window.IsRunning());
    client.command("*PARCL*still-served#");
    EXPECT_TRUE(client.answered(2));

    answer = IDYES;
    window.SendCommand(CServerDlg::ID_CLOSE);
    ASSERT_TRUE(testsupport::waitFor([&] { return split.app.HasQuit(); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return !window.IsRunning(); }));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(toldGoodbye(client));
    EXPECT_EQ(savedValue(), "still-served");
}
