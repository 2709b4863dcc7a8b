// The transfer's conversation with the exchange without a window: which answer
// settles which item, a silent item and a dropped or refused login, and the order
// in which the command, the progress and the status go out.
#include "client/shell/TransferSession.h"
#include "client/link/ExchangeNotices.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "wire/ServerMessage.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace net;

namespace {

QString readCommand(const CProgParam *item)
{
    QString command;
    item->BuildReadCommand(command);
    return command;
}

// The answer the exchange gives to an item's read.
QString answerTo(const CProgParam *item, const QString &value)
{
    return readCommand(item).chopped(1) + u'*' + value + u'#';
}

// Everything the session asks of its window, as one line each, in order.
class RecordingHost : public ITransferHost
{
public:
    QStringList events;
    QMap<int, int> timers;
    int pos = 0;
    bool takeAnswers = true;
    bool renew = true;

    void SendText(const QString &text, int type) override { events << QStringLiteral("> %1 (%2)").arg(text).arg(type); }
    void ClearReplies() override { events << "clear"; }
    void SetTimer(int id, int ms) override { timers[id] = ms; }
    void KillTimer(int id) override { timers.remove(id); }
    void SetProgressPos(int p) override
    {
        pos = p;
        events << QStringLiteral("bar %1").arg(p);
    }
    void StepProgress() override
    {
        ++pos;
        events << "step";
    }
    bool Offers(const CProgParam &) override { return true; }
    void ItemSent(const CProgParam &item) override { events << "sent " + readCommand(&item); }
    bool ItemAnswered(CProgParam &item, const QString &, const QString &answer) override
    {
        events << QStringLiteral("answered %1 %2").arg(readCommand(&item), answer);
        return takeAnswers;
    }
    void ItemRefused(CProgParam &item, const QString &) override { events << "refused " + readCommand(&item); }
    void ItemUnanswered(CProgParam &item, const QString &) override { events << "unanswered " + readCommand(&item); }
    void Started() override { events << "started"; }
    void Ended(bool) override { events << "ended"; }
    bool RenewLogin() override
    {
        events << "renew";
        theConfigModel().SetLoginCommand("*PWDP*1111#");
        return renew;
    }
    void LoginDeclined() override { events << "declined"; }
    void ServerSilent(bool serverAnswered) override { events << (serverAnswered ? "exchange silent" : "silent"); }
    void Finished() override { events << "finished"; }

    bool armed() const { return timers.value(CTransferSession::kWatchdogTimer) == CTransferSession::kWatchdogMs; }
    // The events since the last call.
    QStringList take()
    {
        QStringList out = events.mid(m_seen);
        m_seen = int(events.size());
        return out;
    }

private:
    int m_seen = 0;
};

class TransferSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theConfigModel().SetLoginCommand("*PWDP*7482#");
        ProgParamList general;
        theConfigModel().SelectItems(general, 2, 1, QString(), section::General);
        ASSERT_GE(general.size(), 3u);
        items.assign(general.begin(), general.begin() + 3);
        session.SetSelection(items);
    }
    QString read(int i) const
    {
        const CProgParam *item = items[size_t(i)];
        return QStringLiteral("> %1 (%2)").arg(readCommand(item)).arg(item->GetMessageType());
    }
    // Logged in and the first item's read on its way.
    void started()
    {
        session.Start(true);
        session.OnReply("*PRIMARY#");
        host.take();
        ASSERT_EQ(session.CurrentCommand(), readCommand(items[0]));
    }
    void fireWatchdog(int times)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(host.armed());
            session.OnTimer(CTransferSession::kWatchdogTimer);
        }
    }

    ProgParamList items;
    RecordingHost host;
    CTransferSession session{theConfigModel(), host};
};

} // namespace

TEST_F(TransferSessionTest, TheNextCommandGoesBeforeTheProgressAndTheStatus)
{
    session.Start(true);
    EXPECT_EQ(host.take(), (QStringList{"clear", "> *CMDSERV*STARTRX# (3)", "started", "> *PWDP*7482# (1)"}));
    EXPECT_EQ(session.GetState(), CTransferSession::WaitLogin);
    EXPECT_TRUE(host.armed());
    session.OnReply("*PRIMARY#");
    EXPECT_EQ(host.take(), (QStringList{"bar 500", read(0), "step", "sent " + readCommand(items[0])}));
    session.OnReply(answerTo(items[0], "1"));
    EXPECT_EQ(host.take(), (QStringList{"answered " + readCommand(items[0]) + " " + answerTo(items[0], "1"), read(1),
                                        "step", "sent " + readCommand(items[1])}));
    session.OnReply(answerTo(items[1], "2"));
    host.take();
    session.OnReply(answerTo(items[2], "3"));
    const QStringList end = host.take().mid(1);
    EXPECT_EQ(end, (QStringList{"> *EXIT# (1)", "finished"}));
    EXPECT_EQ(session.GetState(), CTransferSession::Idle);
    EXPECT_FALSE(host.armed());
    EXPECT_TRUE(session.IsAnnounced()) << "the host gives the end notice when it is ready";
    session.EndNotice();
    EXPECT_EQ(host.take(), (QStringList{"> *CMDSERV*ENDRX# (3)", "ended"}));
    EXPECT_FALSE(session.IsAnnounced());
    EXPECT_EQ(session.FirstNotReached(), 3);
}

TEST_F(TransferSessionTest, OnlyTheItemsOwnAnswerSettlesIt)
{
    const QString own = answerTo(items[0], "1");
    const QString next = "next";
    const QString same = "same";
    struct Case {
        const char *what;
        QStringList replies;
        bool lateDue; // the first item's read went twice before it was answered
        QString outcome; // "answered", "refused", "login", "next" or "same" (still waiting)
    } cases[] = {
        {"its own answer", {own}, false, "answered"},
        {"its read's echo", {readCommand(items[0])}, false, same},
        {"another item's answer", {answerTo(items[1], "9")}, false, same},
        {"a stray text", {"*HELLO#"}, false, same},
        {"a refusal", {"*ER*01#"}, false, "refused"},
        {"a dropped login", {"*NO PASSWORD#"}, false, "login"},
        {"a refusal while an earlier answer is due", {"*ER*01#"}, true, same},
        {"a dropped login while an earlier answer is due", {"*NO PASSWORD#"}, true, same},
        {"the earlier answer, then a refusal", {answerTo(items[0], "1"), "*ER*01#"}, true, "refused"},
        {"two refusals while one earlier answer is due", {"*ER*01#", "*ER*01#"}, true, "refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        session.Stop();
        ASSERT_NO_FATAL_FAILURE(started());
        int item = 0;
        if (c.lateDue) {
            // Sent twice, answered once: one answer to the first item is still due
            // while the second waits.
            ASSERT_NO_FATAL_FAILURE(fireWatchdog(1));
            session.OnReply(own);
            item = 1;
            host.take();
        }
        for (const QString &reply : c.replies)
            session.OnReply(reply);
        const QStringList events = host.take();
        const QString waiting = readCommand(items[size_t(item)]);
        if (c.outcome == same) {
            EXPECT_EQ(session.CurrentCommand(), waiting);
            EXPECT_EQ(session.GetState(), CTransferSession::WaitItem);
            EXPECT_TRUE(host.armed());
            EXPECT_TRUE(events.filter("answered").isEmpty() && events.filter("refused").isEmpty())
                << events.join('\n').toStdString();
        } else if (c.outcome == "login") {
            EXPECT_EQ(session.CurrentCommand(), "*PWDP*7482#");
            session.OnReply("*PRIMARY#");
            EXPECT_EQ(session.CurrentCommand(), waiting) << "the same item once more";
            EXPECT_EQ(host.pos, 500 + item + 1);
        } else {
            const QString told = c.outcome + " " + waiting;
            EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const QString &e) { return e.startsWith(told); }))
                << events.join('\n').toStdString();
            EXPECT_EQ(session.CurrentCommand(), readCommand(items[size_t(item) + 1]));
        }
    }
}

TEST_F(TransferSessionTest, AnAnswerTheHostDoesNotTakeKeepsTheItemWaiting)
{
    ASSERT_NO_FATAL_FAILURE(started());
    host.takeAnswers = false;
    host.timers.clear();
    session.OnReply(answerTo(items[0], "?"));
    EXPECT_EQ(session.CurrentCommand(), readCommand(items[0]));
    EXPECT_TRUE(host.armed());
    host.takeAnswers = true;
    session.OnReply(answerTo(items[0], "1"));
    EXPECT_EQ(session.CurrentCommand(), readCommand(items[1]));
}

TEST_F(TransferSessionTest, ASilentItemBringsTheLoginBackAndTheLoopStartsAgain)
{
    ASSERT_NO_FATAL_FAILURE(started());
    session.OnReply(answerTo(items[0], "1"));
    host.take();
    ASSERT_NO_FATAL_FAILURE(fireWatchdog(2));
    EXPECT_EQ(host.take(), (QStringList{read(1), read(1)}));
    ASSERT_NO_FATAL_FAILURE(fireWatchdog(1));
    EXPECT_EQ(host.take(), QStringList{"> *PWDP*7482# (1)"});
    EXPECT_EQ(session.FirstNotReached(), 1);
    session.OnReply("*PRIMARY#");
    EXPECT_EQ(host.take().mid(0, 2), (QStringList{"bar 500", read(0)})) << "from the first item again";
    session.OnReply(answerTo(items[0], "1"));
    EXPECT_EQ(session.FirstNotReached(), 1) << "the first item was handled on the first pass";
    ASSERT_NO_FATAL_FAILURE(fireWatchdog(3));
    const QStringList events = host.take();
    EXPECT_TRUE(events.contains("unanswered " + readCommand(items[1]))) << events.join('\n').toStdString();
    EXPECT_EQ(session.CurrentCommand(), readCommand(items[2]));
    EXPECT_EQ(session.FirstNotReached(), 2);
}

TEST_F(TransferSessionTest, ARefusedLoginIsRenewedAndTheTransferAnnouncedAgain)
{
    session.Start(true);
    host.take();
    session.OnReply("*ER*02#");
    EXPECT_EQ(host.take(), (QStringList{"> *CMDSERV*ENDRX# (3)", "ended", "renew", "> *CMDSERV*STARTRX# (3)", "started",
                                        "> *PWDP*1111# (1)"}));
    EXPECT_TRUE(session.IsAnnounced());
    session.OnReply("*PRIMARY#");
    EXPECT_EQ(session.CurrentCommand(), readCommand(items[0]));

    // Declined: the end notice was the last word.
    host.renew = false;
    session.Stop();
    session.Start(true);
    host.take();
    session.OnReply("*ER*02#");
    EXPECT_EQ(host.take(), (QStringList{"> *CMDSERV*ENDRX# (3)", "ended", "renew", "declined"}));
    EXPECT_EQ(session.GetState(), CTransferSession::Idle);
    EXPECT_FALSE(session.IsAnnounced());
}

// After the third unanswered login the server itself is asked something it answers by
// itself: its answer says the exchange is the silent one, none says the server is.
TEST_F(TransferSessionTest, AnUnansweredLoginIsSentThreeTimesThenTheSilentSideIsFound)
{
    const struct {
        const char *what;
        QString answer; // empty: none comes
        int answerType; // the message type it comes as
        QStringList said;
    } cases[] = {
        {"the server answers", "*PARCL*0#", MSG_SERVER_COMMAND, {"exchange silent"}},
        {"nothing answers", {}, 0, {"silent"}},
        {"a late text of the exchange is no answer", "*HELLO#", MSG_PABX_TEXT, {"silent"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        session.Stop();
        session.Start(true);
        host.take();
        session.OnReply("*HELLO#");
        EXPECT_TRUE(host.armed()) << "no answer to the login: the watchdog keeps watching";
        ASSERT_NO_FATAL_FAILURE(fireWatchdog(2));
        EXPECT_EQ(host.take(), (QStringList{"clear", "> *PWDP*7482# (1)", "clear", "> *PWDP*7482# (1)"}));
        ASSERT_NO_FATAL_FAILURE(fireWatchdog(1));
        EXPECT_EQ(host.take(), QStringList{QStringLiteral("> *PARCL# (%1)").arg(MSG_SERVER_COMMAND)});
        ASSERT_EQ(host.timers.value(CTransferSession::kWatchdogTimer), kServerAnswerMs);
        if (!c.answer.isEmpty())
            session.OnReply(c.answer, c.answerType);
        if (session.GetState() != CTransferSession::Idle)
            session.OnTimer(CTransferSession::kWatchdogTimer);
        EXPECT_EQ(host.take(), c.said);
        EXPECT_EQ(session.GetState(), CTransferSession::Idle);
        EXPECT_EQ(session.FirstNotReached(), 0);
    }
}

// A refusal carries no code: one that comes while the login waits and answers to
// earlier commands are still due (the silent item sent three times, the login sent
// twice) is theirs, not the login's. Only the refusal left over once they are in is
// the login's.
TEST_F(TransferSessionTest, ARefusalDueToAnEarlierCommandIsNotTakenForTheLogins)
{
    const struct {
        const char *what;
        bool itemSilent; // the first item went three times unanswered, then the login
        int loginSends;
        int refusals;
        bool renewed;
    } cases[] = {
        {"the item's three refusals", true, 1, 3, false},
        {"the item's three, then the login's own", true, 1, 4, true},
        {"the first login's refusal", false, 2, 1, false},
        {"both logins' refusals", false, 2, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        session.Stop();
        if (c.itemSilent) {
            ASSERT_NO_FATAL_FAILURE(started());
            ASSERT_NO_FATAL_FAILURE(fireWatchdog(3));
        } else {
            session.Start(true);
            ASSERT_NO_FATAL_FAILURE(fireWatchdog(c.loginSends - 1));
        }
        ASSERT_EQ(session.GetState(), CTransferSession::WaitLogin);
        host.take();
        for (int k = 0; k < c.refusals; ++k)
            session.OnReply("*ER*01#");
        EXPECT_EQ(host.take().contains("renew"), c.renewed);
        if (!c.renewed) {
            EXPECT_TRUE(host.armed()) << "the login's own answer is still awaited";
            session.OnReply("*PRIMARY#");
            EXPECT_EQ(session.CurrentCommand(), readCommand(items[0]));
        }
    }
}
