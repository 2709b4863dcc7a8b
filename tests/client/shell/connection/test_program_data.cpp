// The program-data dialog against a stand-in server: groups ticked by id, every
// answer checked against the command sent, mismatches in the report, and a run
// that lost anything never passing for done.
#include "platform/core/ProcessWide.h"
#include "ConnectionFixture.h"
#include "platform/widgets/GradientPainter.h"
#include "client/shell/CloseRequest.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TariffParts.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "tests/common/RoundTrip.h"
#include "tests/common/Snapshot.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"

#include "platform/ui/StandardDialogs.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <csignal>

#include <tuple>

using namespace net;

using testsupport::waitFor;

namespace {

constexpr quint32 kParameters = 0x0000FF40;

// The pointer form of dynamic_cast gives null for an item of another kind, which then falls back
// to its text form. Seeding and checking both go through here, so the two sides compare the same
// representation.
QString valueOf(CProgParam *item)
{
    if (auto *g = dynamic_cast<CGeneralParam *>(item))
        return g->GetValue();
    return item->GetValueText();
}

// BuildReadCommand fills an out parameter. The resulting string, such as "*340#", is also the key
// under which server->store, refuse, silent and the other sets know the item.
QString readCommand(const CProgParam *item)
{
    QString read;
    item->BuildReadCommand(read);
    return read;
}

class ProgramData : public ConnectionFixture
{
protected:
    void SetUp() override
    {
        ConnectionFixture::SetUp();
        // A fatal failure inside loggedIn() only leaves that function; this wrapper makes SetUp
        // stop too, instead of seeding without a login.
        ASSERT_NO_FATAL_FAILURE(loggedIn());
        // The exchange holds the factory values of the programming parameters.
        ProgParamList items;
        // The list holds pointers to the model's own items, not copies: tests that call
        // SetModified through such a list change what the dialog later sends.
        theConfigModel().SelectItems(items, 2, 1, QString(), kParameters);
        // Seeding runs before any test body, so a later SetParam makes the model differ from the
        // exchange and the store shows whether the change got there.
        for (CProgParam *item : items)
            server->store.insert(readCommand(item), valueOf(item));
    }
    // The dialog is created but not run modally, so the test keeps control and presses buttons
    // through SendCommand. The direction is set before Create, and the caller owns the dialog.
    std::unique_ptr<CProgramDataDlg> open(quint8 direction)
    {
        auto dlg = std::make_unique<CProgramDataDlg>();
        dlg->SetDirection(direction);
        dlg->Create();
        return dlg;
    }
    // Ticks the boxes, confirms, and runs the transfer to its end; the watchdog is
    // fired whenever the exchange is silent for certain: two round trips through the
    // stand-in in a row moved nothing (everything sent before each was answered, and
    // every answer taken), so only the watchdog's own time could move the transfer on.
    void run(CProgramDataDlg &dlg, std::initializer_list<int> boxIds, int maxFires = 0)
    {
        // Boxes are only ticked, never cleared, so an empty list runs with whatever the test has
        // already ticked.
        for (int id : boxIds)
            dlg.Item<QCheckBox>(id)->setChecked(true);
        // The ASSERT macros need a void function and return from run alone; the caller still
        // carries on with its own checks.
        ASSERT_TRUE(dlg.Item<QPushButton>(platform::IDOK)->isEnabled());
        dlg.SendCommand(platform::IDOK);
        int fired = 0;
        int still = 0; // round trips in a row that moved nothing
        // Both conditions must hold: an idle session in a dialog that still counts as started is
        // not yet the end.
        auto ended = [&] { return dlg.GetState() == CTransferSession::Idle && !dlg.IsStarted(); };
        // A change in the bar, in the number of records the server received or in the session's
        // state counts as movement.
        auto where = [&] { return std::make_tuple(dlg.Progress()->GetPos(), server->received.size(), dlg.GetState()); };
        while (!ended()) {
            const auto before = where();
            ASSERT_TRUE(testsupport::roundTrip(theServerLink()));
            // For example, a trip that moves something gives 0, the next two that move nothing
            // give 1 and 2, and at 2 the watchdog is due. Any movement starts the count again.
            still = where() == before ? still + 1 : 0;
            // The end is tested again because the round trip itself may have finished the
            // transfer, and the watchdog must not be fired after that.
            if (ended() || still < 2)
                continue;
            // With the default limit of 0 the first real silence fails the test, so a plain run
            // also proves that the transfer needed no timeout. The limit also keeps a stuck
            // transfer from looping forever.
            ASSERT_LT(fired, maxFires) << "the transfer does not end";
            ASSERT_TRUE(dlg.Timers().Fire(CProgramDataDlg::kWatchdogTimer)) << "silent, with no watchdog armed";
            ++fired;
            // The firing may have caused a re-send, so two fresh quiet trips are needed before the
            // next one.
            still = 0;
        }
    }
    // The first three report lines are the heading, and a clean transfer leaves just those. What
    // follows is one line per error and then the summary.
    QStringList errorLines(const CProgramDataDlg &dlg) const { return dlg.ReportLines().mid(3); }
};

} // namespace

TEST_F(ProgramData, AReceptionFillsTheModelAndEndsCleanly)
{
    // Replaces the seeded value, so the "0" found in the model at the end was brought by the
    // transfer.
    server->store["*340#"] = "0";
    server->echoReads = true; // the read's echo comes before its answer
    auto dlg = open(CProgramDataDlg::Receive);
    EXPECT_TRUE(dlg->Item<QCheckBox>(CProgramDataDlg::IDC_SEND_ALL)->isHidden());
    EXPECT_FALSE(dlg->Item<QPushButton>(platform::IDOK)->isEnabled()) << "no group ticked";
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    EXPECT_TRUE(dlg->Succeeded()) << dlg->ReportLines().join('\n').toStdString();
    EXPECT_EQ(theConfigModel().GetParam(0).GetValue(), "0");
    // The dialog can be done before the server has read its last text, so the closing notice is
    // waited for before the texts are examined.
    ASSERT_TRUE(waitFor([&] { return server->Texts().endsWith("*CMDSERV*ENDRX#"); }));
    const QStringList texts = server->Texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.first(), "*CMDSERV*STARTRX#");
    EXPECT_EQ(texts.at(1), "*PWDP*1234#");
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"*EXIT#", "*CMDSERV*ENDRX#"}));
    // Three lines are the heading alone: no error and no summary was added.
    ASSERT_EQ(dlg->ReportLines().size(), 3);
    EXPECT_EQ(dlg->ReportLines().at(1), "Report ricezione dati di configurazione");
    // A finished bar stands at 500 plus the number of selected items: 40 items would end at 540.
    EXPECT_EQ(dlg->Progress()->GetPos(), 500 + dlg->SelectedCount());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
}

TEST_F(ProgramData, ARefusedItemIsReportedAndTheSendIsNoSuccess)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));   // 340
    ASSERT_TRUE(model.SetParam(18, "45")); // 610
    server->refuse.insert("*610#");
    auto dlg = open(CProgramDataDlg::Send);
    // No watchdog firing is allowed: a refusal is an answer, so the transfer must move on by
    // itself.
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    EXPECT_FALSE(dlg->Succeeded());
    EXPECT_EQ(dlg->LostCount(), 1);
    const QStringList lines = errorLines(*dlg);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(), "Errore in fase di configurazione: inviato-> *610*45# Parametro non riconosciuto");
    EXPECT_EQ(lines.last(), "Trasferimento incompleto: 1 parametri non sono stati trasferiti.");
    // Folded: the summary comes in a box at the end.
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{lines.first()});
    EXPECT_EQ(server->store.value("*340#"), "0") << "the other change went on";
    // A refusal settles the item for this pass, so it is not repeated the way an unanswered one
    // is.
    EXPECT_EQ(server->Count("*610*45#"), 1);
}

TEST_F(ProgramData, UnfoldedTheReportAloneShowsTheErrors)
{
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    server->refuse.insert("*610#");
    auto dlg = open(CProgramDataDlg::Send);
    // Unfolds the details before the transfer starts; with the report in view the errors must not
    // come up in boxes as well.
    dlg->SendCommand(CProgramDataDlg::IDC_DETAILS);
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    EXPECT_FALSE(dlg->Succeeded());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    // The line for the refused item and the closing summary.
    EXPECT_EQ(errorLines(*dlg).size(), 2);
}

TEST_F(ProgramData, AnItemSilentTwiceIsGivenUpAndReported)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));
    ASSERT_TRUE(model.SetParam(18, "45"));
    server->silent.insert("*340#");
    auto dlg = open(CProgramDataDlg::Send);
    // Six sends stay unanswered and each needs one firing to move on, so a limit of 8 leaves a
    // little room.
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS}, 8);
    EXPECT_FALSE(dlg->Succeeded());
    EXPECT_EQ(server->Count("*340*0#"), 6) << "three sends, the login again, three sends";
    // One login at the start and one after the first three unanswered sends.
    EXPECT_EQ(server->Count("*PWDP*1234#"), 2);
    const QStringList lines = errorLines(*dlg);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(),
              "Errore in fase di configurazione: inviato-> *340*0# Nessuna risposta da parte del centralino");
    EXPECT_EQ(server->store.value("*610#"), "45") << "the items after it went on";
}

// An item a receive did not bring is marked: the report says the programming came in
// part, and "Invia tutto" sends what came but not the value the model holds for it.
TEST_F(ProgramData, AReceiveInPartIsSaidAndASendLeavesOutWhatDidNotCome)
{
    CConfigModel &model = theConfigModel();
    server->silent.insert("*610#");
    {
        // The block destroys the receiving dialog before the sending one is opened, so what the
        // send knows of the missing item can only come from the model.
        auto dlg = open(CProgramDataDlg::Receive);
        run(*dlg, {CProgramDataDlg::IDC_PARAMETERS}, 8);
        EXPECT_FALSE(dlg->Succeeded());
        EXPECT_TRUE(dlg->ReportLines().contains("Programmazione ricevuta in parte: 1 parametri non sono stati "
                                                "ricevuti e non sono quelli del centralino."))
            << dlg->ReportLines().join('\n').toStdString();
    }
    EXPECT_TRUE(model.IsReceivedInPart());
    EXPECT_EQ(model.NotReceivedCount(), 1);

    // The item answers again, and the texts and boxes of the receive are dropped so that the
    // checks below see the send alone. The store is kept.
    server->silent.clear();
    server->received.clear();
    testsupport::clearMessageBoxes();
    auto dlg = open(CProgramDataDlg::Send);
    // With this box ticked unmodified items are sent too, so the missing item would go as well if
    // its mark did not hold it back.
    dlg->Item<QCheckBox>(CProgramDataDlg::IDC_SEND_ALL)->setChecked(true);
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    // value(0) gives an empty string when no box was shown, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(testsupport::messageBoxTexts().value(0),
              "La programmazione è stata ricevuta solo in parte: i 1 parametri non ricevuti non vengono inviati, se "
              "non sono stati modificati.");
    EXPECT_GE(server->Count(QStringLiteral("*340*%1#").arg(model.GetParam(0).GetValue())), 1) << "what came goes";
    // The prefix with its second star matches only writes such as "*610*45#"; a read, "*610#",
    // would not be caught.
    for (const QString &text : server->Texts())
        EXPECT_FALSE(text.startsWith("*610*")) << text.toStdString();

    // Edited, it is the user's value: it goes, and once the exchange took it, it is the
    // exchange's and its mark is gone.
    ASSERT_TRUE(model.SetParam(18, "45"));
    // "Invia tutto" is left unticked in this new dialog, so the item goes because it was modified.
    auto edited = open(CProgramDataDlg::Send);
    run(*edited, {CProgramDataDlg::IDC_PARAMETERS});
    EXPECT_EQ(server->store.value("*610#"), "45");
    EXPECT_FALSE(model.IsReceivedInPart());
}

TEST_F(ProgramData, LateAnswersAndADroppedLoginDoNotCountAgainstTheNextItem)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));
    ASSERT_TRUE(model.SetParam(18, "45"));
    server->answerLate.insert("*340#"); // the re-send is answered twice
    server->dropLogin.insert("*610#");  // the exchange dropped the login once
    auto dlg = open(CProgramDataDlg::Send);
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS}, 3);
    EXPECT_TRUE(dlg->Succeeded()) << dlg->ReportLines().join('\n').toStdString();
    EXPECT_EQ(server->store.value("*340#"), "0");
    EXPECT_EQ(server->store.value("*610#"), "45");
    // The second login is the one made after the exchange dropped the first. The late answers must
    // not cause another.
    EXPECT_EQ(server->Count("*PWDP*1234#"), 2);
}

TEST_F(ProgramData, AStrayAnswerDoesNotSettleTheItemWaiting)
{
    // The transfer takes the items in this order, so items[0] is the one awaited first and
    // items[1] the one a wrong step would ask for next.
    ProgParamList items;
    theConfigModel().SelectItems(items, 2, 1, QString(), kParameters);
    ASSERT_GE(items.size(), 3u);
    const QString first = readCommand(items[0]);
    const QString second = readCommand(items[1]);
    // If both shared a read command, the stray answer below would be a proper answer to the first
    // item.
    ASSERT_NE(first, second);
    server->silent.insert(first); // answered by hand below
    auto dlg = open(CProgramDataDlg::Receive);
    dlg->Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->setChecked(true);
    dlg->SendCommand(platform::IDOK);
    // run() is not used here, as it would fire the watchdog during the silence. Once the first
    // read has reached the server, the dialog is waiting for its answer.
    ASSERT_TRUE(waitFor([&] { return server->Count(first) == 1; }));
    // Another item's answer arrives while the first item's is awaited.
    server->SendRecord(MSG_PABX_TEXT, (second.chopped(1) + "*77#").toLatin1());
    // The first round trip sees the answer taken, the second what was sent on it.
    ASSERT_TRUE(testsupport::roundTrip(theServerLink()));
    ASSERT_TRUE(testsupport::roundTrip(theServerLink()));
    EXPECT_EQ(server->Count(second), 0) << "the transfer moved on without the first item's answer";
    EXPECT_EQ(dlg->GetState(), CTransferSession::WaitItem);

    // The answer is the read command with the value put in before the closing hash: "*340#" and
    // "0" give "*340*0#".
    server->SendRecord(MSG_PABX_TEXT, (first.chopped(1) + '*' + server->store.value(first) + '#').toLatin1());
    ASSERT_TRUE(waitFor([&] { return !dlg->IsStarted(); }, testsupport::kUntilTheBound));
    EXPECT_TRUE(dlg->Succeeded()) << dlg->ReportLines().join('\n').toStdString();
    EXPECT_EQ(server->Count(second), 1);
    // The store still holds the seeded value, so a 77 in the model could only have come from the
    // stray text.
    EXPECT_EQ(valueOf(items[1]), server->store.value(second)) << "the stray text was not taken for a value";
}

TEST_F(ProgramData, AfterASilentItemTheLoginComesBackAndTheLoopStartsAgain)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));   // *340*0#, taken
    ASSERT_TRUE(model.SetParam(18, "45")); // *610*45#, refused
    ASSERT_TRUE(model.SetParam(19, "33")); // *620*33#, silent
    server->refuse.insert("*610#");
    server->silent.insert("*620#");
    auto dlg = open(CProgramDataDlg::Send);
    dlg->SendCommand(CProgramDataDlg::IDC_DETAILS);
    // Six firings are just enough: one after each of the six unanswered sends of the silent item.
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS}, 6);
    EXPECT_EQ(server->Count("*PWDP*1234#"), 2);
    EXPECT_EQ(server->Count("*620*33#"), 6) << "three sends, the login again, three sends";
    // The second pass goes from the first item: what the exchange took is no longer
    // a change, what it refused goes again.
    EXPECT_EQ(server->Count("*340*0#"), 1);
    EXPECT_EQ(server->Count("*610*45#"), 2);
    // Each item lost is counted once, however often it was refused.
    EXPECT_EQ(dlg->LostCount(), 2);
    // The two are 610, refused in both passes, and 620, never answered.
    EXPECT_EQ(dlg->ReportLines().last(), "Trasferimento incompleto: 2 parametri non sono stati trasferiti.");
    EXPECT_FALSE(dlg->Succeeded());
}

TEST_F(ProgramData, ABusyServerLeavesTheSendUnfinished)
{
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    server->busy.insert("*610#");
    auto dlg = open(CProgramDataDlg::Send);
    dlg->Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->setChecked(true);
    dlg->SendCommand(platform::IDOK);
    // The test waits for the box rather than for the end of the transfer, since the notice is what
    // it checks first.
    ASSERT_TRUE(waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_TRUE(testsupport::messageBoxTexts().first().startsWith("Il server è stato momentaneamente riservato"));
    EXPECT_FALSE(dlg->Succeeded());
    EXPECT_GE(dlg->LostCount(), 1);
    EXPECT_TRUE(dlg->ReportLines().last().startsWith("Trasferimento incompleto"));
    // "Esci" gives the end notice.
    dlg->SendCommand(platform::IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return server->Count("*CMDSERV*ENDTX#") == 1; }));
    EXPECT_EQ(dlg->Result(), platform::IDCANCEL);
}

TEST_F(ProgramData, NothingModifiedIsToldAndNoItemIsWritten)
{
    auto dlg = open(CProgramDataDlg::Send);
    // Nothing was changed and "Invia tutto" is not ticked, so the selection comes out empty.
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessun parametro da inviare"});
    // The size is only a lower bound to wait for; the exact comparison below rejects any
    // additional text. The session is still opened, logged in and closed around the empty
    // selection.
    ASSERT_TRUE(waitFor([&] { return server->Texts().size() >= 4; }, testsupport::kUntilTheBound))
        << server->Texts().join('|').toStdString();
    EXPECT_EQ(server->Texts(), (QStringList{"*CMDSERV*STARTTX#", "*PWDP*1234#", "*EXIT#", "*CMDSERV*ENDTX#"}));
    EXPECT_TRUE(dlg->Succeeded());
}

TEST_F(ProgramData, WithoutALoginNothingIsSent)
{
    // Only the client's own flag is cleared. The connection stays up, so the round trip below
    // still works and can show that nothing was sent.
    theServerLink().SetLoggedIn(false);
    auto dlg = open(CProgramDataDlg::Send);
    dlg->Item<QCheckBox>(CProgramDataDlg::IDC_SEND_ALL)->setChecked(true);
    dlg->Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->setChecked(true);
    dlg->SendCommand(platform::IDOK);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: collegarsi al server"});
    ASSERT_TRUE(testsupport::roundTrip(theServerLink())); // anything sent would arrive first
    EXPECT_TRUE(server->received.isEmpty());
}

TEST_F(ProgramData, AnExtensionSendsOnlyItsOwnItems)
{
    // Logged in as extension 41. In this test the items with index "011" are the ones that login
    // may send.
    theConfigModel().SetAccessLevel(3);
    theConfigModel().SetLoginExtension("41");
    ProgParamList items;
    theConfigModel().SelectItems(items, 2, 1, QString(), kParameters);
    CProgParam *mainOnly = nullptr;
    CProgParam *everyone = nullptr;
    for (CProgParam *item : items) {
        QString write;
        item->BuildWriteCommand(write);
        // Without a write command an item leaves no text to count at the server, so it cannot
        // serve either check.
        if (write.isEmpty())
            continue;
        // Any level 2 item will do at first, but one with index "011" replaces it. Such an item
        // differs from the permitted one by its password level, so the level alone must keep it
        // out.
        if (item->GetPasswordLevel() == 2 && (!mainOnly || item->GetIndex() == "011"))
            mainOnly = item;
        if (!everyone && item->GetPasswordLevel() == 1 && item->GetIndex() == "011")
            everyone = item;
    }
    ASSERT_NE(mainOnly, nullptr);
    ASSERT_NE(everyone, nullptr);
    // Setting the flag is enough to make the items count as changes; their values stay as they
    // are.
    mainOnly->SetModified(true);
    everyone->SetModified(true);

    auto dlg = open(CProgramDataDlg::Send);
    for (const auto &box : CProgramDataDlg::kSectionBoxes)
        EXPECT_EQ(dlg->Item<QCheckBox>(box.id)->isEnabled(), box.id == CProgramDataDlg::IDC_PARAMETERS) << box.id;
    dlg->SendCommand(CProgramDataDlg::IDC_SELECT_ALL);
    EXPECT_TRUE(dlg->Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->isChecked());
    EXPECT_EQ(dlg->Item<QPushButton>(CProgramDataDlg::IDC_SELECT_ALL)->text(), "Deseleziona tutto");
    // The list is empty because "select all" has already ticked the only box this login may use.
    run(*dlg, {});
    QString own, other;
    everyone->BuildWriteCommand(own);
    mainOnly->BuildWriteCommand(other);
    EXPECT_EQ(server->Count(own), 1);
    EXPECT_EQ(server->Count(other), 0) << "an extension password never writes a main-password item";
}

TEST_F(ProgramData, WhatTheExchangeTookIsNotSentAgainWhatItRefusedIs)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "3"));   // *340*3#, taken
    ASSERT_TRUE(model.SetParam(18, "45")); // *610*45#, taken
    ASSERT_TRUE(model.SetParam(19, "33")); // *620*33#, refused
    server->refuse.insert("*620#");
    auto dlg = open(CProgramDataDlg::Send);
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    // The exchange's acceptance clears the mark item by item, so one refusal does not bring the
    // accepted items back into the next send.
    EXPECT_FALSE(model.GetParam(0).IsModified());
    EXPECT_FALSE(model.GetParam(18).IsModified());
    EXPECT_TRUE(model.GetParam(19).IsModified()) << "still a change the exchange does not hold";

    // The next send of modified items takes only what is still to go.
    testsupport::clearMessageBoxes();
    // The same dialog is used again with its box still ticked. The wait below relies on the
    // transfer counting as started when SendCommand returns; otherwise it would pass at once.
    dlg->SendCommand(platform::IDOK);
    ASSERT_TRUE(waitFor([&] { return !dlg->IsStarted(); }));
    EXPECT_EQ(server->Count("*340*3#"), 1);
    EXPECT_EQ(server->Count("*610*45#"), 1);
    // The received texts are not cleared between sends, so the counts add up: one refused write in
    // each of two sends.
    EXPECT_EQ(server->Count("*620*33#"), 2);

    // All taken: nothing is left to send.
    server->refuse.clear();
    dlg->SendCommand(platform::IDOK);
    ASSERT_TRUE(waitFor([&] { return !dlg->IsStarted(); }));
    EXPECT_FALSE(model.GetParam(19).IsModified());
    testsupport::clearMessageBoxes();
    dlg->SendCommand(platform::IDOK);
    ASSERT_TRUE(waitFor([&] { return !dlg->IsStarted(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessun parametro da inviare"});
    // The third write is the one that was accepted; the last send added none.
    EXPECT_EQ(server->Count("*620*33#"), 3);
}

TEST_F(ProgramData, AnExtensionSendsTheIntercomItemsItMayChange)
{
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(3);
    model.SetLoginExtension("41");
    // The intercom's bell: an item of no extension that an extension password may write.
    CCitofonoData intercom = model.GetCitofono();
    // Picks a value that differs from the present one, 2 when it is 3 and otherwise 3, so that the
    // item really changes.
    const quint8 bell = intercom.GetFollowMeRing().GetByteValue() == 3 ? 2 : 3;
    ASSERT_TRUE(intercom.SetFollowMeRing(bell));
    // The edit was made on a local copy; the model knows of it only once it is put back.
    model.SetCitofono(intercom);
    // The same kind of item of another extension stays out.
    CProgParam *otherExtension = nullptr;
    ProgParamList items;
    model.SelectItems(items, 1, 0, QStringLiteral("012"), kParameters);
    for (CProgParam *item : items) {
        QString write;
        item->BuildWriteCommand(write);
        // A level 1 item is one an extension password may write, so only its belonging to another
        // extension can keep it out of the send.
        if (!write.isEmpty() && item->GetPasswordLevel() == 1) {
            otherExtension = item;
            break;
        }
    }
    ASSERT_NE(otherExtension, nullptr);
    otherExtension->SetModified(true);

    auto dlg = open(CProgramDataDlg::Send);
    run(*dlg, {CProgramDataDlg::IDC_PARAMETERS});
    // Neither an error nor the "nothing to send" notice: the intercom item was selected and
    // accepted.
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_EQ(server->Count(QStringLiteral("*582*%1#").arg(bell)), 1);
    QString other;
    otherExtension->BuildWriteCommand(other);
    EXPECT_EQ(server->Count(other), 0);
    // The model is asked again, because the local copy keeps its modified mark whatever the
    // transfer does.
    EXPECT_FALSE(model.GetCitofono().GetFollowMeRing().IsModified());
}

TEST_F(ProgramData, AFailedTariffCopyIsNoSuccess)
{
    // The copy dialog is cancelled: the tariff file did not reach the server PC.
    platform::ScopedHook<&SetTariffParts> tariffParts;
    RegisterTariffs();
    // Cancels any modal dialog that opens during the run, which would otherwise block the test.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [](platform::Dialog &d) { d.SendCommand(platform::IDCANCEL); });
    auto dlg = open(CProgramDataDlg::Send);
    run(*dlg, {CProgramDataDlg::IDC_TARIFF});
    EXPECT_FALSE(dlg->Succeeded());
    EXPECT_TRUE(errorLines(*dlg).contains("Copia del file delle tariffazioni non riuscita"));
    // No parameter is selected, so ten steps stand in for the item count: 500 + 10 = 510.
    EXPECT_EQ(dlg->Progress()->GetPos(), 510) << "an empty selection ends on a full bar of ten";
}

TEST_F(ProgramData, TheDetailsFoldAwayAndTheDialogKeepsItsPlace)
{
    auto dlg = open(CProgramDataDlg::Send);
    auto *details = dlg->Item<QPushButton>(CProgramDataDlg::IDC_DETAILS);
    EXPECT_FALSE(dlg->IsExpanded());
    EXPECT_EQ(details->text(), "Dettagli >>");
    EXPECT_TRUE(dlg->GetDlgItem(CProgramDataDlg::IDC_REPORT)->isHidden());
    EXPECT_TRUE(dlg->GetDlgItem(CProgramDataDlg::IDC_MARKER)->isHidden());
    snapshot(*dlg, "program-data-send");
    // A place away from the origin, so that a dialog put back at a default position while folding
    // would be noticed.
    dlg->move(40, 30);
    const QPoint corner = dlg->pos();
    const int folded = dlg->height();
    dlg->SendCommand(CProgramDataDlg::IDC_DETAILS);
    EXPECT_TRUE(dlg->IsExpanded());
    EXPECT_EQ(details->text(), "Nascondi dettagli <<");
    EXPECT_FALSE(dlg->GetDlgItem(CProgramDataDlg::IDC_REPORT)->isHidden());
    EXPECT_GT(dlg->height(), folded + 100);
    EXPECT_EQ(dlg->pos(), corner);
    snapshot(*dlg, "program-data-send-details");
    dlg->SendCommand(CProgramDataDlg::IDC_DETAILS);
    EXPECT_EQ(details->text(), "Dettagli >>");
    // Folding must restore the exact height, or the dialog would grow or shrink with every use of
    // the button.
    EXPECT_EQ(dlg->height(), folded);
    EXPECT_EQ(dlg->pos(), corner);

    auto receive = open(CProgramDataDlg::Receive);
    receive->SendCommand(CProgramDataDlg::IDC_SELECT_ALL);
    snapshot(*receive, "program-data-receive");
}

namespace {
// The tests compare these notes with the end of the question as shown, so they must match the
// dialog's wording character for character.
const QString kSendNote = "È in corso l'invio della programmazione al centralino. Chiudendo ora l'invio si "
                          "interrompe: il centralino resta con una parte della nuova programmazione, quella "
                          "ricevuta finora, e con la programmazione di prima per il resto.";
const QString kReceiveNote = "È in corso la ricezione della programmazione dal centralino. Chiudendo ora la "
                             "ricezione si interrompe: la programmazione risulta ricevuta solo in parte, e i "
                             "parametri non ancora ricevuti non sono quelli del centralino.";
} // namespace

// A close request (Ctrl+C, TERM) while the dialog runs: the question says a send or a
// receive is running and what "Sì" leaves the exchange or the program with.
TEST_F(ProgramData, ACloseRequestDuringATransferSaysWhatItCuts)
{
    const struct {
        quint8 direction;
        QString note;
    } cases[] = {{CProgramDataDlg::Send, kSendNote}, {CProgramDataDlg::Receive, kReceiveNote}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.direction));
        // Set again in each round, so that the send has something to transfer and does not end at
        // once with nothing to do.
        ASSERT_TRUE(theConfigModel().SetParam(0, "0"));
        ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
        server->serverSilent = true; // nothing is answered: the transfer runs
        QWidget window;
        window.show();
        // This must be in place before SIGTERM is raised below, as the signal's default action
        // would end the test process.
        platform::CloseOnSignals closing(kCloseRequestQuestion, &window);
        QStringList asked;
        bool running = false;
        // Takes the place of the real box: it keeps the text and answers No, so neither the
        // program nor the transfer is closed.
        platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
            asked << r.text;
            return int(platform::IDNO); // the transfer goes on
        });
        // DoModal does not return until the dialog closes, so the steps of the test run in this
        // responder, and the hook must be set before DoModal is called.
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto &dlg = dynamic_cast<CProgramDataDlg &>(d);
            dlg.Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->setChecked(true);
            dlg.SendCommand(platform::IDOK);
            // Read before the signal is raised, so it tells whether the transfer was running when
            // the question was asked.
            running = dlg.GetState() != CTransferSession::Idle;
            ASSERT_EQ(::raise(SIGTERM), 0);
            // The question comes through the event loop after raise() has returned, so it has to
            // be waited for before the dialog is closed.
            ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
            dlg.SendCommand(platform::IDCANCEL);
        });
        CProgramDataDlg dlg;
        dlg.SetDirection(c.direction);
        dlg.DoModal();
        EXPECT_TRUE(running);
        // The request must be asked about once only, and closing the dialog afterwards must not
        // bring a second question.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QString::fromUtf8(kCloseRequestQuestion))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith("\n\n" + c.note)) << asked[0].toStdString();
        EXPECT_TRUE(window.isVisible()) << "No keeps the program";
        server->serverSilent = false;
    }
    EXPECT_TRUE(testsupport::allTranslated({kSendNote, kReceiveNote}));
}

// The question's own loop serves the link: a send that ends while it is open is no
// longer spoken of by the box on screen.
TEST_F(ProgramData, TheOpenCloseQuestionSaysWhatIsTrueNow)
{
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    server->serverSilent = true; // the first item waits: the send runs when the question opens
    QWidget window;
    window.show();
    platform::CloseOnSignals closing(kCloseRequestQuestion, &window);
    QStringList shown;
    // Set by the modal responder and read by the box handler, which runs while that dialog is
    // still open; until then it is null and the handler's loop does nothing.
    CProgramDataDlg *sending = nullptr;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
        // Unlike in the test before, a real box is built and shown, because the point is whether
        // its text changes while it is open.
        const std::unique_ptr<QMessageBox> box = platform::CreateMessageBox(r);
        box->show();
        shown << box->text();
        // The exchange answers again, and the send goes to its end under the open box.
        server->serverSilent = false;
        // Each turn makes one round trip and, if the send is still running, fires the watchdog so
        // that what the silent server left unanswered is sent again. Ten turns bound the loop.
        for (int fired = 0; sending && sending->GetState() != CTransferSession::Idle && fired < 10; ++fired) {
            EXPECT_TRUE(testsupport::roundTrip(theServerLink()));
            if (sending->GetState() != CTransferSession::Idle)
                sending->Timers().Fire(CProgramDataDlg::kWatchdogTimer);
        }
        EXPECT_TRUE(waitFor([&] { return box->text() != shown.first(); })) << "the box still speaks of the send";
        shown << box->text();
        return int(platform::IDNO);
    });
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto &dlg = dynamic_cast<CProgramDataDlg &>(d);
        sending = &dlg;
        dlg.Item<QCheckBox>(CProgramDataDlg::IDC_PARAMETERS)->setChecked(true);
        dlg.SendCommand(platform::IDOK);
        ASSERT_NE(dlg.GetState(), CTransferSession::Idle);
        ASSERT_EQ(::raise(SIGTERM), 0);
        // The second entry is added just before the handler returns, so two entries mean that the
        // whole exchange under the box is over.
        ASSERT_TRUE(waitFor([&] { return shown.size() == 2; }));
        EXPECT_EQ(dlg.GetState(), CTransferSession::Idle) << "the send went to its end";
        dlg.SendCommand(platform::IDCANCEL);
    });
    CProgramDataDlg dlg;
    dlg.SetDirection(CProgramDataDlg::Send);
    dlg.DoModal();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].endsWith("\n\n" + kSendNote)) << shown[0].toStdString();
    // Compared as a whole: once the send has ended the bare question must remain, with no note
    // after it.
    EXPECT_EQ(shown[1], QString::fromUtf8(kCloseRequestQuestion)) << shown[1].toStdString();
}
