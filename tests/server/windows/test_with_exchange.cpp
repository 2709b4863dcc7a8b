// The window of the real server on the substitute exchange over a pseudo-terminal:
// what the user sees follows the link, and closing the window quits the server.
#include "tests/server/windows/Fixture.h"

#include "tests/common/ForkedChild.h"

#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"
#include "platform/core/Profile.h"
#include "platform/core/MessageBox.h"
#include "server/ServerApp.h"
#include "server/windows/ApplicationEnd.h"
#include "wire/ServerMessage.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <optional>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
            count > 0 ? 10000 : 300);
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

// The session manager's save-yourself (a checkpoint, or the first step of a logout)
// writes what the clients were last answered at once, and the server runs on.
TEST_F(ServerWindowOnTheExchange, TheSessionManagersSaveYourselfWritesWhatWasAnsweredAndTheServerRunsOn)
{
#if QT_CONFIG(sessionmanager)
    QSessionManager *manager = qApp->findChild<QSessionManager *>();
    ASSERT_NE(manager, nullptr) << "Qt's own, made with the application";
    const QList<QPair<const char *, void (QGuiApplication::*)(QSessionManager &)>> requests = {
        {"commitDataRequest", &QGuiApplication::commitDataRequest},
        {"saveStateRequest", &QGuiApplication::saveStateRequest}};
    CServerApp app;
    app.Core().SetSaveDelay(600000); // only a save asked now can write
    CServerDlg window(app);
    const CApplicationEnd ending(app);
    window.Create();
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(testsupport::waitFor([&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
    CommandClient client;
    ASSERT_TRUE(client.connect(port));
    int answers = 0;
    for (const auto &[name, request] : requests) {
        SCOPED_TRACE(name);
        const QByteArray value = QByteArray(name) + "-acknowledged";
        client.command("*PARCL*" + value + "#");
        ASSERT_TRUE(client.answered(++answers));
        (qApp->*request)(*manager);
        CDataServer kept;
        ASSERT_TRUE(kept.Load());
        EXPECT_EQ(kept.Find("PARCL")->Value(), value) << "written during the request";
        EXPECT_FALSE(app.HasQuit());
        EXPECT_FALSE(app.QuitRequested());
    }
    client.command("*PARCL#");
    EXPECT_TRUE(client.answered(++answers)) << "still serving";
#else
    GTEST_SKIP() << "this Qt has no session management";
#endif
}

// A lost X11 display ends the process with exit(1) on the main thread, by either of
// Qt's roads: xcb's from its event loop, Xlib's from its I/O error handler. Each says
// its own line first, and the logging rules may hide it. The server closes at the exit
// whatever was said: the save, the goodbye, and the process ends with the server's
// code. (In a copy of this process: its exit ends the copy.)
TEST_F(ServerWindowOnTheExchange, AnExitUnderTheServerClosesItFirstWhateverWasSaid)
{
    struct Case {
        const char *what;
        const char *said;
    };
    const Case cases[] = {{"xcb's road", "The X11 connection broke (error 1). Did the X11 server die?"},
                          {"Xlib's road", "The X11 connection broke: I/O error (code 1)"},
                          {"nothing said (warnings off)", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray value = "exit-" + QByteArray::number(&c - cases);
        int go[2];
        int ready[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe2(ready, O_NONBLOCK), 0);
        testsupport::ForkedChild child([&] {
            ::close(go[1]);
            ::close(ready[0]);
            CServerApp app;
            app.Core().SetSaveDelay(600000); // only the closing save can write
            CServerDlg window(app);
            const CApplicationEnd ending(app);
            window.Create();
            if (!app.Start())
                std::_Exit(5);
            // Clients are served once the exchange is found.
            const auto found = [&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; };
            if (!testsupport::waitFor(found, testsupport::kUntilTheBound) || ::write(ready[1], "!", 1) != 1)
                std::_Exit(8);
            QSocketNotifier told(go[0], QSocketNotifier::Read);
            QObject::connect(&told, &QSocketNotifier::activated, [&] {
                if (c.said)
                    qWarning("%s", c.said);
                std::exit(1);
            });
            QApplication::exec();
            std::_Exit(7);
        });
        ::close(go[0]);
        ::close(ready[1]);
        const auto closePipes = qScopeGuard([&] {
            ::close(go[1]);
            ::close(ready[0]);
        });
        ASSERT_TRUE(child.started());
        char byte = 0;
        ASSERT_TRUE(testsupport::waitFor([&] { return ::read(ready[0], &byte, 1) == 1; }, testsupport::kUntilTheBound))
            << "the copy's server on the exchange";
        CommandClient client;
        ASSERT_TRUE(client.connect(port));
        client.command("*PARCL*" + value + "#");
        ASSERT_TRUE(client.answered(1));
        ASSERT_EQ(::write(go[1], "!", 1), 1);
        const std::optional<int> status = child.WaitForEnd(testsupport::kUntilTheBound);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == server::kExitClosed) << *status;
        EXPECT_TRUE(testsupport::waitFor([&] {
            client.read();
            return client.types.contains(MSG_SERVER_EXIT);
        })) << "the goodbye";
        CDataServer kept;
        ASSERT_TRUE(kept.Load());
        EXPECT_EQ(kept.Find("PARCL")->Value(), value) << "what the client was last answered";
    }
}

// A program the server starts (the help viewer) is a copy of the server until its exec,
// and one whose exec fails ends with _exit: the copy never closes the server (no save,
// no goodbye on the clients' connections it shares) and ends with its own code; the
// server serves on.
TEST_F(ServerWindowOnTheExchange, ACopyOfTheServerEndingWithExitNeverClosesIt)
{
    CServerApp app;
    app.Core().SetSaveDelay(600000); // only a close's save could write
    CServerDlg window(app);
    const CApplicationEnd ending(app);
    window.Create();
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(testsupport::waitFor([&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
    CommandClient client;
    ASSERT_TRUE(client.connect(port));
    client.command("*PARCL*before-the-copy#");
    ASSERT_TRUE(client.answered(1));

    testsupport::ForkedChild child([] { ::_exit(127); });
    ASSERT_TRUE(child.started());
    const std::optional<int> status = child.WaitForEnd(testsupport::kUntilTheBound);
    ASSERT_TRUE(status.has_value()) << "the copy ended";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127) << *status;

    client.command("*PARCL*after-the-copy#");
    EXPECT_TRUE(client.answered(2)) << "still serving";
    EXPECT_FALSE(client.types.contains(MSG_SERVER_EXIT)) << "no goodbye";
    EXPECT_FALSE(app.HasQuit());
    EXPECT_FALSE(app.QuitRequested());
    CDataServer kept;
    kept.Load();
    EXPECT_NE(kept.Find("PARCL")->Value(), "before-the-copy") << "nothing saved by the copy";
}

// Every way the application ends that is not the window's close closes the server as a
// closing signal does: the save of what the clients were last answered (here only the
// closing save can write it), type 17 to every client, no question, and the code by
// the save. The window is where it starts (in the tray, where a desktop's quit does not
// close it) or on screen (where it would ask its question, and a quit would wait for
// the answer).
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
    const auto exit = [] { QCoreApplication::exit(0); };
    const QList<Case> cases = {
        {"QCoreApplication::quit, in the tray", quit, 1, false},
        {"QCoreApplication::quit, on screen", quit, 0, false},
        {"the session manager's die, in the tray", die, 1, false},
        {"the session manager's die, on screen", die, 0, false},
        {"QCoreApplication::exit", exit, 1, false},
        {"the session manager's die while saves fail", die, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrayIcon::SetAvailableForTests(c.tray);
        const QByteArray value = QByteArray::number(&c - cases.data()) + "-acknowledged";
        CommandClient client;
        std::optional<ScopedHook<&SetMessageBoxHandler>> boxes;
        QList<QString> asked;
        {
            CServerApp app;
            app.Core().SetSaveDelay(600000); // only the closing save can write
            CServerDlg window(app);
            QObject::connect(&window, &QDialog::finished, qApp, &QApplication::quit);
            const CApplicationEnd ending(app);
            window.Create();
            ASSERT_TRUE(app.Start());
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return window.GetDlgItemText(CServerDlg::IDC_CONNECT) == "Disconnetti"; }));
            ASSERT_TRUE(client.connect(port));
            client.command("*PARCL*" + value + "#");
            ASSERT_TRUE(client.answered(1));
            if (c.saveFails)
                app.Core().DataItems().SetFilePath(blocked + "/DataServer358.dts");
            // Whatever the close asks is noted and answered "No" (the question's default).
            boxes.emplace([&](const MessageBoxRequest &box) {
                asked.append(box.text);
                return DefaultButton(box.flags);
            });
            QTimer::singleShot(0, qApp, c.end);
            const int code = QApplication::exec();
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(app.HasQuit());
            EXPECT_EQ(app.ExitCode(), c.saveFails ? server::kExitNotSaved : server::kExitClosed);
            EXPECT_EQ(app.Core().ListeningPort(), 0);
        }
        boxes.reset();
        EXPECT_FALSE(asked.contains("1 utenti connessi! Vuoi chiudere ugualmente il server?")) << "decided, not asked";
        EXPECT_TRUE(testsupport::waitFor([&] {
            client.read();
            return client.types.contains(MSG_SERVER_EXIT);
        })) << "the goodbye";
        CDataServer kept;
        ASSERT_TRUE(kept.Load());
        if (c.saveFails)
            EXPECT_NE(kept.Find("PARCL")->Value(), value);
        else
            EXPECT_EQ(kept.Find("PARCL")->Value(), value) << "what the client was last answered";
    }
}
