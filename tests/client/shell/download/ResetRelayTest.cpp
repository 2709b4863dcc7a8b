// The reset dialog and the relay and power panel against a stand-in server whose
// exchange is the substitute's engine: what is sent, in which order and type, what
// the user is asked and told, and which controls each login may use.
#include "platform/core/ProcessWide.h"
#include "SimServer.h"
#include "platform/widgets/IconButton.h"
#include "client/shell/RelayPanelDlg.h"
#include "client/shell/ResetDlg.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "model/ConfigModel.h"
#include "model/SectionData.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/RoundTrip.h"
#include "tests/common/TestSupport.h"
#include "tests/common/WindowInput.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

using namespace net;

using testsupport::waitFor;

namespace {

// Runs the reset dialog and the relay panel against SimServer, which records the texts it receives
// in server.texts. The link and the model are process-wide, so SetUp fixes the login and the
// access level, and TearDown closes the link and withdraws the login.
class PanelTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void SetUp() override
    {
        // Timeouts come from the cases firing them by hand, which makes the number of re-sends
        // exact.
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        CConfigModel &model = theConfigModel();
        // The simulated exchange accepts this login; the cases that need a refusal switch to
        // "*PWDP*0000#".
        model.SetLoginCommand("*PWDP*7482#");
        model.SetAccessLevel(2);
    }
    void TearDown() override
    {
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        // Drops scripted answers a case left unused, so that they cannot answer a question in the
        // next one.
        testsupport::answerMessageBoxes({});
    }
    // exchangeLogin: the session's login is still known at the exchange (false: as
    // after another window ended it with "*EXIT#").
    void connect(SimServer &server, bool loggedIn = true, bool exchangeLogin = true)
    {
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", server.Port()), 1);
        // The client side can be connected before the server has taken the connection, so the
        // helper waits for both ends.
        ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
        theServerLink().SetLoggedIn(loggedIn);
        // Fed directly to the exchange, so server.texts is still empty when a case starts and
        // holds just what the dialogs send.
        if (exchangeLogin)
            server.sim.Input(pabxsim::EncodeFrame(1, 1, "*PWDP*7482#"));
    }
    // Returns the received texts in order. With type given, the caller passes in the expected
    // message type; it comes back unchanged if each text had that type and as -1 once one differs.
    static QStringList textsOf(const SimServer &server, int *type = nullptr)
    {
        QStringList out;
        for (const auto &t : server.texts) {
            out << t.second;
            if (type && t.first != *type)
                *type = -1;
        }
        return out;
    }
    // What the dialog sent has arrived and the answers to it are in.
    void settle() { ASSERT_TRUE(testsupport::roundTrip(theServerLink())); }
};

} // namespace

TEST_F(PanelTest, ResetSendsTheCheckedCommandsAfterConfirmationAndLogsEachEcho)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    CResetDlg dlg;
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.Results().mid(1, 1), QStringList{"Esito Reset"});
    dlg.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(true);
    dlg.Item<QCheckBox>(CResetDlg::IDC_BLACK_LIST)->setChecked(true);
    // Answered "No": nothing goes out.
    testsupport::answerMessageBoxes({platform::IDNO});
    dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
    // The round trip comes before the check for emptiness; otherwise a command still on its way
    // would pass as one not sent.
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(server.texts.isEmpty());
    testsupport::answerMessageBoxes({platform::IDYES});
    dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
    ASSERT_TRUE(waitFor([&] { return server.texts.size() == 4; }));
    int type = MSG_TRACKED_TEXT;
    // The checked commands are framed by a login and "*EXIT#". IDC_SISTEMA gives "*999#" and
    // IDC_BLACK_LIST gives "*944#", in that order.
    EXPECT_EQ(textsOf(server, &type), QStringList({"*PWDP*7482#", "*999#", "*944#", "*EXIT#"}));
    EXPECT_EQ(type, MSG_TRACKED_TEXT);
    // Taken from the exchange itself: it carried the resets out, beyond the server having received
    // their texts.
    EXPECT_EQ(server.sim.Resets(), QStringList({"*999#", "*944#"}));
    EXPECT_EQ(dlg.Results().mid(3), QStringList({"<< Comando ricevuto correttamente:  -> *999#",
                                                 "<< Comando ricevuto correttamente:  -> *944#"}));
    EXPECT_FALSE(dlg.IsRunning());
}

TEST_F(PanelTest, NoResetBehindARefusedLoginOrWithoutSession)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    // Changed after connect() and before the dialog is used, so the login that the reset sequence
    // sends is one the exchange refuses.
    theConfigModel().SetLoginCommand("*PWDP*0000#");
    CResetDlg dlg;
    dlg.EnsureInitialized();
    dlg.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(true);
    testsupport::answerMessageBoxes({platform::IDYES});
    dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
    ASSERT_TRUE(waitFor([&] { return server.texts.size() == 2; }));
    // One more round trip, so that a reset command wrongly sent after the refusal would be in the
    // list compared next.
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(textsOf(server), QStringList({"*PWDP*0000#", "*EXIT#"}));
    EXPECT_TRUE(server.sim.Resets().isEmpty());
    EXPECT_EQ(dlg.Results().mid(3), QStringList{"<< Errore"});

    theServerLink().SetLoggedIn(false);
    testsupport::clearMessageBoxes();
    // Calls the handler directly, so the login check is reached whatever state the button is in.
    dlg.OnResetPabx();
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: collegarsi al server"});
}

TEST_F(PanelTest, AResetOrARelayThatCannotGoIsSaidAndNotWaitedFor)
{
    // The session still counts as logged in, the link to the server is gone.
    theServerLink().SetLoggedIn(true);
    // Precondition of the case: the login flag is set although there is no connection, so the
    // dialogs get past their login check and fail at sending.
    ASSERT_FALSE(theServerLink().IsConnected());
    const QStringList told{"Il comando non è stato inviato al server."};
    {
        CResetDlg dlg;
        dlg.EnsureInitialized();
        dlg.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(true);
        testsupport::answerMessageBoxes({platform::IDYES});
        dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
        // The first box is the confirmation question, hence mid(1); the notice must be the one box
        // after it.
        EXPECT_EQ(testsupport::messageBoxTexts().mid(1), told);
        // No timer running means the dialog is not waiting for an answer to a command that did not
        // go out.
        EXPECT_FALSE(dlg.Timers().IsSet(CResetDlg::kTimer));
    }
    testsupport::clearMessageBoxes();
    // Gives the panel a second relay to press; with 0 the groups of relays 2 to 4 are hidden.
    g_intercomInterface = 2;
    CRelayPanelDlg dlg;
    dlg.Create();
    testsupport::clickThroughWindow(dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2));
    EXPECT_EQ(testsupport::messageBoxTexts(), told);
    EXPECT_FALSE(dlg.Timers().IsSet(CRelayPanelDlg::kTimer));
    EXPECT_TRUE(dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2)->isEnabled());
}

TEST_F(PanelTest, ResetCommandsAreTriedThreeTimesEach)
{
    SimServer server;
    // The server leaves this command unanswered, so the sequence moves on by timeouts alone.
    server.silent << "*944#";
    ASSERT_NO_FATAL_FAILURE(connect(server));
    CResetDlg dlg;
    dlg.EnsureInitialized();
    for (int id : {CResetDlg::IDC_BLACK_LIST, CResetDlg::IDC_CLASSI})
        dlg.Item<QCheckBox>(id)->setChecked(true);
    testsupport::answerMessageBoxes({platform::IDYES});
    dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
    // The login has to be over first, or the timeouts fired below would count against it and not
    // against "*944#".
    ASSERT_TRUE(waitFor([&] { return dlg.CurrentCommand() == "*944#"; }));
    // The first two timeouts send "*944#" again; the third gives it up, and the sequence goes on
    // to "*955#".
    for (int i = 0; i < 3; ++i) {
        // Brings the last send to the server before the timeout is fired, so that the texts arrive
        // one by one.
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_TRUE(dlg.Timers().Fire(CResetDlg::kTimer)) << i;
    }
    // Six texts: the login, three times "*944#", once "*955#", and "*EXIT#".
    ASSERT_TRUE(waitFor([&] { return !dlg.IsRunning() && server.texts.size() == 6; }));
    EXPECT_EQ(textsOf(server), QStringList({"*PWDP*7482#", "*944#", "*944#", "*944#", "*955#", "*EXIT#"}));
    // A command given up costs one error line and does not stop the ones after it.
    EXPECT_EQ(dlg.Results().mid(3),
              QStringList({"<< Errore", "<< Comando ricevuto correttamente:  -> *955#"}));
}

TEST_F(PanelTest, ResetRightsByAccessLevelAndTheApplicationReset)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    const int boxIds[] = {CResetDlg::IDC_RUBRICA, CResetDlg::IDC_CLASSI,     CResetDlg::IDC_GESTORI,
                          CResetDlg::IDC_PREFISSI, CResetDlg::IDC_BLACK_LIST, CResetDlg::IDC_SISTEMA};
    struct Case { int level; bool boxes; bool pabx; bool application; };
    // Level 1 may do nothing and level 3 just the application reset, while levels 2 and 4 have
    // everything. The rights are therefore not graded by the size of the number.
    const Case cases[] = {{1, false, false, false}, {3, false, false, true}, {2, true, true, true}, {4, true, true, true}};
    for (const Case &c : cases) {
        theConfigModel().SetAccessLevel(c.level);
        CResetDlg dlg;
        dlg.EnsureInitialized();
        for (int id : boxIds)
            EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), c.boxes) << c.level;
        EXPECT_EQ(dlg.GetDlgItem(CResetDlg::IDC_RESET_PABX)->isEnabled(), c.pabx) << c.level;
        EXPECT_EQ(dlg.GetDlgItem(CResetDlg::IDC_RESET_APPLICATION)->isEnabled(), c.application) << c.level;
        // The dialog takes over the link's messages at the levels that may reset the exchange,
        // here 2 and 4.
        EXPECT_EQ(theServerLink().GetReceiver() == &dlg, c.level != 1 && c.level != 3) << c.level;
        // Clears the receiver, so the next round cannot find one left over from a dialog that is
        // gone.
        theServerLink().SetReceiver(nullptr);
    }
    // The application reset changes the model only: the phone book is emptied.
    theConfigModel().SetAccessLevel(2);
    // Entry 0 is read, given a number and stored under its own code, and the book is then handed
    // back to the model. The edit is noted separately, which is what makes it count as not yet
    // kept.
    CRubricaData book = theConfigModel().GetRubrica();
    RubricaEntry entry;
    book.GetEntry(0, entry);
    entry.number.UpdateString("0612345");
    book.SetEntryByCode(entry.number.GetCode(), entry);
    theConfigModel().SetRubrica(book);
    theConfigModel().NotePhoneBookEdited();
    ASSERT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
    CResetDlg dlg;
    dlg.EnsureInitialized();
    dlg.Item<QCheckBox>(CResetDlg::IDC_RUBRICA)->setChecked(true);
    // It asks first: "No" changes nothing.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDNO});
    dlg.SendCommand(CResetDlg::IDC_RESET_APPLICATION);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    // MB_DEFBUTTON2 makes "No" the default, so pressing Enter by habit does not empty the phone
    // book.
    EXPECT_EQ(testsupport::messageBoxes()[0].flags,
              unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2));
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].contains("- Reset Rubrica di Sistema\n"));
    EXPECT_TRUE(dlg.Results().mid(3).isEmpty());
    RubricaEntry after;
    // The entry is read from the model again after the refusal, since the local book would show
    // the number in either case.
    theConfigModel().GetRubrica().GetEntry(0, after);
    EXPECT_EQ(after.number.GetStringValue(), "0612345");
    EXPECT_TRUE(testsupport::allTranslated(
        {"\"Reset Applicativo\" riporta subito ai valori di fabbrica, solo in questo programma, queste parti della "
         "configurazione:",
         "La rubrica di sistema viene svuotata, e con essa le sue modifiche non ancora inviate al centralino né "
         "salvate (voci: %1).",
         "La rubrica di sistema viene svuotata.",
         "Vanno perse anche le modifiche non ancora inviate al centralino (parametri: %1).",
         "Il centralino non cambia: quanto riportato ai valori di fabbrica gli va solo con un invio di \"Invia anche "
         "i parametri non modificati\". \"Annulla\" non annulla il reset.",
         "Continuare?"}));
    // "Sì": the model only, and the cleared book is no change to send.
    testsupport::answerMessageBoxes({platform::IDYES});
    dlg.SendCommand(CResetDlg::IDC_RESET_APPLICATION);
    EXPECT_EQ(dlg.Results().mid(3), QStringList{"Reset Rubrica di Sistema Applicativo  -->  OK"});
    theConfigModel().GetRubrica().GetEntry(0, after);
    EXPECT_EQ(after.number.GetStringValue(), "");
    // Emptying must not mark the number as modified, or the cleared entry would count as a change
    // to send to the exchange.
    EXPECT_FALSE(after.number.IsModified());
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());
    EXPECT_TRUE(server.texts.isEmpty());
}

// Either reset with no box ticked says so (no question, no line of the log), and nothing
// goes to the exchange (at level 3 no box can be ticked at all).
TEST_F(PanelTest, AResetWithNothingTickedSaysSoAndDoesNothing)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    const QString said = QStringLiteral("Nessuna parte è selezionata: non è stato azzerato nulla.");
    struct Case {
        int level;
        int button;
    };
    // Level 3 appears with the application reset alone, because its button for the exchange is
    // disabled and cannot be clicked.
    for (const Case &c : {Case{2, CResetDlg::IDC_RESET_PABX}, Case{2, CResetDlg::IDC_RESET_APPLICATION},
                          Case{3, CResetDlg::IDC_RESET_APPLICATION}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.button));
        theConfigModel().SetAccessLevel(c.level);
        CResetDlg dlg;
        dlg.Create();
        testsupport::clearMessageBoxes();
        // Clicks the real button in a created window, so the button must be enabled for the
        // message to appear.
        testsupport::clickThroughWindow(dlg.GetDlgItem(c.button));
        // The list is compared whole: the notice is the one box shown, with no confirmation
        // question before or after it.
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{said});
        EXPECT_TRUE(dlg.Results().mid(3).isEmpty());
        EXPECT_FALSE(dlg.IsRunning());
        theServerLink().SetReceiver(nullptr);
    }
    // One round trip after the three rounds is enough, as it brings in whatever any of them had
    // sent.
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(server.texts.isEmpty()) << textsOf(server).join(' ').toStdString();
    EXPECT_TRUE(testsupport::allTranslated({said}));
}

TEST_F(PanelTest, ResetDialogClosesWhenTheServerCloses)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    CResetDlg dlg;
    dlg.EnsureInitialized();
    // The message is posted, not handled on the spot, so the result has to be waited for while
    // events run.
    platform::PostAppMessage(&dlg, WM_SERVER_CLOSED, 0);
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
}

TEST_F(PanelTest, RelayPanelLayoutFollowsTheIntercomSettings)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connect(server));
    CCitofonoData intercom = theConfigModel().GetCitofono();
    // Modes are given by relay number but timers count from zero starting at relay 2: index 2 is
    // relay 4, whose button then reads "7 sec.".
    intercom.SetRelayMode("2", 1);
    intercom.SetRelayMode("3", 4);
    intercom.SetRelayTimer("7", 2);
    theConfigModel().SetCitofono(intercom);
    g_intercomInterface = 1;
    {
        CRelayPanelDlg dlg;
        dlg.EnsureInitialized();
        EXPECT_EQ(dlg.GetDlgItemText(CRelayPanelDlg::IDC_KIND), " [4+n]");
        EXPECT_EQ(dlg.GetDlgItemText(CRelayPanelDlg::IDC_ACT1_ON), "800 ms.");
        EXPECT_EQ(dlg.GetDlgItemText(CRelayPanelDlg::IDC_ACT1_OFF), "1600 ms.");
        EXPECT_EQ(dlg.GetDlgItemText(CRelayPanelDlg::IDC_ACT4_ON), "7 sec.");
        EXPECT_EQ(dlg.ButtonIcon(CRelayPanelDlg::IDC_ACT4_ON), CRelayPanelDlg::IDI_DOOR);
        // In this timed mode relay 4 has a single button, so the one for switching off is hidden.
        EXPECT_TRUE(dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT4_OFF)->isHidden());
        // The lamps stay grey until a power supply has been asked for.
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(dlg.LampIcon(s), CRelayPanelDlg::IDI_GREY);
        // Pulse mode swaps the commands of relay 1; mode 3 of relay 4 switches it on.
        const struct { int id; const char *command; } presses[] = {
            {CRelayPanelDlg::IDC_ACT1_ON, "*RELAY*10#"}, {CRelayPanelDlg::IDC_ACT1_OFF, "*RELAY*11#"},
            {CRelayPanelDlg::IDC_ACT4_ON, "*RELAY*41#"}, {CRelayPanelDlg::IDC_ACT2, "*RELAY*21#"}};
        for (const auto &p : presses) {
            const int before = int(server.texts.size());
            dlg.SendCommand(p.id);
            // The relay 2 button serves as the sign that the panel is free: it is enabled again
            // once the answer to the last command is in.
            ASSERT_TRUE(waitFor([&] { return dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2)->isEnabled(); })) << p.command;
            // Exactly one text per press: the exchange already knows the login, so the panel does
            // not send one.
            ASSERT_EQ(server.texts.size(), before + 1);
            // The panel sends its commands as MSG_PABX_TEXT, whereas the reset sequence uses
            // MSG_TRACKED_TEXT.
            EXPECT_EQ(server.texts.last(), qMakePair(int(MSG_PABX_TEXT), QString(p.command)));
        }
        // Relay 1 was sent "*RELAY*10#" and then "*RELAY*11#", so the last press leaves it on.
        EXPECT_EQ(server.sim.RelayState(1), 1);
        EXPECT_EQ(server.sim.RelayState(4), 1);
    }
    // Leaving the panel ends its exchange session.
    ASSERT_TRUE(waitFor([&] { return server.texts.last().second == "*EXIT#"; }));
    // The earlier panel is gone and its "*EXIT#" received. The same local settings are reused with
    // relay 1 changed from pulse mode "2" to mode "1", which has labelled buttons and bulb icons.
    intercom.SetRelayMode("1", 1);
    theConfigModel().SetCitofono(intercom);
    g_intercomInterface = 0;
    CRelayPanelDlg dlg;
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.GetDlgItemText(CRelayPanelDlg::IDC_ACT1_ON), "Attiva");
    EXPECT_EQ(dlg.ButtonIcon(CRelayPanelDlg::IDC_ACT1_OFF), CRelayPanelDlg::IDI_BULB_OFF);
    for (int id : {CRelayPanelDlg::IDC_GROUP2, CRelayPanelDlg::IDC_GROUP3, CRelayPanelDlg::IDC_GROUP4})
        EXPECT_TRUE(dlg.GetDlgItem(id)->isHidden());
}

TEST_F(PanelTest, ARelayPressLogsInAgainWhenTheExchangeNoLongerKnowsTheSession)
{
    SimServer server;
    connect(server, true, false); // the exchange has no login for this session
    g_intercomInterface = 2;
    // Presses a button, waits until the panel is free again and returns the texts that arrived
    // since, so each check sees the traffic of its own press.
    const auto press = [&](CRelayPanelDlg &dlg, int id) {
        const int before = int(server.texts.size());
        testsupport::clickThroughWindow(dlg.GetDlgItem(id));
        EXPECT_TRUE(waitFor([&] { return dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2)->isEnabled(); }));
        return textsOf(server).mid(before);
    };
    {
        CRelayPanelDlg dlg;
        dlg.Create();
        // The door opener: refused for want of a login, logged in, sent again.
        EXPECT_EQ(press(dlg, CRelayPanelDlg::IDC_ACT2), QStringList({"*RELAY*21#", "*PWDP*7482#", "*RELAY*21#"}));
        EXPECT_EQ(server.sim.RelayState(2), 1);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
        // The session lives on: the next command goes straight out.
        EXPECT_EQ(press(dlg, CRelayPanelDlg::IDC_ACT3), QStringList{"*RELAY*31#"});
        EXPECT_EQ(server.sim.RelayState(3), 1);
    }
    // Closing the panel ended the exchange's login; so does the reset dialog's sequence.
    ASSERT_TRUE(waitFor([&] { return server.texts.last().second == "*EXIT#"; }));
    {
        CResetDlg reset;
        reset.Create();
        reset.Item<QCheckBox>(CResetDlg::IDC_BLACK_LIST)->setChecked(true);
        testsupport::answerMessageBoxes({platform::IDYES});
        reset.SendCommand(CResetDlg::IDC_RESET_PABX);
        ASSERT_TRUE(waitFor([&] { return !reset.IsRunning(); }));
    }
    // The dialog is done once its "*EXIT#" is written; the stand-in reads it a moment later.
    ASSERT_TRUE(waitFor([&] { return server.texts.last().second == "*EXIT#"; }));
    testsupport::clearMessageBoxes();
    {
        CRelayPanelDlg dlg;
        dlg.Create();
        // After the reset sequence the exchange has no login again, so the same three steps
        // appear: refused command, login, command repeated.
        EXPECT_EQ(press(dlg, CRelayPanelDlg::IDC_ACT4_ON), QStringList({"*RELAY*41#", "*PWDP*7482#", "*RELAY*41#"}));
        EXPECT_EQ(server.sim.RelayState(4), 1);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    }
    // A login the exchange refuses now: nothing happens at the door, and it is said.
    ASSERT_TRUE(waitFor([&] { return server.texts.last().second == "*EXIT#"; }));
    theConfigModel().SetLoginCommand("*PWDP*0000#");
    CRelayPanelDlg dlg;
    dlg.Create();
    // With the login refused the relay command is not repeated, so there are two texts and not
    // three.
    EXPECT_EQ(press(dlg, CRelayPanelDlg::IDC_ACT2), QStringList({"*RELAY*21#", "*PWDP*0000#"}));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il centralino non ha accettato l'accesso: il comando non è stato eseguito."});
}

TEST_F(PanelTest, ALineGoingDownAndUpDoesNotStandInForTheAnswer)
{
    SimServer server;
    connect(server, true, false); // the exchange has no login for this session
    g_intercomInterface = 2;
    CRelayPanelDlg dlg;
    dlg.Create();
    // Both line notices reach the panel before the button is pressed, and settle() makes sure they
    // have been handled. Taken for the command's answer, they would end the press without the
    // login and the repeated command.
    server.SendRecord(MSG_PABX_DISCONNECT, QByteArray());
    server.SendRecord(MSG_PABX_CONNECT, QByteArray());
    ASSERT_NO_FATAL_FAILURE(settle());
    const int before = int(server.texts.size());
    testsupport::clickThroughWindow(dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2));
    ASSERT_TRUE(waitFor([&] { return dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2)->isEnabled(); }));
    // The command's own answer (the login is gone) is read, not a line notice.
    EXPECT_EQ(textsOf(server).mid(before), QStringList({"*RELAY*21#", "*PWDP*7482#", "*RELAY*21#"}));
    EXPECT_EQ(server.sim.RelayState(2), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
}

TEST_F(PanelTest, PowerSuppliesAreShownWithTheirLamps)
{
    pabxsim::SimOptions o;
    // The values are thousandths of a volt: 12045 is shown as "12,045V". The third supply is
    // reported as off and gets " Assente" and a red lamp.
    o.powerValue[0] = 12045;
    o.powerValue[1] = 24500;
    o.powerValue[2] = 0;
    o.powerState[2] = 0;
    SimServer server(o);
    ASSERT_NO_FATAL_FAILURE(connect(server));
    g_intercomInterface = 2;
    CRelayPanelDlg dlg;
    dlg.EnsureInitialized();
    const struct { int button; int state; const char *text; int lamp; } cases[] = {
        {CRelayPanelDlg::IDC_POWER12, CRelayPanelDlg::IDC_STATE12, "12,045V", CRelayPanelDlg::IDI_GREEN},
        {CRelayPanelDlg::IDC_POWER24, CRelayPanelDlg::IDC_STATE24, "24,500V", CRelayPanelDlg::IDI_GREEN},
        {CRelayPanelDlg::IDC_POWER230, CRelayPanelDlg::IDC_STATE230, " Assente", CRelayPanelDlg::IDI_RED}};
    for (int s = 0; s < 3; ++s) {
        dlg.SendCommand(cases[s].button);
        // The state text is empty until the answer arrives, so its being filled marks the end of
        // the request.
        ASSERT_TRUE(waitFor([&] { return !dlg.GetDlgItemText(cases[s].state).isEmpty(); })) << s;
        EXPECT_EQ(dlg.GetDlgItemText(cases[s].state), cases[s].text);
        EXPECT_EQ(dlg.LampIcon(s), cases[s].lamp);
    }
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(PanelTest, RelayButtonsFollowTheLogin)
{
    SimServer server;
    g_intercomInterface = 2;
    const int others[] = {CRelayPanelDlg::IDC_ACT2, CRelayPanelDlg::IDC_ACT3, CRelayPanelDlg::IDC_ACT4_ON,
                          CRelayPanelDlg::IDC_POWER12, CRelayPanelDlg::IDC_POWER230};
    const int first[] = {CRelayPanelDlg::IDC_ACT1_ON, CRelayPanelDlg::IDC_ACT1_OFF};
    struct Case { bool loggedIn; int level; bool firstOn; bool othersOn; };
    // Level 1 may use relay 1 alone, levels 2 and 3 the other buttons too. Without a login the
    // level counts for nothing, as the last row shows with level 4.
    const Case cases[] = {{true, 1, true, false}, {true, 2, true, true}, {true, 3, true, true}, {false, 4, false, false}};
    ASSERT_NO_FATAL_FAILURE(connect(server));
    for (const Case &c : cases) {
        // Overrides the logged-in flag that connect() set, before the panel is built from it.
        theServerLink().SetLoggedIn(c.loggedIn);
        theConfigModel().SetAccessLevel(c.level);
        CRelayPanelDlg dlg;
        dlg.EnsureInitialized();
        for (int id : first)
            EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), c.firstOn) << c.level;
        for (int id : others)
            EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), c.othersOn) << c.level;
        if (!c.loggedIn) {
            // The button is disabled here, so the command is given to the handler directly to
            // reach its own login check.
            dlg.OnCommand(CRelayPanelDlg::IDC_ACT1_ON);
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: collegarsi al server"});
        }
    }
}

TEST_F(PanelTest, AnUnansweredRelayCommandGoesThreeTimesThenTheLoginThenGivesUp)
{
    SimServer server;
    server.silent << "*RELAY*21#";
    ASSERT_NO_FATAL_FAILURE(connect(server));
    g_intercomInterface = 2;
    CRelayPanelDlg dlg;
    dlg.EnsureInitialized();
    dlg.SendCommand(CRelayPanelDlg::IDC_ACT2);
    // Each timeout is preceded by a round trip, so the previous send has arrived. The assertion on
    // Fire also proves that the panel was still waiting.
    auto fire = [&](int times) {
        for (int i = 0; i < times; ++i) {
            settle();
            ASSERT_TRUE(dlg.Timers().Fire(CRelayPanelDlg::kTimer));
        }
    };
    fire(3); // two re-sends, then the login
    // The login is answered, so the panel sends the command once more by itself. That makes five
    // texts: three tries, the login and the fourth try.
    ASSERT_TRUE(waitFor([&] { return server.texts.size() == 5; }));
    EXPECT_EQ(textsOf(server), QStringList({"*RELAY*21#", "*RELAY*21#", "*RELAY*21#", "*PWDP*7482#", "*RELAY*21#"}));
    // After the login two more timeouts leave the panel waiting, and the third ends the attempt
    // with the message. There is no second round of login.
    fire(3);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Attenzione il server non risponde! Controllare che il server sia avviato e il PABX "
                          "collegato."});
    EXPECT_TRUE(dlg.GetDlgItem(CRelayPanelDlg::IDC_ACT2)->isEnabled());
    // A server reserved by another client.
    server.busy = true;
    testsupport::clearMessageBoxes();
    dlg.SendCommand(CRelayPanelDlg::IDC_ACT3);
    ASSERT_TRUE(waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_TRUE(testsupport::messageBoxTexts().at(0).startsWith("Il server è stato momentaneamente riservato"));
}
