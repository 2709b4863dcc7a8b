// The connection dialogs: where the exchange is, finding the server, the monitor's
// introduction and the wait for the server's welcome.
#include "tests/monitor/windows/Fixture.h"

#include "monitor/windows/ConnectModeDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace monitor;

using platform::IDCANCEL;
using platform::IDOK;

TEST_F(MonitorWindows, ModeDialogOffersThreeRoadsToTheServer)
{
    const struct {
        int button;
        int mode;
    } cases[] = {{CConnectModeDlg::IDC_LOCAL, CConnectModeDlg::ModeLocal},
                 {CConnectModeDlg::IDC_LAN, CConnectModeDlg::ModeLan},
                 {CConnectModeDlg::IDC_MANUAL, CConnectModeDlg::ModeManual}};
    for (const auto &c : cases) {
        // A new dialog for each case, so the check below also shows that the choice made in the
        // previous one is not carried over.
        CConnectModeDlg dlg;
        dlg.Create();
        EXPECT_TRUE(dlg.Item<QRadioButton>(CConnectModeDlg::IDC_LOCAL)->isChecked());
        EXPECT_TRUE(dlg.Item<QRadioButton>(c.button)->font().bold());
        dlg.Item<QRadioButton>(c.button)->click();
        dlg.Item<QPushButton>(IDOK)->click();
        EXPECT_EQ(dlg.Result(), IDOK);
        EXPECT_EQ(dlg.GetMode(), c.mode);
    }
    CConnectModeDlg dlg;
    dlg.Create();
    EXPECT_EQ(dlg.windowTitle(), "Veldmark2Lamp - Connessione al server");
    EXPECT_EQ(dlg.Item<QGroupBox>(CConnectModeDlg::IDC_OPTIONS)->title(), "Opzioni");
    EXPECT_EQ(dlg.GetDlgItemText(CConnectModeDlg::IDC_LAN), "Connetti al centralino collegato ad altro PC in LAN");
    EXPECT_EQ(dlg.GetDlgItemText(IDOK), "Conferma");
    snapshot(dlg, "CConnectModeDlg");
}

TEST_F(MonitorWindows, OnThisPcTheServerIsStartedAndTheMonitorIntroducesItself)
{
    // The dialog borrows the monitor's link, so what the connection leaves behind, such as the
    // registration, is read from the link after the dialog has ended.
    CServerAddressDlg dlg(monitor->link);
    dlg.SetSearchMode(CServerAddressDlg::SearchLocal);
    dlg.Create();
    EXPECT_EQ(serverStarts, 1);
    EXPECT_EQ(dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentText(), "127.0.0.1");
    EXPECT_EQ(dlg.windowTitle(), "Veldmark2Lamp - Connessione al server");
    // Set by Create, before anything is connected, so the link already knows which window waits
    // for the server's messages.
    EXPECT_EQ(monitor->link.GetServerWindow(), &dlg);
    snapshot(dlg, "CServerAddressDlg");

    dlg.Item<QPushButton>(IDOK)->click();
    // The click only sends the records; the "OK" comes back over the socket while waitFor runs the
    // event loop. Reading the result straight after the click would be too early.
    ASSERT_TRUE(Ended(dlg));
    EXPECT_EQ(dlg.Result(), IDOK);
    EXPECT_TRUE(monitor->link.IsMonitorRegistered());
    // Stops the test here if records are missing, since the indexed reads below would run past the
    // list. The order matters too: name and address come before the hello.
    ASSERT_GE(server.received.size(), 3);
    EXPECT_EQ(server.received[0].Text(), "*CMDSERV*NAMECLIENT*postazione#");
    EXPECT_EQ(server.received[1].Text(), "*CMDSERV*IPADDRCLIENT*127.000.000.001#");
    EXPECT_EQ(server.received[2].type, MSG_MONITOR_HELLO);
    EXPECT_EQ(server.received[2].length, 0);
    EXPECT_TRUE(dlg.Timers().ArmedIds().isEmpty());
    // What the run command writes, and what the next start shows again.
    EXPECT_EQ(platform::Profile("Veldmark2Lamp").GetProfileString("CONFIGURATION", "SERVERNAME"), "127.0.0.1");
}

TEST_F(MonitorWindows, OnThisPcLoopbackIsShownAndUsedWhateverTheHostIsCalled)
{
    // A name the name service does not know (a container, a virtual machine), no name,
    // no address: the dialog shows the address it connects to, and it connects.
    const struct {
        const char *name, *address;
    } cases[] = {{"vm.invalid", "192.168.001.010"}, {"", "192.168.001.010"}, {"", ""}};
    for (const auto &c : cases) {
        // The environment's hook reads these fields when the dialog asks for them, so they are
        // changed before the dialog is built.
        hostName = c.name;
        hostAddress = c.address;
        CServerAddressDlg dlg(monitor->link);
        dlg.Create();
        EXPECT_EQ(dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentText(), "127.0.0.1") << c.name;
        dlg.Item<QPushButton>(IDOK)->click();
        ASSERT_TRUE(Ended(dlg));
        EXPECT_EQ(dlg.Result(), IDOK) << c.name;
    }
}

TEST_F(MonitorWindows, ThreeUnansweredHellosGiveUp)
{
    // Without a reply the dialog stays in its waiting state, where the test fires the timers by
    // hand. The intervals checked below are only recorded; no real time has to pass.
    server.answerHello = false;
    CServerAddressDlg dlg(monitor->link);
    dlg.Create();
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.Timers().Interval(CServerAddressDlg::TimerHello), 5000);
    EXPECT_EQ(dlg.Timers().Interval(CServerAddressDlg::TimerAnimate), 500);
    // Messages of the server before the hello are dropped; an answer other than OK waits on.
    server.sendText(MSG_MONITOR_HELLO, "KO");
    // Three records are the name, the address and the first hello. Waiting for them makes sure the
    // connection is up before the timers are fired.
    ASSERT_TRUE(testsupport::waitFor([&] { return monitor->link.GetServerCount() == 0 && server.received.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());

    for (int i = 0; i < 4; ++i)
        dlg.Timers().Fire(CServerAddressDlg::TimerAnimate);
    EXPECT_EQ(dlg.GetAnimationPhase(), 0); // 1, 2, 3, back to 0
    // The hello sent on connecting is the first of three, so two expiries bring the count to three
    // and the next one gives up instead of sending a fourth.
    dlg.Timers().Fire(CServerAddressDlg::TimerHello);
    dlg.Timers().Fire(CServerAddressDlg::TimerHello);
    ASSERT_TRUE(testsupport::waitFor([&] { return server.textsOfType(MSG_MONITOR_HELLO).size() == 3; }));
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    dlg.Timers().Fire(CServerAddressDlg::TimerHello);
    ASSERT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessuna risposta da parte del server"});
    EXPECT_EQ(testsupport::messageBoxes().at(0).title, "Messaggio per l'utente");
    EXPECT_EQ(dlg.Result(), IDCANCEL);
    EXPECT_TRUE(dlg.Timers().ArmedIds().isEmpty());
}

TEST_F(MonitorWindows, AReservedServerIsSaidAndTheDialogStays)
{
    // An "OK" would close the dialog before the busy message could be sent, so the server keeps
    // silent after the hello.
    server.answerHello = false;
    CServerAddressDlg dlg(monitor->link);
    dlg.Create();
    dlg.Item<QPushButton>(IDOK)->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.received.size() == 3; }));
    server.send(MSG_SERVER_BUSY);
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxes().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il server è stato momentaneamente riservato in modo esclusivo da un altro "
                          "utente, riprovare più tardi."});
    EXPECT_TRUE(dlg.isVisible());
    // With the timers stopped, no further hello goes out and no second message box follows; the
    // user can try again from the same dialog.
    EXPECT_TRUE(dlg.Timers().ArmedIds().isEmpty());
}

TEST_F(MonitorWindows, AnAddressIsNeededAndAFailedConnectionIsSaid)
{
    CServerAddressDlg dlg(monitor->link);
    dlg.SetSearchMode(CServerAddressDlg::SearchManual);
    dlg.Create();
    EXPECT_EQ(serverStarts, 0);
    // The address is still empty here. Checks that fail before connecting show their message
    // within the click, so there is nothing to wait for.
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Inserire l'indirizzo del Server!"});

    testsupport::clearMessageBoxes();
    // The temporary server lives only until the end of this statement: it yields a port that was
    // free and is closed again. The dialog already exists, so the test also relies on the port
    // being read when connecting, not in Create.
    SetPort(FakeServer().port()); // nobody listens there any more
    dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Non è stato possibile connettersi al server: controllare che il server sia "
                          "stato avviato."});
    EXPECT_FALSE(monitor->link.IsMonitorRegistered());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MonitorWindows, TheNetworkSearchListsTheComputersThatAnswer)
{
    // Entries without an address are skipped; the saved name is looked for as a prefix.
    platform::Profile("Veldmark2Lamp").WriteProfileString("CONFIGURATION", "SERVERNAME", "LOCALH");
    // Entries have the form name[address]. The first has no address and is dropped, leaving two;
    // the saved "LOCALH" then matches the name "localhost" regardless of case and selects it.
    lan = {"senza-indirizzo", "127.0.0.1[127.0.0.1]", "localhost[127.0.0.1]"};
    CServerAddressDlg dlg(monitor->link);
    dlg.SetSearchMode(CServerAddressDlg::SearchNetwork);
    dlg.Create();
    QComboBox *combo = dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "localhost");
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_FALSE(monitor->link.IsConnected()); // the search used probes of its own
    snapshot(dlg, "CServerAddressDlg-search");

    // An empty saved name picks the second computer.
    platform::Profile("Veldmark2Lamp").WriteProfileString("CONFIGURATION", "SERVERNAME", "");
    CServerAddressDlg again(monitor->link);
    again.SetSearchMode(CServerAddressDlg::SearchNetwork);
    // Called without Create, so only the search itself runs; it returns true once a computer has
    // answered.
    EXPECT_TRUE(again.SearchLan());
    EXPECT_EQ(again.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentIndex(), 1);
}

TEST_F(MonitorWindows, ANetworkWithoutServersIsSaidSo)
{
    SetPort(FakeServer().port());
    // An empty network and a computer that does not answer must end in the same message; the port
    // set above has no listener.
    for (const QStringList &computers : {QStringList{}, QStringList{"localhost[127.0.0.1]"}}) {
        testsupport::clearMessageBoxes();
        lan = computers;
        CServerAddressDlg dlg(monitor->link);
        dlg.SetSearchMode(CServerAddressDlg::SearchNetwork);
        EXPECT_FALSE(dlg.SearchLan());
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessun server attivo in rete"}) << computers.size();
        EXPECT_TRUE(dlg.Timers().ArmedIds().isEmpty());
    }
}

TEST_F(MonitorWindows, BrowsingAddsTheComputerPicked)
{
    CServerAddressDlg dlg(monitor->link);
    dlg.SetSearchMode(CServerAddressDlg::SearchManual);
    dlg.Create();
    browseAvailable = false;
    dlg.Item<QPushButton>(CServerAddressDlg::IDC_BROWSE)->click();
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Impossibile sfogliare la rete!"});
    // The mask keeps only the icon bits of the flags, so the check does not depend on which
    // buttons the box has.
    EXPECT_EQ(testsupport::messageBoxes().at(0).flags & 0xF0, unsigned(platform::MB_ICONSTOP));
    browseAvailable = true;
    browsed = "centralino-pc";
    dlg.Item<QPushButton>(CServerAddressDlg::IDC_BROWSE)->click();
    EXPECT_EQ(dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->currentText(), "centralino-pc");
}

TEST_F(MonitorWindows, ThePasswordTakesDigitsOnly)
{
    CServerAddressDlg dlg(monitor->link);
    dlg.Create();
    QLineEdit *password = dlg.Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The '*' and '#' typed here are the characters that frame texts on the wire, as in
    // "*PWDP*7482#"; only the digits remain, in the order typed.
    QTest::keyClicks(password, "74*8#2");
    EXPECT_EQ(dlg.GetPassword(), "7482");
}

// As the README has it: "Connetti al centralino collegato al tuo PC", type the
// password, "Conferma". What is typed goes into the password, and the address kept
// for the next start is the one shown.
TEST_F(MonitorWindows, OnThisPcThePasswordTypedGoesIntoThePasswordField)
{
    CServerAddressDlg dlg(monitor->link);
    dlg.SetSearchMode(CServerAddressDlg::SearchLocal);
    dlg.show();
    // Without an active window there is no focus widget, and the keys below would have no
    // receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The keys go to whichever widget has the focus, not to the password field by name, so the
    // test fails if the dialog opens with the focus elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), "7482");
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(Ended(dlg));
    EXPECT_EQ(dlg.Result(), IDOK);
    EXPECT_EQ(dlg.GetPassword(), "7482");
    EXPECT_EQ(platform::Profile("Veldmark2Lamp").GetProfileString("CONFIGURATION", "SERVERNAME"), "127.0.0.1");
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

// A text that is no computer's name or address is refused before it is stored or
// connected to; names and addresses (zero-padded too) are taken.
TEST_F(MonitorWindows, AnAddressThatIsNotOneIsRefusedBeforeItIsStored)
{
    // Refused are a part above 255, only three numeric parts, a space, a leading hyphen and a
    // slash; an IPv6 address is accepted along with host names and dotted addresses.
    const struct {
        const char *text;
        bool address;
    } cases[] = {
        {"127.0.0.17482", false}, {"256.1.1.1", false}, {"1.2.3", false}, {"centralino pc", false},
        {"-centralino", false}, {"pc/1", false}, {"127.0.0.1", true}, {"127.000.000.001", true},
        {"centralino-pc", true}, {"ufficio.example.it", true}, {"::1", true}, {"localhost", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CServerAddressDlg::IsServerAddress(c.text), c.address) << c.text;

    // A known value is stored first, so that any write of the refused text would show when the
    // profile is read back below.
    platform::Profile("Veldmark2Lamp").WriteProfileString("CONFIGURATION", "SERVERNAME", "centralino-pc");
    // The address box can be edited on this PC too, so the check has to hold in the local mode and
    // not only where an address is asked for.
    for (auto mode : {CServerAddressDlg::SearchLocal, CServerAddressDlg::SearchManual}) {
        SCOPED_TRACE(mode);
        testsupport::clearMessageBoxes();
        CServerAddressDlg dlg(monitor->link);
        dlg.SetSearchMode(mode);
        dlg.Create();
        dlg.Item<QComboBox>(CServerAddressDlg::IDC_ADDRESS)->setEditText("127.0.0.17482");
        dlg.Item<QPushButton>(IDOK)->click();
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{"\"127.0.0.17482\" non è un indirizzo: inserire il nome o l'indirizzo IP del computer "
                              "del Server."});
        EXPECT_EQ(platform::Profile("Veldmark2Lamp").GetProfileString("CONFIGURATION", "SERVERNAME"), "centralino-pc");
        EXPECT_TRUE(server.received.isEmpty()) << "nothing was connected to";
        EXPECT_TRUE(dlg.isVisible());
    }
}
