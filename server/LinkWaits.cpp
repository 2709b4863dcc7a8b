// Waits on the exchange's line (closing and reopening the port, the settling times
// before a command) as timers: the server goes on with everything that does not need
// the exchange, and what does waits for the end in the order it came.
#include "server/ServerCore.h"

void CServerCore::WaitThen(int ms, std::function<void()> then, CClientSocket *initiator)
{
    if (m_waiting) {
        // One wait at a time: this one follows the current one.
        const int id = initiator ? initiator->GetId() : 0;
        defer(id, 0, [this, ms, then = std::move(then), id]() mutable { WaitThen(ms, std::move(then), FindClient(id)); });
        return;
    }
    m_waiting = true;
    m_waitInitiator = initiator ? initiator->GetId() : 0;
    if (m_waitInitiator)
        m_heldClients.insert(m_waitInitiator);
    m_afterWait = std::move(then);
    m_host->SetTimer(TimerLinkWait, ms);
}

bool CServerCore::HoldsRecordsOf(const CClientSocket *client) const
{
    return client && (m_heldClients.contains(client->GetId()) || m_gate.HasParked(client->GetId()));
}

void CServerCore::defer(int clientId, int timerId, std::function<void()> run, bool fromLine)
{
    if (clientId)
        m_heldClients.insert(clientId);
    m_deferred.push_back({clientId, timerId, std::move(run), fromLine});
}

void CServerCore::dropDeferredLineInput()
{
    for (auto it = m_deferred.begin(); it != m_deferred.end();) {
        if (it->fromLine)
            it = m_deferred.erase(it);
        else
            ++it;
    }
}

void CServerCore::endWait()
{
    m_waiting = false;
    m_waitInitiator = 0;
    if (std::function<void()> then = std::move(m_afterWait))
        then();
    // What waited runs in order, until something starts a wait again.
    while (!m_waiting && !m_deferred.empty()) {
        Deferred next = std::move(m_deferred.front());
        m_deferred.pop_front();
        next.run();
    }
    if (m_waiting)
        return;
    const QSet<int> held = std::exchange(m_heldClients, {});
    for (int id : held) {
        if (CClientSocket *client = FindClient(id))
            client->ResumeReading();
    }
    admitWaiting();
}

void CServerCore::cancelWait()
{
    if (!m_waiting && m_deferred.empty())
        return;
    m_host->KillTimer(TimerLinkWait);
    m_waiting = false;
    m_waitInitiator = 0;
    m_afterWait = {};
    m_deferred.clear();
    m_heldClients.clear();
}

void CServerCore::renewLine(std::function<void(bool)> then, CClientSocket *initiator, bool keepInput)
{
    if (m_waiting) {
        const int id = initiator ? initiator->GetId() : 0;
        defer(id, 0, [this, then = std::move(then), id, keepInput]() mutable {
            renewLine(std::move(then), FindClient(id), keepInput);
        });
        return;
    }
    // The port stays open through the pause: one closed even for a moment is one
    // another program may take, and the server would not get it back.
    WaitThen(
        kReleasePauseMs,
        [this, then = std::move(then), keepInput] {
            bool had = true;
            if (!keepInput || !m_link->IsOpen() || m_link->IsLineLost()) {
                // What the line brought meanwhile belongs to before the pause.
                dropDeferredLineInput();
                had = m_link->Renew();
            }
            if (!had)
                lineLost();
            if (then)
                then(had);
        },
        initiator);
}
