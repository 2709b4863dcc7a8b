// The server's switchboard: client records to the exchange, to the data items, to the
// monitors or to the file service; the exchange's frames back to their clients.
#include "server/ServerCore.h"

#include <algorithm>
#include <cstring>

namespace {
const QByteArray kExit = QByteArrayLiteral("*EXIT#");

bool Selected(const CClientSocket &client, int mask)
{
    const int mode = client.GetMode();
    return (mode & mask) == mode;
}

// What goes to the exchange in a frame: it hears frames only once it is framed.
bool ForFrames(int type)
{
    switch (type) {
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_MONITORED_TEXT:
    case MSG_PABX_QUERY:
    case MSG_PABX_KIND7:
    case MSG_BULK_DATA:
        return true;
    default:
        return false;
    }
}

// A request text whose client may send it again while it waits (its own resend).
bool Resendable(const ServerMessage &record)
{
    const int type = record.type;
    return (type == MSG_PABX_TEXT || type == MSG_TRACKED_TEXT || type == MSG_MONITORED_TEXT) && record.Text() != kExit;
}

// A text frame's text: its payload up to a NUL.
QByteArray FrameText(const unsigned char *frame, int count)
{
    const char *bytes = reinterpret_cast<const char *>(frame + 2);
    const int length = count - 2;
    const void *nul = std::memchr(bytes, 0, size_t(length));
    return QByteArray(bytes, nul ? int(static_cast<const char *>(nul) - bytes) : length);
}
} // namespace

void CServerCore::OnClientData(CClientSocket *client, const ServerMessage &record)
{
    m_host->FlashLamp(LampClientRx);
    client->SetHeardAt(NowMs());
    OnClientMessage(client, record);
}

int CServerCore::SendPabxFrame(const QByteArray &payload, int id, int kind)
{
    if (payload.size() > ServerMessage::kMaxFramedPayload)
        return 0;
    QByteArray frame;
    frame.reserve(payload.size() + 2);
    frame.append(char(kind & 0xFF));
    frame.append(char(id & 0xFF));
    frame.append(payload);
    // A request for a client: its answer may come late (CServerCore::kLateAnswerMs).
    if (id != PABX_IDENTITY_ALL && kind != PABX_FRAME_STATUS) {
        if (CClientSocket *client = FindClient(id))
            client->SetAskedAt(NowMs());
    }
    return m_link->SendFrame(reinterpret_cast<const unsigned char *>(frame.constData()), int(frame.size()));
}

bool CServerCore::Reserve(CClientSocket *client)
{
    if (!client || !m_link->IsOpen())
        return false;
    m_reserved = true;
    m_reservingId = client->GetId();
    return true;
}

bool CServerCore::Release(CClientSocket *client)
{
    if (!client || !m_link->IsOpen() || !m_reserved || client->GetId() != m_reservingId)
        return false;
    m_reserved = false;
    m_reservingId = 0;
    return true;
}

bool CServerCore::needsExchange(int type) const
{
    switch (type) {
    case MSG_RESERV_SERVER:
    case MSG_RELEASE_SERVER:
    case MSG_PABX_RAW:
    case MSG_MONITOR_HELLO:
    case MSG_PABX_QUERY:
        return true;
    case MSG_GOODBYE:
    case MSG_SERVER_COMMAND:
    case MSG_MONITORED_COMMAND:
    case MSG_FILE_TRANSFER:
        return false;
    default:
        break;
    }
    if (m_linkState == LinkNotFramed)
        return true; // the server enters framed mode
    if (m_linkState == LinkFramed)
        return type == MSG_PABX_TEXT || type == MSG_TRACKED_TEXT || type == MSG_MONITORED_TEXT
               || type == MSG_PABX_KIND7 || type == MSG_BULK_DATA;
    return false;
}

void CServerCore::OnClientMessage(CClientSocket *client, const ServerMessage &record)
{
    // A closing server serves nothing more (it may still wait for the line).
    if (!client || m_closing)
        return;
    // When it came: a resend is known by it, whatever waits before it is handled.
    const qint64 at = NowMs();
    if (m_waiting) {
        // While the line is being waited for only what the server answers by itself
        // is handled at once, and never ahead of what the same client sent before.
        const int type = record.type;
        const int id = client->GetId();
        const bool busy = m_reserved && id != m_reservingId;
        const bool ownAnswer = busy || type == MSG_GOODBYE || type == MSG_SERVER_COMMAND
                               || type == MSG_MONITORED_COMMAND || type == MSG_FILE_TRANSFER;
        if (m_heldClients.contains(id) || !ownAnswer) {
            defer(id, 0, [this, id, record, at] {
                if (CClientSocket *c = FindClient(id))
                    handleClientMessage(c, record, at);
            });
            return;
        }
    }
    handleClientMessage(client, record, at);
}

bool CServerCore::awaitsAnswer(const CClientSocket *client, const ServerMessage &record) const
{
    if (!m_link->IsOpen() || (m_reserved && client->GetId() != m_reservingId))
        return false;
    switch (record.type) {
    case MSG_PABX_QUERY:
        return true;
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_MONITORED_TEXT:
        return m_linkState == LinkFramed && record.Text() != kExit;
    case MSG_BULK_DATA:
        return m_linkState == LinkFramed;
    default:
        return false;
    }
}

bool CServerCore::waitsForFrames(const CClientSocket *client, const ServerMessage &record) const
{
    if (!m_link->IsOpen() || (m_reserved && client->GetId() != m_reservingId))
        return false;
    if (m_linkState == LinkNotFramed)
        return ForFrames(record.type);
    return waitsForLine(client, record);
}

bool CServerCore::lookingForExchange() const
{
    return m_linkState == LinkSearching || m_linkState == LinkConnecting;
}

bool CServerCore::waitsForLine(const CClientSocket *client, const ServerMessage &record) const
{
    if (!lookingForExchange() || !m_link->IsOpen() || (m_reserved && client->GetId() != m_reservingId))
        return false;
    const int type = record.type;
    return ForFrames(type) || type == MSG_RESERV_SERVER || type == MSG_PABX_RAW;
}

bool CServerCore::heldForLine(int clientId, const ServerMessage &record, qint64 parkedAt) const
{
    const CClientSocket *client = FindClient(clientId);
    return client && waitsForLine(client, record) && NowMs() - parkedAt < kHeldForLineMs;
}

void CServerCore::refuseForLine(CClientSocket *client, int sends)
{
    // The exchange's line is not there for it (looked for, called, passed through raw
    // or not open): said as the line's own notice, which every client takes as such.
    for (int n = 0; n < sends; ++n)
        client->SendType(MSG_PABX_DISCONNECT);
}

bool CServerCore::enteringFrames()
{
    if (m_linkState != LinkNotFramed || !m_link->IsOpen())
        return false;
    if (!m_switchPending)
        EnterFramedMode();
    return true;
}

void CServerCore::handleClientMessage(CClientSocket *client, const ServerMessage &record, qint64 at)
{
    // A client cut off is neither served nor answered, whatever it sent before the cut.
    if (client->Overrun())
        return;
    // A request the exchange answers takes its turn among the clients that wait for
    // one, and nothing a client sends overtakes what it sent before (CRequestGate).
    // One for the exchange's frames while the line is being switched to them (after a
    // restart, or before the first request) waits for the switch instead of being lost.
    // A reservation is granted in the order asked: after what waits, and after the
    // answers on their way, which would otherwise go raw to its client.
    const int id = client->GetId();
    const CRequestGate::Sends sends = CRequestGate::SentAt(at);
    if (!m_gate.HasParked(id) && takeResend(client, record, sends))
        return;
    const bool reservationWaits =
        record.type == MSG_RESERV_SERVER && (m_gate.HasParked() || m_gate.InFlight() > 0) && !m_reserved;
    if (m_gate.HasParked(id) || waitsForFrames(client, record) || reservationWaits
        || (awaitsAnswer(client, record) && (m_gate.HasParked() || !m_gate.MaySend(id)))) {
        m_gate.Park(id, record, at, Resendable(record));
        admitWaiting();
        return;
    }
    routeClientMessage(client, record, sends);
}

void CServerCore::admitWaiting()
{
    // During a wait on the line its end comes first (endWait calls again); while the
    // line is switched to frames, what waits goes once it is (lineFramed calls again).
    if (m_waiting || ((m_gate.HasParked() || m_gate.HasHeld()) && enteringFrames()))
        return;
    // What the gate holds goes before what waits for its turn: it went first.
    if (m_gate.HasHeld() && m_linkState == LinkFramed)
        sendAgain();
    m_gate.Expire(m_host->NowMs());
    int id = 0;
    CRequestGate::Sends sends;
    ServerMessage record;
    // What waits for the exchange being found, within its bound, or for its turn.
    const auto waits = [this](int clientId, const ServerMessage &r, qint64 parkedAt) {
        const CClientSocket *c = FindClient(clientId);
        return c && (heldForLine(clientId, r, parkedAt) || (awaitsAnswer(c, r) && !m_gate.MaySend(clientId)));
    };
    while (!m_waiting && m_gate.TakeNext(waits, &id, &record, &sends)) {
        CClientSocket *client = FindClient(id);
        if (!client)
            continue;
        routeClientMessage(client, record, sends);
        if (!m_gate.HasParked(id) && !m_heldClients.contains(id))
            client->ResumeReading();
    }
    // An answer that never comes must not hold the others up: its place is freed
    // when it falls due.
    const qint64 now = m_host->NowMs();
    const qint64 due = m_gate.HasParked() ? m_gate.NextDue() : -1;
    if (due >= 0)
        SetTimer(TimerAnswers, int(qBound(qint64(0), due - now, qint64(60000))));
    else
        KillTimer(TimerAnswers);
    // Nor the search for the exchange: past its bound a request is refused.
    const qint64 held = m_gate.OldestParkedAt([this](int clientId, const ServerMessage &r, qint64) {
        const CClientSocket *c = FindClient(clientId);
        return c && waitsForLine(c, r);
    });
    if (held >= 0)
        SetTimer(TimerHeldForLine, int(qBound(qint64(0), held + kHeldForLineMs - now, qint64(kHeldForLineMs))));
    else
        KillTimer(TimerHeldForLine);
}

void CServerCore::clearAnswersOwed()
{
    m_gate.ClearInFlight();
    admitWaiting();
}

void CServerCore::sentToExchange(CRequestGate::Request request)
{
    const qint64 now = m_host->NowMs();
    if (request.watched)
        SetTimer(TimerReply, request.answerMs);
    if (request.firstSentAt <= 0)
        request.firstSentAt = now;
    request.queued = m_link->LastQueued();
    m_gate.Sent(request.clientId, now + request.answerMs, request);
}

void CServerCore::sentToExchange(int clientId, int kind, const QByteArray &payload, int answerMs, bool watched,
                                 const CRequestGate::Sends &sends)
{
    CRequestGate::Request request{clientId, kind, payload, answerMs, watched};
    request.resends = sends.count - 1;
    request.sends = sends;
    sentToExchange(request);
}

void CServerCore::sendAgain()
{
    for (const CRequestGate::Request &r : m_gate.TakeHeld()) {
        if (!FindClient(r.clientId) || (m_reserved && r.clientId != m_reservingId))
            continue;
        if (SendPabxFrame(r.payload, r.clientId, r.kind) > 0)
            sentToExchange(r);
    }
}

bool CServerCore::takeResend(CClientSocket *client, const ServerMessage &record, const CRequestGate::Sends &sends)
{
    if (!Resendable(record) || !m_link->IsOpen() || (m_linkState != LinkFramed && m_linkState != LinkNotFramed)
        || (m_reserved && client->GetId() != m_reservingId))
        return false;
    QByteArray answer;
    const CRequestGate::Resend resend =
        m_gate.TakeResend(client->GetId(), PABX_FRAME_TEXT, record.Text(), sends, &answer);
    if (resend == CRequestGate::Resend::No)
        return false;
    // Not a request of its own: its first send told the data items and the monitors. A
    // copy that crossed its answer would set the server's copy of an item to a value
    // another client's later write has replaced on the exchange.
    if (resend == CRequestGate::Resend::Answered) {
        // It crossed its answer: answered again, never written after a later writer.
        for (int n = 0; n < sends.count; ++n)
            client->SendText(MSG_PABX_TEXT, answer);
        return true;
    }
    if (m_linkState == LinkNotFramed)
        enteringFrames();
    return true;
}

void CServerCore::noteClientText(CClientSocket *client, const ServerMessage &record)
{
    // What goes to the monitors is charged to its sender's allowance as type-5 texts
    // are. These are the client's own requests to the exchange (a whole receive sends
    // hundreds): they take only the spare half of the allowance, so the notices of the
    // transfer they belong to always find theirs; past it they still go to the
    // exchange, but not to the monitors, and nobody is cut off for them.
    const int type = record.type;
    const bool monitors = std::any_of(m_clients.begin(), m_clients.end(),
                                      [](const auto &c) { return c->GetMode() == CClientSocket::ModeMonitor; });
    const bool relay = type == MSG_MONITORED_TEXT && monitors
        && m_senders.TakeSpare(client->Sender(), CSenderAllowances::Records, NowMs(), programsOf(client->Sender()));
    if (type == MSG_TRACKED_TEXT)
        m_data.Dispatch(record.Text(), 0, client);
    if (relay)
        RelayRecordToMonitors(record);
}

void CServerCore::routeClientMessage(CClientSocket *client, const ServerMessage &record,
                                     const CRequestGate::Sends &sends)
{
    const int type = record.type;
    if (type == MSG_GOODBYE || client->Overrun())
        return;
    if (m_reserved && client->GetId() != m_reservingId) {
        for (int n = 0; n < sends.count; ++n)
            client->SendType(MSG_SERVER_BUSY);
        return;
    }
    // The line has seconds of work queued: nothing more is taken for it until it drains.
    if (needsExchange(type) && m_link->IsQueueFull()) {
        for (int n = 0; n < sends.count; ++n)
            client->SendType(MSG_SERVER_BUSY);
        return;
    }

    // What the server answers itself, in every state of the line.
    switch (type) {
    case MSG_SERVER_COMMAND:
    case MSG_MONITORED_COMMAND:
        AnswerServerCommand(client, record);
        return;
    case MSG_FILE_TRANSFER:
        m_files.ServeFile(client, record);
        return;
    case MSG_MONITOR_HELLO: {
        // Its poll's frames wait for the line to be framed (SendStatusFrame).
        if (!chargeIdentity(client))
            return;
        client->SetMode(CClientSocket::ModeMonitor);
        listFor(client->Sender());
        refreshListBox();
        client->SendText(MSG_MONITOR_HELLO, "OK");
        if (m_monitorCount == 0 || m_lamps.IsIdle())
            m_lamps.StartPoll();
        if (!client->SaidHello()) {
            client->SetSaidHello();
            ++m_monitorCount;
        }
        return;
    }
    default:
        break;
    }

    switch (type) {
    case MSG_RESERV_SERVER:
        // Not while the exchange is still looked for or called: the search would take
        // the line back.
        if (!lookingForExchange() && Reserve(client)) {
            const int id = client->GetId();
            renewLine(
                [this, id](bool had) {
                    CClientSocket *c = FindClient(id);
                    if (!had) {
                        // No line to pass through: the reservation is not granted.
                        if (m_reserved && m_reservingId == id) {
                            m_reserved = false;
                            m_reservingId = 0;
                        }
                        if (c)
                            c->SendText(MSG_RESERV_SERVER, "KO");
                        return;
                    }
                    m_link->SetMode(IPabxLinkControl::ModeRaw);
                    m_linkState = LinkRaw;
                    // The exchange's answers now go raw to the reserving client.
                    m_gate.ClearInFlight();
                    if (c)
                        c->SendText(MSG_RESERV_SERVER, "OK");
                    m_lamps.StopPoll();
                },
                client);
        } else {
            client->SendText(MSG_RESERV_SERVER, "KO");
        }
        return;
    case MSG_RELEASE_SERVER:
        if (Release(client)) {
            const int id = client->GetId();
            m_linkState = LinkNotFramed;
            renewLine(
                [this, id](bool had) {
                    // Released either way; without the line it is asked for again.
                    if (CClientSocket *c = FindClient(id))
                        c->SendText(MSG_RELEASE_SERVER, "OK");
                    if (had)
                        EnterFramedMode();
                },
                client);
        } else {
            client->SendText(MSG_RELEASE_SERVER, "KO");
        }
        return;
    case MSG_PABX_RAW: {
        const int count = record.DataLength();
        if (count <= 0)
            return;
        if (!m_link->IsOpen() || lookingForExchange())
            refuseForLine(client, sends.count);
        else
            m_link->SendRaw(reinterpret_cast<const unsigned char *>(record.payload.data()), count);
        return;
    }
    default:
        break;
    }

    if (!ForFrames(type)) {
        // Nothing a client asks of anyone (type 26, types without a meaning).
        if (m_linkState == LinkNotFramed)
            enteringFrames();
        return;
    }
    // Frames only for a framed exchange: not while it is looked for past the wait's
    // bound, passed through raw, or on a line that is not open.
    if (m_linkState != LinkFramed || !m_link->IsOpen()) {
        if (record.HasValidLength())
            refuseForLine(client, sends.count);
        return;
    }
    switch (type) {
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_MONITORED_TEXT: {
        // A resend that waited its turn behind what its client sent before.
        if (takeResend(client, record, sends))
            return;
        noteClientText(client, record);
        const QByteArray text = record.Text();
        // Setting the mode restarts the receiver: only when it is not framed already,
        // so a reply half received for another client is not thrown away.
        if (m_link->GetMode() != IPabxLinkControl::ModeFramed)
            m_link->SetMode(IPabxLinkControl::ModeFramed);
        if (SendPabxFrame(text, client->GetId(), PABX_FRAME_TEXT) > 0 && text != kExit)
            sentToExchange(client->GetId(), PABX_FRAME_TEXT, text, kAnswerMs, true, sends);
        return;
    }
    case MSG_PABX_QUERY:
        if (record.HasValidLength() && SendPabxFrame(record.Data(), client->GetId(), PABX_FRAME_DATA) > 0)
            sentToExchange(client->GetId(), PABX_FRAME_DATA, record.Data(), kAnswerMs, false, sends);
        return;
    case MSG_PABX_KIND7:
        if (record.HasValidLength())
            SendPabxFrame(record.Data(), client->GetId(), PABX_FRAME_KIND7);
        return;
    case MSG_BULK_DATA:
        if (record.HasValidLength() && SendPabxFrame(record.Data(), client->GetId(), PABX_FRAME_BULK) > 0)
            sentToExchange(client->GetId(), PABX_FRAME_BULK, record.Data(), kBulkAnswerMs, true, sends);
        return;
    default:
        return;
    }
}

void CServerCore::AnswerServerCommand(CClientSocket *client, const ServerMessage &record)
{
    const QByteArray text = record.Text();
    // Charged before anything is done: the record that goes past the allowance cuts
    // its client off, and a client cut off is neither served nor answered.
    const bool relay = record.type == MSG_MONITORED_COMMAND && chargeFanOut(client);
    const bool identity = text.mid(1, 4) == "IDCL";
    if (client->Overrun() || (identity && !chargeIdentity(client)))
        return;
    if (relay)
        RelayTextToMonitors(text);
    const QByteArray answer = m_data.Dispatch(text, 0, client);
    if (identity) {
        listFor(client->Sender());
        refreshListBox();
    }
    // A transfer notice past the allowance cut it off.
    if (client->Overrun())
        return;
    if (!answer.isEmpty())
        client->SendText(MSG_SERVER_COMMAND, answer);
}

void CServerCore::OnPabxFrame(const unsigned char *frame, int count)
{
    if (!frame || count < 2)
        return;
    const int kind = frame[0];
    const int identity = frame[1];
    // A frame for a client answers its oldest request (and the client's own resends
    // of it): another may go to the exchange.
    const bool answers = (kind == PABX_FRAME_TEXT || kind == PABX_FRAME_DATA || kind == PABX_FRAME_BULK)
        && identity != PABX_IDENTITY_ALL;
    const QByteArray text = kind == PABX_FRAME_TEXT ? FrameText(frame, count) : QByteArray();
    const int sends = answers ? m_gate.Answered(identity, kind, text, NowMs()) : 1;
    deliverPabxFrame(kind, identity, frame, count, sends, text);
    if (answers)
        admitWaiting();
}

void CServerCore::deliverPabxFrame(int kind, int identity, const unsigned char *frame, int count, int sends,
                                   const QByteArray &text)
{
    const unsigned char *payload = frame + 2;
    const int length = count - 2;
    const char *bytes = reinterpret_cast<const char *>(payload);

    switch (kind) {
    case PABX_FRAME_TEXT: {
        CClientSocket *client = FindClient(identity);
        if (!client)
            return;
        m_data.Dispatch(text, 1, client);
        // Once for each time the client sent what it answers.
        for (int n = 0; n < sends; ++n)
            client->SendText(MSG_PABX_TEXT, text);
        return;
    }
    case PABX_FRAME_STATUS:
        m_lamps.OnStatusAnswer(payload, length);
        return;
    case PABX_FRAME_DATA: {
        if (length >= 2 && payload[1] == 3)
            SendPabxFrame(QByteArray("\x01\x04", 2), identity, PABX_FRAME_DATA);
        for (const auto &client : m_clients) {
            if (client->GetMode() != CClientSocket::ModeConfig)
                continue;
            if (identity == PABX_IDENTITY_ALL)
                client->SendData(bytes, length, MSG_PABX_BROADCAST);
            else if (identity == client->GetId())
                client->SendData(bytes, length, MSG_PABX_QUERY);
        }
        return;
    }
    case PABX_FRAME_BULK:
        if (CClientSocket *client = FindClient(identity))
            client->ReassembleBulk(reinterpret_cast<const char *>(frame), count);
        return;
    default:
        return;
    }
}

bool CServerCore::BroadcastText(int mask, int type, const QByteArray &text)
{
    if (type >= 30)
        return false;
    for (const auto &client : m_clients) {
        if (Selected(*client, mask))
            client->SendText(type, text);
    }
    return true;
}

bool CServerCore::BroadcastType(int mask, int type)
{
    if (type >= 30)
        return false;
    for (const auto &client : m_clients) {
        if (Selected(*client, mask))
            client->SendType(type);
    }
    return true;
}

void CServerCore::RelayTextToMonitors(const QByteArray &text)
{
    for (const auto &client : m_clients) {
        if (client->GetMode() == CClientSocket::ModeMonitor)
            client->SendText(MSG_TRACKED_TEXT, text);
    }
}

void CServerCore::RelayRecordToMonitors(const ServerMessage &record)
{
    for (const auto &client : m_clients) {
        if (client->GetMode() == CClientSocket::ModeMonitor)
            client->Send(record);
    }
}

QByteArray CServerCore::clientKind(int mode)
{
    if (mode == CClientSocket::ModeConfig)
        return QByteArrayLiteral("CFG");
    if (mode == CClientSocket::ModeMonitor)
        return QByteArrayLiteral("LMP");
    return {};
}

QList<QByteArray> CServerCore::clientListTexts() const
{
    QList<QByteArray> texts;
    texts.append(QByteArrayLiteral("*INFO*CLIENTCONN*START#"));
    for (const auto &c : m_clients) {
        const int mode = c->GetMode();
        if (mode == CClientSocket::ModeConfig || mode == CClientSocket::ModeMonitor)
            texts.append('*' + clientKind(mode) + '*' + c->m_name + '*' + c->m_address + '*' + c->m_identity + '#');
    }
    texts.append(QByteArrayLiteral("*INFO*CLIENTCONN*END#"));
    return texts;
}

void CServerCore::SendClientList()
{
    // Never left out: each client gets the list as it stands when its turn comes.
    for (const auto &client : m_clients) {
        if (client->GetMode() != CClientSocket::ModeMonitor)
            client->SetListOwed(true);
    }
    sendClientListNow();
}

void CServerCore::sendClientListNow()
{
    const qint64 now = NowMs();
    QList<QByteArray> texts;
    qint64 next = -1;
    for (const auto &client : m_clients) {
        if (!client->ListOwed())
            continue;
        if (client->GetMode() == CClientSocket::ModeMonitor) {
            client->SetListOwed(false);
            continue;
        }
        const qint64 sentAt = client->ListSentAt();
        if (sentAt >= 0 && now - sentAt < kClientListMs) {
            const qint64 due = sentAt + kClientListMs;
            next = next < 0 ? due : qMin(next, due);
            continue;
        }
        if (texts.isEmpty())
            texts = clientListTexts();
        client->SetListOwed(false);
        client->SetListSentAt(now);
        client->SendList(MSG_INFO_FROM_SERVER, texts);
    }
    if (next >= 0)
        m_host->SetTimer(TimerClientList, int(next - now));
    else
        m_host->KillTimer(TimerClientList);
}

void CServerCore::SendTransferNotice(const QByteArray &address, int mode, const QByteArray &identity,
                                     const QByteArray &announcement)
{
    QByteArray what;
    QByteArray phase;
    if (announcement == "STARTTX" || announcement == "ENDTX")
        what = QByteArrayLiteral("CLIENTTX");
    else if (announcement == "STARTRX" || announcement == "ENDRX")
        what = QByteArrayLiteral("CLIENTRX");
    else
        return;
    phase = announcement.startsWith("START") ? QByteArrayLiteral("START") : QByteArrayLiteral("END");
    const QByteArray text = '*' + what + '*' + phase + '*' + address + '*' + clientKind(mode) + '*' + identity + '#';
    for (const auto &client : m_clients) {
        if (client->GetMode() != CClientSocket::ModeMonitor)
            client->SendText(MSG_INFO_FROM_SERVER, text);
    }
}
