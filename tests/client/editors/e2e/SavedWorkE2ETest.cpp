// What the user changed in Veldmark2Net's main window against the real Veldmark2 on
// the substitute exchange: the phone book's edits reach the exchange ("Invia", or the
// close's question) or are asked about before a receive replaces them; an older file
// of a cut receive, loaded over a session that received everything, leaves the
// exchange's values where the user changed one field; a value of several fields a cut
// receive left out reaches the exchange only as the user set it whole.
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/NotKnown.h"
#include "client/editors/MainFrameEditors.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "client/shell/MainFrame.h"
#include "client/editors/Navigator.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/ResetDlg.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/views/ConfigIntView.h"
#include "platform/core/Codec.h"
#include "platform/ui/DocView.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/widgets/GradientPainter.h"
#include "tests/client/editors/PhoneBookInput.h"
#include "tests/client/editors/e2e/EditorsE2E.h"
#include "tests/common/EnterOnBox.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

using namespace net;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
using platform::MB_DEFBUTTON2;
using testsupport::waitFor;

namespace {

// The substitute exchange's programming was created on 14/03/26 at 09:30 ("920").
const QString kUnkept = "Le modifiche alla rubrica di sistema, fatte sul centralino con la programmazione creata il "
                        "14/03/26 09:30, non sono salvate né inviate al centralino, e il file di configurazione non "
                        "le contiene: andrebbero perse.";
const QString kSendBook = kUnkept + " Vuoi inviarle ora al centralino?";
const QString kSaveBook = kUnkept + " Vuoi salvare la rubrica di sistema in un suo file (.rub)?";
const QString kSendFailed = "L'invio non ha portato al centralino tutte le modifiche alla rubrica di sistema: restano "
                            "da inviare. Vuoi riprovare a inviarle ora?";

class SavedWorkE2E : public MainWindowE2E
{
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        ASSERT_TRUE(dir.isValid());
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            const QString answer = files.value(r.kind);
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        });
    }

    // Logged in with the main password, the window's commands as after the login.
    void LogIn()
    {
        ASSERT_NO_FATAL_FAILURE(MainPasswordSession());
        theServerLink().SetReceiver(frame);
        frame->ApplyAccessLevel(2);
    }
    // The same, and the general parameters received as the login's receive brings them
    // (the date the exchange's programming was created among them).
    void LogInAndReceive()
    {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_EQ(transfer(CTransferDlg::Receive, section::General), IDOK);
        ASSERT_EQ(theConfigModel().ExchangeIdentity().created, "1403260930");
    }

    // The transfer dialog the close or a menu command opens: the boxes ticked as given
    // (or checks the ones it came with), its button pressed, run to its end, "Esci".
    // An answer the exchange lost is asked again as the watchdog would.
    static void runProgramData(CProgramDataDlg &dlg, std::initializer_list<int> tick, bool *succeeded = nullptr)
    {
        for (int id : tick)
            if (!dlg.Item<QCheckBox>(id)->isChecked())
                testsupport::clickThroughWindow(dlg.GetDlgItem(id), QPoint(8, dlg.GetDlgItem(id)->height() / 2));
        testsupport::clickThroughWindow(dlg.GetDlgItem(IDOK));
        while (dlg.IsStarted())
            if (!waitFor([&] { return !dlg.IsStarted(); }, 15000)
                && dlg.Timers().IsSet(CProgramDataDlg::kWatchdogTimer))
                dlg.Timers().Fire(CProgramDataDlg::kWatchdogTimer);
        EXPECT_FALSE(dlg.IsStarted());
        if (succeeded)
            *succeeded = dlg.Succeeded();
        dlg.SendCommand(IDCANCEL);
    }

    // "Invia" from the menu, its dialog's boxes ticked as given: whether the send succeeded.
    bool sendProgramData(std::initializer_list<int> tick)
    {
        bool sent = false;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
            ASSERT_NE(dlg, nullptr);
            runProgramData(*dlg, tick, &sent);
        });
        EXPECT_TRUE(frame->RouteCommand(ID_SEND_PROGRAM_DATA));
        platform::Dialog::SetModalResponder({});
        return sent;
    }

    // A receive or send of the sections by the transfer dialog; its result.
    static int transfer(quint8 direction, quint32 mask)
    {
        CTransferDlg dlg;
        dlg.SetDirection(direction);
        dlg.SetSectionMask(mask);
        dlg.Create();
        // An answer the exchange lost is asked again as the watchdog would.
        while (dlg.Result() == 0)
            if (!waitFor([&] { return dlg.Result() != 0; }, 15000) && dlg.Timers().IsSet(CTransferDlg::kWatchdogTimer))
                dlg.Timers().Fire(CTransferDlg::kWatchdogTimer);
        return dlg.Result();
    }

    // A receive of everything cut halfway: the exchange falls silent, the user stops.
    void CutAReceiveHalfway()
    {
        {
            CTransferDlg dlg;
            dlg.SetDirection(CTransferDlg::Receive);
            dlg.SetSectionMask(section::All);
            dlg.Create();
            ASSERT_TRUE(waitFor([&] { return dlg.Progress()->GetPos() >= 510; }));
            pabxsim::SimFaults silent;
            silent.silent = true;
            sim->Simulator().SetFaults(silent);
            ASSERT_TRUE(waitFor([&] { return sim->Simulator().AnswersWithheld() > 0; }));
            dlg.SendCommand(IDCANCEL);
            // Its goodbyes go one step at a time: the steps are the test's.
            for (int step = 0; step < 4 && dlg.Result() == 0; ++step)
                dlg.Timers().Fire(CTransferDlg::kCancelTimer);
            ASSERT_NE(dlg.Result(), 0);
        }
        sim->Simulator().SetFaults(pabxsim::SimFaults());
    }

    QTemporaryDir dir;
    QMap<QString, QString> files; // kind ("lir", "rub") -> the file the dialog gives
};

using phonebookinput::editEntry;
using phonebookinput::entry;

} // namespace

TEST_F(SavedWorkE2E, ThePhoneBooksEditsReachTheExchangeOrAreAskedAbout)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(LogInAndReceive());
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 0, "0612345678", "Dottore"));

    // A receive of the phone book would replace the edit: asked first (its send offered to
    // this exchange, whose it is); Annulla keeps it and starts nothing.
    testsupport::answerMessageBoxes({IDCANCEL});
    bool receiveStarted = true;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        testsupport::clickThroughWindow(dlg->GetDlgItem(1204), QPoint(8, dlg->GetDlgItem(1204)->height() / 2));
        testsupport::clickThroughWindow(dlg->GetDlgItem(IDOK));
        receiveStarted = dlg->IsStarted();
        dlg->SendCommand(IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_RECEIVE_PROGRAM_DATA));
    EXPECT_FALSE(receiveStarted);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSendBook});
    EXPECT_EQ(entry(0), "0612345678|Dottore");

    // "Invia" with the phone book's box carries it to the exchange.
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(sendProgramData({1204}));
    EXPECT_EQ(StoreValue("000"), "0612345678");
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());

    // Another edit, then the close: "Sì" sends it, in the transfer dialog the question
    // opens with the phone book's box alone ticked; then the program ends.
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 1, "0698765432", "Farmacia"));
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES});
    QStringList ticked;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        for (const auto &box : CProgramDataDlg::kSectionBoxes)
            if (dlg->Item<QCheckBox>(box.id)->isChecked())
                ticked << QString::number(box.id);
        runProgramData(*dlg, {});
    });
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(ticked, QStringList{"1204"});
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSendBook});
    EXPECT_EQ(StoreValue("001"), "0698765432");

    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());

    // Received back into a phone book emptied: both entries are the exchange's.
    platform::Dialog::SetModalResponder({});
    ASSERT_NO_FATAL_FAILURE(MainPasswordSession());
    theConfigModel().RestoreSavedValues(section::PhoneBook);
    ASSERT_EQ(entry(0), "|");
    EXPECT_EQ(transfer(CTransferDlg::Receive, section::PhoneBook), IDOK);
    EXPECT_EQ(entry(0), "0612345678|Dottore");
    EXPECT_EQ(entry(1), "0698765432|Farmacia");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

// A receive cut halfway, saved; later the whole programming received, extension 44
// named and its night ringing turned off, sent. The older file loaded over that session
// leaves the exchange's and the user's values; one box ticked and sent changes that one
// field on the exchange.
TEST_F(SavedWorkE2E, AnOlderPartialFileLoadedOverAWholeReceiveLeavesTheExchangesValues)
{
    using G = CPageImpostazioniDerivato;
    constexpr int ext44 = 3;
    ASSERT_NO_FATAL_FAILURE(StartAll());
    const QString index = theConfigModel().GetInterno(ext44).GetName().GetIndex();
    ASSERT_EQ(theConfigModel().GetPncNumberText(11 + ext44), "44");
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        s.SetValue("NAME", index, "Vecchio");
        s.SetValue("440", index, "00000110"); // day and night ringing
        s.SetValue("930", index, "5555");
    });
    ASSERT_NO_FATAL_FAILURE(LogIn());
    CConfigModel &model = theConfigModel();

    ASSERT_NO_FATAL_FAILURE(CutAReceiveHalfway());
    ASSERT_TRUE(model.IsValueUnknown("NAME", index));
    files["lir"] = dir.filePath("partial.lir");
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));

    // Everything received; extension 44 named, its night ringing off, sent.
    ASSERT_EQ(transfer(CTransferDlg::Receive, section::All), IDOK);
    ASSERT_FALSE(model.IsValueUnknown("NAME", index));
    const auto runSheet = [&](const std::function<void(CCustomPropertysheet &, G &)> &fn) {
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->SetActivePage(0));
            auto *page = dynamic_cast<G *>(sheet->GetPage(0));
            ASSERT_NE(page, nullptr);
            fn(*sheet, *page);
            sheet->SendCommand(IDOK);
            if (sheet->Result() == 0) {
                ADD_FAILURE() << "the sheet refused: " << testsupport::messageBoxTexts().join('\n').toStdString();
                sheet->SendCommand(IDCANCEL);
            }
        });
        EditorsOf(*frame)->Editors().OnExtensionSheet(ext44);
        platform::Dialog::SetModalResponder({});
    };
    const auto tick = [](G &page, int id) {
        QWidget *box = page.GetDlgItem(id);
        testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2));
    };
    runSheet([&](CCustomPropertysheet &, G &page) {
        QWidget *name = page.GetDlgItem(G::IDC_NAME);
        userinput::clickInWindow(name);
        userinput::key(name, Qt::Key_A, Qt::ControlModifier);
        userinput::type(name, "Magazzino44");
        tick(page, G::IDC_RING_NIGHT);
    });
    ASSERT_EQ(transfer(CTransferDlg::Send, section::Extensions), IDOK);
    ASSERT_EQ(StoreValue("NAME", index), "Magazzino44");
    ASSERT_EQ(StoreValue("440", index), "00000100");

    // The older partial file, loaded.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO}); // the configuration's question: not saved
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - partial.lir");

    // The sheet shows the session's values; only "Impegno immediato" ticked and sent.
    runSheet([&](CCustomPropertysheet &, G &page) {
        EXPECT_EQ(page.Item<QLineEdit>(G::IDC_NAME)->text(), "Magazzino44");
        EXPECT_EQ(page.Item<QLineEdit>(G::IDC_PASSWORD)->text(), "5555");
        EXPECT_EQ(page.Item<QCheckBox>(G::IDC_RING_NIGHT)->checkState(), Qt::Unchecked);
        EXPECT_EQ(page.Item<QCheckBox>(G::IDC_RING_DAY)->checkState(), Qt::Checked);
        tick(page, G::IDC_IMMEDIATE);
    });
    EXPECT_TRUE(sendProgramData({CProgramDataDlg::IDC_PARAMETERS}));
    EXPECT_EQ(StoreValue("440", index), "10000100") << "one field changed, the others as they were";
    EXPECT_EQ(StoreValue("NAME", index), "Magazzino44");
    EXPECT_EQ(StoreValue("930", index), "5555");
}

// A receive cut short leaves extension 44 out. Its do-not-disturb setting, seven boxes
// in one value, shows not known; one box ticked is refused, all seven set go. The send
// carries that value alone: the exchange keeps the extension's other values, which the
// session never held.
TEST_F(SavedWorkE2E, AValueOfSeveralFieldsNotReceivedReachesTheExchangeOnlyWhole)
{
    using P = CPagePrestazioniDerivato;
    constexpr int ext44 = 3;
    ASSERT_NO_FATAL_FAILURE(StartAll());
    CConfigModel &model = theConfigModel();
    const QString index = model.GetInterno(ext44).GetName().GetIndex();
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        s.SetValue("NAME", index, "Vecchio");
        s.SetValue("440", index, "00000110");
        s.SetValue("501", index, "1000001");
    });
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(CutAReceiveHalfway());
    ASSERT_TRUE(model.IsValueUnknown("501", index));
    ASSERT_TRUE(model.IsValueUnknown("440", index));

    const QString refused = NotKnown::Refusal(model.GetInterno(ext44).GetDndSetting().GetDescription());
    testsupport::clearMessageBoxes();
    QStringList messages;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(2));
        platform::Dialog &page = *sheet->GetPage(2);
        const auto tick = [&](int id) {
            QWidget *box = page.GetDlgItem(id);
            testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2));
        };
        for (int id : P::kDndIds)
            EXPECT_EQ(page.Item<QCheckBox>(id)->checkState(), Qt::PartiallyChecked) << id;
        tick(P::kDndIds[1]);
        sheet->SendCommand(IDOK);
        EXPECT_EQ(sheet->Result(), 0) << "one box of seven is not the whole value";
        messages = testsupport::messageBoxTexts();
        // The others: on, off, on, off, on, off.
        for (int k : {0, 2, 4, 6})
            tick(P::kDndIds[k]);
        for (int k : {3, 5}) {
            tick(P::kDndIds[k]);
            tick(P::kDndIds[k]);
        }
        sheet->SendCommand(IDOK);
        if (sheet->Result() == 0) {
            ADD_FAILURE() << "the sheet refused: " << testsupport::messageBoxTexts().join('\n').toStdString();
            sheet->SendCommand(IDCANCEL);
        }
    });
    EXPECT_EQ(EditorsOf(*frame)->Editors().OnExtensionSheet(ext44), IDOK);
    platform::Dialog::SetModalResponder({});
    EXPECT_EQ(messages, QStringList{refused});
    // Flagged to be sent: that value alone of the extension.
    QStringList flagged;
    for (const CProgParam *item : model.GetParamVector())
        if (item->Index() == index && item->IsModified())
            flagged << item->Code();
    EXPECT_EQ(flagged, QStringList{"501"});

    EXPECT_TRUE(sendProgramData({CProgramDataDlg::IDC_PARAMETERS}));
    EXPECT_EQ(StoreValue("501", index), "1110101");
    EXPECT_EQ(StoreValue("440", index), "00000110");
    EXPECT_EQ(StoreValue("NAME", index), "Vecchio");
}

// Centralino > Reset, "Reset Rubrica di Sistema" ticked, "Reset Applicativo": it asks
// first, naming what it clears and the edit it drops, and Enter keeps the book. Once
// confirmed, the cleared book is no work to send: "Invia" with the phone book's box
// leaves the exchange's entries, and the close asks nothing of them.
TEST_F(SavedWorkE2E, ResetApplicativoAsksAndItsClearedBookIsNotSentByADefault)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    sim->Simulator().WithStore([](pabxsim::SimStore &s) { s.SetValue("002", {}, "0511111111"); });
    ASSERT_NO_FATAL_FAILURE(LogInAndReceive());
    ASSERT_EQ(transfer(CTransferDlg::Receive, section::PhoneBook), IDOK);
    ASSERT_EQ(entry(2), "0511111111|");
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 3, "0612345678", "Dottore"));
    ASSERT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());

    const QString question =
        "\"Reset Applicativo\" riporta subito ai valori di fabbrica, solo in questo programma, queste parti della "
        "configurazione:\n- Reset Rubrica di Sistema\n\nLa rubrica di sistema viene svuotata, e con essa le sue "
        "modifiche non ancora inviate al centralino né salvate (voci: 1). Il centralino non cambia: quanto riportato "
        "ai "
        "valori di fabbrica gli va solo con un invio di \"Invia anche i parametri non modificati\". \"Annulla\" non "
        "annulla il reset.\n\nContinuare?";
    // The dialog from the navigator: the box ticked, the button clicked twice (Enter on the
    // question, then Sì), then "Conferma".
    QStringList logAfterEnter, logAfterYes;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QWidget *box = d.GetDlgItem(CResetDlg::IDC_RUBRICA);
        testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2));
        {
            const testsupport::AnswerWithEnter enter;
            testsupport::clickThroughWindow(d.GetDlgItem(CResetDlg::IDC_RESET_APPLICATION));
        }
        logAfterEnter = dynamic_cast<CResetDlg &>(d).Results().mid(3);
        EXPECT_EQ(entry(3), "0612345678|Dottore") << "Enter keeps the book";
        testsupport::answerMessageBoxes({IDYES});
        testsupport::clickThroughWindow(d.GetDlgItem(CResetDlg::IDC_RESET_APPLICATION));
        logAfterYes = dynamic_cast<CResetDlg &>(d).Results().mid(3);
        testsupport::clickThroughWindow(d.GetDlgItem(IDOK));
    });
    testsupport::clearMessageBoxes();
    frame->Navigator()->ClickItem(CNavigator::ID_RESET);
    platform::Dialog::SetModalResponder({});
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{question, question}));
    EXPECT_TRUE(testsupport::messageBoxes().value(0).flags & MB_DEFBUTTON2) << "its default is No";
    EXPECT_TRUE(logAfterEnter.isEmpty()) << logAfterEnter.join('\n').toStdString();
    EXPECT_EQ(logAfterYes, QStringList{"Reset Rubrica di Sistema Applicativo  -->  OK"});
    EXPECT_EQ(entry(2), "|");
    EXPECT_EQ(entry(3), "|");
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());

    // "Invia" with the phone book's box: nothing of the reset goes.
    testsupport::clearMessageBoxes();
    sendProgramData({1204});
    EXPECT_EQ(testsupport::messageBoxTexts().value(0), "Nessun parametro da inviare");
    EXPECT_EQ(StoreValue("002"), "0511111111");
    EXPECT_EQ(StoreValue("003"), "");

    // The close, Enter on whatever it asks: nothing of the phone book.
    testsupport::clearMessageBoxes();
    {
        const testsupport::AnswerWithEnter enter;
        EXPECT_TRUE(frame->close());
    }
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_EQ(StoreValue("002"), "0511111111");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

// Entry 004 confirmed on one exchange, then another takes its place behind the same
// server (its programming created another day): the close offers the edit only to a
// file, saying why, and nothing reaches the other exchange. Back on its own exchange,
// a send the exchange refuses keeps the edit and asks again.
TEST_F(SavedWorkE2E, EditsMadeOnOneExchangeAreNotOfferedToAnother)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(LogInAndReceive());
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 4, "0612999000", "Rossi"));
    sim->Simulator().WithStore([](pabxsim::SimStore &s) { s.SetValue("920", {}, "0102271200"); });

    const QString otherExchange = kUnkept
        + " Il centralino collegato ora è un altro (programmazione creata il "
          "01/02/27 12:00): non gli vengono inviate. Vuoi salvare la rubrica di "
          "sistema in un suo file (.rub)?";
    bool transferOpened = false;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        transferOpened = true;
        d.SendCommand(IDCANCEL);
    });
    // Enter: "Sì" to the file, whose dialog is cancelled: the close stops, the edit stays.
    // (A question after the first is answered "Annulla".)
    testsupport::clearMessageBoxes();
    {
        platform::ScopedHook<&platform::SetMessageBoxHandler> enterOnTheFirst(
            [](const platform::MessageBoxRequest &request) {
                testsupport::messageBoxes().append(request);
                return testsupport::messageBoxes().size() == 1 ? testsupport::enterOn(request) : int(IDCANCEL);
            });
        EXPECT_FALSE(frame->close());
    }
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{otherExchange});
    EXPECT_FALSE(transferOpened);
    EXPECT_EQ(StoreValue("004"), "");
    EXPECT_EQ(entry(4), "0612999000|Rossi");

    // Its own exchange again, which refuses the entry's number: "Sì" sends, the send does
    // not take it, the question comes again; "No", then the file's "No": dropped as said.
    sim->Simulator().WithStore([](pabxsim::SimStore &s) { s.SetValue("920", {}, "1403260930"); });
    pabxsim::SimFaults refuse;
    refuse.refuseCode = "004";
    sim->Simulator().SetFaults(refuse);
    QList<bool> sends;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        bool succeeded = true;
        runProgramData(*dlg, {}, &succeeded);
        sends << succeeded;
    });
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES, IDOK, IDNO, IDCANCEL});
    EXPECT_FALSE(frame->close());
    const QStringList asked = testsupport::messageBoxTexts();
    ASSERT_EQ(asked.size(), 4) << asked.join('\n').toStdString();
    EXPECT_EQ(asked[0], kSendBook);
    EXPECT_EQ(asked[2], kSendFailed);
    EXPECT_EQ(asked[3], kSaveBook);
    EXPECT_EQ(sends, QList<bool>{false});
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
    EXPECT_EQ(entry(4), "0612999000|Rossi");
    EXPECT_EQ(StoreValue("004"), "");
    sim->Simulator().SetFaults(pabxsim::SimFaults());
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

// After a receive cut short, the extensions report says "non noto" where the session
// holds no value (extension 41's name, password and settings), as its sheet does, never
// the factory values; a login without the right to the password still sees its mask.
TEST_F(SavedWorkE2E, AReportOfACutReceiveShowsNotKnown)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    CConfigModel &model = theConfigModel();
    const QString index = model.GetInterno(0).GetName().GetIndex();
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        s.SetValue("NAME", index, "Ufficio");
        s.SetValue("930", index, "4321");
    });
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(CutAReceiveHalfway());
    ASSERT_TRUE(model.IsValueUnknown("NAME", index));
    ASSERT_TRUE(model.IsValueUnknown("930", index));

    const auto report = [] {
        CConfigIntDoc doc;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        platform::Archive archive(&buffer, true);
        doc.Serialize(archive);
        return platform::fromCp1252(buffer.data());
    };
    // The rows of extension 41, as "code|value".
    const auto rowsOf41 = [](const QString &text) {
        QStringList rows;
        const QString from = text.mid(text.indexOf("Interno 41\n"));
        for (const QString &line : from.mid(0, from.indexOf("Interno 42\n")).split('\n'))
            if (line.size() > 60)
                rows << line.left(10).trimmed() + '|' + line.mid(62, 30).trimmed();
        return rows;
    };
    const QStringList rows = rowsOf41(report());
    EXPECT_TRUE(rows.contains("NAME|non noto")) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains("930|non noto")) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains("440|non noto")) << rows.join('\n').toStdString();
    for (const char *factory : {"NAME|Vuoto", "930|4141", "440|01011110"})
        EXPECT_FALSE(rows.contains(QString::fromUtf8(factory))) << factory;
    // A login without the right to passwords: the mask, whatever is known.
    model.SetAccessLevel(1);
    EXPECT_TRUE(rowsOf41(report()).contains("930|****"));
    model.SetAccessLevel(2);
}
