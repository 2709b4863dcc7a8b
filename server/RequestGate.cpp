#include "server/RequestGate.h"

#include <algorithm>

CRequestGate::CRequestGate(int perClient, int total) : m_perClient(qMax(1, perClient)), m_totalLimit(qMax(1, total))
{
}

void CRequestGate::Sent(int clientId, qint64 dueMs)
{
    m_due[clientId].push_back(dueMs);
    ++m_total;
}

void CRequestGate::Sent(int clientId, qint64 dueMs, const Request &request)
{
    Sent(clientId, dueMs);
    if (request.kind == 0)
        return;
    m_unanswered.push_back(request);
    m_unanswered.back().clientId = clientId;
    if (m_unanswered.size() > size_t(kKeptUnanswered))
        m_unanswered.pop_front();
}

QList<CRequestGate::Request> CRequestGate::TakeUnanswered(qint64 since)
{
    QList<Request> taken;
    for (const Request &r : m_unanswered) {
        if (r.firstSentAt >= since)
            taken.append(r);
    }
    ClearInFlight();
    return taken;
}

void CRequestGate::Answered(int clientId)
{
    // The exchange answers in the order it was asked: the client's oldest is answered,
    // overdue or not.
    const auto answered = std::find_if(m_unanswered.begin(), m_unanswered.end(),
                                       [clientId](const Request &r) { return r.clientId == clientId; });
    if (answered != m_unanswered.end())
        m_unanswered.erase(answered);
    // A request answered in several frames (a call-log query) frees nothing more.
    const auto it = m_due.find(clientId);
    if (it == m_due.end())
        return;
    it->second.pop_front();
    --m_total;
    if (it->second.empty())
        m_due.erase(it);
}

bool CRequestGate::Expire(qint64 nowMs)
{
    bool any = false;
    for (auto it = m_due.begin(); it != m_due.end();) {
        std::deque<qint64> &due = it->second;
        while (!due.empty() && due.front() <= nowMs) {
            due.pop_front();
            --m_total;
            any = true;
        }
        it = due.empty() ? m_due.erase(it) : std::next(it);
    }
    return any;
}

qint64 CRequestGate::NextDue() const
{
    qint64 next = -1;
    for (const auto &entry : m_due) {
        const qint64 due = entry.second.front();
        if (next < 0 || due < next)
            next = due;
    }
    return next;
}

void CRequestGate::ClearInFlight()
{
    m_due.clear();
    m_total = 0;
    m_unanswered.clear();
}

int CRequestGate::InFlight(int clientId) const
{
    const auto it = m_due.find(clientId);
    return it == m_due.end() ? 0 : int(it->second.size());
}

bool CRequestGate::MaySend(int clientId) const
{
    return m_total < m_totalLimit && InFlight(clientId) < m_perClient;
}

void CRequestGate::Park(int clientId, const ServerMessage &record)
{
    std::deque<ServerMessage> &queue = m_parked[clientId];
    if (queue.empty())
        m_turn.push_back(clientId);
    queue.push_back(record);
}

int CRequestGate::ParkedCount() const
{
    int n = 0;
    for (const auto &entry : m_parked)
        n += int(entry.second.size());
    return n;
}

bool CRequestGate::TakeNext(const AnswerTest &needsAnswer, int *clientId, ServerMessage *record)
{
    for (auto it = m_turn.begin(); it != m_turn.end(); ++it) {
        const int id = *it;
        std::deque<ServerMessage> &queue = m_parked[id];
        if (!MaySend(id) && needsAnswer(id, queue.front()))
            continue;
        m_turn.erase(it);
        *clientId = id;
        *record = queue.front();
        queue.pop_front();
        if (queue.empty())
            m_parked.erase(id);
        else
            m_turn.push_back(id);
        return true;
    }
    return false;
}

void CRequestGate::Forget(int clientId)
{
    const auto due = m_due.find(clientId);
    if (due != m_due.end()) {
        m_total -= int(due->second.size());
        m_due.erase(due);
    }
    m_parked.erase(clientId);
    m_turn.erase(std::remove(m_turn.begin(), m_turn.end(), clientId), m_turn.end());
    m_unanswered.erase(std::remove_if(m_unanswered.begin(), m_unanswered.end(),
                                      [clientId](const Request &r) { return r.clientId == clientId; }),
                       m_unanswered.end());
}
