#include "server/ServerCore.h"

#include "platform/core/Locale.h"
#include "platform/core/Codec.h"
#include "platform/core/MessageBox.h"
#include "server/SavedElsewhere.h"
#include "platform/core/Profile.h"
#include "server/TcpClientSocket.h"

#include <QDir>
#include <QHash>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kProfileProgram = QStringLiteral("Veldmark2");
const QString kSection = QStringLiteral("CONFIGURATION");

// The system's error for why the port cannot be listened on, asked again with a
// plain socket as the listener binds it (Qt's message names no system error); 0 when
// that bind succeeds (the port was freed meanwhile).
int bindFailure(quint16 port)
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
    return error;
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

bool CServerCore::ReadItems()
{
    if (m_itemsRead)
        return m_readFailure.isEmpty();
    m_itemsRead = true;
    m_data.SetOwner(this);
    const QString path = QDir::toNativeSeparators(m_data.FilePath());
    const CDataServer::LoadResult read = m_data.Read(&m_loadError);
    if (read == CDataServer::LoadUnreadable) {
        m_readFailure = CLocale::Tr(QStringLiteral("Impossibile leggere i dati del server da %1: %2. Veldmark2 non si "
                                                   "avvia, perché non potrebbe salvare le modifiche dei client."))
                            .arg(path, m_loadError);
        m_host->Log(m_readFailure);
        return false;
    }
    // What a save cut off before its rename left: taken, or set aside; said either way
    // (in the language of the moment: the notice is said again after a change).
    const QString taken = m_data.TakenSave();
    const QStringList setAside = m_data.SetAside();
    const bool damaged = read == CDataServer::LoadDamaged;
    const int whole = m_data.WholeRecords();
    const auto damageText = [path, whole] {
        return CLocale::Tr(QStringLiteral("Il file dei dati del server %1 era danneggiato: letti %2 record interi."))
            .arg(path)
            .arg(whole);
    };
    if (damaged && !m_data.IsLoaded()) {
        // A damaged file that cannot be kept aside would be lost at the first save: the
        // server does not start, as for a file it cannot read.
        m_readFailure = damageText() + QLatin1Char(' ')
            + CLocale::Tr(QStringLiteral("Non è stato possibile copiarlo: %1.")).arg(m_loadError) + QLatin1Char(' ')
            + CLocale::Tr(QStringLiteral("Veldmark2 non si avvia, perché non potrebbe salvare le modifiche dei "
                                         "client."));
        m_host->Log(m_readFailure);
        return false;
    }
    const QString copy = damaged ? QDir::toNativeSeparators(m_data.DamagedCopy()) : QString();
    const auto damageLines = [taken, setAside, copy, damageText] {
        QStringList said;
        if (!taken.isEmpty())
            said.append(CLocale::Tr(QStringLiteral("Il salvataggio più recente dei dati del server, interrotto prima "
                                                   "di finire, è stato ripreso da %1."))
                            .arg(QDir::toNativeSeparators(taken)));
        for (const QString &aside : setAside)
            said.append(CLocale::Tr(QStringLiteral("Un salvataggio dei dati del server non concluso è stato messo "
                                                   "da parte in %1."))
                            .arg(QDir::toNativeSeparators(aside)));
        if (!copy.isEmpty())
            said.append(damageText() + QLatin1Char(' ')
                        + CLocale::Tr(QStringLiteral("Una copia del file è in %1.")).arg(copy));
        return said;
    };
    // The folder at the data folder's path holds no data file, and the last save for it
    // went to the folder renamed under the server: said, with the way back.
    if (const QString savedIn = server::SavedElsewhereAtStart(m_data.FilePath(), read != CDataServer::LoadMissing);
        !savedIn.isEmpty()) {
        m_elsewhereNotice = [file = m_data.FilePath(), savedIn] { return server::SavedElsewhereText(file, savedIn); };
        m_host->Log(m_elsewhereNotice());
    }
    const QStringList said = damageLines();
    if (!said.isEmpty()) {
        m_damageNotice = [damageLines] { return damageLines().join(QLatin1Char('\n')); };
        for (const QString &line : std::as_const(said))
            m_host->Log(line);
        // What was read is written back whole, so the next start finds the file sound.
        if (read == CDataServer::LoadDamaged)
            saveItems(false);
        showNotices();
        m_host->Alert();
    }
    return true;
}

bool CServerCore::Initialize()
{
    // Before any client can connect and before the search's box opens (whose event
    // loop serves the clients and a signal's close): nothing reads, sets or saves an
    // item before it holds the file's value.
    if (!ReadItems())
        return false;
    if (m_damageNotice || m_elsewhereNotice) {
        showNotices(); // read before the window was there
        m_host->Alert();
    }
    m_files.ReadFolderLimitSetting();
    const bool listening = Listen();
    m_host->SetTimer(TimerSave, 600000);
    m_linkState = LinkSearching;
    m_link->SetMode(IPabxLinkControl::ModeText);
    StartSearch();
    // Once the start has run: the box holds nothing of it up.
    if (!listening)
        platform::MessageBox(ListenFailure(), CLocale::Tr(QStringLiteral("Veldmark2")),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return true;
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
    if (m_listener->listen(QHostAddress::Any, quint16(port))) {
        // Accepted here rather than by the listener: the accept says where a connection
        // came from even when its peer has reset it already, which the socket itself
        // no longer tells.
        m_listener->pauseAccepting();
        auto *incoming = new QSocketNotifier(m_listener->socketDescriptor(), QSocketNotifier::Read, m_listener);
        QObject::connect(incoming, &QSocketNotifier::activated, this, [this, incoming] { acceptPending(incoming); });
        if (m_listenFailure) {
            m_listenFailure = nullptr;
            showNotices();
        }
        return true;
    }
    // Without a listening socket the server runs on, without clients: it says so on
    // standard error and in its window, with the port and the system's reason.
    const int error = bindFailure(quint16(port));
    const QString reason = error ? QString::fromLocal8Bit(std::strerror(error)) : m_listener->errorString();
    const QString file = profile.fileName();
    if (error == EACCES && port < 1024) // no program holds it: the right to bind it is missing
        m_listenFailure = [port, reason, file] {
            return CLocale::Tr(QStringLiteral("Veldmark2 non può accettare client sulla porta TCP %1: %2. Le porte "
                                              "sotto 1024 si aprono solo con il diritto di farlo (utente root o "
                                              "CAP_NET_BIND_SERVICE): scegliere una porta da 1024 in su, CHANNELAS "
                                              "in %3."))
                .arg(port)
                .arg(reason, file);
        };
    else
        m_listenFailure = [port, reason, file] {
            return CLocale::Tr(QStringLiteral("Veldmark2 non può accettare client sulla porta TCP %1: %2. Chiudere "
                                              "il programma che la usa o scegliere un'altra porta, CHANNELAS in %3."))
                .arg(port)
                .arg(reason, file);
        };
    m_host->Log(m_listenFailure());
    showNotices();
    return false;
}

void CServerCore::acceptPending(QSocketNotifier *incoming)
{
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(int(m_listener->socketDescriptor()), reinterpret_cast<sockaddr *>(&from), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: asked again a little later rather than
                // at once, which would only fail again.
                incoming->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, incoming, [incoming] { incoming->setEnabled(true); });
            }
            return;
        }
        // One host whether it comes in over IPv4 or as an IPv4-mapped IPv6 address.
        const QHostAddress peer(reinterpret_cast<const sockaddr *>(&from));
        bool v4 = false;
        const quint32 ipv4 = peer.toIPv4Address(&v4);
        const QString address = v4 ? QHostAddress(ipv4).toString() : peer.toString();
        auto *socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            ::close(fd);
            continue;
        }
        AddClient(std::make_unique<CTcpClientSocket>(socket, this, address));
    }
}

quint16 CServerCore::ListeningPort() const
{
    return m_listener && m_listener->isListening() ? m_listener->serverPort() : 0;
}

bool CServerCore::saveItems(bool closing)
{
    QString reason;
    m_saveTriedAt = NowMs();
    // Items never loaded would replace the file with empty values.
    if (!m_data.IsLoaded()) {
        reason = CLocale::Tr(QStringLiteral("il file non è stato letto all'avvio (%1)")).arg(m_loadError);
    } else if (const platform::Saved saved = m_data.Save(); !saved) {
        reason = saved.Reason().isEmpty() ? QStringLiteral("?") : saved.Reason();
    } else if (saved.What() == platform::Saved::Kind::FolderNotSynced) {
        // Saved: nothing to try again and no failure to show; the log says it, once
        // until a save reaches the disk whole.
        if (!m_folderNotSynced)
            m_host->Log(saved.Text(m_data.FilePath()));
        m_folderNotSynced = true;
    } else {
        m_folderNotSynced = false;
    }
    const QString path = QDir::toNativeSeparators(m_data.FilePath());
    if (reason.isEmpty()) {
        // The folder renamed: the file went with it, and the user is told where it is.
        if (const QString movedTo = m_data.MovedTo(); movedTo != m_savedElsewhere) {
            m_savedElsewhere = movedTo;
            server::NoteSavedElsewhere(m_data.FilePath(), movedTo);
            m_movedNotice = nullptr;
            if (!movedTo.isEmpty()) {
                m_movedNotice = [path, now = QDir::toNativeSeparators(movedTo)] {
                    return CLocale::Tr(QStringLiteral("La cartella dei dati è stata spostata: i dati del server "
                                                      "previsti in %1 sono salvati in %2."))
                        .arg(path, now);
                };
                m_host->Log(m_movedNotice());
            } else if (!m_saveFailing) { // else said below
                m_host->Log(CLocale::Tr(QStringLiteral("Dati del server salvati di nuovo in %1.")).arg(path));
            }
            showNotices();
        }
        m_saveRetryMs = 0;
        if (m_saveFailing) {
            m_saveFailing = false;
            m_saveNotice = nullptr;
            showNotices();
            m_host->Log(CLocale::Tr(QStringLiteral("Dati del server salvati di nuovo in %1.")).arg(path));
        }
        return true;
    }
    // A folder put in the place of the one held is said in the server's words, which
    // follow a change of language as the rest of the notice does.
    const bool replaced = reason == m_data.FolderReplaced();
    const auto saveFailure = [this, path, reason, replaced] {
        const QString now = replaced ? m_data.FolderReplaced() : QString();
        return CLocale::Tr(QStringLiteral("Impossibile salvare i dati del server in %1: %2"))
            .arg(path, now.isEmpty() ? reason : now);
    };
    const QString text = saveFailure();
    if (closing) {
        m_host->Log(text);
        m_host->Alert();
        platform::MessageBox(text, CLocale::Tr(QStringLiteral("Veldmark2")), platform::MB_OK | platform::MB_ICONSTOP);
        return false;
    }
    if (!m_saveFailing) {
        // Once until a save succeeds again, not at every try.
        m_saveFailing = true;
        m_host->Log(text);
        m_saveNotice = saveFailure;
        showNotices();
        m_host->Alert();
    }
    // What was acknowledged is not on disk: tried again soon, less often while it fails.
    if (m_data.IsLoaded()) {
        m_saveRetryMs = m_saveRetryMs == 0 ? kSaveRetryFirstMs : qMin(m_saveRetryMs * 2, kSaveRetryMaxMs);
        m_saveSoon = true;
        m_host->SetTimer(TimerSaveSoon, m_saveRetryMs);
    }
    return false;
}

void CServerCore::showNotices()
{
    QStringList lines;
    for (const NoticeText *notice : {&m_listenFailure, &m_damageNotice, &m_elsewhereNotice, &m_refusalNotice,
                                     &m_saveNotice, &m_movedNotice, &m_noPabxNotice}) {
        if (*notice)
            lines.append((*notice)());
    }
    m_host->ShowNotice(lines.join(QLatin1Char('\n')));
}

bool CServerCore::Shutdown()
{
    // The question first: while it is open the clients are served, and what they set
    // meanwhile is in the save that follows.
    if (!m_clients.empty()) {
        const QString text = QStringLiteral("%1 %2").arg(int(m_clients.size())).arg(
            CLocale::Tr(QStringLiteral("utenti connessi! Vuoi chiudere ugualmente il server?")));
        // Enter answers no: keys meant for another program never end the server. A
        // signal while the box is open ends its loop (the box reads no) and has
        // decided already.
        const int answer =
            platform::MessageBox(text, CLocale::Tr(QStringLiteral("Veldmark2")),
                                 platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
        if (answer == platform::IDNO && !m_closeConfirmed)
            return false;
    }
    // From here no client is answered any more (a failed save's box runs a loop of its
    // own): what is saved is what they were last told.
    m_closing = true;
    m_closingSaveFailed = !saveItems(true);
    // What waited for the line is not sent any more, and nothing the server planned
    // goes on: the server is closing.
    cancelWait();
    for (int id : {int(TimerReply), int(TimerSave), int(TimerNextPort), int(TimerIdentify), int(TimerReopen),
                   int(TimerAnswers), int(TimerConnections), int(TimerClientList), int(TimerSaveSoon),
                   int(TimerSenderLists), int(CLampEngine::TimerDumpPause)})
        m_host->KillTimer(id);
    m_lamps.StopPoll();
    const bool frames = leaveRawForClosing() && m_link->IsOpen();
    for (const auto &client : m_clients) {
        client->SendFinal(ServerMessage::Empty(MSG_SERVER_EXIT));
        if (frames)
            SendPabxFrame(QByteArrayLiteral("*EXIT#"), client->GetId(), PABX_FRAME_TEXT);
    }
    // The goodbyes are a few bytes each: the server waits until they are on the line,
    // not a whole second, and never long whatever the line does.
    m_link->WaitUntilSent(kGoodbyeWaitMs);
    m_link->Stop();
    return true;
}

void CServerCore::SaveWaiting()
{
    if (m_closing || !m_saveSoon)
        return;
    m_host->KillTimer(TimerSaveSoon);
    m_saveSoon = false;
    saveItems(false);
}

bool CServerCore::leaveRawForClosing()
{
    // A release or the reserving client's leaving may have begun its end already.
    if (m_linkState != LinkRaw && m_link->GetMode() != IPabxLinkControl::ModeRaw)
        return true;
    m_reserved = false;
    m_reservingId = 0;
    if (!m_link->IsOpen())
        return false;
    // As a release: the pause with the line held, then the line started afresh and the
    // switch to frames. An exchange still in what the client left it in (its debug
    // console, a download) never answers "OK", and hears no frame.
    m_host->WaitUntil(kReleasePauseMs, [] { return false; });
    if (!m_link->Renew())
        return false;
    EnterFramedMode();
    m_host->WaitUntil(kAnswerMs, [this] { return m_linkState == LinkFramed; });
    return m_linkState == LinkFramed;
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
    // Taken now: a socket the peer closed no longer says where it came from.
    QString sender = client->PeerAddress();
    if (sender.isEmpty())
        sender = QStringLiteral("#%1").arg(++m_connections);
    client->SetSender(sender);
    if (const qint64 until = m_senders.BarredUntil(sender, NowMs()); until >= 0) {
        // Said in the log once, when the address was barred.
        ServerMessage busy = ServerMessage::Empty(MSG_SERVER_BUSY);
        ServerMessage::MakeText(
            MSG_SERVER_BUSY,
            platform::toCp1252(CLocale::Tr(QStringLiteral("Il server rifiuta le connessioni da questo indirizzo per "
                                                          "altri %1 s: troppi avvisi per gli altri client."))
                                   .arg((until - NowMs() + 999) / 1000)),
            &busy);
        client->SendFinal(busy);
        client->ShutDown();
        return false;
    }
    int id = allocateId();
    if (id == 0)
        id = makeRoomFor(*client);
    if (id == 0) {
        // Said once until an id is free again, however many knock meanwhile.
        if (!m_refusing) {
            m_refusing = true;
            m_refusalNotice = [] {
                return CLocale::Tr(QStringLiteral("Tutti i %1 collegamenti dei client sono occupati: le nuove "
                                                  "connessioni sono rifiutate."))
                    .arg(kMaxClientId);
            };
            m_host->Log(m_refusalNotice());
            showNotices();
        }
        client->SendType(MSG_SERVER_BUSY);
        client->ShutDown();
        return false;
    }
    client->SetId(id);
    client->SetMode(CClientSocket::ModeNew);
    client->SetAcceptedAt(NowMs());
    client->SetHeardAt(NowMs());
    const bool watch = !client->SentWholeRecord();
    m_clients.push_back(std::move(client));
    if (watch)
        WatchConnections();
    return true;
}

int CServerCore::makeRoomFor(const CClientSocket &newcomer)
{
    QString why;
    CClientSocket *victim = evictionVictim(newcomer, &why);
    if (!victim)
        return 0;
    const bool listed = isListed(*victim);
    QString who = clientLabel(victim);
    if (who != victim->PeerText())
        who += QStringLiteral(" (%1)").arg(victim->PeerText());
    m_host->Log(
        CLocale::Tr(QStringLiteral("Client %1 disconnesso per far posto a un nuovo client: %2.")).arg(who, why));
    // The busy record carries why, in the server's language.
    ServerMessage busy = ServerMessage::Empty(MSG_SERVER_BUSY);
    ServerMessage::MakeText(
        MSG_SERVER_BUSY,
        platform::toCp1252(CLocale::Tr(QStringLiteral("Il server ha chiuso questa connessione per far posto "
                                                      "a un nuovo client: tutti i %1 collegamenti sono occupati."))
                               .arg(kMaxClientId)),
        &busy);
    victim->SendFinal(busy);
    RemoveClient(victim);
    // The list its leaving sends is the newcomer's doing.
    if (listed)
        listFor(newcomer.Sender());
    refreshListBox();
    // Its id comes round again only after the others, as any id that came free.
    return allocateId();
}

CClientSocket *CServerCore::evictionVictim(const CClientSocket &newcomer, QString *why) const
{
    // The oldest connection that has not sent a whole record yet gives its place; not
    // one that came moments ago, whose first record may still be on its way.
    const qint64 now = NowMs();
    CClientSocket *victim = nullptr;
    for (const auto &c : m_clients) {
        if (!c->IsClosed() && !c->SentWholeRecord() && now - c->AcceptedAt() >= kNewcomerGraceMs
            && (!victim || c->AcceptedAt() < victim->AcceptedAt()))
            victim = c.get();
    }
    if (victim) {
        *why = CLocale::Tr(QStringLiteral("non ha inviato nulla in %1 s")).arg((now - victim->AcceptedAt()) / 1000);
        return victim;
    }
    // Then the ids are shared fairly among the addresses connected, the newcomer's
    // counted: a newcomer within its address's share takes the place of a connection
    // that may go of the address most beyond its share, one that has sent nothing yet
    // first (a newcomer past the share waits behind those within theirs), else the
    // quietest.
    QHash<QString, int> held;
    for (const auto &c : m_clients)
        ++held[c->Sender()];
    const QString own = newcomer.Sender();
    ++held[own];
    const int addresses = int(held.size());
    const int share = (kMaxClientId + addresses - 1) / addresses;
    if (held.value(own) > share)
        return nullptr;
    QList<QString> over;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() > share)
            over.append(it.key());
    }
    std::sort(over.begin(), over.end(), [&](const QString &a, const QString &b) {
        return held.value(a) != held.value(b) ? held.value(a) > held.value(b) : a < b;
    });
    for (const QString &address : std::as_const(over)) {
        for (const auto &c : m_clients) {
            if (c->IsClosed() || c->Sender() != address || !mayEvict(*c))
                continue;
            const bool silent = !c->SentWholeRecord();
            const bool victimSilent = victim && !victim->SentWholeRecord();
            if (!victim || (silent && !victimSilent) || (silent == victimSilent && c->HeardAt() < victim->HeardAt()))
                victim = c.get();
        }
        if (victim) {
            *why = CLocale::Tr(QStringLiteral("il suo indirizzo ha %1 dei %2 collegamenti, oltre la sua parte di %3"))
                       .arg(held.value(address))
                       .arg(kMaxClientId)
                       .arg(share);
            return victim;
        }
    }
    return nullptr;
}

bool CServerCore::mayEvict(const CClientSocket &client) const
{
    const int id = client.GetId();
    if ((m_reserved && id == m_reservingId) || m_gate.InFlight(id) > 0 || m_gate.HasParked(id)
        || m_heldClients.contains(id) || m_files.IsReading(id) || m_files.IsWriting(id))
        return false;
    if (client.AskedAt() >= 0 && NowMs() - client.AskedAt() < kLateAnswerMs)
        return false;
    return std::none_of(m_deferred.begin(), m_deferred.end(), [id](const Deferred &d) { return d.clientId == id; });
}

void CServerCore::BacklogChanged(qint64 change)
{
    m_backlog += change;
    m_backlogPeak = qMax(m_backlogPeak, m_backlog);
    if (m_backlog > kTotalBacklog && !m_trimming)
        trimBacklog();
}

void CServerCore::trimBacklog()
{
    // Called from within a client's sending, perhaps in the middle of a broadcast: the
    // clients cut off drop their queues now and are removed on the watch's next pass.
    m_trimming = true;
    while (m_backlog > kTotalBacklog) {
        CClientSocket *largest = nullptr;
        for (const auto &c : m_clients) {
            if (!c->Overrun() && c->Queued() > 0 && (!largest || c->Queued() > largest->Queued()))
                largest = c.get();
        }
        if (!largest)
            break;
        m_host->Log(CLocale::Tr(QStringLiteral("Client %1 disconnesso: %2 KB in attesa, oltre il limite di %3 MB per "
                                               "tutti i client."))
                        .arg(clientLabel(largest))
                        .arg(largest->Queued() / 1024)
                        .arg(kTotalBacklog / (1024 * 1024)));
        m_trimmed.insert(largest->GetId());
        largest->CutOff();
    }
    m_trimming = false;
    WatchConnections(0);
}

bool CServerCore::chargeFanOut(CClientSocket *client)
{
    if (client->Overrun())
        return false;
    const CSenderAllowances::Result result =
        m_senders.Take(client->Sender(), CSenderAllowances::Records, NowMs(), true, programsOf(client->Sender()));
    if (result == CSenderAllowances::Taken)
        return true;
    // Barred by another of its connections: this one's records are not repeated.
    if (result == CSenderAllowances::PastIt)
        cutOffForNotices(client, kFanOutPerMinute);
    return false;
}

bool CServerCore::chargeIdentity(CClientSocket *client)
{
    if (client->Overrun())
        return false;
    if (client->TakeIdentity(NowMs(), kListBurst, kListPerMinute))
        return true;
    m_senders.Bar(client->Sender(), NowMs());
    cutOffForNotices(client, kListPerMinute);
    return false;
}

void CServerCore::cutOffForNotices(CClientSocket *client, int perMinute)
{
    m_host->Log(CLocale::Tr(QStringLiteral("Client %1 disconnesso: troppi avvisi per gli altri client (più di %2 al "
                                           "minuto)."))
                    .arg(clientLabel(client))
                    .arg(perMinute));
    logBarred(client->Sender());
    // The peer is told why (a program shows it rather than a server that closed), then
    // nothing more goes to it; the watch removes it without a word of its own.
    ServerMessage busy = ServerMessage::Empty(MSG_SERVER_BUSY);
    ServerMessage::MakeText(
        MSG_SERVER_BUSY,
        platform::toCp1252(CLocale::Tr(QStringLiteral("Il server ha chiuso questa connessione: troppi avvisi per gli "
                                                      "altri client da questo indirizzo, rifiutato per %1 s."))
                               .arg(kSenderBarMs / 1000)),
        &busy);
    client->SendFinal(busy);
    client->ShutDown();
    m_trimmed.insert(client->GetId());
    client->CutOff();
}

void CServerCore::listFor(const QString &sender)
{
    // A list every reader is owed already, or one without readers, costs nothing more.
    const bool adds = std::any_of(m_clients.begin(), m_clients.end(), [](const auto &c) {
        return c->GetMode() != CClientSocket::ModeMonitor && !c->ListOwed();
    });
    if (!adds) {
        SendClientList();
        return;
    }
    const qint64 now = NowMs();
    if (m_senders.Take(sender, CSenderAllowances::Lists, now, false, 1, listCost()) == CSenderAllowances::Taken) {
        // The list as it stands now: whatever waited is in it.
        m_listsOwedBy.clear();
        m_host->KillTimer(TimerSenderLists);
        SendClientList();
        return;
    }
    m_listsOwedBy.insert(sender);
    sendListsOwed();
}

void CServerCore::sendListsOwed()
{
    const qint64 now = NowMs();
    qint64 next = -1;
    const int cost = listCost();
    for (const QString &sender : std::as_const(m_listsOwedBy)) {
        const qint64 wait = m_senders.WaitFor(sender, CSenderAllowances::Lists, now, 1, cost);
        if (wait == 0
            && m_senders.Take(sender, CSenderAllowances::Lists, now, false, 1, cost) == CSenderAllowances::Taken) {
            m_listsOwedBy.clear();
            m_host->KillTimer(TimerSenderLists);
            SendClientList();
            return;
        }
        next = next < 0 ? qMax<qint64>(wait, 1) : qMin(next, qMax<qint64>(wait, 1));
    }
    if (next >= 0)
        m_host->SetTimer(TimerSenderLists, int(qMin<qint64>(next, kSenderBarMs)));
    else
        m_host->KillTimer(TimerSenderLists);
}

int CServerCore::listCost() const
{
    const auto rows = std::count_if(m_clients.begin(), m_clients.end(), [](const auto &c) { return isListed(*c); });
    return qMax(1, int((rows + kListRows - 1) / kListRows));
}

int CServerCore::programsOf(const QString &sender) const
{
    const auto programs = std::count_if(m_clients.begin(), m_clients.end(), [&sender](const auto &c) {
        return !c->IsClosed() && !c->Overrun() && isListed(*c) && c->Sender() == sender;
    });
    return int(qMin<qint64>(programs, kMostPrograms));
}

void CServerCore::logBarred(const QString &sender)
{
    m_host->Log(CLocale::Tr(QStringLiteral("Troppi avvisi per gli altri client da %1: le sue nuove connessioni sono "
                                           "rifiutate per %2 s."))
                    .arg(sender)
                    .arg(kSenderBarMs / 1000));
}

bool CServerCore::isListed(const CClientSocket &client)
{
    return client.GetMode() == CClientSocket::ModeConfig || client.GetMode() == CClientSocket::ModeMonitor;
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
    QStringList listed;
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
        if (stuck && !m_trimmed.remove(client->GetId())) {
            m_host->Log(
                CLocale::Tr(QStringLiteral(
                                "Client %1 disconnesso: %2 KB non letti da %3 s, %4 stati delle lampade sostituiti."))
                    .arg(clientLabel(client))
                    .arg(client->Unread() / 1024)
                    .arg(since >= 0 ? (now - since) / 1000 : 0)
                    .arg(client->SupersededDumps()));
        }
        if (isListed(*client))
            listed.append(client->Sender());
        removed = true;
        // Neither kind reads what is left for it: its connection is reset.
        client->ResetWhenClosed();
        RemoveClient(client);
        // Removing the client that reserved the line starts a wait: the rest after it.
        if (m_waiting) {
            watch = true;
            break;
        }
    }
    for (const QString &sender : std::as_const(listed))
        listFor(sender);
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
            const QString sender = client->Sender();
            RemoveClient(client.get());
            listFor(sender);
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
    m_trimmed.remove(client->GetId());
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
    // What the allocator kept of the queues that went returns to the system.
    if (m_backlogPeak - m_backlog >= kReturnMemoryBytes) {
        m_backlogPeak = m_backlog;
        m_host->ReturnFreeMemory();
    }
    if (m_refusing && ClientCount() < kMaxClientId) {
        m_refusing = false;
        m_refusalNotice = nullptr;
        showNotices();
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
    if (!client)
        return;
    // A monitor saying the start and the end of a dump the server sent it: the
    // server's own pace, however many monitors an address runs. Never cut off or
    // barred for; repeated while the spare half of the address's allowance has room
    // for the start and its end (a reader counts each start until its end, so both go
    // or neither), which keeps what the others get bounded.
    const bool start = announcement == "STARTRX";
    if (client->GetMode() == CClientSocket::ModeMonitor && (start || announcement == "ENDRX")
        && client->TakeDumpSaid(start)) {
        if (client->Overrun())
            return;
        bool relay = false;
        if (start) {
            relay = m_senders.TakeSpare(client->Sender(), CSenderAllowances::Records, NowMs(),
                                        programsOf(client->Sender()), 2);
            client->SetDumpStartRelayed(relay);
        } else {
            relay = client->DumpStartRelayed();
            client->SetDumpStartRelayed(false);
        }
        if (relay)
            SendTransferNotice(client->m_address, client->GetMode(), client->m_identity, announcement);
        return;
    }
    if (chargeFanOut(client))
        SendTransferNotice(client->m_address, client->GetMode(), client->m_identity, announcement);
}

void CServerCore::OnItemsChanged()
{
    if (m_closing)
        return;
    // While saves fail, a new change is tried at once, a second after the last try at
    // the soonest: space that came back is found then, not at the end of the backoff.
    if (m_saveFailing && m_data.IsLoaded()) {
        m_saveSoon = true;
        const qint64 wait = m_saveTriedAt + kSaveRetryFirstMs - NowMs();
        m_host->SetTimer(TimerSaveSoon, int(qBound(qint64(0), wait, qint64(kSaveRetryFirstMs))));
        return;
    }
    // One write for the changes that come meanwhile; armed once, not pushed back by
    // each, so a stream of sets is written every few seconds too.
    if (m_saveSoon)
        return;
    m_saveSoon = true;
    m_host->SetTimer(TimerSaveSoon, m_saveDelayMs);
}

void CServerCore::OnAppMessage(int message, qintptr, qintptr)
{
    if (message == WM_CLIENT_CLOSED)
        OnClientClosed();
}

// ---- timers and the lamp engine's host ----

void CServerCore::OnTimer(int id)
{
    if (m_closing)
        return;
    if (id != TimerSave)
        m_host->KillTimer(id);
    if (id == TimerLinkWait) {
        if (m_waiting)
            endWait();
        return;
    }
    // While the line is waited for, an expiry is handled after the wait, as a timer
    // message would be that arrived meanwhile; killing or arming the timer first drops it.
    if (m_waiting && id != TimerSave && id != TimerSaveSoon && id != CLampEngine::TimerDumpPause) {
        defer(0, id, [this, id] { OnTimer(id); });
        return;
    }
    switch (id) {
    case TimerReply:
        m_switchPending = false;
        replyWatchdog();
        break;
    case TimerSave:
        saveItems(false);
        break;
    case TimerSaveSoon:
        m_saveSoon = false;
        saveItems(false);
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
    case TimerHeldForLine:
        admitWaiting();
        break;
    case TimerConnections:
        m_watchDue = -1;
        checkConnections();
        break;
    case TimerClientList:
        sendClientListNow();
        break;
    case TimerSenderLists:
        sendListsOwed();
        break;
    default:
        m_lamps.OnTimer(id);
        break;
    }
}

void CServerCore::SendStatusFrame(const QByteArray &payload)
{
    // The exchange hears frames only in framed mode: the poll switches it first, as a
    // client's text does, and asks again on its own timer (or when "OK" comes). One
    // still looked for, or passing raw bytes to a client, is asked once it is framed.
    if (lookingForExchange() || m_linkState == LinkRaw)
        return;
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
        if (CClientSocket *client = FindClient(id)) {
            client->DumpSent(message.type);
            client->SendRecord(message);
        }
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

