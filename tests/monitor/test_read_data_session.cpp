// The parameter reading after connecting: what goes to the server, which texts
// count as answers, and the watchdog's three attempts.
#include "wire/ServerMessage.h"
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/ParamStore.h"
#include "monitor/ReadDataSession.h"
#include "platform/core/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// Runs the parameter reading without a socket, window or clock: texts and timer ticks are handed
// straight to the session, and a recording host keeps what it did. Reading joins the session to a
// real device table and parameter store, so a test can check both the requests sent and the values
// that reached the table. One request is in flight at a time, until OnReply accepts an answer or
// OnTimer runs out of attempts. Tests call Start, give the login reply, then feed answers or
// ticks; sent texts accumulate, so counts include the start and the login.
class FakeHost : public IReadDataHost
{
public:
    QList<QPair<QString, int>> sent;
    QMap<int, int> timers;
    QString status;
    int lower = 0, upper = 0, pos = 0;
    QStringList warnings;
    // Zero means Finish has not been called yet; a completed reading leaves IDOK here and a failed
    // one IDCANCEL.
    int result = 0;
    bool programClosed = false;

    bool Send(const QString &text, int type) override
    {
        sent.append({text, type});
        return true;
    }
    // Setting an id again only replaces its interval, so the map tells which timers are armed now,
    // not how often they were set.
    void SetTimer(int id, int ms) override { timers[id] = ms; }
    void KillTimer(int id) override { timers.remove(id); }
    void SetStatusText(const QString &text) override { status = text; }
    void SetProgressRange(int l, int u) override { lower = l, upper = u; }
    void SetProgressPos(int p) override { pos = p; }
    void StepProgress() override { pos = qMin(pos + 1, upper); }
    void Warn(const QString &text) override { warnings << text; }
    void Finish(int r) override { result = r; }
    void CloseProgram() override { programClosed = true; }

    QString last() const { return sent.isEmpty() ? QString() : sent.last().first; }
    bool armed() const { return timers.contains(CReadDataSession::kTimer); }
};

// Members are built in this order: store takes table and settings, session takes store and host.
// Moving session up would hand it objects not yet constructed.
struct Reading {
    CDeviceTable table;
    CClampIniFile settings;
    CParamStore store{table, settings};
    FakeHost host;
    CReadDataSession session{store, host};

    // Answers the request in flight as the exchange would.
    void answer(const QString &value)
    {
        // Drops the closing '#' and appends the value: "*NAME*011#" answered with "Mario" gives
        // "*NAME*011*Mario#". The request is read first because OnReply may already move the
        // session to the next one.
        const QString request = session.GetRequest();
        const QString reply = request.left(request.size() - 1) + '*' + value + '#';
        // The type must be the request's own: *NAME* is answered as MSG_PABX_TEXT, but the final
        // *PARCL# only as MSG_SERVER_COMMAND.
        session.OnReply(session.GetRequestType(), reply);
    }
    void login()
    {
        session.Start();
        session.OnReply(MSG_PABX_TEXT, "*NO PASSWORD#");
    }
};

} // namespace

TEST(ReadDataSession, ReadsEveryParameterInOrderAndAnnouncesTheEnd)
{
    Reading r;
    r.session.SetPassword("7482");
    r.session.Start();
    ASSERT_EQ(r.host.sent.size(), 2);
    EXPECT_EQ(r.host.sent[0], qMakePair(QStringLiteral("*CMDSERV*STARTRX#"), int(MSG_SERVER_COMMAND)));
    EXPECT_EQ(r.host.sent[1], qMakePair(QStringLiteral("*PWDP*7482#"), int(MSG_PABX_TEXT)));
    EXPECT_EQ(r.host.status, "Sto negoziando il trasferimento dati");
    EXPECT_EQ(r.host.timers.value(CReadDataSession::kTimer), 5000);
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhasePassword);
    // The range is as wide as the number of parameters, 556 - 500 = 56, so one step per answer
    // ends exactly at the upper bound.
    EXPECT_EQ(r.host.lower, 500);
    EXPECT_EQ(r.host.upper, 556);

    r.session.OnReply(MSG_PABX_TEXT, "*PRIMARY#");
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhaseParameters);
    EXPECT_EQ(r.host.last(), "*NAME*011#");
    EXPECT_EQ(r.host.status, "Lettura dati : Nome interno");

    QStringList requests;
    // The request is noted before it is answered, since the answer replaces it. The 56th answer
    // also ends the session, so no request may be read after the loop.
    for (int i = 0; i < 56; ++i) {
        requests << r.session.GetRequest();
        r.answer(i == 0 ? "Centralino" : i == 51 ? "1110111111111111011" : "0");
    }
    EXPECT_EQ(requests.first(), "*NAME*011#");
    EXPECT_EQ(requests.last(), "*PARCL#");
    ASSERT_GE(r.host.sent.size(), 2);
    EXPECT_EQ(r.host.sent[r.host.sent.size() - 2], qMakePair(QStringLiteral("*EXIT#"), int(MSG_PABX_TEXT)));
    EXPECT_EQ(r.host.sent.last(), qMakePair(QStringLiteral("*CMDSERV*ENDRX#"), int(MSG_SERVER_COMMAND)));
    // Start and login, 56 parameters asked once each, then *EXIT# and ENDRX: 60 texts. A resend or
    // a skipped parameter would change the sum.
    EXPECT_EQ(r.host.sent.size(), 2 + 56 + 2);
    EXPECT_EQ(r.host.pos, r.host.upper); // 100 %
    EXPECT_EQ(r.host.result, platform::IDOK);
    EXPECT_FALSE(r.host.armed());
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhaseIdle);
    EXPECT_EQ(r.table.Lookup(0xB1)->GetName(), "Centralino");
    EXPECT_TRUE(r.table.Lookup(0x80)->IsPresent());
}

TEST(ReadDataSession, WithoutAPasswordTheLoginIsEmpty)
{
    Reading r;
    r.session.Start();
    EXPECT_EQ(r.host.sent.last().first, "*PWDP*#");
}

TEST(ReadDataSession, OnlyTheReplyToTheRequestInFlightMovesTheReadingOn)
{
    Reading r;
    r.login();
    ASSERT_EQ(r.session.GetRequest(), "*NAME*011#");
    // Taken after the login, so it already counts STARTRX, the login and the first *NAME* request.
    const int before = int(r.host.sent.size());

    // A change relayed from a configuration client applies, but is no answer.
    r.session.OnReply(MSG_MONITORED_TEXT, "*500*012*1#");
    // Has the very key of the request in flight, so only its message type keeps it from counting
    // as the answer.
    r.session.OnReply(MSG_TRACKED_TEXT, "*NAME*011*Da un altro#");
    r.session.OnReply(MSG_TRACKED_TEXT, "*ER*01#");
    // Device number 012 is entry 0xB2 and 011 is 0xB1: the relayed texts reached the table
    // although the reading stood still.
    EXPECT_TRUE(r.table.Lookup(0xB2)->GetDndActive());
    EXPECT_EQ(r.table.Lookup(0xB1)->GetName(), "Da un altro");
    // A late reply of another parameter, and a text that is not framed.
    r.session.OnReply(MSG_PABX_TEXT, "*440*011*01011110#");
    r.session.OnReply(MSG_PABX_TEXT, "rumore");
    EXPECT_EQ(r.host.sent.size(), before);
    EXPECT_EQ(r.session.GetRequest(), "*NAME*011#");
    EXPECT_TRUE(r.host.armed());

    // The request's own echo re-arms the watchdog.
    r.host.timers.clear();
    r.session.OnReply(MSG_PABX_TEXT, "*NAME*011#");
    EXPECT_TRUE(r.host.armed());
    EXPECT_EQ(r.host.sent.size(), before);

    r.session.OnReply(MSG_PABX_TEXT, "*NAME*011*Mario#");
    EXPECT_EQ(r.session.GetRequest(), "*NAME*012#");
    EXPECT_EQ(r.table.Lookup(0xB1)->GetName(), "Mario");
}

TEST(ReadDataSession, AnErrorReplyCountsAsAnsweredOnlyFromTheRequestsOwnRoad)
{
    Reading r;
    r.login();
    // Walks to the last parameter, the one asked of the server rather than the exchange, so that
    // the same error text can be tried over both message types.
    while (r.session.GetRequest() != "*PARCL#")
        r.answer("0");
    r.session.OnReply(MSG_PABX_TEXT, "*ER*01#"); // not the server's answer
    EXPECT_EQ(r.host.result, 0);
    r.session.OnReply(MSG_SERVER_COMMAND, "*ER*01#");
    EXPECT_EQ(r.host.result, platform::IDOK);
    EXPECT_EQ(r.host.sent.last().first, "*CMDSERV*ENDRX#");
}

TEST(ReadDataSession, AnUnansweredParameterIsAskedThreeTimesThenSkipped)
{
    Reading r;
    r.login();
    const int before = int(r.host.sent.size());
    // The first sending counts as an attempt: two ticks repeat the request, and the third gives it
    // up and asks for 012 with the resend count back at zero.
    r.session.OnTimer(CReadDataSession::kTimer);
    r.session.OnTimer(CReadDataSession::kTimer);
    EXPECT_EQ(r.host.sent.size(), before + 2);
    EXPECT_EQ(r.host.sent.last().first, "*NAME*011#");
    EXPECT_EQ(r.session.GetResendCount(), 2);
    r.session.OnTimer(CReadDataSession::kTimer);
    EXPECT_EQ(r.host.sent.last().first, "*NAME*012#");
    EXPECT_EQ(r.session.GetResendCount(), 0);
    EXPECT_TRUE(r.host.armed());
    r.session.OnTimer(99); // not its timer
    EXPECT_EQ(r.host.sent.last().first, "*NAME*012#");
}

TEST(ReadDataSession, ASilentExchangeEndsTheReadingWithAWarning)
{
    Reading r;
    r.session.Start();
    for (int i = 0; i < 2; ++i)
        r.session.OnTimer(CReadDataSession::kTimer);
    EXPECT_EQ(r.host.sent.size(), 4); // STARTRX and three logins
    EXPECT_TRUE(r.host.warnings.isEmpty());
    // An unanswered login is not skipped as a parameter would be: the third tick sends nothing
    // more, warns once and cancels the reading.
    r.session.OnTimer(CReadDataSession::kTimer);
    EXPECT_EQ(r.host.sent.size(), 4);
    ASSERT_EQ(r.host.warnings.size(), 1);
    EXPECT_EQ(r.host.warnings[0],
              "Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato.");
    EXPECT_EQ(r.host.result, platform::IDCANCEL);
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhaseIdle);
}

TEST(ReadDataSession, ARefusedPasswordIsSaidAndEndsTheReading)
{
    Reading r;
    r.session.SetPassword("1111");
    r.session.Start();
    // An accepted login text, but arriving as a server command, so the session must stay in the
    // password phase with its watchdog running.
    r.session.OnReply(MSG_SERVER_COMMAND, "*PRIMARY#"); // not the exchange's answer
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhasePassword);
    EXPECT_TRUE(r.host.armed());
    r.session.OnReply(MSG_PABX_TEXT, "*ER*02#");
    EXPECT_FALSE(r.host.armed());
    EXPECT_EQ(r.session.GetPhase(), CReadDataSession::PhaseIdle);
    EXPECT_TRUE(r.session.IsRefused());
    EXPECT_FALSE(r.session.IsLoggedIn());
    EXPECT_EQ(r.host.status, "Password rifiutata dal centralino");
    EXPECT_EQ(r.host.warnings, QStringList{"Attenzione: il centralino ha rifiutato la password inserita. Inserire la "
                                           "password corretta e ritentare."});
    EXPECT_EQ(r.host.result, platform::IDCANCEL);
    // The server hears the reception end; no parameter is asked.
    EXPECT_EQ(r.host.last(), "*CMDSERV*ENDRX#");
    // STARTRX, the login and ENDRX; unlike a completed reading, a refused one sends no *EXIT#.
    EXPECT_EQ(r.host.sent.size(), 3);
}

TEST(ReadDataSession, AClosedServerClosesTheProgram)
{
    Reading r;
    r.login();
    r.session.OnServerClosed();
    EXPECT_FALSE(r.host.armed());
    EXPECT_EQ(r.host.warnings, QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_TRUE(r.host.programClosed);
    EXPECT_NE(r.host.result, 0);
}
