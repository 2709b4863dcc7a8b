#include "server/ServerCore.h"

#include "platform/core/Locale.h"
#include "platform/core/Codec.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "server/TcpClientSocket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kProfileProgram = QStringLiteral("Veldmark2");
const QString kSection = QStringLiteral("CONFIGURATION");

// The system's own words for why the port cannot be listened on, asked again with a
// plain socket as the listener binds it (Qt's message names no system error);
// fallback when that bind succeeds (the port was freed meanwhile).
QString bindFailureReason(quint16 port, const QString &fallback)
{
    int error = 0;
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const int on = 1;
        const int off = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0 || ::listen(fd, 1) != 0)
            error = errno;
        ::close(fd);
    }
    return error ? QString::fromLocal8Bit(std::strerror(error)) : fallback;
}
} // namespace

CServerCore::CServerCore(IPabxLinkControl *link, IServerHost *host)
    : m_link(link), m_host(host), m_lamps(this), m_files(CFileService::DefaultFolder())
{
    m_data.SetOwner(this);
}

CServerCore::~CServerCore()
{
    CloseClients();
}

// ---- start-up and shutdown ----

void CServerCore::Initialize()
{
    m_files.ReadFolderLimitSetting();
    const bool listening = Listen();
    m_linkState = LinkSearching;
    m_link->SetMode(IPabxLinkControl::ModeText);
    m_data.SetOwner(this);
    StartSearch();
    m_data.Load();
    m_host->SetTimer(TimerSave, 600000);
    // Once the start has run: the box holds nothing of it up.
    if (!listening)
        platform::MessageBox(m_listenFailure, CLocale::Tr(QStringLiteral("Veldmark2")),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

bool CServerCore::Listen()
{
    platform::Profile profile(kProfileProgram);
    int port = profile.GetProfileInt(kSection, QStringLiteral("CHANNELAS"), 0);
    if (port <= 0 || port > 65535) {
        port = kDefaultPort;
        profile.WriteProfileInt(kSection, QStringLiteral("CHANNELAS"), port);
    }
    delete m_listener;
    m_listener = new QTcpServer(this);
    QObject::connect(m_listener, &QTcpServer::newConnection, this, [this] {
        while (m_listener->hasPendingConnections()) {
            QTcpSocket *socket = m_listener->nextPendingConnection();
            AddClient(std::make_unique<CTcpClientSocket>(socket, this));
        }
    });
    if (m_listener->listen(QHostAddress::Any, quint16(port))) {
        m_listenFailure.clear();
        return true;
    }
    // Without a listening socket the server runs on, without clients: it says so on
    // standard error and in its window, with the port and the system's reason.
    m_listenFailure =
        CLocale::Tr(QStringLiteral("Veldmark2 non può accettare client sulla porta TCP %1: %2. Chiudere il "
                                   "programma che la usa o scegliere un'altra porta (CHANNELAS nel profilo)."))
            .arg(port)
            .arg(bindFailureReason(quint16(port), m_listener->errorString()));
    m_host->Log(m_listenFailure);
    m_host->ShowNotice(m_listenFailure);
    return false;
}

quint16 CServerCore::ListeningPort() const
{
    return m_listener && m_listener->isListening() ? m_listener->serverPort() : 0;
}

bool CServerCore::Shutdown()
{
    m_data.Save();
    if (!m_clients.empty()) {
        const QString text = QStringLiteral("%1 %2").arg(int(m_clients.size())).arg(
            CLocale::Tr(QStringLiteral("utenti connessi! Vuoi chiudere ugualmente il server?")));
        const int answer = platform::MessageBox(text, CLocale::Tr(QStringLiteral("Veldmark2")),
                                                platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
        if (answer == platform::IDNO)
            return false;
    }
    for (const auto &client : m_clients) {
        client->SendType(MSG_SERVER_EXIT);
        if (m_link->IsOpen())
            SendPabxFrame(QByteArrayLiteral("*EXIT#"), client->GetId(), PABX_FRAME_TEXT);
    }
    // What waited for the line is not sent any more: the server is closing.
    cancelWait();
    // The goodbyes are a few bytes each: the server waits until they are on the line,
    // not a whole second, and never long whatever the line does.
    m_link->WaitUntilSent(kGoodbyeWaitMs);
    m_link->Stop();
    for (int id : {int(TimerReply), int(TimerSave), int(TimerNextPort), int(TimerIdentify), int(TimerReopen),
                   int(TimerAnswers), int(TimerConnections)})
        m_host->KillTimer(id);
    m_lamps.StopPoll();
    return true;
}

void CServerCore::CloseClients()
{
    // No connection is waited for: each gets what it takes at once (CClientSocket::ShutDown).
    std::vector<std::unique_ptr<CClientSocket>> clients;
    clients.swap(m_clients);
    for (auto &client : clients) {
        m_files.ForgetClient(client->GetId());
        client->ShutDown();
    }
    clients.clear();
    delete m_listener;
    m_listener = nullptr;
}

// ---- clients ----

int CServerCore::allocateId()
{
    // Ids go on from the last one given; one still in use is skipped, and after 254
    // they start again at 1, so a frame's identity byte names one client, never all.
    for (int tries = 0; tries < kMaxClientId; ++tries) {
        const int id = m_nextId;
        m_nextId = m_nextId % kMaxClientId + 1;
        if (!FindClient(id))
            return id;
    }
    return 0;
}

bool CServerCore::AddClient(std::unique_ptr<CClientSocket> client)
{
    if (!client)
        return false;
    m_host->FlashLamp(LampClientRx);
    const int id = allocateId();
    if (id == 0) {
        // Said once until an id is free again, however many knock meanwhile.
        if (!m_refusing) {
            m_refusing = true;
            const QString text = CLocale::Tr(QStringLiteral("Tutti i %1 collegamenti dei client sono occupati: le "
                                                            "nuove connessioni sono rifiutate."))
                                     .arg(kMaxClientId);
            m_host->Log(text);
            m_host->ShowNotice(text);
        }
        client->SendType(MSG_SERVER_BUSY);
        client->ShutDown();
        return false;
    }
    client->SetId(id);
    client->SetMode(CClientSocket::ModeNew);
    client->SetAcceptedAt(NowMs());
    const bool watch = !client->SentWholeRecord();
    m_clients.push_back(std::move(client));
    if (watch)
        WatchConnections();
    return true;
}

void CServerCore::WatchConnections(int ms)
{
    const qint64 due = NowMs() + ms;
    if (m_watchDue >= 0 && m_watchDue <= due)
        return;
    m_watchDue = due;
    m_host->SetTimer(TimerConnections, ms);
}

QString CServerCore::clientLabel(const CClientSocket *client) const
{
    QString label = platform::fromCp1252(client->m_name);
    if (!client->m_address.isEmpty())
        label += (label.isEmpty() ? QString() : QStringLiteral(" ")) + platform::fromCp1252(client->m_address);
    return label.isEmpty() ? client->PeerText() : label;
}

void CServerCore::checkConnections()
{
    const qint64 now = NowMs();
    bool listed = false;
    bool removed = false;
    bool watch = false;
    for (size_t i = 0; i < m_clients.size();) {
        CClientSocket *client = m_clients[i].get();
        const qint64 since = client->UnreadSince();
        const bool stuck = client->Overrun() || (since >= 0 && now - since >= kUnreadMs);
        const bool silent = !client->SentWholeRecord() && now - client->AcceptedAt() >= kFirstRecordMs;
        if (client->IsClosed() || (!stuck && !silent)) {
            watch = watch || !client->SentWholeRecord() || since >= 0;
            ++i;
            continue;
        }
        if (stuck) {
            m_host->Log(
                CLocale::Tr(QStringLiteral(
                                "Client %1 disconnesso: %2 KB non letti da %3 s, %4 stati delle lampade sostituiti."))
                    .arg(clientLabel(client))
                    .arg(client->Unread() / 1024)
                    .arg(since >= 0 ? (now - since) / 1000 : 0)
                    .arg(client->SupersededDumps()));
        }
        const int mode = client->GetMode();
        listed = listed || mode == CClientSocket::ModeConfig || mode == CClientSocket::ModeMonitor;
        removed = true;
        RemoveClient(client);
        // Removing the client that reserved the line starts a wait: the rest after it.
        if (m_waiting) {
            watch = true;
            break;
        }
    }
    if (listed)
        SendClientList();
    if (removed)
        refreshListBox();
    if (watch)
        WatchConnections();
}

CClientSocket *CServerCore::FindClient(int id) const
{
    for (const auto &client : m_clients) {
        if (client->GetId() == id)
            return client.get();
    }
    return nullptr;
}

void CServerCore::OnClientClosed()
{
    // Removing the client that reserved the line reopens the port: not in the middle
    // of another wait.
    if (m_waiting) {
        defer(0, 0, [this] { OnClientClosed(); });
        return;
    }
    for (const auto &client : m_clients) {
        if (client->IsClosed()) {
            RemoveClient(client.get());
            SendClientList();
            refreshListBox();
            return;
        }
    }
}

void CServerCore::endReservationToFramed()
{
    m_reserved = false;
    m_reservingId = 0;
    // As a release would: the link leaves raw pass-through, so others are served again.
    if (m_linkState == LinkRaw && m_link->IsOpen()) {
        m_linkState = LinkNotFramed;
        renewLine([this](bool had) {
            if (had)
                EnterFramedMode();
        });
    }
}

void CServerCore::RemoveClient(CClientSocket *client)
{
    if (!client)
        return;
    if (m_reserved && client->GetId() == m_reservingId)
        endReservationToFramed();
    const bool wasMonitor = client->SaidHello();
    m_files.ForgetClient(client->GetId());
    m_gate.Forget(client->GetId());
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->get() == client) {
            std::unique_ptr<CClientSocket> owned = std::move(*it);
            m_clients.erase(it);
            owned->ShutDown();
            break;
        }
    }
    if (wasMonitor && m_monitorCount > 0 && --m_monitorCount == 0) {
        // Never a status frame into the raw stream of a download.
        if (m_linkState == LinkFramed)
            m_lamps.StopForLastMonitor();
        else
            m_lamps.StopPoll();
    }
    if (m_refusing && ClientCount() < kMaxClientId) {
        m_refusing = false;
        m_host->ShowNotice(QString());
        m_host->Log(CLocale::Tr(QStringLiteral("Collegamenti dei client di nuovo disponibili.")));
    }
    // What it awaited no longer counts: others' turns come sooner.
    admitWaiting();
}

QStringList CServerCore::ClientListBoxLines() const
{
    QStringList lines;
    for (const auto &client : m_clients) {
        const QByteArray &shown = client->m_name.isEmpty() ? client->m_address : client->m_name;
        lines.append(platform::fromCp1252(shown) + QStringLiteral("  ") + platform::fromCp1252(client->m_identity));
    }
    return lines;
}

void CServerCore::refreshListBox()
{
    m_host->RefreshClientListBox(ClientListBoxLines());
}

void CServerCore::OnClientDetailsChanged()
{
    refreshListBox();
}

void CServerCore::OnTransferNotice(CClientSocket *client, const QByteArray &announcement)
{
    if (client)
        SendTransferNotice(client->m_address, client->GetMode(), client->m_identity, announcement);
}

void CServerCore::OnAppMessage(int message, qintptr, qintptr)
{
    if (message == WM_CLIENT_CLOSED)
        OnClientClosed();
}

// ---- timers and the lamp engine's host ----

void CServerCore::OnTimer(int id)
{
    if (id != TimerSave)
        m_host->KillTimer(id);
    if (id == TimerLinkWait) {
        if (m_waiting)
            endWait();
        return;
    }
    // While the line is waited for, an expiry is handled after the wait, as a timer
    // message would be that arrived meanwhile; killing or arming the timer first drops it.
    if (m_waiting && id != TimerSave && id != CLampEngine::TimerDumpPause) {
        defer(0, id, [this, id] { OnTimer(id); });
        return;
    }
    switch (id) {
    case TimerReply:
        m_switchPending = false;
        replyWatchdog();
        break;
    case TimerSave:
        m_data.Save();
        break;
    case TimerNextPort:
        nextPortTimeout();
        break;
    case TimerIdentify:
        identifyTimeout();
        break;
    case TimerReopen:
        retryOpen();
        break;
    case TimerAnswers:
        admitWaiting();
        break;
    case TimerConnections:
        m_watchDue = -1;
        checkConnections();
        break;
    default:
        m_lamps.OnTimer(id);
        break;
    }
}

void CServerCore::SendStatusFrame(const QByteArray &payload)
{
    // The exchange hears frames only in framed mode: the poll switches it first, as a
    // client's text does, and asks again on its own timer (or when "OK" comes).
    if (m_linkState == LinkNotFramed) {
        if (m_link->IsOpen() && !m_switchPending)
            EnterFramedMode();
        return;
    }
    SendPabxFrame(payload, PABX_IDENTITY_ALL, PABX_FRAME_STATUS);
}

void CServerCore::SetTimer(int id, int ms)
{
    KillTimer(id);
    m_host->SetTimer(id, ms);
}

void CServerCore::KillTimer(int id)
{
    if (id == TimerReply)
        m_switchPending = false;
    m_host->KillTimer(id);
    for (auto it = m_deferred.begin(); it != m_deferred.end();) {
        if (it->timerId == id)
            it = m_deferred.erase(it);
        else
            ++it;
    }
}

void CServerCore::OpenDump()
{
    // The monitors connected now get the whole dump; what else goes to them waits
    // behind it, so they see it in the order it was sent.
    m_dumpRecipients.clear();
    for (const auto &client : m_clients) {
        if (client->GetMode() == CClientSocket::ModeMonitor) {
            m_dumpRecipients.append(client->GetId());
            client->Hold();
        }
    }
}

void CServerCore::SendToMonitors(const ServerMessage &message)
{
    for (int id : std::as_const(m_dumpRecipients)) {
        if (CClientSocket *client = FindClient(id))
            client->SendRecord(message);
    }
}

void CServerCore::CloseDump()
{
    const QList<int> recipients = std::exchange(m_dumpRecipients, {});
    for (int id : recipients) {
        if (CClientSocket *client = FindClient(id))
            client->Release();
    }
}

void CServerCore::BroadcastNoConnect()
{
    BroadcastText(CClientSocket::ModeMonitor, MSG_NO_CONNECT, QByteArrayLiteral("NO_CONNECT"));
}

