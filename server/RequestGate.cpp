#include "server/RequestGate.h"

#include "server/PabxFrame.h"

#include <algorithm>

CRequestGate::CRequestGate(int perClient, int total) : m_perClient(qMax(1, perClient)), m_totalLimit(qMax(1, total))
{
}

void CRequestGate::Sent(int clientId, qint64 dueMs)
{
    m_due[clientId].push_back(dueMs);
    ++m_total;
}

bool CRequestGate::Resent(const Sends &before, const Sends &sends)
{
    return before.count + sends.count <= 1 + kResends && sends.firstAt - before.lastAt >= kResendAfterMs;
}

void CRequestGate::Sent(int clientId, qint64 dueMs, const Request &request)
{
    Sent(clientId, dueMs);
    // Another client's repeat of its answered request is one of its own once this
    // request went after the answer; so is this client's, which has moved on.
    for (auto &[id, last] : m_answered) {
        if (id != clientId)
            last.passed = true;
    }
    m_answered.erase(clientId);
    Entry entry{request};
    entry.request.clientId = clientId;
    entry.request.dueAt = dueMs;
    m_line.push_back(entry);
    if (m_line.size() > size_t(kKept))
        m_line.pop_front();
}

void CRequestGate::SwitchSent(quint64 queued)
{
    Entry entry;
    entry.request.queued = queued;
    m_line.push_back(entry);
    if (m_line.size() > size_t(kKept))
        m_line.pop_front();
}

void CRequestGate::lost(size_t count)
{
    // Erasing from a deque moves the rest: the entries are counted, not walked.
    for (size_t at = 0; count > 0; --count) {
        Entry &e = m_line[at];
        Request &r = e.request;
        if (e.held) {
            ++at; // never reached the exchange: nothing of it was lost
        } else if (r.kind != 0 && r.resends > 0) {
            // The client asked again meanwhile: one of its resends goes once the line
            // is framed, and answers the others.
            --r.resends;
            e.held = true;
            ++at;
        } else {
            m_line.erase(m_line.begin() + qsizetype(at));
        }
    }
}

int CRequestGate::Answered(int clientId, int kind, const QByteArray &answer, qint64 now)
{
    // A request answered in several frames (a call-log query) frees nothing more.
    const auto due = m_due.find(clientId);
    if (due != m_due.end()) {
        due->second.pop_front();
        --m_total;
        if (due->second.empty())
            m_due.erase(due);
    }
    // The exchange answers in the order it was asked: the client's oldest request of the
    // kind is answered, overdue or not.
    const auto answered = std::find_if(m_line.begin(), m_line.end(), [clientId, kind](const Entry &e) {
        return !e.held && e.request.kind != 0 && e.request.clientId == clientId
            && (kind == 0 || e.request.kind == kind);
    });
    if (answered == m_line.end())
        return 1;
    const int sends = 1 + answered->request.resends;
    const bool single = answered->request.kind == PABX_FRAME_TEXT; // answered in one frame
    if (single) {
        const Request &r = answered->request;
        m_answered[clientId] = LastAnswer{r.kind, r.payload, answer, now, r.sends};
    }
    const size_t before = size_t(answered - m_line.begin());
    m_line.erase(answered);
    // What went before a text and is still owed will not be answered any more.
    if (single)
        lost(before);
    return sends;
}

bool CRequestGate::SwitchAnswered()
{
    const auto oldest =
        std::find_if(m_line.begin(), m_line.end(), [](const Entry &e) { return !e.held && e.request.kind == 0; });
    if (oldest == m_line.end())
        return false;
    const size_t before = size_t(oldest - m_line.begin());
    m_line.erase(oldest);
    lost(before);
    return true;
}

CRequestGate::Resend CRequestGate::TakeResend(int clientId, int kind, const QByteArray &payload, const Sends &sends,
                                              QByteArray *answer)
{
    // Kept only while no request of the client went after it: its latest.
    const auto last = m_answered.find(clientId);
    if (last != m_answered.end()) {
        LastAnswer &a = last->second;
        // A resend parked before its answer came crossed it too.
        if (!a.passed && a.kind == kind && a.payload == payload && Resent(a.sends, sends)
            && sends.firstAt - a.at <= kCrossingMs) {
            a.sends.count += sends.count;
            a.sends.lastAt = sends.lastAt;
            if (answer)
                *answer = a.answer;
            return Resend::Answered;
        }
    }
    const auto latest = std::find_if(m_line.rbegin(), m_line.rend(), [clientId](const Entry &e) {
        return e.request.kind != 0 && e.request.clientId == clientId;
    });
    if (latest == m_line.rend())
        return Resend::No;
    Request &r = latest->request;
    if (r.kind != kind || r.payload != payload || !Resent(r.sends, sends))
        return Resend::No;
    r.resends += sends.count;
    r.sends.count += sends.count;
    r.sends.lastAt = sends.lastAt;
    return Resend::Owed;
}

void CRequestGate::HoldUnwritten(const std::function<bool(quint64)> &unwritten)
{
    for (auto it = m_line.begin(); it != m_line.end();) {
        if (it->held || !unwritten(it->request.queued)) {
            ++it;
        } else if (it->request.kind == 0) {
            it = m_line.erase(it); // a switch that never went answers nothing
        } else {
            it->held = true;
            ++it;
        }
    }
    m_due.clear();
    m_total = 0;
}

QList<CRequestGate::Request> CRequestGate::TakeHeld()
{
    QList<Request> taken;
    for (auto it = m_line.begin(); it != m_line.end();) {
        if (it->held) {
            taken.append(it->request);
            it = m_line.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

bool CRequestGate::HasHeld() const
{
    return std::any_of(m_line.begin(), m_line.end(), [](const Entry &e) { return e.held; });
}

int CRequestGate::Owed() const
{
    return int(std::count_if(m_line.begin(), m_line.end(), [](const Entry &e) { return e.request.kind != 0; }));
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
    m_line.clear();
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

void CRequestGate::Park(int clientId, const ServerMessage &record, qint64 now, bool resendable)
{
    std::deque<Parked> &queue = m_parked[clientId];
    const Sends sends = SentAt(now);
    if (queue.empty()) {
        m_turn.push_back(clientId);
    } else if (Parked &last = queue.back(); resendable && last.record.type == record.type
               && last.record.Text() == record.Text() && Resent(last.sends, sends)) {
        ++last.sends.count;
        last.sends.lastAt = now;
        return;
    }
    queue.push_back({record, sends, ++m_parkedCount});
}

bool CRequestGate::outOfOrder(int clientId, const Parked &parked) const
{
    const bool reservation = parked.record.type == MSG_RESERV_SERVER;
    if (reservation && m_total > 0)
        return true; // answers asked for before it are on their way
    for (const auto &[id, queue] : m_parked) {
        if (id == clientId)
            continue;
        for (const Parked &other : queue) {
            if (other.order > parked.order)
                break;
            if (reservation || other.record.type == MSG_RESERV_SERVER)
                return true;
        }
    }
    return false;
}

qint64 CRequestGate::OldestParkedAt(const WaitTest &which) const
{
    qint64 oldest = -1;
    for (const auto &[id, queue] : m_parked) {
        const Parked &front = queue.front();
        if ((oldest < 0 || front.sends.firstAt < oldest) && which(id, front.record, front.sends.firstAt))
            oldest = front.sends.firstAt;
    }
    return oldest;
}

int CRequestGate::ParkedCount() const
{
    int n = 0;
    for (const auto &entry : m_parked)
        n += int(entry.second.size());
    return n;
}

bool CRequestGate::TakeNext(const WaitTest &waits, int *clientId, ServerMessage *record, Sends *sends)
{
    for (auto it = m_turn.begin(); it != m_turn.end(); ++it) {
        const int id = *it;
        std::deque<Parked> &queue = m_parked[id];
        const Parked &front = queue.front();
        if (waits(id, front.record, front.sends.firstAt) || outOfOrder(id, front))
            continue;
        m_turn.erase(it);
        *clientId = id;
        *record = front.record;
        if (sends)
            *sends = front.sends;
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
    m_answered.erase(clientId);
    m_turn.erase(std::remove(m_turn.begin(), m_turn.end(), clientId), m_turn.end());
    m_line.erase(
        std::remove_if(m_line.begin(), m_line.end(),
                       [clientId](const Entry &e) { return e.request.kind != 0 && e.request.clientId == clientId; }),
        m_line.end());
}
