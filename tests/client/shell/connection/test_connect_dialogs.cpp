#include "platform/core/Codec.h"
// The connection-mode, configuration-mode and login dialogs driven by control id,
// the login against a stand-in server, and the LAN search.
#include "platform/core/ProcessWide.h"
#include "ConnectionFixture.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/link/LogTxRxFile.h"
#include "pabxsim/ServerProcess.h"
#include "tests/common/Snapshot.h"
#include "tests/common/UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace net;

using testsupport::waitFor;

namespace {

class ConnectDialogs : public ConnectionFixture
{
protected:
    // Opens a login dialog modeless, as the flow would, receiving the link's notices.
    std::unique_ptr<CConnectDlg> open(int mode)
    {
        // The dialog lives on the heap, so the raw pointer handed to the link stays valid when
        // ownership passes to the test.
        auto dlg = std::make_unique<CConnectDlg>();
        dlg->SetMode(mode);
        dlg->m_loadFlag = 1;
        // The receiver is in place before Create, because in SearchLanMode the search has already
        // run by the time open returns.
        theServerLink().SetReceiver(dlg.get());
        dlg->Create();
        return dlg;
    }
    // Fills in address and password and presses OK without waiting for the outcome; callers wait
    // on Result or the message boxes. The extension field is left alone, so a test that needs it
    // sets it beforehand.
    void confirm(CConnectDlg &dlg, const QString &address, const QString &password)
    {
        dlg.Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText(address);
        dlg.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText(password);
        dlg.SendCommand(platform::IDOK);
    }
    // A port on which nothing is listening, so that a connect to it fails.
    quint16 closedPort() { return pabxsim::FreeLoopbackPort(); }
};

} // namespace

TEST_F(ConnectDialogs, TheModeDialogReturnsTheChoiceOfItsCheckedButton)
{
    // Button 0 means that no radio button is touched, so the first row checks the choice that is
    // preselected when the dialog opens.
    const struct {
        int button;
        int code;
    } cases[] = {{0, CConnectModeDlg::ThisPc}, // opened and confirmed at once
                 {CConnectModeDlg::IDC_OTHER_PC, CConnectModeDlg::OtherPc},
                 {CConnectModeDlg::IDC_MANUAL_SEARCH, CConnectModeDlg::ManualSearch},
                 {CConnectModeDlg::IDC_NEW_OFFLINE, CConnectModeDlg::NewOffline},
                 {CConnectModeDlg::IDC_OPEN_SAVED, CConnectModeDlg::OpenSaved}};
    for (const auto &c : cases) {
        CConnectModeDlg dlg;
        // The answer has to be installed before DoModal, since it is given from inside that call:
        // it checks the row's button and presses OK.
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            if (c.button)
                d.Item<QRadioButton>(c.button)->setChecked(true);
            d.SendCommand(platform::IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), platform::IDOK);
        EXPECT_EQ(dlg.GetChoice(), c.code) << c.button;
    }
    // Cancelling must yield None even though a button is preselected: the first row above shows
    // that OK on the untouched dialog gives ThisPc.
    CConnectModeDlg cancelled;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [](platform::Dialog &d) { d.SendCommand(platform::IDCANCEL); });
    EXPECT_EQ(cancelled.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(cancelled.GetChoice(), CConnectModeDlg::None);
}

TEST_F(ConnectDialogs, TheConfigurationModeListsTheAdministratorAndTheTwelveExtensions)
{
    CConfigModeDlg dlg;
    // The selection is set before Create and comes back as the current row, 12.
    dlg.SetSelection(12);
    dlg.Create();
    auto *box = dlg.Item<QComboBox>(CConfigModeDlg::IDC_CHOICE);
    // Row 0 is the administrator and row n is extension 40 + n, so the 13 rows end with row 12,
    // extension 52. The selection is this row index, not the extension number.
    ASSERT_EQ(box->count(), 13);
    EXPECT_EQ(box->itemText(0), "ADMINISTRATOR");
    EXPECT_EQ(box->itemText(1), "41");
    EXPECT_EQ(box->itemText(12), "52");
    EXPECT_EQ(box->currentIndex(), 12);
    EXPECT_FALSE(box->isEditable()) << "a typed text would name no extension";
    // "Annulla" after another row keeps the selection set before.
    box->setCurrentIndex(3);
    dlg.SendCommand(platform::IDCANCEL);
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    EXPECT_EQ(dlg.GetSelection(), 12);

    // The counterpart with OK: the row picked in the box replaces the selection set before, so 0
    // becomes 2.
    CConfigModeDlg second;
    second.SetSelection(0);
    second.Create();
    second.Item<QComboBox>(CConfigModeDlg::IDC_CHOICE)->setCurrentIndex(2);
    second.SendCommand(platform::IDOK);
    EXPECT_EQ(second.Result(), platform::IDOK);
    EXPECT_EQ(second.GetSelection(), 2);
}

TEST_F(ConnectDialogs, TheExchangesAnswerFixesTheAccessLevel)
{
    // The level follows the exchange's answer, not the password sent: the first and third rows
    // send the same command and end at levels 2 and 1. The kind of password decides the command,
    // and the extension variant carries the extension number before the password.
    const struct {
        const char *answer;
        bool extension;
        int level;
        const char *command;
    } cases[] = {{"*PRIMARY#", false, 2, "*PWDP*1234#"},
                 {"*SECONDARY#", true, 3, "*PWDS*41*1234#"},
                 {"*NO PASSWORD#", false, 1, "*PWDP*1234#"}};
    for (const auto &c : cases) {
        server->loginAnswer = c.answer;
        auto dlg = open(CConnectDlg::ManualSearch);
        // Manual search opens with no addresses listed; the user types one.
        EXPECT_TRUE(dlg->Addresses().isEmpty());
        if (c.extension) {
            dlg->Item<QRadioButton>(CConnectDlg::IDC_EXTENSION_PASSWORD)->setChecked(true);
            // The extension field becomes editable as soon as the extension password is chosen;
            // the other branch checks that it is disabled by default.
            EXPECT_TRUE(dlg->Item<QLineEdit>(CConnectDlg::IDC_EXTENSION)->isEnabled());
            dlg->Item<QLineEdit>(CConnectDlg::IDC_EXTENSION)->setText("41");
        } else {
            EXPECT_FALSE(dlg->Item<QLineEdit>(CConnectDlg::IDC_EXTENSION)->isEnabled());
        }
        confirm(*dlg, "127.0.0.1", "1234");
        // Result stays 0 while the dialog is open, so a non-zero value means that the login has
        // ended one way or the other.
        ASSERT_TRUE(waitFor([&] { return dlg->Result() != 0; })) << c.answer;
        EXPECT_EQ(dlg->Result(), platform::IDOK);
        const CConfigModel &model = theConfigModel();
        EXPECT_EQ(model.GetAccessLevel(), c.level) << c.answer;
        EXPECT_EQ(model.GetLoginCommand(), c.command);
        if (c.extension) {
            EXPECT_EQ(model.GetLoginExtension(), "41");
        }
        EXPECT_TRUE(theServerLink().IsLoggedIn());
        EXPECT_EQ(theCfgIniFile().GetServerAddress(), "127.0.0.1");
        // The load flag set in open must survive a successful login.
        EXPECT_EQ(dlg->m_loadFlag, 1);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
            << testsupport::messageBoxTexts().join('\n').toStdString();
        // The next row uses the same link, so both the connection and the logged-in flag are
        // undone here; otherwise the next IsLoggedIn check could pass on this row's login.
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
    }
}

TEST_F(ConnectDialogs, AWrongPasswordKeepsTheDialogAndTheNextTryConnectsAnew)
{
    // With this answer the dialog reports a wrong password, while the connection stays up without
    // being logged in.
    server->loginAnswer = "*ER*01#";
    auto dlg = open(CConnectDlg::ManualSearch);
    confirm(*dlg, "127.0.0.1", "9999");
    ASSERT_TRUE(waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_TRUE(testsupport::messageBoxTexts().first().startsWith("Attenzione la password inserita è errata!"));
    EXPECT_EQ(dlg->Result(), 0) << "the dialog stays for another try";
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 0);
    EXPECT_FALSE(theServerLink().IsLoggedIn());
    EXPECT_TRUE(theServerLink().IsConnected());

    server->loginAnswer = "*PRIMARY#";
    // OK is pressed while the first connection is still up. The dialog has to leave that one and
    // open another, which the single goodbye below proves.
    confirm(*dlg, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return dlg->Result() != 0; }));
    EXPECT_EQ(dlg->Result(), platform::IDOK);
    EXPECT_EQ(received(MSG_GOODBYE), 1) << "the first connection said goodbye before the second";
    // One login command per try: the first with 9999, the second with 1234.
    EXPECT_EQ(server->Texts().filter("*PWDP*").size(), 2);
}

TEST_F(ConnectDialogs, ConfermaReturnsWhileConnectingAndAnnullaOrTheTimeOutEndTheAttempt)
{
    // "Conferma" does not wait for the system's connect: the dialog is served, with
    // the wait cursor, until the attempt ends.
    auto dlg = open(CConnectDlg::ManualSearch);
    confirm(*dlg, "127.0.0.1", "1234");
    // No events are processed between OK and these checks, so they see the dialog exactly as the
    // command handler left it.
    EXPECT_EQ(dlg->GetState(), CConnectDlg::Connecting);
    EXPECT_EQ(dlg->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(dlg->Timers().IsSet(CConnectDlg::kConnectTimer));
    // Cancelling in the middle of a connect has to undo the whole attempt: cursor, timer and the
    // pending connection.
    dlg->SendCommand(platform::IDCANCEL);
    EXPECT_EQ(dlg->Result(), platform::IDCANCEL);
    EXPECT_NE(dlg->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(dlg->Timers().IsSet(CConnectDlg::kConnectTimer));
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_FALSE(theServerLink().IsConnecting());

    // An attempt that outlasts its time is given up with the usual message.
    auto second = open(CConnectDlg::ManualSearch);
    confirm(*second, "127.0.0.1", "1234");
    // Firing the timer by hand right after OK, with no wait in between, gives the connection no
    // chance to complete first, although the server is there.
    ASSERT_TRUE(second->Timers().Fire(CConnectDlg::kConnectTimer));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Non è stato possibile connettersi al server: controllare che il server sia stato "
                          "avviato."});
    EXPECT_EQ(second->GetState(), CConnectDlg::Idle);
    EXPECT_EQ(second->Result(), 0) << "the dialog stays for another try";
    EXPECT_NE(second->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(theServerLink().IsConnected());

    // Neither attempt reached the exchange; a third one logs in.
    confirm(*second, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return second->Result() != 0; }));
    EXPECT_EQ(second->Result(), platform::IDOK);
    // OK was pressed three times, but a single login command arrived: the cancelled and the
    // timed-out attempts sent none.
    EXPECT_EQ(server->Count("*PWDP*1234#"), 1);
}

TEST_F(ConnectDialogs, MissingEntriesAreAskedForAndNothingIsSent)
{
    auto dlg = open(CConnectDlg::ManualSearch);
    // With the extension password chosen and no extension entered, the first OK is stopped by that
    // check. Going back to the main password lifts it, so the second OK reaches the check for the
    // empty address. The order of the two messages relies on this.
    dlg->Item<QRadioButton>(CConnectDlg::IDC_EXTENSION_PASSWORD)->setChecked(true);
    confirm(*dlg, "127.0.0.1", "1234");
    dlg->Item<QRadioButton>(CConnectDlg::IDC_MAIN_PASSWORD)->setChecked(true);
    confirm(*dlg, "", "1234");
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{"Inserire l'interno", "Inserire l'indirizzo del Server!"}));
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_EQ(dlg->Result(), 0);
}

TEST_F(ConnectDialogs, TheAddressTakesOnlyWhatTheSettingsFileKeeps)
{
    // The settings file keeps the address in Windows-1252: a paste holding a letter it
    // has no code for is refused, such a typed letter dropped.
    auto dlg = open(CConnectDlg::ManualSearch);
    // The dialog is shown because the helpers below click and type into its window.
    dlg->show();
    QLineEdit *address = dlg->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->lineEdit();
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(address));
    ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(address));
    // Selects whatever the rule check left in the field, so that the typed text replaces it.
    userinput::key(address, Qt::Key_A, Qt::ControlModifier);
    // Windows-1252 has a code for "à" but none for "ł", so only the latter disappears from the
    // typed name.
    userinput::type(address, QStringLiteral("città-ł.lan"));
    EXPECT_EQ(address->text(), QStringLiteral("città-.lan"));
    // The address is kept as soon as OK is pressed (here no connection follows: the
    // extension is missing).
    dlg->Item<QRadioButton>(CConnectDlg::IDC_EXTENSION_PASSWORD)->setChecked(true);
    dlg->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
    dlg->SendCommand(platform::IDOK);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Inserire l'interno"});
    EXPECT_EQ(theCfgIniFile().GetServerAddress(), QStringLiteral("città-.lan"));
}

TEST_F(ConnectDialogs, AnUnreachableServerIsToldAndLeavesNoSocketBehind)
{
    // The port comes from the settings, so it is changed before OK starts the connection.
    theCfgIniFile().serverPort = closedPort();
    auto dlg = open(CConnectDlg::ManualSearch);
    confirm(*dlg, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    // A failed connect is reported once, not a second time by the connect timeout.
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_EQ(dlg->GetState(), CConnectDlg::Idle);
    EXPECT_NE(dlg->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(testsupport::messageBoxTexts().first().startsWith("Non è stato possibile connettersi al server"));
    EXPECT_EQ(theServerLink().Socket(), nullptr);
    EXPECT_FALSE(theServerLink().IsConnected());

    // The same for a link's own connect: a failed attempt drops its socket.
    CServerLink link(nullptr, false);
    // This link is separate from the shared one and has no receiver; here Connect reports failure
    // through its return value.
    ASSERT_TRUE(link.CreateSocket());
    EXPECT_FALSE(link.Connect("127.0.0.1", theCfgIniFile().serverPort));
    EXPECT_EQ(link.Socket(), nullptr);
    EXPECT_FALSE(link.Connect("127.0.0.1", server->Port())) << "no socket: it must be made again";
}

// Three login commands without an answer: the server is asked something it answers by
// itself, and the message blames what is silent, the exchange behind the server or
// the server.
TEST_F(ConnectDialogs, ASilentLoginEndsTheSessionAndSaysWhetherTheServerOrTheExchangeIsSilent)
{
    const struct {
        bool serverSilent;
        QString said;
    } cases[] = {
        {false,
         "Il server risponde, ma il centralino no: controllare che il centralino sia acceso e collegato al "
         "server."},
        {true, "Nessuna risposta da parte del server"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        // A fresh server per row makes the command counts below start from zero.
        server = std::make_unique<FakeServer>();
        // The port is 0 until the server is listening, and the settings must hold the real one
        // before the dialog connects.
        ASSERT_TRUE(waitFor([&] { return server->Port() != 0; }));
        theCfgIniFile().serverPort = server->Port();
        server->loginAnswer.clear();
        server->serverSilent = c.serverSilent;
        testsupport::clearMessageBoxes();
        auto dlg = open(CConnectDlg::ManualSearch);
        confirm(*dlg, "127.0.0.1", "1234");
        // The first login command must have arrived before timeouts are fired, or the count of
        // repeats would be off.
        ASSERT_TRUE(waitFor([&] { return server->Count("*PWDP*1234#") == 1; }));
        EXPECT_TRUE(dlg->Timers().IsSet(CConnectDlg::kAnimationTimer));
        // Two timeouts repeat the command twice, which makes 1 + 2 = 3 commands. The third timeout
        // sends no fourth one but moves on to the query to the server.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(dlg->Timers().Fire(CConnectDlg::kLoginTimer));
        ASSERT_TRUE(waitFor([&] { return server->Count("*PWDP*1234#") == 3; }));
        ASSERT_TRUE(dlg->Timers().Fire(CConnectDlg::kLoginTimer));
        ASSERT_TRUE(waitFor([&] { return server->Count("*PARCL#") == 1; })) << "the server is asked";
        // If the server answers the query, the exchange is blamed without a further timeout. If it
        // is silent too, one more period has to run out before the server is blamed.
        if (c.serverSilent) {
            // Lets pending events run, so that a message given too early would show up in the next
            // check.
            QCoreApplication::processEvents();
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << "nothing said before its time is up";
            ASSERT_TRUE(dlg->Timers().Fire(CConnectDlg::kLoginTimer));
        }
        ASSERT_TRUE(waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); }));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.said});
        // Giving up must stop both timers and put the resting picture back, leaving the dialog
        // open for another try.
        EXPECT_FALSE(dlg->Timers().IsSet(CConnectDlg::kAnimationTimer));
        EXPECT_FALSE(dlg->Timers().IsSet(CConnectDlg::kLoginTimer));
        EXPECT_EQ(dlg->ShownIcon(), CConnectDlg::kRestIcon);
        ASSERT_TRUE(waitFor([&] { return received(MSG_GOODBYE) == 1; }));
        EXPECT_FALSE(theServerLink().IsConnected());
        // A login without an answer leaves level 4, unlike a refused password, which leaves 0.
        EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);
        EXPECT_EQ(dlg->Result(), 0);
    }
}

TEST_F(ConnectDialogs, TheAnimationTurnsThroughItsFourPictures)
{
    auto dlg = open(CConnectDlg::ManualSearch);
    // Without an answer the dialog stays in WaitLogin, the state in which the animation runs.
    server->loginAnswer.clear();
    confirm(*dlg, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return dlg->GetState() == CConnectDlg::WaitLogin; }));
    QList<int> shown;
    // Five steps for four pictures: the fifth shows 276 again, which proves that the sequence
    // wraps round.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(dlg->Timers().Fire(CConnectDlg::kAnimationTimer));
        shown << dlg->ShownIcon();
    }
    EXPECT_EQ(shown, (QList<int>{276, 277, 278, 176, 276}));
}

TEST_F(ConnectDialogs, ABusyServerIsToldAndTheSessionClosed)
{
    auto dlg = open(CConnectDlg::ManualSearch);
    server->loginAnswer.clear();
    confirm(*dlg, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return server->Count("*PWDP*1234#") == 1; }));
    // The record has an empty body, so the reservation text comes from the client itself. A body
    // with text is shown in its place, as the next test checks.
    server->SendRecord(MSG_SERVER_BUSY, QByteArray());
    // Two messages are expected in this order: the reservation first, then the one that ends the
    // unanswered login.
    ASSERT_TRUE(waitFor([&] { return testsupport::messageBoxTexts().size() == 2; }));
    EXPECT_TRUE(testsupport::messageBoxTexts().first().startsWith("Il server è stato momentaneamente riservato"));
    EXPECT_EQ(testsupport::messageBoxTexts().last(), "Nessuna risposta da parte del server");
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_FALSE(dlg->Timers().IsSet(CConnectDlg::kLoginTimer));
}

// A server that refuses this PC says why: that is shown once, neither a reservation by
// another user nor a closed server.
TEST_F(ConnectDialogs, ARefusingServersOwnReasonIsShownOnceInsteadOfABusyOrClosedServer)
{
    auto dlg = open(CConnectDlg::ManualSearch);
    server->loginAnswer.clear();
    confirm(*dlg, "127.0.0.1", "1234");
    ASSERT_TRUE(waitFor([&] { return server->Count("*PWDP*1234#") == 1; }));
    const QString reason = QStringLiteral(
        "Il server rifiuta le connessioni da questo indirizzo per altri 42 s: troppi avvisi per gli altri client.");
    // The body carries the reason as Windows-1252 bytes, which the client must decode back to the
    // same text, including the accents it may hold.
    server->SendRecord(MSG_SERVER_BUSY, platform::toCp1252(reason));
    // The connection is dropped straight after the reason, so the client also has to handle a
    // closed server without announcing it.
    server->CloseClient();
    ASSERT_TRUE(waitFor([&] { return testsupport::messageBoxTexts().contains(reason); }));
    // The messages are collected after the connection has ended, so that one caused by the closing
    // would be among them.
    ASSERT_TRUE(waitFor([&] { return !theServerLink().IsConnected(); }));
    const QStringList said = testsupport::messageBoxTexts();
    EXPECT_EQ(said.count(reason), 1) << said.join('\n').toStdString();
    // "riservato" belongs to the reservation message and "chiuso" to the closed-server one;
    // neither may appear beside the server's own reason.
    for (const QString &text : said) {
        EXPECT_FALSE(text.contains("riservato") || text.contains("chiuso")) << text.toStdString();
    }
}

TEST_F(ConnectDialogs, AClosedServerEndsTheDialogThroughTheMainWindow)
{
    auto dlg = open(CConnectDlg::ManualSearch);
    server->loginAnswer.clear();
    confirm(*dlg, "127.0.0.1", "1234");
    // The server must have accepted the client before there is a connection for it to close.
    ASSERT_TRUE(waitFor([&] { return server->HasClient(); }));
    server->CloseClient();
    ASSERT_TRUE(waitFor([&] { return dlg->Result() != 0; }));
    EXPECT_EQ(dlg->Result(), platform::IDCANCEL);
    // The notice reaches the session once, and the dialog ends as if cancelled, without a login
    // timeout message on top.
    EXPECT_EQ(session.disconnects, 1);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
}

TEST_F(ConnectDialogs, TheLanSearchListsTheServersFoundAndKeepsTheTrafficLogOpen)
{
    CLogTxRxFile &log = theLogTxRxFile();
    // The log must be on and open before the search, or the check at the end would say nothing
    // about the probes.
    ASSERT_TRUE(theServerLink().IsTrafficLogOn());
    ASSERT_TRUE(log.IsWriteOpen());
    theCfgIniFile().SetServerAddress("localhost");
    QStringList probed;
    platform::ScopedHook<&CConnectDlg::SetLanLister> lanLister([&](QStringList &list, QString &name, QString &address) {
        list << "nobracket" << "127.0.0.1[127.0.0.1]" << "unknown-host.invalid[10.255.255.1]" << "localhost[127.0.0.1]";
        name = "questo-pc";
        address = "192.168.001.010";
    });
    auto dlg = open(CConnectDlg::SearchLanMode);
    EXPECT_EQ(dlg->Addresses(), (QStringList{"127.0.0.1", "localhost"}));
    EXPECT_EQ(dlg->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->currentText(), "localhost")
        << "the address used last time is preselected";
    EXPECT_EQ(theCfgIniFile().GetComputerName(), "questo-pc");
    // The local address is stored as the lister gave it, leading zeros included.
    EXPECT_EQ(theCfgIniFile().GetLocalAddress(), "192.168.001.010");
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return received(MSG_GOODBYE) == 2; })) << "each probe said goodbye";
    EXPECT_TRUE(log.IsWriteOpen()) << "the probes left the session's traffic log open";
    EXPECT_FALSE(dlg->Timers().IsSet(CConnectDlg::kAnimationTimer));
}

TEST_F(ConnectDialogs, AnEmptyLanOrNoServerInItIsTold)
{
    // An empty list and a list whose one host does not answer must end in the same single message,
    // so the boxes are cleared before each pass.
    for (const QStringList &lan : {QStringList{}, QStringList{"unknown-host.invalid[10.255.255.1]"}}) {
        testsupport::clearMessageBoxes();
        platform::ScopedHook<&CConnectDlg::SetLanLister> lanLister(
            [&](QStringList &list, QString &, QString &) { list = lan; });
        auto dlg = open(CConnectDlg::SearchLanMode);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessun server attivo in rete"});
        EXPECT_TRUE(dlg->Addresses().isEmpty());
    }
}

TEST_F(ConnectDialogs, ARenewedLoginOffersOnlyTheSessionsServer)
{
    // The one address offered below is that of the running session, so a login has to be completed
    // first.
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    CConnectDlg dlg;
    // The flag is set before Create, which fills the address list and hides the load box according
    // to it.
    dlg.m_reLogin = true;
    dlg.Create();
    EXPECT_EQ(dlg.Addresses(), QStringList{"127.0.0.1"});
    EXPECT_TRUE(dlg.Item<QCheckBox>(CConnectDlg::IDC_LOAD)->isHidden());
}

// Kept for the pictures it writes.
class ConnectDialogPictures : public ConnectDialogs
{
};

TEST_F(ConnectDialogPictures, EveryDialog)
{
    // Create opens the dialog modeless, so it can be pictured without an answer having to close
    // it.
    CConnectModeDlg mode;
    mode.Create();
    snapshot(mode, "connection-mode");
    CConfigModeDlg config;
    config.SetSelection(2);
    config.Create();
    snapshot(config, "configuration-mode");
    auto dlg = open(CConnectDlg::ManualSearch);
    dlg->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("server-centralino");
    dlg->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
    snapshot(*dlg, "login");
    // The same dialog is pictured a second time, now with the extension field enabled and filled.
    dlg->Item<QRadioButton>(CConnectDlg::IDC_EXTENSION_PASSWORD)->setChecked(true);
    dlg->Item<QLineEdit>(CConnectDlg::IDC_EXTENSION)->setText("41");
    snapshot(*dlg, "login-extension");
}
