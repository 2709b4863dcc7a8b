// Veldmark2 as users run it: the program on the substitute exchange's pseudo-terminal,
// clients over loopback.
#include "tests/common/TestSupport.h"
#include "tests/common/CaseBound.h"
#include "tests/common/ServerE2E.h"
#include "tests/common/SilentClient.h"
#include "tests/common/XDesktop.h"

#include "pabxsim/ServerProcess.h"

#include "settings/Utility.h"
#include "pabxsim/SimCalls.h"
#include "server/DataItems.h"
#include "platform/core/Profile.h"
#include "platform/core/SerialPort.h"
#include "server/ExitCode.h"
#include "server/ServerCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace e2e;

namespace {

using testsupport::Bytes;

// The variables as they were, put back at the end of the scope (unset where they were).
class KeptEnvironment
{
public:
    KeptEnvironment(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_values.append({name, qgetenv(name)});
    }
    ~KeptEnvironment()
    {
        for (const auto &[name, value] : m_values) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    KeptEnvironment(const KeptEnvironment &) = delete;
    KeptEnvironment &operator=(const KeptEnvironment &) = delete;

private:
    QList<QPair<const char *, QByteArray>> m_values;
};

int CountAccess(pabxsim::PabxSimulator &sim, int access)
{
    int n = 0;
    for (int id = 1; id <= 255; ++id)
        n += sim.GetAccess(static_cast<unsigned char>(id)) == access ? 1 : 0;
    return n;
}

// The records of the last whole dump a monitor received: begin, devices, end.
QList<QByteArray> LastDump(TestClient &monitor)
{
    const QList<ServerMessage> all = monitor.Received();
    int end = -1;
    for (int i = int(all.size()) - 1; i >= 0 && end < 0; --i)
        if (all[i].type == MSG_STATUS_END)
            end = i;
    QList<QByteArray> records;
    for (int i = end - 1; i >= 0; --i) {
        if (all[i].type == MSG_STATUS_BEGIN)
            return records;
        if (all[i].type == MSG_STATUS_DEVICE)
            records.prepend(all[i].Data());
    }
    return {};
}

QByteArray RecordOf(const QList<QByteArray> &dump, unsigned char device)
{
    for (const QByteArray &r : dump)
        if (quint8(r[0]) == device)
            return r;
    return {};
}

// FileBlock: operation, sequence, 130-byte name, count, 1024 data bytes.
QByteArray FileBlock(int op, int seq, const QByteArray &name, const QByteArray &data = {}, bool nul = true)
{
    QByteArray b(1160, '\0');
    b[0] = char(op);
    b[1] = char(seq);
    QByteArray n = name.left(130);
    if (!nul)
        n = n.leftJustified(130, 'x', true);
    b.replace(2, n.size(), n);
    const int count = int(data.size());
    for (int k = 0; k < 4; ++k)
        b[132 + k] = char((count >> (8 * k)) & 0xFF);
    b.replace(136, data.size(), data);
    return b;
}

int BlockCount(const QByteArray &block)
{
    int v = 0;
    for (int k = 0; k < 4; ++k)
        v |= int(quint8(block[132 + k])) << (8 * k);
    return v;
}

// Two configuration clients logged in to the exchange with its main password.
void LogInBoth(TestClient &a, TestClient &b)
{
    a.BecomeConfigClient();
    b.BecomeConfigClient("011");
    ASSERT_EQ(a.AskPabx("*PWDP*7482#"), "*PRIMARY#");
    ASSERT_EQ(b.AskPabx("*PWDP*7482#"), "*PRIMARY#");
}

// Sends SIGTERM; true when the server ended with code 0 within timeoutMs.
bool EndsOnSigterm(QProcess &server, int timeoutMs)
{
    testsupport::signalProcess(server, SIGTERM);
    return server.waitForFinished(timeoutMs) && server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0;
}

// An X server of the test's own, for programs that draw on a real display: the one
// VELDMARK_TEST_DISPLAY names, else an Xvfb on the first display free (it says which),
// with no lock or socket file (it listens on the abstract socket only).
class OwnXServer
{
public:
    ~OwnXServer()
    {
        if (m_x.state() != QProcess::NotRunning) {
            m_x.terminate();
            if (!m_x.waitForFinished(5000))
                m_x.kill();
        }
    }
    bool Start()
    {
        m_display = qEnvironmentVariable("VELDMARK_TEST_DISPLAY");
        if (!m_display.isEmpty())
            return true;
        // A run beside this one, or a display of the system's, never meets it.
        m_display = testsupport::StartXvfb(m_x, QSize(800, 600));
        return !m_display.isEmpty();
    }
    QString Display() const { return m_display; }
    // Its process (0 for a display not its own).
    qint64 Pid() const { return m_x.processId(); }
    // Its traffic stops (STOP) or goes on (CONT); false for a display not its own.
    bool Signal(int sig) { return testsupport::signalProcess(m_x, sig); }
    QString Said()
    {
        return "Xvfb (package xvfb) on " + m_display + ": " + QString::fromLocal8Bit(m_x.readAllStandardError())
            + m_x.errorString();
    }

private:
    QProcess m_x;
    QString m_display;
};

// A Wayland compositor of the test's own (weston, package weston), its socket in a
// runtime folder of its own; the display is the socket's whole path. Headless, or
// where keys must be typed into its windows, in a window of an X server (xdotool's
// keys go to the window that has the keyboard).
class OwnWeston
{
public:
    ~OwnWeston() { End(SIGKILL); }
    bool Start(const QString &onXDisplay = {})
    {
        if (!m_runtime.isValid())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        if (!onXDisplay.isEmpty())
            env.insert("DISPLAY", onXDisplay);
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start("weston",
                       {onXDisplay.isEmpty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
                        "--socket=wayland-e2e", "--idle-time=0", "--no-config", "--shell=kiosk-shell.so"});
        if (!m_weston.waitForStarted(testsupport::kUntilTheBound))
            return false;
        const bool said = testsupport::waitFor(
            [&] { return QFileInfo(Display()).exists() || m_weston.state() == QProcess::NotRunning; },
            testsupport::kUntilTheBound);
        return said && m_weston.state() == QProcess::Running;
    }
    QString Display() const { return m_runtime.path() + "/wayland-e2e"; }
    // The compositor ends (the session's logout): sig, and its end waited for.
    bool End(int sig)
    {
        if (m_weston.state() == QProcess::NotRunning)
            return true;
        testsupport::signalProcess(m_weston, sig);
        return m_weston.waitForFinished(testsupport::kUntilTheBound);
    }
    QString Said()
    {
        return "weston (package weston) on " + Display() + ": " + QString::fromLocal8Bit(m_weston.readAll())
            + m_weston.errorString();
    }

private:
    QTemporaryDir m_runtime{QDir::tempPath() + "/vm-weston-XXXXXX"};
    QProcess m_weston;
};

// The environment of a program started where no display is: over ssh without X, from
// cron, after su. No platform named, so Qt tries its default (X).
QProcessEnvironment WithoutDisplay(QProcessEnvironment env)
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(name);
    return env;
}
} // namespace

TEST_F(ServerE2E, IdentifiesTheExchangeEntersFramedModeAndRelaysTextsByClient)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto b = NewClient();
    a->BecomeConfigClient("ADMIN");
    b->BecomeConfigClient("011");

    // Every non-monitor client gets the list, the configuration clients in it.
    const QList<QByteArray> info = a->TextsOfType(MSG_INFO_FROM_SERVER);
    ASSERT_FALSE(info.isEmpty());
    EXPECT_EQ(info.first(), "*INFO*CLIENTCONN*START#");
    EXPECT_TRUE(info.contains("*CFG***ADMIN#")) << info.join(" ").toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] {
        const QList<QByteArray> texts = a->TextsOfType(MSG_INFO_FROM_SERVER);
        const qsizetype start = texts.lastIndexOf("*INFO*CLIENTCONN*START#");
        return texts.mid(start) == QList<QByteArray>{"*INFO*CLIENTCONN*START#", "*CFG***ADMIN#", "*CFG***011#",
                                                     "*INFO*CLIENTCONN*END#"};
    })) << "a's list names both, in connection order";

    // Texts reach the exchange only once it is framed; each reply goes to its asker.
    EXPECT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    EXPECT_TRUE(sim->Simulator().IsFramed());
    EXPECT_EQ(b->AskPabx("*PWDP*0000#"), "*ER*02#");
    EXPECT_EQ(a->AskPabx("*340#").left(5), "*340*");
    EXPECT_EQ(b->AskPabx("*340#"), "*NO PASSWORD#") << "b's failed login is b's alone";
    EXPECT_EQ(a->Count(MSG_PABX_TEXT), 2);
    EXPECT_EQ(b->Count(MSG_PABX_TEXT), 2);
}

// A client that comes as soon as the server listens, while it still looks for the
// exchange (a silent port first, then the exchange's): its data-item sets are answered
// at once, each, and its login, sent once, waits for the exchange and is answered once.
TEST_F(ServerE2E, WhatAClientSendsWhileTheServerLooksForTheExchangeIsAnsweredNotDropped)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    const int silent = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(silent, 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    ASSERT_EQ(::grantpt(silent), 0);
    ASSERT_EQ(::unlockpt(silent), 0);
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    QProcessEnvironment env = ServerEnvironment();
    env.insert("VELDMARK_SERIAL_PORTS", QString::fromLocal8Bit(::ptsname(silent)) + ':' + linkPath);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(ServerBinary(), {});
    std::unique_ptr<TestClient> a;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            a = std::make_unique<TestClient>();
            return a->Connect(port) || server.state() == QProcess::NotRunning;
        },
        testsupport::kUntilTheBound));
    ASSERT_TRUE(a->IsConnected());
    const int sets = 7;
    for (int k = 0; k < sets; ++k)
        ASSERT_TRUE(a->SendText(MSG_SERVER_COMMAND, "*PARCL*" + QByteArray::number(k) + "#"));
    ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, "*PWDP*7482#"));
    ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND, sets, testsupport::withinPromise(0)));
    QList<QByteArray> answers;
    for (int k = 0; k < sets; ++k)
        answers.append("*PARCL*" + QByteArray::number(k) + "#");
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND), answers);
    ASSERT_TRUE(a->WaitFor(MSG_PABX_TEXT, 1, testsupport::withinPromise(CServerCore::kHeldForLineMs)));
    // The exchange framed: an answer more would have come before this one's.
    ASSERT_EQ(a->AskPabx("*340#").left(5), "*340*");
    EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).first(), "*PRIMARY#");
    EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).size(), 2) << "the login answered once";
    EXPECT_EQ(a->Count(MSG_PABX_DISCONNECT), 0);
}

// Another program holds the profile's port: the program says on standard error which
// port it cannot listen on and why, in the words of the system.
TEST_F(ServerE2E, AServerThatCannotListenSaysSoOnStandardError)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", other.serverPort());
    QProcess alone;
    alone.setProcessEnvironment(ServerEnvironment());
    alone.start(ServerBinary(), {});
    const QString expected = QStringLiteral("porta TCP %1: %2.")
                                 .arg(other.serverPort())
                                 .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)));
    QString err;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            err += QString::fromLocal8Bit(alone.readAllStandardError());
            return err.contains(expected) || alone.state() == QProcess::NotRunning;
        },
        testsupport::kUntilTheBound))
        << err.toStdString();
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    testsupport::signalProcess(alone, SIGTERM);
    EXPECT_TRUE(alone.waitForFinished(testsupport::kUntilTheBound));
}

TEST_F(ServerE2E, ServerCommandsAnswerFromTheDataItemsAndMonitorsSeeThem)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto monitor = NewClient();
    a->BecomeConfigClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_MONITOR_HELLO));
    EXPECT_EQ(monitor->TextsOfType(MSG_MONITOR_HELLO), QList<QByteArray>{"OK"});
    const int infoBeforeHello = monitor->Count(MSG_INFO_FROM_SERVER);

    struct Case { int type; const char *text; const char *answer; };
    const Case cases[] = {
        {MSG_SERVER_COMMAND, "*PARCL*12#", "*PARCL*12#"},
        {MSG_SERVER_COMMAND, "*PARCL#", "*PARCL*12#"},
        {MSG_MONITORED_COMMAND, "*PARCL*#", "*PARCL*#"},
        {MSG_SERVER_COMMAND, "*PARCL", "*ER*1#"},
        {MSG_SERVER_COMMAND, "*NOSUCH#", "*ER*01#"},
        {MSG_SERVER_COMMAND, "PARCL#", "*ER*01#"},
    };
    int answered = 0;
    for (const Case &c : cases) {
        a->SendText(c.type, c.text);
        ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND, ++answered)) << c.text;
        EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND).last(), QByteArray(c.answer)) << c.text;
    }
    // A silent set of a numbered item gets no answer: the next answer is the read's.
    a->SendText(MSG_SERVER_COMMAND, "*123*5#");
    a->SendText(MSG_SERVER_COMMAND, "*PARCL#");
    ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND, ++answered));
    EXPECT_EQ(a->TextsOfType(MSG_SERVER_COMMAND).last(), "*PARCL*#");

    // The type-5 command went to the monitor as type 2; transfer notices reach the others.
    ASSERT_TRUE(monitor->WaitFor(MSG_TRACKED_TEXT));
    EXPECT_EQ(monitor->TextsOfType(MSG_TRACKED_TEXT), QList<QByteArray>{"*PARCL*#"});
    monitor->SendText(MSG_SERVER_COMMAND, "*CMDSERV*IPADDRCLIENT*127.0.0.1#");
    monitor->SendText(MSG_SERVER_COMMAND, "*CMDSERV*STARTRX#");
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return a->TextsOfType(MSG_INFO_FROM_SERVER).contains("*CLIENTRX*START*127.0.0.1*LMP*#"); }));
    EXPECT_EQ(monitor->Count(MSG_INFO_FROM_SERVER), infoBeforeHello) << "monitors get no INFO texts";
}

TEST_F(ServerE2E, MonitorHelloStartsThePollAndDumpsFollowTheCalls)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3", "5:7:FF:B5:1", "6:3:82:B7"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    // The status frames need the exchange framed, which a configuration client's text does.
    auto a = NewClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_STATUS_END, 1, testsupport::kUntilTheBound));
    const QList<QByteArray> dump = LastDump(*monitor);
    ASSERT_EQ(dump.size(), 20) << "one record per device: 0x80 is reported by 0x82's connection, not as idle";
    for (int i = 0; i < dump.size(); ++i) {
        ASSERT_EQ(dump[i].size(), 40);
        const int seq = int(quint8(dump[i][36])) | int(quint8(dump[i][37])) << 8;
        EXPECT_EQ(seq, i) << "sequence numbers run from 0 after status on";
    }
    const QByteArray b3 = RecordOf(dump, 0xB3);
    EXPECT_EQ(Bytes({0xB3, 0, 1}), b3.left(3));
    EXPECT_EQ(b3.mid(3, 26), QByteArray(26, '\0'));
    const QByteArray b5 = RecordOf(dump, 0xB5);
    EXPECT_EQ(Bytes({0xB5, 255, 3}), b5.left(3));
    EXPECT_EQ(b5.mid(3, 26), pabxsim::SimConnection::Block(5, true)) << "flag bit 0 selects block B";
    EXPECT_EQ(quint8(b5[29]), 0xB5);
    EXPECT_EQ(Bytes({0x80, 6, 2}), RecordOf(dump, 0x80).left(3));
    EXPECT_EQ(Bytes({0x82, 6, 1}), RecordOf(dump, 0x82).left(3));
    EXPECT_EQ(Bytes({0xB7, 6, 2}), RecordOf(dump, 0xB7).left(3));
    EXPECT_EQ(Bytes({0xA3, 255, 0}), RecordOf(dump, 0xA3).left(3));
    // Connection records first, then the idle devices in table order.
    EXPECT_EQ(quint8(dump[5][0]), 0xA3);
    EXPECT_EQ(quint8(dump[6][0]), 0x81);
    EXPECT_EQ(quint8(dump.last()[0]), 0x53);

    // The call ends: a later dump shows 0xB3 idle.
    sim->Simulator().WithCalls([](pabxsim::SimCalls &c) { c.HangUp(0); });
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return RecordOf(LastDump(*monitor), 0xB3).left(3) == Bytes({0xB3, 255, 0});
        },
        testsupport::kUntilTheBound));
}

TEST_F(ServerE2E, ReservationPassesRawBytesAndOthersAreBusyUntilReleaseOrDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto b = NewClient();
    a->BecomeConfigClient();
    b->BecomeConfigClient("011");
    ASSERT_EQ(b->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    a->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "OK");
    b->SendType(MSG_GOODBYE);
    b->SendText(MSG_PABX_TEXT, "*340#");
    b->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(b->WaitFor(MSG_SERVER_BUSY, 2));
    EXPECT_EQ(b->Count(MSG_PABX_TEXT), 1) << "b's text got the busy answer, not a reply";

    // Raw pass-through both ways (the exchange answers the identify on the raw line).
    a->SendData(MSG_PABX_RAW, "\rATI0\r");
    ASSERT_TRUE(testsupport::waitFor([&] { return a->DataOfType(MSG_PABX_RAW).contains("4850"); }));
    b->SendType(MSG_RELEASE_SERVER);
    ASSERT_TRUE(b->WaitFor(MSG_SERVER_BUSY, 3)) << "another's release is busy";

    a->SendType(MSG_RELEASE_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RELEASE_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RELEASE_SERVER).last(), "OK");
    EXPECT_EQ(b->AskPabx("*PWDP*7482#"), "*PRIMARY#") << "framed again after the release";
    a->SendType(MSG_RELEASE_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RELEASE_SERVER, 2));
    EXPECT_EQ(a->TextsOfType(MSG_RELEASE_SERVER).last(), "KO");

    // The reserving client leaves without releasing: the others are served again.
    a->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER, 2));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "OK");
    a->Close();
    EXPECT_EQ(b->AskPabx("*PWDP*7482#"), "*PRIMARY#");
}

TEST_F(ServerE2E, TheLineStaysHeldThroughAReservationAndIsAskedForAgainWhenLost)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    // Another program tries to open the line all the while the server reserves and
    // releases it; whatever it gets, it keeps. Stopped and joined on every way out.
    std::atomic<int> taken{0};
    platform::SerialPort intruder;
    std::jthread opener([&](std::stop_token stop) {
        while (!stop.stop_requested() && !intruder.open(linkPath, 115200))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (intruder.isOpen())
            ++taken;
    });
    a->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "OK");
    a->SendData(MSG_PABX_RAW, "\rATI0\r");
    EXPECT_TRUE(testsupport::waitFor([&] { return a->DataOfType(MSG_PABX_RAW).contains("4850"); }))
        << "raw pass-through on the line the server still holds";
    a->SendType(MSG_RELEASE_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RELEASE_SERVER));
    EXPECT_EQ(a->TextsOfType(MSG_RELEASE_SERVER).last(), "OK");
    EXPECT_EQ(a->AskPabx("*340#").left(5), "*340*");
    opener.request_stop();
    opener.join();
    EXPECT_EQ(taken, 0) << "the second opener got the line";

    // The cable is pulled and comes back, and another program takes the new line at
    // once: no reservation without a line, and the server asks for it until it is free.
    sim->DropLine();
    ASSERT_TRUE(sim->ReturnLine());
    ASSERT_TRUE(intruder.open(linkPath, 115200)) << intruder.lastError().toStdString();
    a->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER, 2));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "KO");
    ASSERT_TRUE(a->WaitFor(MSG_PABX_DISCONNECT));
    intruder.close();
    ASSERT_TRUE(a->WaitFor(MSG_PABX_CONNECT)) << "the line is had again";
    EXPECT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    a->SendType(MSG_RESERV_SERVER);
    ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER, 3));
    EXPECT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "OK");
}

// A monitor alone (no configuration client) gets the lamp states, and gets them again
// after the cable was pulled and put back: the poll that lost the exchange has the
// port asked for again.
TEST_F(ServerE2E, AMonitorAloneOnAFreshServerGetsTheLampStatesAndAgainWhenTheLineReturns)
{
    pabxsim::SimOptions options;
    options.calls = QStringList{"0:2:B3"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    auto monitor = NewClient();
    ASSERT_TRUE(monitor->SendType(MSG_MONITOR_HELLO));
    ASSERT_TRUE(monitor->WaitFor(MSG_STATUS_END, 1, testsupport::kUntilTheBound))
        << "no dump without a configuration client";
    EXPECT_EQ(Bytes({0xB3, 0, 1}), RecordOf(LastDump(*monitor), 0xB3).left(3));
    EXPECT_TRUE(sim->Simulator().IsFramed());

    sim->DropLine();
    ASSERT_TRUE(monitor->WaitFor(MSG_NO_CONNECT, 1, testsupport::kUntilTheBound)) << "the poll misses its answers";
    ASSERT_TRUE(sim->ReturnLine());
    // Dumps that ended before the poll gave up do not count.
    auto dumpsSinceNoConnect = [&] {
        int ends = -1;
        for (const ServerMessage &m : monitor->Received()) {
            if (m.type == MSG_NO_CONNECT)
                ends = 0;
            else if (m.type == MSG_STATUS_END && ends >= 0)
                ++ends;
        }
        return ends;
    };
    // Within seconds of the line's return (the server asks for its port every second):
    // a clock of the check's own.
    constexpr int kPortAskedAgainMs = 1000;
    EXPECT_TRUE(
        testsupport::waitFor([&] { return dumpsSinceNoConnect() > 0; }, testsupport::withinPromise(kPortAskedAgainMs)))
        << "the lamps come back";
    EXPECT_EQ(Bytes({0xB3, 0, 1}), RecordOf(LastDump(*monitor), 0xB3).left(3));
    EXPECT_TRUE(sim->Simulator().IsFramed());
}

TEST_F(ServerE2E, CallRecordsAreAcknowledgedAndReachConfigurationClientsOnly)
{
    pabxsim::SimOptions options;
    options.records = QStringList{"12:40:0612:2:60", "50:13:0456:1:30"};
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    auto a = NewClient();
    auto remote = NewClient();
    auto monitor = NewClient();
    a->BecomeConfigClient();
    remote->BecomeConfigClient("CFGREMOTE");
    monitor->SendType(MSG_MONITOR_HELLO);
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    pabxsim::SimCallRecord rec;
    ASSERT_TRUE(pabxsim::ParseCallRecord("3:41:3356:1:125:1000", &rec, nullptr));
    sim->BroadcastCallRecord(rec);
    ASSERT_TRUE(a->WaitFor(MSG_PABX_BROADCAST));
    EXPECT_EQ(a->OfType(MSG_PABX_BROADCAST).first().Data(), Bytes({255, 3}) + rec.Bytes());
    ASSERT_TRUE(testsupport::waitFor([&] {
        int acks = 0;
        sim->Simulator().WithCalls([&](pabxsim::SimCalls &c) { acks = c.Acknowledgements(); });
        return acks == 1;
    })) << "the server acknowledges the record for the exchange";

    // The call-log query: accepted, then one record per call, each acknowledged.
    a->SendData(MSG_PABX_QUERY, Bytes({0x0B, 1, 0, 1, 0, 0, 4, 0, 8, 0, 0, 0}));
    ASSERT_TRUE(a->WaitFor(MSG_PABX_QUERY, 4)) << "accept and three records";
    const QList<ServerMessage> answers = a->OfType(MSG_PABX_QUERY);
    EXPECT_EQ(answers[0].Data().mid(1), Bytes({2}));
    EXPECT_EQ(answers[3].Data().mid(1), Bytes({3}) + rec.Bytes());
    const int id = quint8(answers[0].Data()[0]);
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 254);
    ASSERT_TRUE(testsupport::waitFor([&] {
        int acks = 0;
        sim->Simulator().WithCalls([&](pabxsim::SimCalls &c) { acks = c.Acknowledgements(); });
        return acks == 4;
    }));
    // Drain, then make sure nothing reached the remote client or the monitor.
    a->AskPabx("*340#");
    EXPECT_EQ(remote->Count(MSG_PABX_BROADCAST), 0);
    EXPECT_EQ(remote->Count(MSG_PABX_QUERY), 0);
    EXPECT_EQ(monitor->Count(MSG_PABX_BROADCAST), 0);
}

TEST_F(ServerE2E, BulkFramesAreReassembledForTheirClient)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto other = NewClient();
    a->BecomeConfigClient();
    other->BecomeConfigClient("011");
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    QByteArray image;
    int blocks = 0;
    sim->Simulator().WithCalls([&](pabxsim::SimCalls &c) {
        image = c.BulkImage();
        blocks = c.BulkBlocks();
    });
    a->SendData(MSG_BULK_DATA, Bytes({1}));
    ASSERT_TRUE(a->WaitFor(MSG_BULK_DATA));
    const QByteArray got = a->OfType(MSG_BULK_DATA).first().Data();
    // Header byte 3 of the first chunk, the sum of the header bytes 4 of the later
    // chunks added to the first one's (16 bits, little-endian), then the chunks.
    const int firstChunk = pabxsim::SimCalls::kBulkChunk;
    const int total = pabxsim::SimCalls::kBulkBlock + 1;
    ASSERT_EQ(got.size(), 3 + total);
    EXPECT_EQ(quint8(got[0]), 1);
    EXPECT_EQ(int(quint8(got[1])) | int(quint8(got[2])) << 8, total) << "first " << firstChunk;
    EXPECT_EQ(got[3], 2);
    EXPECT_EQ(got.mid(4), image.mid(pabxsim::SimCalls::kBulkBlock, pabxsim::SimCalls::kBulkBlock));

    a->SendData(MSG_BULK_DATA, Bytes({blocks}));
    ASSERT_TRUE(a->WaitFor(MSG_BULK_DATA, 2));
    EXPECT_EQ(a->OfType(MSG_BULK_DATA).last().Data(), Bytes({blocks, 1, 0, 4}));
    EXPECT_EQ(other->Count(MSG_BULK_DATA), 0);
}

TEST_F(ServerE2E, FileServiceCopiesBothWaysInsideItsFolderAndRefusesOtherNames)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto b = NewClient();
    QByteArray content(2500, '\0');
    for (int k = 0; k < content.size(); ++k)
        content[k] = char(k * 13);

    int answers = 0;
    auto lastAnswer = [&](TestClient &c) { return c.LastOfType(MSG_FILE_TRANSFER).Data(); };
    for (int seq = 1, at = 0;; ++seq, at += 1024) {
        const QByteArray part = content.mid(at, 1024);
        a->SendData(MSG_FILE_TRANSFER, FileBlock(0, seq, "Tariffe.trf", part));
        ASSERT_TRUE(a->WaitFor(MSG_FILE_TRANSFER, ++answers));
        ASSERT_EQ(lastAnswer(*a), Bytes({0, 1}));
        if (part.isEmpty())
            break;
    }
    const QString stored = CUtility::GetDataFolder("ServerFiles") + "Tariffe.trf";
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stored.toStdString();
    EXPECT_EQ(file.readAll(), content);

    // b reads it back; a's stray acknowledgement neither advances nor ends b's read.
    b->SendData(MSG_FILE_TRANSFER, FileBlock(1, 0, "Tariffe.trf"));
    QByteArray back;
    for (int n = 1;; ++n) {
        ASSERT_TRUE(b->WaitFor(MSG_FILE_TRANSFER, n));
        const QByteArray block = lastAnswer(*b);
        ASSERT_EQ(block.size(), 1160);
        EXPECT_EQ(quint8(block[1]), n);
        const int count = BlockCount(block);
        back += block.mid(136, count);
        if (count == 0)
            break;
        if (n == 1)
            a->SendData(MSG_FILE_TRANSFER, Bytes({0, 1}));
        b->SendData(MSG_FILE_TRANSFER, Bytes({0, 1}));
    }
    EXPECT_EQ(back, content);

    struct Refused { int op; QByteArray name; bool nul; };
    const Refused refused[] = {{1, "../Veldmark2.ini", true}, {1, "/etc/passwd", true}, {0, "../../evil", true},
                               {0, "/tmp/evil", true}, {1, "Tariffe.trf", false}, {1, "Missing.trf", true}};
    int bAnswers = b->Count(MSG_FILE_TRANSFER);
    for (const Refused &r : refused) {
        b->SendData(MSG_FILE_TRANSFER, FileBlock(r.op, 1, r.name, r.op == 0 ? QByteArray("x") : QByteArray(), r.nul));
        ASSERT_TRUE(b->WaitFor(MSG_FILE_TRANSFER, ++bAnswers)) << r.name.constData();
        EXPECT_EQ(lastAnswer(*b), Bytes({r.op, 0})) << r.name.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(testsupport::tempRoot() + "/evil"));
}

TEST_F(ServerE2E, UploadsStopAtTheFoldersLimitAndOldFilesStay)
{
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "MAXFILESMB", 1);
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    int answers = 0;
    // Every block answered; true when the closing one was accepted.
    auto upload = [&](const QByteArray &name, int size) {
        const QByteArray part(1024, 'u');
        bool ok = true;
        for (int seq = 1, at = 0; ok; ++seq, at += 1024) {
            const QByteArray data = part.left(qBound(0, size - at, 1024));
            a->SendData(MSG_FILE_TRANSFER, FileBlock(0, seq, name, data));
            if (!a->WaitFor(MSG_FILE_TRANSFER, ++answers))
                return false;
            ok = a->LastOfType(MSG_FILE_TRANSFER).Data() == Bytes({0, 1});
            if (data.isEmpty())
                break;
        }
        return ok;
    };
    // Four uploads of 250 KiB (near the largest, 254 KiB) fill the folder's 1 MiB but
    // for 16 KiB, counted in 4 KiB blocks.
    const int large = 250 * 1024;
    for (const char *name : {"1.bin", "2.bin", "3.bin", "4.bin"})
        ASSERT_TRUE(upload(name, large)) << name;
    EXPECT_FALSE(upload("5.bin", 20 * 1024)) << "1 MiB in all";
    EXPECT_TRUE(upload("small.bin", 10 * 1024));
    const QString folder = CUtility::GetDataFolder("ServerFiles");
    EXPECT_EQ(QFileInfo(folder + "4.bin").size(), large);
    EXPECT_FALSE(QFileInfo::exists(folder + "5.bin"));
}

TEST_F(ServerE2E, TheExchangeDropsOffTheLineAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    sim->DropLine();
    a->SendText(MSG_PABX_TEXT, "*340#");
    EXPECT_FALSE(a->WaitFor(MSG_PABX_TEXT, 2, 300)) << "nobody answers on a dead line";
    ASSERT_TRUE(sim->ReturnLine());
    // The reply watchdog reopens the port (the same name, the new line) and switches the
    // exchange to framed mode again: the request on its way when the line went goes
    // again, and the exchange, started afresh, says the login is gone (or, the port not
    // there yet at the reopen, the client is told the line went).
    ASSERT_TRUE(testsupport::waitFor([&] { return a->Count(MSG_PABX_TEXT) >= 2 || a->Count(MSG_PABX_DISCONNECT) > 0; },
                                     testsupport::kUntilTheBound))
        << "the client is not left waiting";
    if (a->Count(MSG_PABX_TEXT) >= 2) {
        EXPECT_EQ(a->LastOfType(MSG_PABX_TEXT).Text(), "*NO PASSWORD#");
    }
    EXPECT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    EXPECT_TRUE(sim->Simulator().IsFramed());
    EXPECT_EQ(a->AskPabx("*340#").left(5), "*340*");
}

// The exchange busy with itself for 1.5 s while four reads of three clients are on
// their way: past the server's reply watchdog, which starts the line afresh after a
// second. What reached the exchange is never written again: each read is done once
// and answered once, and no client sends anything again. (With nothing held back the
// restart puts nothing on the line; a write held over it is the pause cases' own.)
TEST_F(ServerE2E, ReadsOnTheirWayWhenTheExchangePausesAreAnsweredWithoutAClientSendingThemAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int n = 0; n < 3; ++n) {
        readers.push_back(NewClient());
        readers.back()->BecomeConfigClient(QByteArray::number(100 + n));
        ASSERT_EQ(readers.back()->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    }
    const int reads[] = {1, 1, 2}; // of each reader, on their way at once
    const auto answers = [&](int n) {
        const QList<QByteArray> got = readers[size_t(n)]->TextsOfType(MSG_PABX_TEXT);
        return int(std::count_if(got.begin(), got.end(), [](const QByteArray &t) { return t.startsWith("*340*"); }));
    };
    sim->SetRecordingInput(true);
    sim->Pause(1500);
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < reads[n]; ++k)
            readers[size_t(n)]->SendText(MSG_PABX_TEXT, "*340#");
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(testsupport::waitFor([&] { return answers(n) >= reads[n]; }, testsupport::kUntilTheBound))
            << "answered without being sent again";
    }
    // One more question each: the exchange answers in order, so a second answer to a
    // read would have come before it.
    for (auto &c : readers)
        ASSERT_EQ(c->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(answers(n), reads[n]) << n;
    EXPECT_EQ(sim->TakeInput().count("*340#"), 4) << "each read done once by the exchange";
}

// The substitute on a pseudo-terminal named by its own path, as the run command names
// it. Once the substitute ends, the server does not open that path again, whatever
// takes its number next (here another run's substitute, which would answer), and says
// so; its client learns that the line is gone.
TEST_F(ServerE2E, AnEndedPseudoTerminalIsNotOpenedAgainWhateverTakesItsNumber)
{
    sim = std::make_unique<pabxsim::SimRunner>(pabxsim::SimOptions{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    const QString pts = sim->SlavePath();
    ASSERT_TRUE(pts.startsWith("/dev/pts/")) << pts.toStdString();
    server.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), pts, port, &error)) << error.toStdString();
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");

    sim->Stop();
    a->SendText(MSG_PABX_TEXT, "*340#");
    ASSERT_TRUE(a->WaitFor(MSG_PABX_DISCONNECT, 1, testsupport::kUntilTheBound))
        << "the clients learn that the line is gone";
    QByteArray said;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            said += server.readAll();
            return said.contains("non la riapre");
        },
        testsupport::kUntilTheBound))
        << said.toStdString();
    EXPECT_TRUE(said.contains(pts.toUtf8())) << said.toStdString();
    // Another run's substitute: the system gives it the lowest number free, most often
    // the one just left.
    pabxsim::SimRunner next{pabxsim::SimOptions{}};
    ASSERT_TRUE(next.Start(&error)) << error.toStdString();
    SCOPED_TRACE(next.SlavePath().toStdString());
    EXPECT_EQ(a->AskPabx("*PWDP*7482#", 3), "<no reply>") << "nothing answers from another run's substitute";
    platform::SerialPort free;
    EXPECT_TRUE(free.open(next.SlavePath(), 115200))
        << "the server holds no other line: " << free.lastError().toStdString();
    free.close();
    next.Stop();
}

// The signals that end a process close the server as SIGTERM does: the clients are
// told, the exchange gets its "*EXIT#", and the data items read back after a restart.
TEST_F(ServerE2E, SignalsThatEndAProcessCloseTheServerAsItsWindowWould)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    const QList<QPair<int, QByteArray>> closing = {
        {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}, {SIGXCPU, "XCPU"}, {SIGPWR, "PWR"}};
    for (const auto &[sig, name] : closing) {
        SCOPED_TRACE(name.constData());
        if (server.state() == QProcess::NotRunning) {
            QString error;
            ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error))
                << error.toStdString();
        }
        auto a = NewClient();
        a->BecomeConfigClient();
        ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        ASSERT_TRUE(a->SendText(MSG_SERVER_COMMAND, "*PARCL*" + name + "#"));
        ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND));

        testsupport::signalProcess(server, sig);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return server.state() == QProcess::NotRunning; }, testsupport::kUntilTheBound));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT)) << "the closing record";
        EXPECT_EQ(CountAccess(sim->Simulator(), pabxsim::AccessPrimary), 0) << "\"*EXIT#\" to the exchange";

        QString error;
        ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error)) << error.toStdString();
        auto b = NewClient();
        ASSERT_TRUE(b->SendText(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(b->WaitFor(MSG_SERVER_COMMAND));
        EXPECT_EQ(b->TextsOfType(MSG_SERVER_COMMAND).last(), "*PARCL*" + name + "#");
        a->Close();
        b->Close();
    }
}

// The signals that would kill it unsaved and end nothing of a server's are ignored:
// it goes on serving, and still closes saved at the end.
TEST_F(ServerE2E, SignalsThatWouldKillTheServerUnsavedAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    const QList<QPair<int, const char *>> ignored = {{SIGPIPE, "PIPE"},   {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"},
                                                     {SIGALRM, "ALRM"},   {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"},
                                                     {SIGIO, "IO"},       {SIGSTKFLT, "STKFLT"}, {SIGXFSZ, "XFSZ"},
                                                     {SIGRTMIN, "RTMIN"}, {SIGRTMAX, "RTMAX"}};
    for (const auto &[sig, name] : ignored) {
        testsupport::signalProcess(server, sig);
        EXPECT_EQ(a->AskPabx("*340#").left(5), "*340*") << name;
        ASSERT_EQ(server.state(), QProcess::Running) << name;
    }
    a->SendText(MSG_SERVER_COMMAND, "*PARCL*kept#");
    ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND));
    ASSERT_TRUE(StopServer()) << "a signal ignored is not one that ends it later";
    EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT));
}

TEST_F(ServerE2E, ClosingTellsEveryClientAndTheExchangeAndSavesTheDataItems)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    auto b = NewClient();
    ASSERT_NO_FATAL_FAILURE(LogInBoth(*a, *b));
    a->SendText(MSG_SERVER_COMMAND, "*PARCL*42#");
    ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND));
    EXPECT_EQ(CountAccess(sim->Simulator(), pabxsim::AccessPrimary), 2);

    ASSERT_TRUE(StopServer());
    EXPECT_EQ(a->Count(MSG_SERVER_EXIT), 1);
    EXPECT_EQ(b->Count(MSG_SERVER_EXIT), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return a->WasClosedByServer() && b->WasClosedByServer(); }));
    EXPECT_EQ(CountAccess(sim->Simulator(), pabxsim::AccessPrimary), 0) << "one \"*EXIT#\" per client id";

    QFile items(CUtility::GetDataFolder("Config") + "DataServer358.dts");
    ASSERT_TRUE(items.open(QIODevice::ReadOnly));
    const QByteArray all = items.readAll();
    EXPECT_EQ(all.size() % 268, 0);
    const qsizetype at = all.indexOf(QByteArray("PARCL", 6));
    ASSERT_GE(at, 0);
    EXPECT_EQ(all.mid(at + 11, 3), QByteArray("42\0", 3));
}

TEST_F(ServerE2E, SigtermEndsTheServerWithoutWaitingForClientsThatDoNotRead)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    std::vector<std::unique_ptr<testsupport::SilentClient>> silent;
    for (int i = 0; i < 30; ++i) {
        silent.push_back(std::make_unique<testsupport::SilentClient>(port));
        ASSERT_TRUE(silent.back()->IsConnected());
    }
    auto a = NewClient();
    a->BecomeConfigClient();
    ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    // Far above the goal of a second, far below a second per client.
    EXPECT_TRUE(EndsOnSigterm(server, 10000));
    EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT)) << "a client that reads is still told";
}

TEST_F(ServerE2E, SigtermEndsTheServerWhileItsBoxWaitsForAClick)
{
    // No exchange on any port: the start-up search's box is shown and waits; the
    // minimal platform shows real boxes that nobody can click.
    QString error;
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath + "-none", port, &error,
                                            pabxsim::kNoDeadline, QStringLiteral("minimal")))
        << error.toStdString();
    EXPECT_TRUE(EndsOnSigterm(server, 10000));
}

// The data items in the file across a close and a start of the real server.
class SavedItems : public ServerE2E
{
protected:
    // The exchange and the server start; PARCL is set to value and saved by a close.
    void SaveAndStop(const QByteArray &value)
    {
        ASSERT_NO_FATAL_FAILURE(StartAll());
        auto a = NewClient();
        ASSERT_EQ(Command(*a, "*PARCL*" + value + "#"), "*PARCL*" + value + "#");
        a->Close();
        ASSERT_TRUE(StopServer());
    }
    // A server command's answer.
    static QByteArray Command(TestClient &c, const QByteArray &text)
    {
        const int before = c.Count(MSG_SERVER_COMMAND);
        c.SendText(MSG_SERVER_COMMAND, text);
        return c.WaitFor(MSG_SERVER_COMMAND, before + 1) ? c.TextsOfType(MSG_SERVER_COMMAND).last() : "<none>";
    }
};

// The start-up search's box (no exchange on any port) runs its own event loop: clients
// are served and a signal closes the server from inside it. The data items are there
// before either, so the close saves what the file held and what was set meanwhile.
TEST_F(SavedItems, ASignalWhileTheStartUpBoxIsOpenLosesNoDataItem)
{
    ASSERT_NO_FATAL_FAILURE(SaveAndStop("precious"));
    const QList<QPair<int, QByteArray>> closing = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"}};
    for (const auto &[sig, name] : closing) {
        SCOPED_TRACE(name.constData());
        // The minimal platform shows real boxes that nobody clicks: answering at all,
        // the server answers from the box's loop.
        QString error;
        ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath + "-none", port, &error,
                                                pabxsim::kNoDeadline, QStringLiteral("minimal")))
            << error.toStdString();
        auto b = NewClient();
        EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*precious#") << "read while the box is open";
        EXPECT_EQ(Command(*b, "*NTRASF*" + name + "#"), "*NTRASF*" + name + "#");
        testsupport::signalProcess(server, sig);
        ASSERT_TRUE(server.waitForFinished(testsupport::kUntilTheBound));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        b->Close();
    }

    QString error;
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error)) << error.toStdString();
    auto c = NewClient();
    EXPECT_EQ(Command(*c, "*PARCL#"), "*PARCL*precious#");
    EXPECT_EQ(Command(*c, "*NTRASF#"), "*NTRASF*HUP#") << "set while the box was open";
}

// A full disk, as the save meets it: a write that stops short with the system's reason
// (here a file size limit set on the running server). The close by a signal says so with
// the file's path, ends with code 2, and the old file stays whole.
TEST_F(SavedItems, AClosingSaveThatFailsIsSaidAndEndsWithItsOwnCode)
{
    ASSERT_NO_FATAL_FAILURE(SaveAndStop("old"));
    server.setProcessChannelMode(QProcess::SeparateChannels);
    QString error;
    ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error)) << error.toStdString();
    auto b = NewClient();
    ASSERT_EQ(Command(*b, "*PARCL*new#"), "*PARCL*new#");
    // Far below the 115 KB of the items.
    const rlimit small{16384, 16384};
    // The id of a server that ended already is 0: the limit would be this test's own.
    const qint64 pid = server.processId();
    ASSERT_GT(pid, 0) << "the server ended before its limit was set";
    ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &small, nullptr), 0) << std::strerror(errno);
    testsupport::signalProcess(server, SIGTERM);
    ASSERT_TRUE(server.waitForFinished(testsupport::kUntilTheBound));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(server.readAllStandardError());
    const QString path = CUtility::GetDataFolder("Config") + "DataServer358.dts";
    EXPECT_TRUE(said.contains(QStringLiteral("Impossibile salvare i dati del server in %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)))))
        << said.toStdString();
    EXPECT_TRUE(b->WaitFor(MSG_SERVER_EXIT)) << "closed all the same";

    CDataServer kept;
    kept.SetFilePath(path);
    ASSERT_TRUE(kept.Load());
    EXPECT_EQ(kept.Find("PARCL")->Value(), "old");
}

// The display goes away under the server, as a logout takes it down: its X server ends
// (Qt's warnings turned off, as a user may set its logging rules), or its Wayland
// compositor ends or is killed. Qt ends the process from its event loop (exit on X11,
// _exit on Wayland) without a word the server could rely on. The server closes first,
// without its window or a box: what the client was last answered is saved (only the
// closing save writes it here), the client and the exchange are told, and the code
// says whether the save succeeded, also while saves fail and with the close question
// open (Esc in the window, typed with xdotool: the box's own event loop meets the loss).
// The server says which platform it runs on.
// The cases of a lost display, each test a few of them (each compositor or X server
// started and ended takes a while on a busy machine: every test keeps within its bound).
class LostDisplay : public SavedItems
{
protected:
    struct Case {
        const char *what;
        bool wayland;
        int compositorEnd; // Wayland: the signal that ends the compositor
        bool saveFails;
        bool question;
        int code;
    };
    void Run(const std::vector<Case> &cases);
};

TEST_F(LostDisplay, OnX11WithQtsWarningsOffTheServerClosesSavedWithItsGoodbyeAndItsCode)
{
    ASSERT_NO_FATAL_FAILURE(Run({
        {"X11 without warnings, saved", false, 0, false, false, server::kExitClosed},
        {"X11 without warnings, the save fails", false, 0, true, false, server::kExitNotSaved},
        {"X11 without warnings, the close question open", false, 0, false, true, server::kExitClosed},
    }));
}

TEST_F(LostDisplay, OnWaylandTheCompositorsEndClosesTheServerSavedWithItsGoodbyeAndItsCode)
{
    ASSERT_NO_FATAL_FAILURE(Run({
        {"Wayland, the compositor ended, saved", true, SIGTERM, false, false, server::kExitClosed},
        {"Wayland, the compositor killed, saved", true, SIGKILL, false, false, server::kExitClosed},
        {"Wayland, the compositor ended, the save fails", true, SIGTERM, true, false, server::kExitNotSaved},
        {"Wayland, the compositor killed, the save fails", true, SIGKILL, true, false, server::kExitNotSaved},
    }));
}

TEST_F(LostDisplay, OnWaylandTheCompositorsEndWithTheCloseQuestionOpenClosesTheServerSaved)
{
    ASSERT_NO_FATAL_FAILURE(Run({
        {"Wayland, the compositor ended, the close question open", true, SIGTERM, false, true, server::kExitClosed},
        {"Wayland, the compositor killed, the close question open", true, SIGKILL, false, true, server::kExitClosed},
    }));
}

void LostDisplay::Run(const std::vector<Case> &cases)
{
    ASSERT_NO_FATAL_FAILURE(SaveAndStop("before"));
    // The visible windows named Veldmark2 (package xdotool).
    auto shownWindows = [](const QStringList &more = {}) {
        QProcess xdotool;
        xdotool.start("xdotool", QStringList{"search"} + more + QStringList{"--onlyvisible", "--name", "^Veldmark2$"});
        xdotool.waitForFinished(testsupport::kUntilTheBound);
        return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    const KeptEnvironment kept(
        {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_DEBUG", "QT_LOGGING_RULES", "VELDMARK_SAVE_DELAY_MS"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = CUtility::GetDataFolder("Config") + "DataServer358.dts";
        CDataServer before;
        before.SetFilePath(path);
        ASSERT_TRUE(before.Load());
        std::unique_ptr<OwnXServer> x;
        std::unique_ptr<OwnWeston> weston;
        if (!c.wayland || c.question) {
            x = std::make_unique<OwnXServer>();
            ASSERT_TRUE(x->Start()) << x->Said().toStdString();
            qputenv("DISPLAY", x->Display().toLocal8Bit());
        }
        if (c.wayland) {
            weston = std::make_unique<OwnWeston>();
            ASSERT_TRUE(weston->Start(c.question ? x->Display() : QString())) << weston->Said().toStdString();
            qputenv("WAYLAND_DISPLAY", weston->Display().toLocal8Bit());
            qunsetenv("QT_LOGGING_RULES");
            // The protocol on standard error: the windows it gives a title.
            if (c.question)
                qputenv("WAYLAND_DEBUG", "client");
        } else {
            qputenv("QT_LOGGING_RULES", "*.warning=false");
        }
        qputenv("VELDMARK_SAVE_DELAY_MS", "600000");
        server.setProcessChannelMode(QProcess::SeparateChannels);
        QString error;
        ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error, pabxsim::kNoDeadline,
                                                QLatin1String(c.wayland ? "wayland" : "xcb")))
            << error.toStdString();
        qunsetenv("WAYLAND_DEBUG");
        QString said;
        auto readSaid = [&] { said += QString::fromLocal8Bit(server.readAllStandardError()); };
        auto a = NewClient();
        a->BecomeConfigClient();
        ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        const QByteArray value = "lost-" + QByteArray::number(&c - cases.data());
        ASSERT_EQ(Command(*a, "*PARCL*" + value + "#"), "*PARCL*" + value + "#");
        if (c.saveFails) {
            const rlimit small{16384, 16384};
            const qint64 pid = server.processId();
            ASSERT_GT(pid, 0) << "the server ended before its limit was set";
            ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &small, nullptr), 0) << std::strerror(errno);
        }
        auto titled = [&] {
            readSaid();
            return said.count(QLatin1String(".set_title(\"Veldmark2\")"));
        };
        // A server that ended meanwhile ends the wait, and what it said is shown.
        const auto ended = [&] { return server.state() != QProcess::Running; };
        // The window up, so its display's loss is not a start that failed.
        ASSERT_TRUE(WaitForWindowUp(said)) << said.right(6000).toStdString();
        if (c.question && c.wayland) {
            // The window is the compositor's focus; the question is the second window
            // titled Veldmark2.
            // Escape once the window has the compositor's keyboard: before, it goes nowhere.
            const QRegularExpression keyboardIn(QStringLiteral("wl_keyboard@[0-9]+\\.enter\\("));
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    readSaid();
                    return said.contains(keyboardIn) || ended();
                },
                testsupport::kUntilTheBound));
            ASSERT_TRUE(said.contains(keyboardIn)) << said.right(6000).toStdString();
            ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0) << "xdotool (package xdotool)";
            ASSERT_TRUE(testsupport::waitFor([&] { return titled() == 2 || ended(); }, testsupport::kUntilTheBound));
            ASSERT_EQ(titled(), 2) << "the question: " << said.right(6000).toStdString();
        } else if (c.question) {
            const QStringList window = shownWindows({"--sync"});
            ASSERT_EQ(window.size(), 1) << "xdotool (package xdotool) finds the window";
            ASSERT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", window.first()}), 0);
            ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0);
            ASSERT_TRUE(testsupport::waitFor([&] { return shownWindows().size() == 2; }, testsupport::kUntilTheBound))
                << "the question";
        }
        if (weston) {
            ASSERT_TRUE(weston->End(c.compositorEnd)) << weston->Said().toStdString();
        }
        x.reset();
        ASSERT_TRUE(server.waitForFinished(-1));
        readSaid();
        EXPECT_TRUE(said.contains(
            QLatin1String(c.wayland ? "Piattaforma grafica: wayland, schermo " : "Piattaforma grafica: xcb, schermo ")))
            << said.right(4000).toStdString();
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << said.right(4000).toStdString();
        EXPECT_EQ(server.exitCode(), c.code) << said.right(4000).toStdString();
        EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT)) << said.right(4000).toStdString();
        EXPECT_EQ(CountAccess(sim->Simulator(), pabxsim::AccessPrimary), 0) << "\"*EXIT#\" to the exchange";
        CDataServer kept;
        kept.SetFilePath(path);
        ASSERT_TRUE(kept.Load());
        EXPECT_EQ(kept.Find("PARCL")->Value(), c.saveFails ? before.Find("PARCL")->Value() : value);
        a->Close();
        clients.clear();
    }
}

// A display whose traffic stalls (its X server stopped, as a remote display whose link
// hangs, or one that accepts and never answers), from the first moment of the start or
// at any moment after: the server listens, answers and saves whatever the display does
// (its window is a process of its own), a notice meanwhile (a save that fails, whose
// notice needs the display) waits for it, and a closing signal ends the server within
// seconds, saved and its goodbye sent.
TEST_F(SavedItems, AStalledDisplayHoldsNeitherTheAnswersNorTheSavesNorTheEnd)
{
    if (!qEnvironmentVariableIsEmpty("VELDMARK_TEST_DISPLAY"))
        GTEST_SKIP() << "the display must be the test's own, to stop it";
    ASSERT_NO_FATAL_FAILURE(SaveAndStop("before"));
    const KeptEnvironment kept({"DISPLAY", "VELDMARK_SAVE_DELAY_MS"});
    // A server command answered while the display is silent.
    auto answer = [](TestClient &c, const QByteArray &text) {
        const int before = c.Count(MSG_SERVER_COMMAND);
        c.SendText(MSG_SERVER_COMMAND, text);
        return c.WaitFor(MSG_SERVER_COMMAND, before + 1) ? c.TextsOfType(MSG_SERVER_COMMAND).last() : "<none>";
    };
    const QString path = CUtility::GetDataFolder("Config") + "DataServer358.dts";
    auto saved = [&] {
        CDataServer file;
        file.SetFilePath(path);
        return file.Load() ? file.Find("PARCL")->Value() : QByteArray("<unreadable>");
    };
    enum class Stall { BeforeTheStart, HalfASecondIn, RightAfterAnAnswer, OnceTheWindowSettled };
    const struct {
        const char *what;
        Stall when;
        bool failedSave;
    } cases[] = {
        {"stopped before the server starts", Stall::BeforeTheStart, false},
        {"stopped half a second after the start", Stall::HalfASecondIn, false},
        {"stopped right after an answer", Stall::RightAfterAnAnswer, false},
        {"stopped once the window settled, a failed save's notice meanwhile", Stall::OnceTheWindowSettled, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OwnXServer x;
        ASSERT_TRUE(x.Start()) << x.Said().toStdString();
        qputenv("DISPLAY", x.Display().toLocal8Bit());
        qputenv("VELDMARK_SAVE_DELAY_MS", "0");
        server.setProcessChannelMode(QProcess::SeparateChannels);
        const auto resume = qScopeGuard([&] { x.Signal(SIGCONT); });
        if (c.when == Stall::BeforeTheStart) {
            ASSERT_TRUE(x.Signal(SIGSTOP));
        }
        // Half a second after the program starts, whatever it does then.
        std::optional<std::thread> stopper;
        if (c.when == Stall::HalfASecondIn) {
            const qint64 xPid = x.Pid();
            ASSERT_GT(xPid, 0);
            stopper.emplace([xPid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                ::kill(pid_t(xPid), SIGSTOP);
            });
        }
        QString error;
        const bool started = pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error,
                                                         pabxsim::kNoDeadline, QStringLiteral("xcb"));
        if (stopper)
            stopper->join();
        ASSERT_TRUE(started) << error.toStdString();
        QString said;
        if (c.when == Stall::OnceTheWindowSettled) {
            // Its window is on the screen (there is no notification area) and put under
            // the others, its start on the display done, before the stall.
            QProcess xdotool;
            xdotool.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Veldmark2$"});
            ASSERT_TRUE(xdotool.waitForFinished(testsupport::kUntilTheBound))
                << "xdotool (package xdotool) finds the window";
            const qulonglong window = xdotool.readAllStandardOutput().trimmed().toULongLong();
            auto lowest = [] {
                // The root's children, the top one first (package x11-utils).
                QProcess xwininfo;
                xwininfo.start("xwininfo", {"-root", "-children"});
                xwininfo.waitForFinished(testsupport::kUntilTheBound);
                qulonglong last = 0;
                for (const QByteArray &line : xwininfo.readAllStandardOutput().split('\n')) {
                    if (line.trimmed().startsWith("0x"))
                        last = line.trimmed().split(' ').first().mid(2).toULongLong(nullptr, 16);
                }
                return last;
            };
            ASSERT_TRUE(testsupport::waitFor([&] { return lowest() == window; }, testsupport::kUntilTheBound))
                << "the window put under the others";
        }
        auto a = NewClient();
        if (c.when == Stall::RightAfterAnAnswer) {
            EXPECT_EQ(answer(*a, "*PARCL*answered#"), "*PARCL*answered#");
            ASSERT_TRUE(x.Signal(SIGSTOP));
        } else if (c.when == Stall::OnceTheWindowSettled) {
            ASSERT_TRUE(x.Signal(SIGSTOP));
        }
        if (c.failedSave) {
            const qint64 pid = server.processId();
            ASSERT_GT(pid, 0) << "the server ended before its limit was set";
            // The hard limit stays, so that the soft one can be given back.
            rlimit before{};
            ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &before), 0) << std::strerror(errno);
            const rlimit small{16384, before.rlim_max};
            ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &small, nullptr), 0) << std::strerror(errno);
            EXPECT_EQ(answer(*a, "*PARCL*refused#"), "*PARCL*refused#");
            ASSERT_TRUE(testsupport::waitForSaid(server, said, "Impossibile salvare i dati del server"));
            ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &before, nullptr), 0) << std::strerror(errno);
        }
        const QByteArray value = "stalled-" + QByteArray::number(&c - cases);
        EXPECT_EQ(answer(*a, "*PARCL*" + value + "#"), "*PARCL*" + value + "#");
        EXPECT_TRUE(testsupport::waitFor([&] { return saved() == value; })) << "saved: " << saved().constData();

        // A few seconds' end, counted on its own clock: the close's save and goodbye, then
        // the window's process ended after 3 s (a multiple for a busy machine).
        QElapsedTimer ending;
        ending.start();
        testsupport::signalProcess(server, SIGTERM);
        const bool ended = server.waitForFinished(testsupport::withinPromise(4000));
        said += QString::fromLocal8Bit(server.readAllStandardError());
        EXPECT_TRUE(ended) << "still running " << ending.elapsed() << " ms after TERM: " << said.right(3000).toStdString();
        if (!ended) {
            server.kill();
            server.waitForFinished(20000);
        }
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << said.right(3000).toStdString();
        EXPECT_EQ(server.exitCode(), server::kExitClosed) << said.right(3000).toStdString();
        EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT)) << "the goodbye";
        EXPECT_EQ(saved(), value);
        a->Close();
        clients.clear();
    }
}

// A shutdown while a client holds the line for a download: the exchange never reads a
// frame inside the raw stream. The reservation ends as its release does (the switch to
// frames, "\rATD CONFIG\r"), and the goodbyes follow on the line only once the exchange
// answered it; an exchange left in its debug console hears none.
TEST_F(ServerE2E, AShutdownDuringAReservationWritesNoFrameIntoTheRawStream)
{
    struct Case {
        const char *what;
        int signal;
        bool console;
    };
    const Case cases[] = {{"in the debug console", SIGTERM, true}, {"still framed", SIGHUP, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartAll());
        auto a = NewClient();
        auto b = NewClient();
        ASSERT_NO_FATAL_FAILURE(LogInBoth(*a, *b));
        a->SendType(MSG_RESERV_SERVER);
        ASSERT_TRUE(a->WaitFor(MSG_RESERV_SERVER));
        ASSERT_EQ(a->TextsOfType(MSG_RESERV_SERVER).last(), "OK");
        if (c.console) {
            a->SendData(MSG_PABX_RAW, "\ratd debug\r");
            ASSERT_TRUE(testsupport::waitFor([&] { return a->DataOfType(MSG_PABX_RAW).contains("4850>"); }));
        }
        sim->SetRecordingInput(true);
        testsupport::signalProcess(server, c.signal);
        ASSERT_TRUE(server.waitForFinished(testsupport::kUntilTheBound));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT));
        EXPECT_TRUE(b->WaitFor(MSG_SERVER_EXIT));

        const QByteArray taken = sim->TakeInput();
        const qsizetype firstFrame = taken.indexOf('\x7e');
        const qsizetype framed = taken.indexOf("\rATD CONFIG\r");
        EXPECT_GE(framed, 0) << taken.toHex(' ').toStdString();
        if (c.console) {
            EXPECT_EQ(firstFrame, -1) << taken.toHex(' ').toStdString();
        } else {
            EXPECT_GT(firstFrame, framed) << taken.toHex(' ').toStdString();
            EXPECT_EQ(CountAccess(sim->Simulator(), pabxsim::AccessPrimary), 0) << "one \"*EXIT#\" per client id";
        }
        a->Close();
        b->Close();
        clients.clear();
    }
}

// A second copy says where the first runs, first of all on standard error, and ends
// with its own code whatever the display: none at all, one naming no X server, a real
// one where its box shows for a moment. Started "in case", it ends without a word.
TEST_F(ServerE2E, ASecondCopySaysWhereTheFirstRunsAndEndsWhateverTheDisplay)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    OwnXServer x;
    ASSERT_TRUE(x.Start()) << x.Said().toStdString();
    // A stale forwarded display: the kernel accepts the connection, nobody answers it.
    QTcpServer silent;
    int silentDisplay = 0;
    for (int n = 75; n < 300 && !silentDisplay; ++n) {
        if (silent.listen(QHostAddress::LocalHost, quint16(6000 + n)))
            silentDisplay = n;
    }
    ASSERT_NE(silentDisplay, 0);
    struct Display {
        const char *name;
        QString platform; // empty: none named
        QString display;  // empty: none
    };
    const QList<Display> displays = {
        {"offscreen", "offscreen", {}},
        {"minimal", "minimal", {}},
        {"an X server", "xcb", x.Display()},
        {"no display at all", {}, {}},
        {"an X display nobody serves", {}, ":59999"},
        {"an X display that never answers", {}, QStringLiteral("127.0.0.1:%1").arg(silentDisplay)}};
    auto runSecond = [&](const Display &display, const QStringList &arguments, int code) {
        QProcess second;
        QProcessEnvironment env = WithoutDisplay(ServerEnvironment());
        if (!display.platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", display.platform);
        if (!display.display.isEmpty())
            env.insert("DISPLAY", display.display);
        second.setProcessEnvironment(env);
        second.start(ServerBinary(), arguments);
        // Far above its second: the end is waited for, not timed. It ends within its
        // second from its process's start, however long a display takes.
        EXPECT_TRUE(second.waitForFinished(testsupport::kUntilTheBound));
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(second.exitCode(), code) << said.toStdString();
        return said;
    };
    // The profile may name another port by now (the run script writes it before each start).
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port + 1);
    const QString line =
        QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, porta TCP %2.").arg(server.processId()).arg(port);
    for (const Display &display : displays) {
        SCOPED_TRACE(display.name);
        const QString said = runSecond(display, {}, server::kExitAlreadyRunning);
        EXPECT_TRUE(said.startsWith(line + '\n')) << said.toStdString();
        EXPECT_FALSE(runSecond(display, {"--if-not-running"}, server::kExitClosed).contains("Veldmark2"))
            << "started in case, not a word";
    }
    auto a = NewClient();
    a->BecomeConfigClient();
    EXPECT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    EXPECT_EQ(server.state(), QProcess::Running);
}

// Without a usable place for its guard the server cannot know whether another copy
// runs: it says what failed, where and why, and does not start (one of its two locks
// that cannot be made leaves the other to guard: below); what another local user
// could have planted there (a symbolic link to a file of the user's, a folder open to
// others) is refused and nothing is written through it. Said first, with no display.
TEST_F(ServerE2E, AGuardThatCannotBeMadeIsSaidWithItsReasonAndNothingStarts)
{
    const QString root = testsupport::tempRoot() + "/guards";
    auto ownFolder = [](const QString &folder) {
        return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
    };
    const QString victim = root + "/victim";
    ASSERT_TRUE(ownFolder(root + "/looped"));
    ASSERT_TRUE(QFile::link(root + "/looped/Veldmark2.lock", root + "/looped/Veldmark2.lock"));
    ASSERT_TRUE(ownFolder(root + "/planted"));
    ASSERT_TRUE(QFile::link(victim, root + "/planted/Veldmark2.lock"));
    ASSERT_TRUE(QFile::link(root + "/planted", root + "/linked"));
    for (const QString &path : {root + "/plain", victim}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    struct Case {
        QString runtime;
        QString refused;
        QString reason;
    };
    QList<Case> cases = {
        {root + "/looped", root + "/looped/Veldmark2.lock", "è un collegamento simbolico"},
        {root + "/planted", root + "/planted/Veldmark2.lock", "è un collegamento simbolico"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runtime.toStdString());
        QProcess start;
        QProcessEnvironment env = WithoutDisplay(ServerEnvironment());
        env.insert("XDG_RUNTIME_DIR", c.runtime);
        start.setProcessEnvironment(env);
        start.start(ServerBinary(), {});
        ASSERT_TRUE(start.waitForFinished(testsupport::kUntilTheBound));
        const QString said = QString::fromLocal8Bit(start.readAllStandardError());
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), server::kExitNoGuard);
        EXPECT_TRUE(said.startsWith(
            QStringLiteral("Veldmark2 non può verificare se è già in esecuzione: %1: %2\n").arg(c.refused, c.reason)))
            << said.toStdString();
        EXPECT_FALSE(said.contains("Processo")) << said.toStdString();
    }
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "precious");
}

// What kept the server from starting and now does not: without a runtime folder the
// guard is below the user's home, so a folder another local user made first in the
// temporary folder (run as root: given to uid 65534) stops nothing. A runtime folder that
// is not the user's own folder of mode 0700 (a shared one as the temporary folder, one
// open to others, a symbolic link, a file) is not used and never changed: said, and the
// guard is below the home.
TEST_F(ServerE2E, NeitherAnotherUsersFolderNorAnUnfitRuntimeFolderStopsTheStartOrIsChanged)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    QString error;
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    const QString tmp = testsupport::tempRoot() + "/tmp";
    const QString theirs = tmp + "/veldmark-" + QString::number(::geteuid());
    ASSERT_TRUE(QDir().mkpath(theirs));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    }
    const QString root = testsupport::tempRoot() + "/runtime";
    auto folderOfMode = [&](const QString &name, mode_t mode) {
        const QString folder = root + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        return folder;
    };
    const QString shared = folderOfMode("shared", 01777);
    const QString wide = folderOfMode("wide", 0755);
    const QString own = folderOfMode("own", 0700);
    ASSERT_TRUE(QFile::link(own, root + "/linked"));
    {
        QFile plain(root + "/plain");
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const QString guard = qEnvironmentVariable("XDG_CACHE_HOME") + "/veldmark-" + QSysInfo::machineHostName();
    auto notUsed = [&](const QString &runtime, const QString &why) {
        return QStringLiteral("La cartella di runtime %1: %2: non è usata, la protezione contro una seconda copia è "
                              "in %3.\n")
            .arg(runtime, why, guard);
    };
    struct Case {
        const char *what;
        QString runtime; // empty: none
        QString said;    // what standard error begins with
        QString keeps;   // the runtime folder's mode afterwards
    };
    const QList<Case> cases = {
        {"no runtime folder", {}, {}, {}},
        {"shared as the temporary folder", shared, notUsed(shared, "ha i permessi 1777 invece di 0700"), "1777"},
        {"open to others", wide, notUsed(wide, "ha i permessi 0755 invece di 0700"), "755"},
        {"a symbolic link", root + "/linked", notUsed(root + "/linked", "è un collegamento simbolico"), "777"},
        {"a file", root + "/plain", notUsed(root + "/plain", QString::fromLocal8Bit(std::strerror(ENOTDIR))), "644"},
    };
    ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = ServerEnvironment();
        env.insert("TMPDIR", tmp);
        if (c.runtime.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", c.runtime);
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(ServerBinary(), {});
        ASSERT_TRUE(pabxsim::WaitForServerAnswer(server, port, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(guard + "/Veldmark2.lock").isFile());
        ASSERT_TRUE(EndsOnSigterm(server, 10000));
        const QString said = QString::fromLocal8Bit(server.readAllStandardError());
        // Qt's own warnings about the runtime folder may come first.
        if (c.said.isEmpty())
            EXPECT_FALSE(said.contains("non è usata")) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        if (!c.keeps.isEmpty()) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(c.runtime).constData(), &st), 0);
            if (!S_ISLNK(st.st_mode)) {
                EXPECT_EQ(QString::number(st.st_mode & 07777, 8), c.keeps);
            }
            EXPECT_FALSE(QFileInfo::exists(c.runtime + "/Veldmark2.lock"));
        }
    }
    EXPECT_EQ(QDir(own).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

// One copy per data folder whatever the environment: a copy started without the
// runtime folder of the first (cron, su, a plain shell beside a desktop session) or with
// another one ends with its own code and says where the first runs; it never saves its
// stale items over the first one's.
TEST_F(ServerE2E, ASecondCopyForTheSameDataFolderEndsWhateverItsRuntimeFolder)
{
    const QString root = testsupport::tempRoot() + "/sessions";
    auto runtimeFolder = [&](const QString &name) {
        const QString folder = root + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        return folder;
    };
    struct Case {
        const char *what;
        QString first; // empty: none
        QString second;
        // The first copy's lock file in the data folder is removed before the second starts
        // (a clean-up of lock files, a restore or a sync of the folder).
        bool lockRemoved = false;
        // Every lock file of the first removed (a clean-up of "*.lock" in the home): its
        // port goes with them, the process holding the folder is still named.
        bool everyLockRemoved = false;
    };
    const QList<Case> cases = {
        {"a desktop session, then a plain shell", runtimeFolder("desktop"), {}},
        {"a plain shell, then a desktop session", {}, runtimeFolder("desktop")},
        {"two sessions", runtimeFolder("desktop"), runtimeFolder("other")},
        {"two sessions, the lock file removed", runtimeFolder("desktop"), runtimeFolder("other"), true},
        {"a desktop session, then a plain shell, the lock file removed", runtimeFolder("desktop"), {}, true},
        {"a desktop session, then a plain shell, every lock file removed", runtimeFolder("desktop"), {}, true, true},
    };
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    QString error;
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    const QString dataFile = CUtility::GetDataFolder("Config") + "DataServer358.dts";
    auto withRuntime = [&](const QString &runtime) {
        QProcessEnvironment env = ServerEnvironment();
        if (runtime.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtime);
        return env;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.setProcessEnvironment(withRuntime(c.first));
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(ServerBinary(), {});
        ASSERT_TRUE(pabxsim::WaitForServerAnswer(server, port, &error)) << error.toStdString();
        auto a = NewClient();
        const int before = a->Count(MSG_SERVER_COMMAND);
        a->SendText(MSG_SERVER_COMMAND, "*PARCL*second#");
        ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND, before + 1));
        if (c.lockRemoved) {
            ASSERT_TRUE(QFile::remove(CUtility::GetDataFolder("Config") + "Veldmark2.lock"));
        }
        if (c.everyLockRemoved) {
            int removed = 0;
            for (QDirIterator it(testsupport::tempRoot(), {"Veldmark2.lock"}, QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                removed += QFile::remove(it.next()) ? 1 : 0;
            ASSERT_GE(removed, 2) << "the runtime folder's and the one below the home";
        }

        QProcess second;
        second.setProcessEnvironment(withRuntime(c.second));
        second.start(ServerBinary(), {});
        if (!second.waitForFinished(testsupport::kUntilTheBound)) {
            ADD_FAILURE() << "a second copy runs on the same data";
            testsupport::signalProcess(second, SIGKILL);
            second.waitForFinished(5000);
        }
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), server::kExitAlreadyRunning) << said.toStdString();
        // Where the first runs, its lock file in the data folder removed or not.
        const QString where = c.everyLockRemoved
            ? QStringLiteral("Veldmark2 è già in esecuzione. Processo %1.\n").arg(server.processId())
            : QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, porta TCP %2.\n")
                  .arg(server.processId())
                  .arg(port);
        EXPECT_TRUE(said.startsWith(where)) << said.toStdString();
        a->Close();
        ASSERT_TRUE(EndsOnSigterm(server, 10000));
        QFile saved(dataFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("second"));
        QFile::remove(dataFile);
    }
}

// A home on a read-only file system (run in a mount namespace of its own): the guard's
// folder cannot be made, and the start says so with the system's reason of the call that
// failed, not with what a later call met.
TEST_F(ServerE2E, AReadOnlyHomeIsSaidWithTheReasonOfTheCallThatFailed)
{
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no mount namespace to make the home read-only in";
    const QString root = testsupport::tempRoot() + "/ro";
    const QString home = root + "/home";
    const QString runtime = root + "/runtime";
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const QString readOnly = QString::fromLocal8Bit(std::strerror(EROFS));
    struct Case {
        const char *what;
        QString runtime;
        QString refused;
    };
    const QList<Case> cases = {
        {"the guard below the home", {}, home + "/.cache/veldmark-" + QSysInfo::machineHostName()},
        {"the data folder", runtime, home + "/.local/share/Velto Lirna/Veldmark2Net/Config"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = WithoutDisplay(ServerEnvironment());
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.remove(var);
        env.insert("HOME", home);
        if (!c.runtime.isEmpty())
            env.insert("XDG_RUNTIME_DIR", c.runtime);
        QProcess start;
        start.setProcessEnvironment(env);
        start.start("unshare",
                    {"-rm", "sh", "-c", "mount --bind -o ro \"$1\" \"$1\" && exec \"$2\"", "sh", home, ServerBinary()});
        ASSERT_TRUE(start.waitForFinished(testsupport::kUntilTheBound));
        const QString said = QString::fromLocal8Bit(start.readAllStandardError());
        EXPECT_EQ(start.exitCode(), server::kExitNoGuard) << said.toStdString();
        EXPECT_TRUE(said.startsWith(
            QStringLiteral("Veldmark2 non può verificare se è già in esecuzione: %1: %2\n").arg(c.refused, readOnly)))
            << said.toStdString();
    }
}

// One of the server's two locks of its folder cannot be had for the system's reason: the
// guard below the home (~/.cache a file), or the runtime folder's (a folder in the lock's
// place). The server starts and serves, says which it could not take and which guards,
// and a second copy is still refused, naming the first.
TEST_F(ServerE2E, OneOfTheTwoGuardsThatCannotBeMadeLeavesTheOtherToGuard)
{
    const QString root = testsupport::tempRoot() + "/guards";
    const QString home = root + "/home";
    const QString runtime = root + "/runtime";
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(runtime + "/Veldmark2.lock"));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    {
        QFile cache(home + "/.cache");
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    const QString host = QSysInfo::machineHostName();
    const QString ownRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const struct {
        const char *what;
        bool cacheFile;
        QString runtime;
        QString untaken;
        QString guarding;
    } cases[] = {
        {"the guard below the home", true, ownRuntime,
         home + "/.cache/veldmark-" + host + ": " + QString::fromLocal8Bit(std::strerror(ENOTDIR)), ownRuntime},
        {"the runtime folder's", false, runtime,
         runtime + "/Veldmark2.lock: " + QString::fromLocal8Bit(std::strerror(EISDIR)),
         qEnvironmentVariable("XDG_CACHE_HOME") + "/veldmark-" + host},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = ServerEnvironment();
        env.insert("XDG_RUNTIME_DIR", c.runtime);
        if (c.cacheFile) {
            env.remove("XDG_CACHE_HOME");
            env.insert("HOME", home);
        }
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(ServerBinary(), {});
        const QString notice =
            QStringLiteral("Impossibile usare la protezione contro una seconda copia in %1. Resta quella in %2.\n")
                .arg(c.untaken, c.guarding);
        QString said;
        EXPECT_TRUE(testsupport::waitForSaid(server, said, notice));
        const QString dataLock = CUtility::GetDataFolder("Config") + "Veldmark2.lock";
        ASSERT_TRUE(testsupport::waitFor([&] {
            QFile lock(dataLock);
            return lock.open(QIODevice::ReadOnly)
                && lock.readAll() == QByteArray::number(server.processId()) + " " + QByteArray::number(port);
        }));
        auto a = NewClient();
        EXPECT_TRUE(a->IsConnected());
        a->Close();

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(ServerBinary(), {});
        ASSERT_TRUE(second.waitForFinished(testsupport::kUntilTheBound));
        const QString refused = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), server::kExitAlreadyRunning) << refused.toStdString();
        EXPECT_TRUE(refused.startsWith(QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, porta TCP %2.\n")
                                           .arg(server.processId())
                                           .arg(port)))
            << refused.toStdString();
        EXPECT_TRUE(StopServer());
    }
}

// A first copy that listens nowhere (its port held by another program): a second one
// says that copy's process and that it does not listen, never the profile's port,
// which another program holds.
TEST_F(ServerE2E, ASecondCopySaysTheFirstListensNowhereWhenItDoesNot)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, port));
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    platform::Profile("Veldmark2").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    server.setProcessEnvironment(ServerEnvironment());
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(ServerBinary(), {});
    QString first;
    ASSERT_TRUE(testsupport::waitForSaid(server, first, "non può accettare client"));
    // Once past the start's first event loop pass, its lock says it listens nowhere.
    const QString dataLock = CUtility::GetDataFolder("Config") + "Veldmark2.lock";
    ASSERT_TRUE(testsupport::waitFor([&] {
        QFile lock(dataLock);
        return lock.open(QIODevice::ReadOnly) && lock.readAll() == QByteArray::number(server.processId()) + " 0";
    }));
    QProcess second;
    second.setProcessEnvironment(ServerEnvironment());
    second.start(ServerBinary(), {});
    ASSERT_TRUE(second.waitForFinished(testsupport::kUntilTheBound));
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), server::kExitAlreadyRunning) << said.toStdString();
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, non in ascolto.\n").arg(server.processId())))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QString::number(port))) << said.toStdString();
}

// A relative XDG_RUNTIME_DIR names no runtime folder (the XDG rules): two copies started
// from two folders with it still meet at one guard, and the second says where the first runs.
TEST_F(ServerE2E, ARelativeRuntimeFolderStillKeepsOneCopyPerUser)
{
    const QString root = testsupport::tempRoot();
    for (const char *folder : {"/tmp", "/a", "/b"})
        ASSERT_TRUE(QDir().mkpath(root + folder));
    qputenv("XDG_RUNTIME_DIR", "run");
    qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
    server.setWorkingDirectory(root + "/a");
    ASSERT_NO_FATAL_FAILURE(StartAll());
    QProcess second;
    second.setProcessEnvironment(ServerEnvironment());
    second.setWorkingDirectory(root + "/b");
    second.start(ServerBinary(), {});
    ASSERT_TRUE(second.waitForFinished(testsupport::kUntilTheBound)) << "a second copy runs";
    EXPECT_EQ(second.exitCode(), server::kExitAlreadyRunning);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError())
                    .contains(QStringLiteral("Processo %1, porta TCP %2.").arg(server.processId()).arg(port)));
    EXPECT_TRUE(QFileInfo(qEnvironmentVariable("XDG_CACHE_HOME") + "/veldmark-" + QSysInfo::machineHostName()
                          + "/Veldmark2.lock")
                    .isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/a/run/Veldmark2.lock"));
    EXPECT_FALSE(QFileInfo::exists(root + "/b/run/Veldmark2.lock"));
}

// A closing signal that was ignored when the server started stays ignored: `nohup
// Veldmark2 &` over ssh, then the terminal closes (HUP). SIGTERM still closes it.
TEST_F(ServerE2E, AClosingSignalIgnoredAtItsStartStaysIgnored)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    QString error;
    const QList<QPair<const char *, std::function<bool()>>> starts = {
        {"HUP ignored by the parent",
         [&] {
             server.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
             return pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error);
         }},
        {"nohup",
         [&] {
             server.setChildProcessModifier({});
             server.setProcessEnvironment(ServerEnvironment());
             server.start("nohup", {ServerBinary()});
             return pabxsim::WaitForServerAnswer(server, port, &error);
         }},
    };
    for (const auto &[name, start] : starts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(start()) << error.toStdString();
        auto a = NewClient();
        a->BecomeConfigClient();
        ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        testsupport::signalProcess(server, SIGHUP);
        EXPECT_EQ(a->AskPabx("*340#").left(5), "*340*");
        ASSERT_TRUE(a->SendText(MSG_SERVER_COMMAND, "*PARCL#"));
        ASSERT_TRUE(a->WaitFor(MSG_SERVER_COMMAND));
        EXPECT_EQ(a->Count(MSG_SERVER_EXIT), 0);
        ASSERT_EQ(server.state(), QProcess::Running);
        EXPECT_TRUE(EndsOnSigterm(server, 10000));
        EXPECT_TRUE(a->WaitFor(MSG_SERVER_EXIT));
        a->Close();
    }
}

TEST_F(ServerE2E, AServerForAnotherUserOnAPortTheFirstHoldsSaysTheLineIsBusyAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    // Another user: a runtime folder and a data folder of its own, the same profile's port.
    const QString runtime = testsupport::tempRoot() + "/other-runtime";
    const QString data = testsupport::tempRoot() + "/other-data";
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(data));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess second;
    QProcessEnvironment env = ServerEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_DATA_HOME", data);
    second.setProcessEnvironment(env);
    second.start(ServerBinary(), {});
    ASSERT_TRUE(second.waitForStarted(testsupport::kUntilTheBound));
    QString said;
    const bool told = testsupport::waitFor(
        [&] {
            said += QString::fromLocal8Bit(second.readAllStandardError());
            return said.contains("Verificare i collegamenti");
        },
        testsupport::kUntilTheBound);
    testsupport::signalProcess(second, SIGTERM);
    second.waitForFinished(10000);
    ASSERT_TRUE(told) << said.toStdString();
    EXPECT_TRUE(said.contains("Errore nell'apertura della COM (COM1)\nLa porta è occupata da un altro programma."))
        << said.toStdString();
    EXPECT_FALSE(said.contains("Nessun centralino collegato")) << said.toStdString();
}
