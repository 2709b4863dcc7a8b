// The phone book's edits belong to the exchange they were made on: the login's receive,
// "Connetti" over a connection, "Ricevi" and the close offer them only to an exchange
// known to be that one (the same date, not the factory one, the same boards and server),
// and say why not to another or one that cannot be told apart; a send that did not take
// them asks again. Over a stand-in server whose exchange says who it is.
#include "platform/core/ProcessWide.h"
#include "ConnectionFixture.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/SectionData.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

using namespace net;

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
using testsupport::waitFor;

namespace {

const QString kCreatedA = "2205251015";
const QString kCreatedB = "0102271200";
const QString kFactory = "1403260930";
QString unkeptOf(const QString &date)
{
    return "Le modifiche alla rubrica di sistema, fatte sul centralino con la programmazione creata il " + date
        + ", non sono salvate né inviate al centralino, e il file di configurazione non le contiene: andrebbero "
          "perse.";
}
const QString kUnkeptOfA = unkeptOf("22/05/25 10:15");
const QString kSendNow = kUnkeptOfA + " Vuoi inviarle ora al centralino?";
const QString kSaveToFile = " Vuoi salvare la rubrica di sistema in un suo file (.rub)?";
const QString kSaveOnly = kUnkeptOfA + kSaveToFile;
const QString kOtherExchange = kUnkeptOfA
    + " Il centralino collegato ora è un altro (programmazione creata il "
      "01/02/27 12:00): non gli vengono inviate."
    + kSaveToFile;
const QString kCannotTell = kUnkeptOfA
    + " Non è possibile stabilire se il centralino collegato ora è quello delle "
      "modifiche: non gli vengono inviate."
    + kSaveToFile;
const QString kSendFailed = "L'invio non ha portato al centralino tutte le modifiche alla rubrica di sistema: restano "
                            "da inviare. Vuoi riprovare a inviarle ora?";

class PhoneBookOwner : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        frame->SetFirstStart(false);
        // No phone-book file is chosen: a save asked for is cancelled.
        platform::SetFileDialogHandler([](const platform::FileDialogRequest &) { return QStringList(); });
    }

    // The configuration of the exchange created then, as a receive from it over the link
    // leaves it (none: as its file does), with its boards when given.
    static void configurationOf(const QString &created, const exchangeid::Line &over = {}, const QString &hardware = {})
    {
        CConfigModel &model = theConfigModel();
        ProgParamList received;
        for (CProgParam *item : model.GetParamVector())
            if (item->GetCode() == "920" || (item->GetCode() == "HW" && !hardware.isEmpty()))
                received.push_back(item);
        ASSERT_EQ(model.ParseReply("*920*" + created + "#"), 1);
        if (!hardware.isEmpty()) {
            ASSERT_EQ(model.ParseReply("*HW*" + hardware + "#"), 1);
        }
        model.NoteReceived(received, {}, over);
        ASSERT_EQ(model.ExchangeIdentity().created, created);
    }
    // An entry confirmed as the phone book's window confirms it.
    static void confirmEntry(int entry, const QString &number, const QString &note)
    {
        CConfigModel &model = theConfigModel();
        const int wasModified = g_configModified; // the phone book is no part of the configuration's file
        const bool waiting = model.HasUnkeptPhoneBookEdits();
        CRubricaData book = model.GetRubrica();
        RubricaEntry e;
        ASSERT_TRUE(book.GetEntry(entry, e));
        e.number.UpdateString(number);
        e.note.UpdateString(note);
        book.SetEntryByCode(e.number.GetCode(), e);
        model.SetRubrica(book);
        model.NotePhoneBookEdited(waiting);
        g_configModified = wasModified;
        ASSERT_TRUE(model.HasUnkeptPhoneBookEdits());
    }
    static QString entry(int index)
    {
        RubricaEntry e;
        theConfigModel().GetRubrica().GetEntry(index, e);
        return e.number.GetValueText() + '|' + e.note.GetValueText();
    }
    // The transfer dialog the question opens, run by its "Conferma" to its end, then "Esci".
    static void runSend(CProgramDataDlg &dlg, bool *succeeded)
    {
        testsupport::clickThroughWindow(dlg.GetDlgItem(IDOK));
        EXPECT_TRUE(waitFor([&] { return !dlg.IsStarted(); }, testsupport::kUntilTheBound));
        *succeeded = dlg.Succeeded();
        dlg.SendCommand(IDCANCEL);
    }
};

} // namespace

// The login's receive would replace them: asked first, offered to the exchange only when
// it is theirs; another one, or one that does not say who it is, gets the file's question
// alone, which says why. The exchange's session the login opened stays for the receive.
TEST_F(PhoneBookOwner, TheLoginOffersThemOnlyToTheirOwnExchange)
{
    EXPECT_TRUE(testsupport::allTranslated(
        {"Le modifiche alla rubrica di sistema, fatte sul centralino con la programmazione creata il %1, non sono "
         "salvate né inviate al centralino, e il file di configurazione non le contiene: andrebbero perse.",
         "Il centralino collegato ora è un altro (programmazione creata il %1): non gli vengono inviate.",
         "Non è possibile stabilire se il centralino collegato ora è quello delle modifiche: non gli vengono inviate.",
         "Non sono state fatte sulla configurazione ricevuta da un centralino: non vengono inviate al centralino "
         "collegato.",
         "Il centralino collegato ora è un altro: la sua programmazione è stata creata il %1 come quella del "
         "centralino delle modifiche, ma ha un'altra versione del firmware o un'altra configurazione hardware. Non "
         "gli vengono inviate.",
         "Il centralino collegato ora ha la programmazione creata il %1, la data di fabbrica di ogni centralino la "
         "cui programmazione non è mai stata creata di nuovo: non è possibile stabilire se è quello delle modifiche, "
         "e non gli vengono inviate.",
         "Il centralino collegato ora ha la programmazione creata il %1 come quello delle modifiche, ma è raggiunto "
         "attraverso un altro server: non è possibile stabilire se è lo stesso, e non gli vengono inviate.",
         kSendFailed}));
    const QString boards = "1110111111111111011";
    const exchangeid::Line otherServer{"192.168.1.20:1000", 1u << 30};
    const struct {
        const char *name;
        QString owner;
        exchangeid::Line over; // the link the owner's configuration came by
        QString connected;     // the exchange's "920"; empty: it refuses the question
        QString hardware;      // its "HW"; empty: it refuses the question
        QString question;
        bool lineBlinks = false; // the server's line to the exchange goes and comes back meanwhile
    } cases[] = {
        {"the same exchange", kCreatedA, {}, kCreatedA, boards, kSendNow},
        {"the same date said across the server's line lost and found",
         kCreatedA,
         {},
         kCreatedA,
         boards,
         kCannotTell,
         true},
        {"another exchange behind the same server", kCreatedA, {}, kCreatedB, boards, kOtherExchange},
        {"an exchange that does not say", kCreatedA, {}, {}, boards, kCannotTell},
        {"the same date through another server",
         kCreatedA,
         otherServer,
         kCreatedA,
         {},
         kUnkeptOfA
             + " Il centralino collegato ora ha la programmazione creata il 22/05/25 10:15 come quello delle "
               "modifiche, ma è raggiunto attraverso un altro server: non è possibile stabilire se è lo stesso, e "
               "non gli vengono inviate."
             + kSaveToFile},
        {"the same date, other boards",
         kCreatedA,
         {},
         kCreatedA,
         "1000111111111111011",
         kUnkeptOfA
             + " Il centralino collegato ora è un altro: la sua programmazione è stata creata il 22/05/25 10:15 "
               "come quella del centralino delle modifiche, ma ha un'altra versione del firmware o un'altra "
               "configurazione hardware. Non gli vengono inviate."
             + kSaveToFile},
        {"the factory date",
         kFactory,
         {},
         kFactory,
         boards,
         unkeptOf("14/03/26 09:30")
             + " Il centralino collegato ora ha la programmazione creata il 14/03/26 09:30, la data di fabbrica di "
               "ogni centralino la cui programmazione non è mai stata creata di nuovo: non è possibile stabilire se "
               "è quello delle modifiche, e non gli vengono inviate."
             + kSaveToFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        theConfigModel().RestoreSavedValues(section::PhoneBook);
        ASSERT_NO_FATAL_FAILURE(configurationOf(c.owner, c.over, boards));
        ASSERT_NO_FATAL_FAILURE(confirmEntry(4, "0612999000", "Rossi"));
        server->store.remove("*920#");
        if (!c.connected.isEmpty())
            server->store.insert("*920#", c.connected);
        server->store.remove("*HW#");
        if (!c.hardware.isEmpty())
            server->store.insert("*HW#", c.hardware);
        server->lineBlink.clear();
        if (c.lineBlinks)
            server->lineBlink.insert("*920#");
        server->received.clear();
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({IDCANCEL});
        int modes = 0;
        QStringList opened;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.Item<QRadioButton>(CConnectModeDlg::IDC_MANUAL_SEARCH)->setChecked(true);
                d.SendCommand(++modes > 1 ? IDCANCEL : IDOK);
            } else if (dynamic_cast<CConnectDlg *>(&d)) {
                d.Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
                d.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
                d.Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(true);
                d.SendCommand(IDOK);
                EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound));
            } else {
                opened << d.objectName();
                d.SendCommand(IDCANCEL);
            }
        });
        ASSERT_EQ(frame->ConnectionFlow(), 1);
        // The pass ends with the login's identity; what the server answers to it is no
        // answer to the next case's login.
        ASSERT_TRUE(waitFor([&] { return server->Count("*IDCL*ADMIN#") == 1; }));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.question});
        EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString() << ": Annulla receives nothing";
        EXPECT_EQ(server->Count("*920#"), 1) << "the exchange was asked who it is";
        EXPECT_EQ(server->Count("*EXIT#"), 0) << "the login's session stays for its receive";
        EXPECT_EQ(entry(4), "0612999000|Rossi");
        EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
    }
}

// "Connetti" over a connection: the link is the only road of the edits to their exchange,
// so the send is offered while it stands; "No" goes on, and the link goes only then.
TEST_F(PhoneBookOwner, ConnectOverAConnectionOffersThemBeforeTheLinkGoes)
{
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    frame->ApplyAccessLevel(2);
    ASSERT_NO_FATAL_FAILURE(configurationOf(kCreatedA));
    ASSERT_NO_FATAL_FAILURE(confirmEntry(3, "0612345678", "Dottore"));
    server->store.insert("*920#", kCreatedA);
    QStringList asked;
    QList<bool> connectedWhenAsked;
    QList<int> answers{IDOK, IDNO};
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
        asked << r.text;
        connectedWhenAsked << theServerLink().IsConnected();
        return answers.isEmpty() ? IDCANCEL : answers.takeFirst();
    });
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) { d.SendCommand(IDCANCEL); });
    ASSERT_TRUE(frame->RouteCommand(ID_CONNECT));
    ASSERT_EQ(asked.size(), 2) << asked.join('\n').toStdString();
    EXPECT_TRUE(asked[0].startsWith("Connessione in corso con il server"));
    EXPECT_EQ(asked[1], kSendNow);
    EXPECT_EQ(connectedWhenAsked, (QList<bool>{true, true}));
    EXPECT_FALSE(theServerLink().IsConnected()) << "the old link goes after the question";
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
}

// "Ricevi" with the phone book's box: its receive would replace them, so it asks first,
// offering the send to their own exchange only; "Annulla" starts nothing.
TEST_F(PhoneBookOwner, AReceiveOfThePhoneBookAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(configurationOf(kCreatedA));
    ASSERT_NO_FATAL_FAILURE(confirmEntry(3, "0612345678", "Dottore"));
    const struct {
        const char *name;
        QString connected;
        QString question;
    } cases[] = {
        {"their exchange", kCreatedA, kSendNow},
        {"another exchange", kCreatedB, kOtherExchange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        server->store.insert("*920#", c.connected);
        ASSERT_NO_FATAL_FAILURE(loggedIn());
        frame->ApplyAccessLevel(2);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({IDCANCEL});
        bool started = true;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
            ASSERT_NE(dlg, nullptr);
            QWidget *box = dlg->GetDlgItem(1204);
            testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2));
            testsupport::clickThroughWindow(dlg->GetDlgItem(IDOK));
            started = dlg->IsStarted();
            dlg->SendCommand(IDCANCEL);
        });
        ASSERT_TRUE(frame->RouteCommand(ID_RECEIVE_PROGRAM_DATA));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.question});
        EXPECT_FALSE(started);
        EXPECT_EQ(entry(3), "0612345678|Dottore");
    }
}

// "Sì" to the send, and the exchange refuses the entry: the edits stay and the question
// comes again, saying so; the road stops unless the user lets them go. Once the exchange
// takes them, nothing more is asked.
TEST_F(PhoneBookOwner, ASendThatDidNotTakeThemAsksAgain)
{
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    frame->ApplyAccessLevel(2);
    frame->show();
    ASSERT_NO_FATAL_FAILURE(configurationOf(kCreatedA));
    ASSERT_NO_FATAL_FAILURE(confirmEntry(3, "0612345678", "Dottore"));
    server->store.insert("*920#", kCreatedA); // "*003#" is not there: its write is refused
    QList<bool> sends;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        bool succeeded = false;
        runSend(*dlg, &succeeded);
        sends << succeeded;
    });
    // Sì, refused (the transfer says so); Sì again, refused; No; then the file's question,
    // Annulla: the close stops.
    const QString refused = "Errore in fase di configurazione: inviato-> *003*0612345678# Parametro non riconosciuto\n"
                            "Errore in fase di configurazione: inviato-> *AGS003*Dottore# Parametro non riconosciuto";
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES, IDOK, IDYES, IDOK, IDNO, IDCANCEL});
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(),
              (QStringList{kSendNow, refused, kSendFailed, refused, kSendFailed, kSaveOnly}));
    EXPECT_EQ(sends, (QList<bool>{false, false}));
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
    EXPECT_EQ(entry(3), "0612345678|Dottore");

    // The exchange takes them now: sent, and the window closes.
    server->store.insert("*003#", "");
    server->store.insert("*AGS003#", "");
    sends.clear();
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES});
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSendNow});
    EXPECT_EQ(sends, QList<bool>{true});
    EXPECT_EQ(server->store.value("*003#"), "0612345678");
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());
}
