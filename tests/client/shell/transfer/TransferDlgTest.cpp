// The transfer of the programming against a stand-in server and exchange: the whole
// receive and send, and every way the exchange can refuse, stay silent or answer late.
#include "platform/core/ProcessWide.h"
#include "tests/common/FakeServer.h"
#include "platform/widgets/GradientPainter.h"
#include "client/link/LogTxRxFile.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "client/shell/TransferDlg.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/RoundTrip.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

using namespace net;

using testsupport::waitFor;

namespace {

// The item writes its read command into the string it is given. That text, such as "*340#",
// identifies the setting in all the cases: it is the key of the server's store, the entry put in
// its refuse, silent or busy sets, and what Count looks for.
QString readKey(CProgParam *item)
{
    QString command;
    item->BuildReadCommand(command);
    return command;
}

// The value in the form the store holds it, so that a model item and the exchange can be compared
// as text. A CGeneralParam hands out its own text, the others go through GetValueText.
QString valueText(CProgParam *item)
{
    if (auto *g = dynamic_cast<CGeneralParam *>(item))
        return g->GetValue();
    return item->GetValueText();
}

// A value unlike the factory one, that the item's reply parser keeps as it came.
QString otherValue(CProgParam *item, int i)
{
    // The index makes the values differ from one another: item 3 gets "1003", so a reply credited
    // to the wrong item shows up in a comparison. The item with code "HW" keeps the value it
    // already has.
    if (auto *g = dynamic_cast<CGeneralParam *>(item))
        return g->GetCode() == "HW" ? g->GetValue() : QString::number(1000 + i);
    switch (item->GetValueKind()) {
    // Derived from the present value, so the result always differs from what the model holds
    // before a reception.
    case CProgParam::KindBool: return item->GetBoolValue() ? "0" : "1";
    case CProgParam::KindInt: return QString::number(item->GetIntValue() + 1);
    // The modulo keeps the value within a byte: 255 becomes 0, not 256.
    case CProgParam::KindByte: return QString::number((item->GetByteValue() + 1) % 256);
    default:
        // Asked before the general string case, which would give the entry a leading 7. Index 0
        // gives "030" and 49 gives "079"; from 50 on the values repeat.
        if (dynamic_cast<CProgParamPncIndexed *>(item))
            return "0" + QString::number(30 + i % 50); // a numbering-plan entry
        return "7" + QString::number(i);
    }
}

// Takes the place of the program's session control and records how the transfer used it. Both
// methods do just enough for the transfer to go on: one closes the link, the other changes the
// login command in the model.
class Session : public CSessionControl
{
public:
    void DisconnectFromServer(bool goodbye) override
    {
        ++disconnects;
        lastGoodbye = goodbye;
        theServerLink().Close();
    }
    int ReLogin() override
    {
        ++relogins;
        // Unlike the "*PWDP*7482#" of SetUp, so the texts the server receives show whether a login
        // was sent before or after the renewal.
        theConfigModel().SetLoginCommand("*PWDP*1111#");
        // Runs after the new command is in the model and before the transfer gets the level back,
        // so a case can change the server's answer in time for the renewed login.
        if (onReLogin)
            onReLogin();
        return reloginLevel;
    }
    std::function<void()> onReLogin;
    int disconnects = 0;
    // Starts as true, so a case that finds it false knows that DisconnectFromServer was really
    // called with false.
    bool lastGoodbye = true;
    int relogins = 0;
    // What ReLogin returns. With 2 the transfer goes on under the new login;
    // ARefusedLoginOffersANewOne sets 4 and expects the transfer to end as cancelled.
    int reloginLevel = 2;
};

// Each case runs a real CTransferDlg over a local connection to its own FakeServer. The model and
// the link are reached through global functions, so SetUp gives them a known login and level and
// TearDown closes the link before the server member is destroyed.
class TransferTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&SetSessionControl> keepSession;

protected:
    void SetUp() override
    {
        // In manual mode a timer goes off when a case calls Fire. A silence is thus played through
        // without waiting the real seconds, and a slow machine does not cause a retry by itself.
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        SetSessionControl(&session);
        CConfigModel &model = theConfigModel();
        model.SetLoginCommand("*PWDP*7482#");
        model.SetAccessLevel(2);
        // The exchange holds every code and index the model registers, each with a
        // value of its own.
        const ProgParamList &items = model.GetParamVector();
        for (int i = 0; i < int(items.size()); ++i) {
            const QString key = readKey(items[size_t(i)]);
            // Items that share a read command share one entry, and the first of them sets its
            // value. The comparisons after a reception rely on this.
            if (!server.store.contains(key))
                server.store.insert(key, otherValue(items[size_t(i)], i));
        }
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", server.Port()), 1);
        // The client side may be connected before the server has accepted it. The cases send
        // records to the client and close it, so the server must have it first.
        ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
    }
    void TearDown() override { theServerLink().Close(); }
    // Direction and mask are set before Create, because Create sets the transfer going: the cases
    // make no further call to start it.
    void start(CTransferDlg &dlg, quint8 direction, quint32 mask)
    {
        dlg.SetDirection(direction);
        dlg.SetSectionMask(mask);
        dlg.Create();
    }
    // A whole reception takes a minute on a busy machine with sanitizers.
    bool waitEnd(CTransferDlg &dlg)
    {
        // The result stays 0 for as long as the transfer runs; every way of ending gives it
        // another value.
        return waitFor([&] { return dlg.Result() != 0; });
    }
    bool waitCount(const QString &text, int n)
    {
        // At least n, so that a text already sent once more does not spoil the wait. Where the
        // exact number matters, the case checks Count itself afterwards.
        return waitFor([&] { return server.Count(text) >= n; });
    }
    // The replies in flight have arrived.
    void settle() { ASSERT_TRUE(testsupport::roundTrip(theServerLink())); }
    // The items of a mask, in transfer order.
    ProgParamList selection(quint32 mask)
    {
        ProgParamList out;
        // The 2 is the access level that SetUp gives the model. The 1 asks for the items to
        // receive; the send cases pass 0 there to get the items that may be written.
        theConfigModel().SelectItems(out, 2, 1, QString(), mask);
        return out;
    }

    FakeServer server;
    Session session;
};

// Reads everything the model registers, then checks the result from three sides: the values in the
// model, the order of the texts at the server, and the log file.
TEST_F(TransferTest, ReceivesTheWholeProgrammingIntoTheModel)
{
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::All);
    // The progress window says what it does, in the title bar too.
    EXPECT_EQ(dlg.windowTitle(), "Lettura dati di programmazione");
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join("\n").toStdString();

    const ProgParamList &items = theConfigModel().GetParamVector();
    ASSERT_EQ(dlg.SelectedCount(), int(items.size()));
    int checked = 0;
    for (CProgParam *item : items) {
        const QString key = readKey(item);
        EXPECT_EQ(server.Count(key), 1) << key.toStdString();
        // Items sharing a read command are one setting of the exchange: the first holds it.
        if (server.Count(key) == 1 && item == *std::find_if(items.begin(), items.end(),
                                                            [&](CProgParam *p) { return readKey(p) == key; })) {
            EXPECT_EQ(valueText(item), server.store.value(key)) << key.toStdString();
            ++checked;
        }
    }
    // Each store entry is compared once, at the first item with its key. The two numbers agree
    // only if no entry was left out.
    EXPECT_EQ(checked, server.store.size());

    // The dialog can have its result while the end notice is still on its way, so the texts are
    // looked at only once the notice has arrived.
    ASSERT_TRUE(waitCount("*CMDSERV*ENDRX#", 1));
    const QStringList texts = server.Texts();
    EXPECT_EQ(texts.first(), "*CMDSERV*STARTRX#");
    EXPECT_EQ(texts[1], "*PWDP*7482#");
    EXPECT_EQ(texts[texts.size() - 2], "*EXIT#");
    EXPECT_EQ(texts.last(), "*CMDSERV*ENDRX#");
    EXPECT_EQ(server.received.first().type, MSG_SERVER_COMMAND);
    // The bar ends one step per item beyond 500: with 40 items it stands at 540.
    EXPECT_EQ(dlg.Progress()->GetPos(), 500 + int(items.size()));

    // Every exchange went through the log, the password masked.
    QFile log(theLogTxRxFile().Path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_TRUE(bytes.startsWith(">> *CMDSERV*STARTRX#\r\n>> *PWDP*xxxx#\r\n<< *PRIMARY#\r\n"));
    EXPECT_FALSE(bytes.contains("*PWDP*7482#"));
    // The answer to "*940#" is masked like the login password. The next check makes sure that the
    // value itself is nowhere in the file.
    EXPECT_TRUE(bytes.contains("<< *940*xxxx#\r\n"));
    EXPECT_FALSE(bytes.contains("*940*" + server.store.value("*940#").toLatin1()));
}

// Proves that an answer is handled, and the next command sent, inside the socket's own read
// notice. The first item is kept silent so that the case decides when its answer comes and which
// code runs meanwhile.
TEST_F(TransferTest, NextCommandLeavesFromTheReadThatBroughtTheAnswer)
{
    const ProgParamList items = selection(section::All);
    ASSERT_GE(items.size(), 2u);
    const QString first = readKey(items[0]);
    const QString second = readKey(items[1]);
    server.silent.insert(first); // answered by hand below
    QStringList logged;
    theServerLink().SetLogViewSink([&](const QString &line) { logged << line; });
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::All);
    ASSERT_TRUE(waitCount(first, 1));

    // Builds the reply from the read command: "*340#" with the value "0" loses its "#" and becomes
    // "*340*0#".
    const QString answer = first.chopped(1) + u'*' + server.store.value(first) + u'#';
    server.SendRecord(MSG_PABX_TEXT, answer.toLatin1());
    // Only the connection's own waits for bytes: no pass of the event loop.
    QTcpSocket *socket = theServerLink().Socket()->Socket();
    // One wait may end with only part of the record read, hence the loop. It stops as soon as the
    // command changes, and after 20 waits of 250 ms, five seconds, at the latest.
    for (int i = 0; i < 20 && dlg.CurrentCommand() == first; ++i)
        socket->waitForReadyRead(250);
    EXPECT_EQ(dlg.CurrentCommand(), second);
    // Qt keeps written bytes in a buffer until the event loop runs or the socket is flushed. As no
    // loop ran here, an empty buffer means that the command has already been passed on.
    EXPECT_EQ(socket->bytesToWrite(), 0) << "the command went to the connection at once";
    // The log keeps the order: the answer, then the command it brought.
    const qsizetype rx = logged.indexOf("<< " + answer);
    const qsizetype tx = logged.lastIndexOf(">> " + second);
    // indexOf gives -1 for a line that is missing, and the comparison below would then pass for
    // any logged command. So the answer must first be found at all.
    EXPECT_GE(rx, 0) << logged.join('\n').toStdString();
    EXPECT_GT(tx, rx) << logged.join('\n').toStdString();

    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    EXPECT_EQ(valueText(items[0]), server.store.value(first));
    // The sink writes into a list local to this case, while the link outlives it, so the sink is
    // taken off before the list is gone.
    theServerLink().SetLogViewSink({});
}

// Changes a few values in the model, sends everything, and compares the exchange's store with the
// write commands the items build. The store starts with other values from SetUp, so a match for a
// changed item comes from the send.
TEST_F(TransferTest, SendsTheModelsValuesIntoTheExchange)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));
    ASSERT_TRUE(model.SetParam(18, "45"));
    CInternoData ext = model.GetInterno(3);
    const ProgParamList before = selection(section::All);
    CProgParam *indexed = nullptr;
    for (CProgParam *item : before)
        if (dynamic_cast<CProgParamIndexed *>(item) && item->GetValueKind() == CProgParam::KindString &&
            !dynamic_cast<CProgParamPncIndexed *>(item)) {
            indexed = item;
            break;
        }
    ASSERT_NE(indexed, nullptr);
    indexed->UpdateString("4321");

    CTransferDlg dlg;
    start(dlg, CTransferDlg::Send, section::All);
    EXPECT_EQ(dlg.windowTitle(), "Invio dati di programmazione");
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    EXPECT_EQ(server.store.value("*340#"), "0");
    EXPECT_EQ(server.store.value("*610#"), "45");
    EXPECT_EQ(server.store.value(readKey(indexed)), "4321");
    // Every item a main-password login may write went out once and left its value
    // in the exchange.
    ProgParamList writable;
    model.SelectItems(writable, 2, 0, QString(), section::All);
    ASSERT_EQ(dlg.SelectedCount(), int(writable.size()));
    int written = 0;
    for (CProgParam *item : writable) {
        QString command;
        item->BuildWriteCommand(command);
        // An item without a write command sends nothing, so it is left out of the tally that the
        // number of texts is checked against below.
        if (command.isEmpty())
            continue;
        ++written;
        EXPECT_EQ(server.Count(command), 1) << command.toStdString();
        // The value is what stands between the last "*" and the closing "#": from "*610*45#", mid
        // gives "45#" and chopped(1) leaves "45".
        EXPECT_EQ(server.store.value(readKey(item)), command.mid(command.lastIndexOf('*') + 1).chopped(1))
            << command.toStdString();
    }
    ASSERT_TRUE(waitCount("*CMDSERV*ENDTX#", 1));
    const QStringList texts = server.Texts();
    EXPECT_EQ(texts.first(), "*CMDSERV*STARTTX#");
    EXPECT_EQ(texts.last(), "*CMDSERV*ENDTX#");
    // Nothing else went out: the start notice, the login, the writes, "*EXIT#", the end notice.
    EXPECT_EQ(texts.size(), written + 4);
}

// Puts one refused and one silent item in the same reception. Neither may stop the others from
// being read, and both must appear in the final report, each under its own heading.
TEST_F(TransferTest, RefusedAndSilentItemsAreReportedNotHidden)
{
    const ProgParamList items = selection(section::General);
    ASSERT_GT(items.size(), 6u);
    const QString refused = readKey(items[2]);
    const QString silent = readKey(items[4]);
    server.refuse.insert(refused);
    server.silent.insert(silent);
    const QString first = readKey(items[0]);

    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    // Three attempts, then the login again, which restarts at the first item.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(waitCount(silent, attempt));
        // The command has reached the server, but replies may still be on their way to the dialog;
        // they must be in before the watchdog is fired. A failed ASSERT in a helper leaves only
        // the helper, so ASSERT_NO_FATAL_FAILURE is needed to end the case too.
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(dlg.Timers().Interval(CTransferDlg::kWatchdogTimer), 5000);
        ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
    }
    ASSERT_TRUE(waitCount(first, 2));
    // The login of the start and the one renewed after the third silence.
    EXPECT_EQ(server.Count("*PWDP*7482#"), 2);
    // Silent again after the renewed login: given up, the rest goes on.
    for (int attempt = 4; attempt <= 6; ++attempt) {
        ASSERT_TRUE(waitCount(silent, attempt));
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
    }
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), CTransferDlg::IDINCOMPLETE);
    // Read before the silence and again after the renewed login; after it, once.
    EXPECT_EQ(server.Count(readKey(items[3])), 2);
    EXPECT_EQ(server.Count(readKey(items.back())), 1);
    // The pass after the renewed login starts from the first item and meets the refused one again,
    // yet it is listed once.
    EXPECT_EQ(dlg.RefusedItems(), QList<CProgParam *>{items[2]});
    EXPECT_EQ(dlg.UnansweredItems(), QList<CProgParam *>{items[4]});
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    const QString report = testsupport::messageBoxTexts().first();
    // The total adds both kinds: one refused and one unanswered make 2.
    EXPECT_TRUE(report.contains("2 parametri non sono stati trasferiti")) << report.toStdString();
    EXPECT_TRUE(report.contains("Rifiutati dal centralino (1):\n  ") && report.contains(refused)) << report.toStdString();
    EXPECT_TRUE(report.contains("Senza risposta (1):\n  ") && report.contains(silent)) << report.toStdString();
    ASSERT_TRUE(waitCount("*CMDSERV*ENDRX#", 1));
    EXPECT_EQ(server.Texts().last(), "*CMDSERV*ENDRX#");
}

// The two items get their answers only after being asked again, and then twice. The second copy
// arrives when the transfer has already moved on, and must not count as the answer, or the
// refusal, of the item that follows.
TEST_F(TransferTest, ALateAnswerIsNotTakenForTheNextItem)
{
    const ProgParamList items = selection(section::General);
    const QString late = readKey(items[1]);
    const QString lateRefused = readKey(items[3]);
    server.answerLate = {late, lateRefused};
    server.refuse.insert(lateRefused);

    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount(late, 1));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer)); // re-sent; both answers come
    ASSERT_TRUE(waitCount(lateRefused, 1));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer)); // refused twice
    ASSERT_TRUE(waitEnd(dlg));

    // Every item was read and answered for itself: nothing skipped.
    for (size_t i = 0; i < items.size(); ++i) {
        const QString key = readKey(items[i]);
        // The two late items were asked twice because of the watchdog, all others once. A stray
        // answer taken for the next item would upset the values or the refused list below.
        EXPECT_EQ(server.Count(key), key == late || key == lateRefused ? 2 : 1) << key.toStdString();
        // An item with the same read command as the one before is not compared, as the store holds
        // the value made for the first item with that key.
        if (key != lateRefused && readKey(items[i]) != readKey(items[i > 0 ? i - 1 : i]) ) {
            EXPECT_EQ(valueText(items[i]), server.store.value(key)) << key.toStdString();
        }
    }
    EXPECT_EQ(dlg.RefusedItems(), QList<CProgParam *>{items[3]});
    EXPECT_TRUE(dlg.UnansweredItems().isEmpty());
    EXPECT_EQ(dlg.Result(), CTransferDlg::IDINCOMPLETE);
}

// When the exchange drops the login, the transfer logs in again and resumes at the item in hand.
// This differs from a silence, after which it starts over from the first item: here item 0 is read
// once and item 5 twice.
TEST_F(TransferTest, ADroppedLoginIsRenewedAndTheSameItemReadAgain)
{
    const ProgParamList items = selection(section::General);
    const QString dropped = readKey(items[5]);
    server.dropLogin.insert(dropped);
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    EXPECT_EQ(server.Count("*PWDP*7482#"), 2);
    EXPECT_EQ(server.Count(dropped), 2);
    EXPECT_EQ(server.Count(readKey(items[0])), 1);
    EXPECT_EQ(valueText(items[5]), server.store.value(dropped));
}

// The server sends each read command back as well as answering it. An echo taken for an answer
// would bring the next command too early or leave an item without its value.
TEST_F(TransferTest, EchoedReadsNeitherAdvanceNorCount)
{
    server.echoReads = true;
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::Classes | section::Intercom);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    for (CProgParam *item : selection(section::Classes | section::Intercom))
        EXPECT_EQ(server.Count(readKey(item)), 1);
}

TEST_F(TransferTest, LineDownAndUpNoticesDoNotHoldUpTheAnswers)
{
    const ProgParamList items = selection(section::Classes);
    ASSERT_GT(items.size(), 4u);
    // The first, an inner and the last item: the start, the middle and the end of the sequence
    // each get a notice around their answer.
    for (size_t i : {size_t(0), size_t(2), items.size() - 1})
        server.lineBlink.insert(readKey(items[i]));
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::Classes);
    // The watchdog never fires here: every answer must be taken by its own notice.
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }, testsupport::kUntilTheBound));
    EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    for (CProgParam *item : items) {
        EXPECT_EQ(server.Count(readKey(item)), 1) << readKey(item).toStdString();
        EXPECT_EQ(valueText(item), server.store.value(readKey(item))) << readKey(item).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(settle());
    // No reply may be left queued in the link once the transfer is over: a notice that took the
    // place of an answer would leave one behind.
    EXPECT_EQ(theServerLink().ReplyCount(), 0);
}

// The exchange's line lost in the middle of a send: what was not answered may not have
// reached the exchange, and what answers next may be another one. The send ends as not
// done, saying so and what was not transferred; nothing more is written. (A receive's
// line notices are taken in turn: LineDownAndUpNoticesDoNotHoldUpTheAnswers.)
TEST_F(TransferTest, ALineLostInTheMiddleOfASendEndsItAsNotDoneSayingSo)
{
    // Builds the same list of writes the dialog is going to send, in the same order, to know which
    // commands come after the line is lost.
    ProgParamList items;
    theConfigModel().SelectItems(items, 2, 0, QString(), section::General);
    QStringList writes;
    QString gone;
    for (CProgParam *item : items) {
        QString command;
        item->BuildWriteCommand(command);
        if (command.isEmpty())
            continue;
        writes.append(command);
        // The fourth write is where the line goes. It is writes[3], so writes.mid(4) further down
        // starts with the first command that must not go out.
        if (writes.size() == 4)
            gone = readKey(item);
    }
    // Enough writes must follow the fourth one, or the check that none of them was sent would
    // prove nothing.
    ASSERT_GT(writes.size(), 6);
    server.lineGone.insert(gone);
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Send, section::General);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), CTransferDlg::IDINCOMPLETE);
    const QStringList said = testsupport::messageBoxTexts();
    // Two messages in a fixed order: first why the send stopped, then the list of what was not
    // transferred.
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_EQ(said[0],
              "Il collegamento tra il server e il centralino si è interrotto durante l'invio dei dati: "
              "l'invio non è stato completato.");
    EXPECT_TRUE(said[1].startsWith("Trasferimento incompleto:")) << said[1].toStdString();
    EXPECT_TRUE(said[1].contains("Non trasferiti")) << said[1].toStdString();
    for (const QString &later : writes.mid(4))
        EXPECT_EQ(server.Count(later), 0) << later.toStdString();
}

// A busy notice ends the transfer at once instead of being retried. The user gets the reason first
// and the report second.
TEST_F(TransferTest, ABusyServerEndsTheTransferAsNotDone)
{
    const ProgParamList items = selection(section::General);
    server.busy.insert(readKey(items[3]));
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), CTransferDlg::IDINCOMPLETE);
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 2);
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].startsWith("Il server è stato momentaneamente riservato"));
    // Items 0, 1 and 2 were read; the one that met the busy server counts as not transferred with
    // all that follow. With 10 items the report says 7.
    EXPECT_TRUE(testsupport::messageBoxTexts()[1].contains(QString("Non trasferiti (%1):").arg(items.size() - 3)))
        << testsupport::messageBoxTexts()[1].toStdString();
    EXPECT_EQ(testsupport::messageBoxes()[0].flags, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(testsupport::messageBoxes()[0].title, "Messaggio per l'utente");
}

// A login the exchange leaves unanswered three times: the server itself is asked, and
// the message says which of the two is silent.
TEST_F(TransferTest, ASilentExchangeEndsSayingWhichSideIsSilent)
{
    server.loginAnswer.clear();
    server.store.remove("*PARCL#"); // the server answers its own item itself
    const struct {
        const char *what;
        bool serverSilent;
        QString said;
    } cases[] = {
        {"the server answers", false,
         "Il server risponde, ma il centralino no: controllare che il centralino sia acceso e collegato al server."},
        {"the server is silent", true,
         "Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows use the same server, so the texts and messages of the row before are cleared;
        // otherwise the waits on the login count would be met at once.
        server.serverSilent = c.serverSilent;
        server.received.clear();
        testsupport::clearMessageBoxes();
        CTransferDlg dlg;
        start(dlg, CTransferDlg::Receive, section::General);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(waitCount("*PWDP*7482#", attempt));
            // The first two firings send the login again; the third sends "*PARCL#", which asks
            // the server itself.
            ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
        }
        ASSERT_TRUE(waitCount("*PARCL#", 1));
        // A server that answers "*PARCL#" ends the transfer without further help. A silent one
        // needs the watchdog once more, and until then no result may be given.
        if (c.serverSilent) {
            settle();
            EXPECT_EQ(dlg.Result(), 0) << "nothing said before the server is heard";
            ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
        }
        ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
        EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.said});
    }
}

// A receive the exchange cut short marks the model received in part; a send then
// writes only what came (and what was changed since), never the values that did not.
TEST_F(TransferTest, AReceiveCutShortIsMarkedAndASendWritesOnlyWhatCame)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList items = selection(section::General);
    ASSERT_GT(items.size(), 6u);
    server.silent.insert(readKey(items[3]));
    // The server answers its own item itself, not from the exchange's store.
    const QString parcl = server.store.take("*PARCL#");
    {
        // Each transfer has a scope of its own, so its dialog is gone before the next one is
        // created on the same link.
        CTransferDlg dlg;
        start(dlg, CTransferDlg::Receive, section::General);
        // Silent on its three attempts; the login again is left unanswered too.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(waitCount(readKey(items[3]), attempt));
            settle();
            // Done only before the third firing, since that one sends the login again. The first
            // login was accepted long before, so just the renewed one stays without an answer.
            if (attempt == 3)
                server.loginAnswer.clear();
            ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
        }
        // The login of the start is number 1, so the three attempts of the renewed one bring the
        // count to 2, 3 and 4.
        for (int attempt = 2; attempt <= 4; ++attempt) {
            ASSERT_TRUE(waitCount("*PWDP*7482#", attempt));
            settle();
            ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
        }
        ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
        EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    }
    EXPECT_TRUE(model.IsReceivedInPart());
    // Items 0, 1 and 2 came before the silence; the silent item and all after it count as not
    // received. With 10 items that makes 7.
    EXPECT_EQ(model.NotReceivedCount(), int(items.size()) - 3);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(model.WasNotReceived(items[i]), i >= 3) << i;

    // The send: what came goes back, one not received only once it was changed.
    server.loginAnswer = "*PRIMARY#";
    server.silent.clear();
    // From here on the counts concern the send alone.
    server.received.clear();
    const auto writeOf = [](CProgParam *item) {
        QString command;
        item->BuildWriteCommand(command);
        return command;
    };
    std::vector<CProgParam *> came, missed;
    // Splits the items at the silent one, index 3, and leaves out those without a write command,
    // which a send could not show either way.
    for (size_t i = 0; i < items.size(); ++i)
        if (!writeOf(items[i]).isEmpty())
            (i < 3 ? came : missed).push_back(items[i]);
    ASSERT_FALSE(came.empty());
    // Two are needed: the first stays untouched and must not be written, the second is marked as
    // changed and must be.
    ASSERT_GE(missed.size(), 2u);
    // Only the mark is set and the value stays as it was: being modified is what lets the item
    // through.
    missed[1]->SetModified(true);
    {
        CTransferDlg dlg;
        start(dlg, CTransferDlg::Send, section::General);
        ASSERT_TRUE(waitEnd(dlg));
        // Values held back because they never came do not make the send incomplete: it ends as a
        // full success.
        EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    }
    for (CProgParam *item : came)
        EXPECT_EQ(server.Count(writeOf(item)), 1) << writeOf(item).toStdString();
    EXPECT_EQ(server.Count(writeOf(missed[0])), 0) << "a value that did not come is not written";
    EXPECT_EQ(server.Count(writeOf(missed[1])), 1) << "changed since: written";

    // A whole receive settles it.
    server.store.insert("*PARCL#", parcl);
    {
        CTransferDlg dlg;
        start(dlg, CTransferDlg::Receive, section::General);
        ASSERT_TRUE(waitEnd(dlg));
        EXPECT_EQ(dlg.Result(), platform::IDOK);
    }
    EXPECT_FALSE(model.IsReceivedInPart());
}

// A login answer that is neither an acceptance nor a refusal must not leave the transfer stuck. It
// is taken off the queue, the state stays WaitLogin, and the watchdog still sends the login again.
TEST_F(TransferTest, AnUnknownLoginAnswerKeepsTheWatchdog)
{
    server.loginAnswer = "*HELLO#";
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount("*PWDP*7482#", 1));
    ASSERT_TRUE(waitFor([&] { return theServerLink().ReplyCount() == 0; }));
    // The queue is also empty before the answer has arrived; the round trip makes sure that it has
    // come and been dealt with.
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(dlg.GetState(), CTransferSession::WaitLogin);
    EXPECT_TRUE(dlg.Timers().IsSet(CTransferDlg::kWatchdogTimer));
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
    EXPECT_TRUE(waitCount("*PWDP*7482#", 2));
}

// With level 4 coming back from ReLogin the transfer is given up. The new login is offered once,
// and the server still gets its end notice.
TEST_F(TransferTest, ARefusedLoginOffersANewOne)
{
    server.loginAnswer = "*ER*02#";
    session.reloginLevel = 4;
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    EXPECT_EQ(session.relogins, 1);
    ASSERT_TRUE(waitCount("*CMDSERV*ENDRX#", 1));
    EXPECT_EQ(server.Texts().last(), "*CMDSERV*ENDRX#");
}

TEST_F(TransferTest, ARenewedLoginSendsTheNewCommand)
{
    server.loginAnswer = "*ER*02#";
    session.reloginLevel = 2;
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::Classes);
    // ReLogin put this command in the model, so its arrival shows that the transfer fetched the
    // login command again instead of repeating the refused one.
    ASSERT_TRUE(waitCount("*PWDP*1111#", 1));
    server.loginAnswer = "*PRIMARY#";
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kWatchdogTimer));
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    // The renewed login happened in the middle of the transfer, and the link must still deliver to
    // this dialog after it.
    EXPECT_EQ(theServerLink().GetReceiver(), &dlg);
}

TEST_F(TransferTest, ATransferGoingOnAfterARenewedLoginIsAnnouncedAgain)
{
    server.loginAnswer = "*ER*02#";
    // The answer changes inside ReLogin itself, so the renewed login is accepted at the first try
    // and no watchdog is needed.
    session.onReLogin = [&] { server.loginAnswer = "*PRIMARY#"; };
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::Classes);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK) << testsupport::messageBoxTexts().join("\n").toStdString();
    // The first end notice follows the refused login, the second the completed reception. Waiting
    // for both keeps the list below complete.
    ASSERT_TRUE(waitCount("*CMDSERV*ENDRX#", 2));
    const QStringList texts = server.Texts();
    // Every end notice closes a start notice: the server never believes the
    // transfer over while its items still go.
    EXPECT_EQ(texts.mid(0, 5), (QStringList{"*CMDSERV*STARTRX#", "*PWDP*7482#", "*CMDSERV*ENDRX#", "*CMDSERV*STARTRX#",
                                           "*PWDP*1111#"}));
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"*EXIT#", "*CMDSERV*ENDRX#"}));
    EXPECT_EQ(server.Count("*CMDSERV*STARTRX#"), 2);
}

TEST_F(TransferTest, ABusyServerWhileALoginIsRenewedCountsTheItemNotTransferred)
{
    const ProgParamList items = selection(section::General);
    ASSERT_GT(items.size(), 6u);
    server.dropLogin.insert(readKey(items[5]));
    server.loginAnswer.clear(); // the first login is answered by hand, the renewed one never
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount("*PWDP*7482#", 1));
    server.SendRecord(MSG_PABX_TEXT, "*PRIMARY#");
    ASSERT_TRUE(waitCount("*PWDP*7482#", 2));
    // Sent while the second login is waiting for its answer, when no item is being read. The
    // report must still count the item that lost the login.
    server.SendRecord(MSG_SERVER_BUSY, QByteArray());
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), CTransferDlg::IDINCOMPLETE);
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 2);
    // Items 0 to 4 were read, item 5 is the one to be asked again: with 10 items the report says
    // 5, item 5 among them.
    EXPECT_TRUE(testsupport::messageBoxTexts()[1].contains(QString("Non trasferiti (%1):").arg(items.size() - 5))) << testsupport::messageBoxTexts()[1].toStdString();
    EXPECT_TRUE(testsupport::messageBoxTexts()[1].contains(readKey(items[5]))) << testsupport::messageBoxTexts()[1].toStdString();
}

// The item tied to the mode is written only after SetNightServiceCommand has armed it, and one
// send uses that up. In the second mode the user is also told to restart the exchange.
TEST_F(TransferTest, NightServiceFollowsTheDayNightMode)
{
    CConfigModel &model = theConfigModel();
    CProgParam *night = nullptr;
    for (CProgParam *item : model.GetParamVector())
        if (item->tiedToMode)
            night = item;
    ASSERT_NE(night, nullptr);
    const QString key = readKey(night);
    // Runs a whole send of the services and returns how often the night item was written. Texts
    // and messages are cleared first, so each call stands for itself.
    const auto sendServices = [&] {
        server.received.clear();
        testsupport::clearMessageBoxes();
        CTransferDlg dlg;
        start(dlg, CTransferDlg::Send, section::Services);
        EXPECT_TRUE(waitEnd(dlg));
        EXPECT_EQ(dlg.Result(), platform::IDOK);
        int writes = 0;
        // Compares the start of the text because the written value varies: the key "*340#" would
        // give "*340*", which a read command, ending in "#" at that place, does not match.
        for (const auto &r : server.received)
            writes += r.text.startsWith(key.chopped(1) + "*") ? 1 : 0;
        return writes;
    };
    model.SetParam(30, "2");
    EXPECT_EQ(sendServices(), 0);
    model.SetNightServiceCommand(1);
    EXPECT_EQ(sendServices(), 1);
    EXPECT_EQ(sendServices(), 0); // armed once, written once
    // The boxes are cleared at the start of each send, so this speaks for the latest one.
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());

    model.SetParam(30, "1");
    model.SetNightServiceCommand(2);
    EXPECT_EQ(sendServices(), 1);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Affinchè le programmazioni inviate diventino operative è necessario spegnere e "
                          "riaccendere il PABX!"});
}

TEST_F(TransferTest, AnEmptySelectionEndsAfterTheLogin)
{
    // This level together with extension "99" selects nothing, as SelectedCount confirms below.
    // The transfer still logs in, leaves and sends both notices, and counts as done.
    theConfigModel().SetAccessLevel(3);
    CTransferDlg dlg;
    dlg.SetExtensionNumber("99");
    start(dlg, CTransferDlg::Send, section::Extensions);
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    EXPECT_EQ(dlg.SelectedCount(), 0);
    ASSERT_TRUE(waitCount("*CMDSERV*ENDTX#", 1));
    EXPECT_EQ(server.Texts(), (QStringList{"*CMDSERV*STARTTX#", "*PWDP*7482#", "*EXIT#", "*CMDSERV*ENDTX#"}));
}

// A cancel is spread over three firings of one timer: the first sends "*EXIT#", the second the end
// notice, and only the third closes with a result. The login stays unanswered so that the dialog
// is still waiting when it is cancelled.
TEST_F(TransferTest, CancelEndsInPacedSteps)
{
    server.loginAnswer.clear();
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount("*PWDP*7482#", 1));
    dlg.SendCommand(platform::IDCANCEL);
    // The watchdog must stop at once, or it could send the login again while the transfer is being
    // wound up.
    EXPECT_FALSE(dlg.Timers().IsSet(CTransferDlg::kWatchdogTimer));
    EXPECT_EQ(dlg.Timers().Interval(CTransferDlg::kCancelTimer), 500);
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kCancelTimer));
    ASSERT_TRUE(waitCount("*EXIT#", 1));
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kCancelTimer));
    ASSERT_TRUE(waitCount("*CMDSERV*ENDRX#", 1));
    // The end notice is out, but the dialog stays open for one more step.
    EXPECT_EQ(dlg.Result(), 0);
    ASSERT_TRUE(dlg.Timers().Fire(CTransferDlg::kCancelTimer));
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
}

TEST_F(TransferTest, AClosedServerEndsTheSession)
{
    server.loginAnswer.clear();
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount("*PWDP*7482#", 1));
    server.CloseClient();
    ASSERT_TRUE(waitEnd(dlg));
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    // The session is closed once, and without a goodbye, as there is no server left to receive it.
    // The link is down because Session closes it.
    EXPECT_EQ(session.disconnects, 1);
    EXPECT_FALSE(session.lastGoodbye);
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_FALSE(dlg.Timers().IsSet(CTransferDlg::kWatchdogTimer));
}

} // namespace

namespace {

TEST_F(TransferTest, ShowsWhatItIsDoing)
{
    const ProgParamList items = selection(section::General);
    // The silent item holds the transfer at a known place, so the texts in the window can be
    // checked while it is still running.
    server.silent.insert(readKey(items[2]));
    CTransferDlg dlg;
    start(dlg, CTransferDlg::Receive, section::General);
    ASSERT_TRUE(waitCount(readKey(items[2]), 1));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(dlg.GetDlgItemText(1409), "Lettura dati : " + items[2]->GetDescription());
    // The item being read counts as well, hence 3 for index 2, and the division drops the
    // remainder: with 40 items, 300 / 40 shows 7%.
    EXPECT_EQ(dlg.Progress()->FormatText(), QString("Lettura dati : %1%").arg(3 * 100 / int(items.size())));
    EXPECT_EQ(dlg.GetDlgItemText(2), "Annulla");
    dlg.resize(dlg.sizeHint());
    const QImage picture = dlg.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The picture is written to disk only if the variable names a folder; otherwise the case just
    // checks that the dialog can be drawn.
    if (!qEnvironmentVariableIsEmpty("VELDMARK_SNAPSHOT_DIR"))
        picture.save(qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR") + "/CTransferDlg.png");
}

} // namespace
