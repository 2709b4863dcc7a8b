#pragma once
// The requests on their way to the exchange that still await its answer. The line
// carries requests faster than answers come back (answers are longer), so what makes
// a client wait is not the bytes queued for the line but the answers the exchange
// still owes. The gate bounds those, per client and in all. A record that would pass
// a bound waits here, and the waiting records are let through one client after the
// other: a client that floods is held back by its own answers, and every other
// client's request is among the next few the exchange sees.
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

    // ---- what the exchange owes ----
    // A request as it went to the exchange, to be sent again when the line is started
    // afresh before its answer came (an exchange that paused).
    struct Request {
        int clientId = 0;
        int kind = 0; // the frame's kind; 0: nothing to send again
        QByteArray payload;
        int answerMs = 0;     // how long its answer may take
        bool watched = false; // the reply watchdog watches it
        qint64 firstSentAt = 0;
    };
    // At most this many requests not answered are kept to be sent again.
    static constexpr int kKeptUnanswered = 64;
    // A request of the client went to the exchange; its answer is due by dueMs.
    void Sent(int clientId, qint64 dueMs);
    void Sent(int clientId, qint64 dueMs, const Request &request);
    // A frame for the client came from the exchange: its oldest request is answered.
    void Answered(int clientId);
    // The requests sent and not answered yet, overdue or not, in the order they went,
    // those first sent before since left out; nothing is awaited any more.
    QList<Request> TakeUnanswered(qint64 since);
    // Requests whose answer is overdue count as answered (the answer was lost);
    // true when there were any.
    bool Expire(qint64 nowMs);
    // When the next answer falls due; -1 when none is awaited.
    qint64 NextDue() const;
    // Nothing is awaited any more: the line was started afresh or given to one client.
    void ClearInFlight();
    int InFlight() const { return m_total; }
    int InFlight(int clientId) const;
    // The client may send a request now (both bounds leave room).
    bool MaySend(int clientId) const;

    // ---- records waiting for their turn ----
    // Behind the client's own waiting records; the client joins the turn at its end.
    void Park(int clientId, const ServerMessage &record);
    bool HasParked(int clientId) const { return m_parked.count(clientId) != 0; }
    bool HasParked() const { return !m_turn.empty(); }
    int ParkedCount() const;
    // The oldest record of the first client in turn whose record may go now (one that
    // needsAnswer says the exchange will answer goes only within both bounds); that
    // client goes to the back of the turn. False when none may go.
    using AnswerTest = std::function<bool(int clientId, const ServerMessage &record)>;
    bool TakeNext(const AnswerTest &needsAnswer, int *clientId, ServerMessage *record);
    // The client left: its waiting records and what it awaited are forgotten.
    void Forget(int clientId);

private:
    int m_perClient;
    int m_totalLimit;
    int m_total = 0;
    std::map<int, std::deque<qint64>> m_due;          // per client, oldest first
    std::deque<Request> m_unanswered;                 // in the order they went
    std::map<int, std::deque<ServerMessage>> m_parked; // per client, in order
    std::deque<int> m_turn;                            // clients with waiting records
};
