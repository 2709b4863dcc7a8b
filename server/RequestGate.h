#pragma once
// The requests on their way to the exchange that still await its answer. The line
// carries requests faster than answers come back (answers are longer), so what makes
// a client wait is not the bytes queued for the line but the answers the exchange
// still owes. The gate bounds those, per client and in all. A record that would pass
// a bound waits here, and the waiting records are let through one client after the
// other: a client that floods is held back by its own answers, and every other
// client's request is among the next few the exchange sees.
//
// It also keeps what went to the exchange in the order it went (each request, and each
// switch to frames), until it is answered or known lost: a request that reached the
// exchange is never written again by the server, however late its answer; a client's
// own resend of it, while it is owed, is answered with it instead of being done twice.
// A resend is known by when its client sent it (Resent), never by its text alone: the
// same text sooner is a request of its own, a person's repeat, and is done.
// The exchange answers in the order it was asked, so whatever went before an answered
// request (or before the switch its "OK" answers) and is still owed was lost.
//
// Bookkeeping only, with no clock, socket or thread of its own: callers pass the time,
// so the gate can move to whichever thread hands answers to clients.
#include "wire/ServerMessage.h"

#include <QList>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <map>

class CRequestGate
{
public:
    // Three in flight keep the line busy for one client (the next requests are on their
    // way while the exchange answers); eight in all leave room for others beside two.
    static constexpr int kPerClient = 3;
    static constexpr int kTotal = 8;

    explicit CRequestGate(int perClient = kPerClient, int total = kTotal);

    // ---- a client's own resends ----
    // Veldmark2Net sends a request again kResendMs after its last send of it while no
    // answer came, twice at most (kResends). Its timer may fire a little early, and a
    // busy server may have read the send before late: a text the same as the one its
    // client sent kResendAfterMs or longer before is its resend. Sooner, or once the
    // client has sent it three times, it is a request of its own.
    static constexpr int kResendMs = 5000;
    static constexpr int kResendAfterMs = 4000;
    static constexpr int kResends = 2;
    // When a client sent a record (as the server took it from its connection), and how
    // many times: its resends taken with it.
    struct Sends {
        qint64 firstAt = 0;
        qint64 lastAt = 0;
        int count = 1;
    };
    static Sends SentAt(qint64 at) { return Sends{at, at, 1}; }
    // The one rule for the gate's three places (a request owed, one answered as its
    // resend crossed the answer, a record waiting for its turn): sends of the same text
    // as the one sent before are its client's resends of it.
    static bool Resent(const Sends &before, const Sends &sends);

    // ---- what the exchange owes ----
    // A request as it went to the exchange.
    struct Request {
        int clientId = 0;
        int kind = 0; // the frame's kind
        QByteArray payload;
        int answerMs = 0;     // how long its answer may take
        bool watched = false; // the reply watchdog watches it
        qint64 firstSentAt = 0;
        quint64 queued = 0; // the link's number for it (IPabxLinkControl::LastQueued)
        qint64 dueAt = 0;   // when its answer is overdue
        // The client's own resends of it taken while it was owed: its answer answers
        // them too.
        int resends = 0;
        // When its client sent it, its resends counted (Resent).
        Sends sends{};
    };
    // At most this many requests and switches are kept in the order they went.
    static constexpr int kKept = 256;
    // A request of the client went to the exchange; its answer is due by dueMs.
    void Sent(int clientId, qint64 dueMs);
    void Sent(int clientId, qint64 dueMs, const Request &request);
    // The switch to frames ("ATD CONFIG") went, as the link's number queued.
    void SwitchSent(quint64 queued);
    // A frame of this kind for the client came from the exchange at now: its oldest
    // request is answered (with answer, kept for a resend that crosses it). Returns how
    // many of the client's sends the frame answers (1, and one more for each resend
    // taken for it).
    int Answered(int clientId, int kind, const QByteArray &answer, qint64 now);
    // The exchange's "OK" to the oldest switch still owed; false when none was.
    bool SwitchAnswered();
    // A resend that leaves its client before the answer reaches it comes after the
    // answer went: one at most this long after the answer to the client's latest
    // request, with nothing of another client's sent to the exchange since, crossed it.
    static constexpr int kCrossingMs = 1000;
    enum class Resend {
        No,       // a request of its own
        Owed,     // the latest, still owed or held: its answer answers these sends too
        Answered, // the latest, answered just before: *answer is its answer
    };
    // What the client's text (kind and payload), sent as sends says, is: its resend
    // (Resent) of its latest request still owed or held is counted with it and is not
    // sent; one that crosses its answer is answered with that answer.
    Resend TakeResend(int clientId, int kind, const QByteArray &payload, const Sends &sends,
                      QByteArray *answer = nullptr);
    // The line is started afresh: what unwritten says never reached the exchange is held
    // to go again once the line is framed (TakeHeld); what reached it stays owed. The
    // bounds no longer count anything.
    void HoldUnwritten(const std::function<bool(quint64 queued)> &unwritten);
    // What is held to go (known not to have reached the exchange, or lost with a
    // client's resend waiting), in the order it first went; no longer held.
    QList<Request> TakeHeld();
    bool HasHeld() const;
    // Requests whose answer is overdue count as answered for the bounds (the answer was
    // lost, or comes late); true when there were any.
    bool Expire(qint64 nowMs);
    // When the next answer falls due; -1 when none is awaited.
    qint64 NextDue() const;
    // Nothing is awaited any more: the line was lost, closed or given to one client.
    void ClearInFlight();
    int InFlight() const { return m_total; }
    int InFlight(int clientId) const;
    // The requests still owed or held, in the order they went (tests).
    int Owed() const;
    // The client may send a request now (both bounds leave room).
    bool MaySend(int clientId) const;

    // ---- records waiting for their turn ----
    // Behind the client's own waiting records, since now; the client joins the turn at
    // its end. A resendable record the same as the client's last waiting one, sent as
    // Resent says, is its client's resend of it: one more send of it, which goes once.
    // Records wait in the order asked around a reservation: one waits for every record
    // parked before it and for the answers on their way; what is parked after it waits
    // for it.
    void Park(int clientId, const ServerMessage &record, qint64 now, bool resendable = false);
    bool HasParked(int clientId) const { return m_parked.count(clientId) != 0; }
    bool HasParked() const { return !m_turn.empty(); }
    int ParkedCount() const;
    // The oldest record of the first client in turn that waits says may go now (given
    // the client, the record and when it was parked), and that the order asked lets go;
    // that client goes to the back of the turn; *sends: when and how many times its
    // client sent it. False when none may go.
    using WaitTest = std::function<bool(int clientId, const ServerMessage &record, qint64 parkedAt)>;
    bool TakeNext(const WaitTest &waits, int *clientId, ServerMessage *record, Sends *sends = nullptr);
    // When the oldest of the records first in their client's line that which says of
    // was parked (-1: none).
    qint64 OldestParkedAt(const WaitTest &which) const;
    // The client left: its waiting records and what it awaited are forgotten.
    void Forget(int clientId);

private:
    struct Entry {
        Request request; // kind 0: a switch
        bool held = false;
    };
    struct Parked {
        ServerMessage record;
        Sends sends{};
        quint64 order = 0; // among every client's, in the order parked
    };
    // A client's latest request answered (kept until it sends another).
    struct LastAnswer {
        int kind = 0;
        QByteArray payload;
        QByteArray answer;
        qint64 at = 0;
        Sends sends{};
        // Another client's request went to the exchange after the answer.
        bool passed = false;
    };
    // The first count entries (those not held) were lost: dropped, or held when a
    // client's resend waits for them.
    void lost(size_t count);
    // The client's waiting record may not go yet for the order asked (a reservation).
    bool outOfOrder(int clientId, const Parked &parked) const;

    int m_perClient;
    int m_totalLimit;
    int m_total = 0;
    std::map<int, std::deque<qint64>> m_due;          // per client, oldest first
    std::deque<Entry> m_line;                         // in the order they went
    std::map<int, std::deque<Parked>> m_parked;       // per client, in order
    std::deque<int> m_turn;                           // clients with waiting records
    quint64 m_parkedCount = 0;
    std::map<int, LastAnswer> m_answered;             // per client
};
