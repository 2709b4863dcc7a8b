// The send-command console and the traffic monitor of Veldmark2Net against the
// real Veldmark2 on the substitute exchange: a command typed by hand reaches the
// exchange, its answer is listed, and the monitor shows both ways.
#include "platform/core/ProcessWide.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/SendCommandDlg.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "platform/ui/Controls.h"
#include "tests/client/shell/e2e/ClientE2E.h"
#include "tests/common/UserInput.h"
#include "wire/ServerMessage.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace net;

using testsupport::waitFor;

namespace {

class ConsoleE2E : public e2e::ClientE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;

protected:
    void SetUp() override
    {
        e2e::ClientE2E::SetUp();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        frame->DisconnectFromServer(theServerLink(), true);
        app.reset();
        e2e::ClientE2E::TearDown();
    }

    // Logs in as the login dialog does, then states the identity as the main window does.
    bool Login(const QString &password)
    {
        if (LogInLink(password) != "*PRIMARY#")
            return false;
        theServerLink().SendText("*IDCL*ADMIN#", MSG_SERVER_COMMAND);
        frame->ApplyAccessLevel(2);
        frame->UpdateStatusIcons();
        theServerLink().SetReceiver(frame);
        return true;
    }

    std::unique_ptr<CVeldmark2NetApp> app;
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(ConsoleE2E, ACommandTypedInTheConsoleReachesTheExchangeAndItsAnswerIsListed)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_TRUE(Login("7482"));
    EXPECT_EQ(frame->StatusPanes()->PaneIconId(CMainFrame::PANE_CONNECTION), CMainFrame::IDI_LOGGED_IN);

    // The monitor is open while the console works.
    ASSERT_TRUE(frame->RouteCommand(ID_TRAFFIC_MONITOR));
    auto *monitor = dynamic_cast<CLogTxRxView *>(frame->GetActiveView());
    ASSERT_NE(monitor, nullptr);

    QStringList answers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &dlg) {
        auto &console = dynamic_cast<CSendCommandDlg &>(dlg);
        console.Item<QLineEdit>(CSendCommandDlg::IDC_COMMAND)->setText("*910#");
        console.Item<QPushButton>(platform::IDOK)->click();
        EXPECT_TRUE(waitFor([&] { return !console.Answers().isEmpty(); }, testsupport::kUntilTheBound))
            << "the exchange's answer";
        answers = console.Answers();
        console.SendCommand(platform::IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_SEND_COMMAND));
    EXPECT_EQ(answers, QStringList{"*910*0231#"});
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());

    // The monitor takes new lines together, a tenth of a second after they came.
    QStringList lines;
    EXPECT_TRUE(waitFor(
        [&] {
            lines.clear();
            for (int i = 0; i < monitor->topLevelItemCount(); ++i)
                lines << monitor->topLevelItem(i)->text(0);
            return lines.contains("<< *910*0231#");
        },
        testsupport::kUntilTheBound))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(">> *PWDP*xxxx#")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(">> *910#"));
    EXPECT_TRUE(lines.contains("<< *910*0231#"));
}

TEST_F(ConsoleE2E, APastedCommandLongerThanAFrameIsCutToOneAndReachesTheExchange)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_TRUE(Login("7482"));
    const QString pasted = QStringLiteral("*910#") + QString(100002 - 5, u'9');
    QString held;
    bool arrived = false;
    platform::Dialog::SetModalResponder([&](platform::Dialog &dlg) {
        auto &console = dynamic_cast<CSendCommandDlg &>(dlg);
        auto *edit = console.Item<QLineEdit>(CSendCommandDlg::IDC_COMMAND);
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
        userinput::paste(edit, pasted);
        held = edit->text();
        const qint64 before = sim->BytesIn();
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(console.Item<QPushButton>(platform::IDOK)));
        // The whole command crosses the server onto the exchange's line.
        arrived = waitFor([&] { return sim->BytesIn() >= before + ServerMessage::kMaxFramedPayload; });
        console.SendCommand(platform::IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_SEND_COMMAND));
    EXPECT_EQ(held, pasted.left(ServerMessage::kMaxFramedPayload));
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
}
