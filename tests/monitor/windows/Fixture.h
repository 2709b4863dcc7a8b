#pragma once
// The monitor's windows over its real objects, with a stand-in server on loopback
// that speaks whole records and answers the hello, the login and the parameters;
// window timers are manual, message boxes and modal dialogs go to responders.
#include "wire/ServerMessage.h"
#include "monitor/LampMonitor.h"
#include "monitor/windows/ConnectModeDlg.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "platform/core/Profile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/Snapshot.h"
#include "tests/common/StandInServer.h"
#include "tests/common/TestSupport.h"
#include "tests/monitor/windows/WindowsSetUp.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace monitor;

class FakeServer : public testsupport::StandInServer
{
public:
    quint16 port() const { return Port(); }
    QTcpSocket *peer() const { return Client(); }

    void send(int type, const QByteArray &payload = {}) { SendRecord(type, payload); }
    void sendText(int type, const QByteArray &text) { send(type, text); }
    QList<QByteArray> textsOfType(int type) const
    {
        QList<QByteArray> out;
        for (const ServerMessage &m : received) {
            if (m.type == type)
                out << m.Text();
        }
        return out;
    }

    // What the server says to each record; by default: "OK" to the hello, access to
    // any login, and each parameter's value (values[key], else "0").
    bool answerHello = true;
    bool answerParameters = true;
    int answerLimit = -1; // parameters answered before the server falls silent (-1 all)
    QByteArray access = "*NO PASSWORD#";
    QByteArray password; // when set, a login with another password is refused
    QMap<QByteArray, QByteArray> values{{"HW", "1110111111111111011"}};
    std::function<void()> afterHello;
    QList<ServerMessage> received;

private:
    void OnRecord(const ServerMessage &m, const QByteArray &) override
    {
        received.append(m);
        answer(m);
    }
    void answer(const ServerMessage &m)
    {
        const QByteArray text = m.Text();
        if (m.type == MSG_MONITOR_HELLO && answerHello) {
            sendText(MSG_MONITOR_HELLO, "OK");
            if (afterHello)
                afterHello();
        } else if (m.type == MSG_PABX_TEXT && text.startsWith("*PWDP*")) {
            const QByteArray given = text.mid(6, text.size() - 7);
            sendText(MSG_PABX_TEXT, !password.isEmpty() && !given.isEmpty() && given != password ? "*ER*02#" : access);
        } else if (answerParameters && answerLimit != 0 && (m.type == MSG_PABX_TEXT || m.type == MSG_SERVER_COMMAND)
                   && text.startsWith('*') && text.endsWith('#') && !text.startsWith("*CMDSERV")
                   && text != "*EXIT#") {
            const QByteArray key = text.mid(1, text.size() - 2);
            if (answerLimit > 0)
                --answerLimit;
            sendText(m.type, '*' + key + '*' + values.value(key, "0") + '#');
        }
    }

};

class MonitorWindows : public ::testing::Test
{
    monitortest::WindowHooks hooks;

protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        CServerAddressDlg::Environment env;
        env.localHost = [this](QString *name, QString *address) {
            *name = hostName;
            *address = hostAddress;
        };
        env.startServer = [this] { ++serverStarts; };
        env.lanComputers = [this] { return lan; };
        env.browse = [this](QString *chosen) {
            *chosen = browsed;
            return browseAvailable;
        };
        monitortest::SetUpWindows(env);
        SetPort(server.port());
    }
    void TearDown() override { monitortest::TearDownWindows(frame, monitor); }
    static void SetPort(int port)
    {
        platform::Profile("Veldmark2Lamp").WriteProfileInt("CONFIGURATION", "CHANNELAS", port);
    }
    // The main window, created and shown; the start of its connection flow is taken
    // back, so a test runs the flow when it wants (RunFlow).
    void OpenFrame(bool keepStart = false)
    {
        frame = std::make_unique<CMainFrame>(*monitor);
        ASSERT_TRUE(frame->OnCreate());
        if (!keepStart)
            QCoreApplication::removePostedEvents(frame.get(), platform::AppMessageEvent::eventType());
        frame->show();
    }
    // The connection flow with the dialogs answered by the responder.
    int RunFlow(platform::Dialog::ModalResponder responder)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(std::move(responder));
        const int result = frame->OnStartConnection();
        return result;
    }
    // The flow as a user on the exchange's own PC goes through it: this PC, "Conferma",
    // then the reading; true when monitoring runs.
    bool Connect(const QString &password = {})
    {
        RunFlow([password](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.SendCommand(platform::IDOK);
                return;
            }
            if (auto *server = dynamic_cast<CServerAddressDlg *>(&d)) {
                server->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD)->setText(password);
                d.SendCommand(platform::IDOK);
            }
            Ended(d); // the server's welcome, or the end of the reading
        });
        return monitor->link.IsStatusAccepted();
    }
    // A whole status dump: begin, one record per device, end.
    void SendDump(const QList<QByteArray> &devices, bool withEnd = true)
    {
        server.send(MSG_STATUS_BEGIN);
        for (const QByteArray &d : devices)
            server.send(MSG_STATUS_DEVICE, d);
        if (withEnd)
            server.send(MSG_STATUS_END);
    }
    static bool Ended(platform::Dialog &d)
    {
        return testsupport::waitFor([&] { return !d.isVisible(); });
    }

    FakeServer server;
    QString hostName = QStringLiteral("postazione");
    QString hostAddress = QStringLiteral("127.000.000.001");
    int serverStarts = 0;
    QStringList lan;
    QString browsed;
    bool browseAvailable = true;
    std::unique_ptr<CLampMonitor> monitor = std::make_unique<CLampMonitor>();
    std::unique_ptr<CMainFrame> frame;
};
