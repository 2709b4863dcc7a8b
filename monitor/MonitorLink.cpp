/*
 * Owns at most one socket to the server and turns what arrives on it into queued records. A socket
 * notice goes through OnReceive and ReadMessage to RouteRecord, which appends the record to one of
 * three queues and posts a notice to that queue's window; the window takes the record out later
 * with a Pop method. On the way in only the type byte and the text of a busy record are looked at.
 * Sending needs a live connection, so CreateAndConnect, or CreateSocket followed by Connect, comes
 * first.
 */
#include "monitor/MonitorLink.h"

#include "monitor/MonitorMessages.h"
#include "platform/core/AppMessage.h"
#include "platform/core/Codec.h"

CMonitorLink::CMonitorLink() = default;

CMonitorLink::~CMonitorLink()
{
    DeleteSocket();
    m_connected = false;
}

void CMonitorLink::DeleteSocket()
{
    if (!m_socket)
        return;
    // Closed before it is deleted; the cleared pointer makes a second call, such as the
    // destructor's after Close(), do nothing.
    m_socket->Close();
    delete m_socket;
    m_socket = nullptr;
}

bool CMonitorLink::CreateSocket()
{
    // The old socket goes first, as the pointer to it is about to be overwritten.
    DeleteSocket();
    m_serverReason.clear();
    m_socket = new CListeningSocket(this);
    return true;
}

bool CMonitorLink::CreateAndConnect(const QString &address, quint16 port)
{
    CreateSocket();
    if (!m_socket->Connect(address, port, kConnectTimeoutMs)) {
        DeleteSocket();
        m_connected = false;
        return false;
    }
    m_connected = true;
    return true;
}

bool CMonitorLink::Connect(const QString &address, quint16 port)
{
    m_serverReason.clear();
    if (!m_socket || !m_socket->Connect(address, port, kConnectTimeoutMs))
        return false;
    m_connected = true;
    return true;
}

bool CMonitorLink::Close()
{
    DeleteSocket();
    m_connected = false;
    return true;
}

bool CMonitorLink::IsConnected() const
{
    // The flag alone is not enough: the socket may be gone or may itself be no longer connected.
    return m_connected && m_socket && m_socket->IsConnected();
}

bool CMonitorLink::SendText(const QString &text, int type)
{
    // Nothing sent is never reported as sent.
    if (!IsConnected())
        return false;
    const QByteArray bytes = platform::toCp1252(text);
    // The size is counted in cp1252 bytes. A text that would fill the payload exactly is refused
    // too, which leaves at least one byte for the NUL that ends it.
    if (bytes.size() >= ServerMessage::kPayloadSize)
        return false;
    return m_socket->SendRecord(bytes.constData(), int(bytes.size()), type) == ServerMessage::kRecordSize;
}

void CMonitorLink::OnReceive(CListeningSocket *socket)
{
    // A notice from a socket that has since been replaced is ignored.
    if (socket == m_socket)
        ReadMessage();
}

void CMonitorLink::ReadMessage()
{
    // The socket gathers the stream into whole records; only those are routed.
    QByteArray record(ServerMessage::kRecordSize, '\0');
    if (m_socket->ReceiveRecord(record.data()) != ServerMessage::kRecordSize)
        return;
    RouteRecord(record);
}

void CMonitorLink::RouteRecord(const QByteArray &record)
{
    if (record.size() != ServerMessage::kRecordSize)
        return;
    // Read as unsigned, so a type byte of 128 or more does not turn negative and miss its case.
    const int type = static_cast<unsigned char>(record.at(ServerMessage::kTypeOffset));
    switch (type) {
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_SERVER_COMMAND:
    case MSG_MONITORED_TEXT:
    case MSG_MONITORED_COMMAND:
        // Queued before the notice is posted, so the record is there when the window answers it.
        m_replyQueue.append(record);
        platform::PostAppMessage(m_replyWindow, monitor::WM_REPLY_NOTICE, type);
        break;
    case MSG_SERVER_BUSY:
        // Kept apart from the queue, so the reason outlives ClearServerQueue. A busy record
        // without text leaves the earlier reason standing.
        if (const QByteArray why = ServerMessage::Decode(record.constData()).Text(); !why.isEmpty())
            m_serverReason = platform::fromCp1252(why);
        [[fallthrough]];
    case MSG_INFO_FROM_SERVER:
    case MSG_RESERV_SERVER:
    case MSG_RELEASE_SERVER:
    case MSG_MONITOR_HELLO:
    case MSG_GOODBYE:
    case MSG_PABX_DISCONNECT:
    case MSG_PABX_CONNECT:
    case MSG_NO_CONNECT: // the exchange stopped answering: the lamps no longer tell
        m_serverQueue.append(record);
        platform::PostAppMessage(m_serverWindow, monitor::WM_QUEUE_NOTICE, type);
        break;
    case MSG_STATUS_BEGIN:
    case MSG_STATUS_DEVICE:
    case MSG_STATUS_END:
        if (!m_statusAccepted)
            break;
        {
            // The lock ends with this block, before the notice is posted, so posting does not hold
            // up a reader of the queue.
            QMutexLocker lock(&m_statusLock);
            m_statusQueue.append(record);
        }
        platform::PostAppMessage(m_statusWindow, monitor::WM_QUEUE_NOTICE, type);
        break;
    default:
        // Server exit, raw data and unknown types mean nothing here.
        break;
    }
}

void CMonitorLink::OnSocketClose(int errorCode)
{
    // The socket object and the queues stay, so records that came before the close can still be
    // popped.
    m_connected = false;
    platform::PostAppMessage(m_serverWindow, monitor::WM_SERVER_CLOSED, errorCode);
}

bool CMonitorLink::PopText(QList<QByteArray> *queue, QString *text)
{
    if (queue->isEmpty())
        return false;
    // The record is removed even when text is null, which discards it unread.
    const QByteArray record = queue->takeFirst();
    if (text)
        *text = platform::fromCp1252Field(record.constData() + ServerMessage::kPayloadOffset,
                                          ServerMessage::kPayloadSize);
    return true;
}

bool CMonitorLink::PopRecord(QList<QByteArray> *queue, ServerMessage *record)
{
    if (queue->isEmpty())
        return false;
    const QByteArray bytes = queue->takeFirst();
    if (record)
        *record = ServerMessage::Decode(bytes.constData());
    return true;
}

bool CMonitorLink::PopReplyText(QString *text)
{
    return PopText(&m_replyQueue, text);
}

bool CMonitorLink::PopServerText(QString *text)
{
    // Shares its queue with PopServerMessage: a record taken by one is gone for the other.
    return PopText(&m_serverQueue, text);
}

bool CMonitorLink::PopServerMessage(ServerMessage *record)
{
    return PopRecord(&m_serverQueue, record);
}

void CMonitorLink::ClearServerQueue()
{
    m_serverQueue.clear();
}

bool CMonitorLink::PopStatusRecord(ServerMessage *record)
{
    // One lock spans the check for an empty queue and the removal, so no other reader can take the
    // record in between.
    QMutexLocker lock(&m_statusLock);
    return PopRecord(&m_statusQueue, record);
}

int CMonitorLink::GetStatusCount() const
{
    QMutexLocker lock(&m_statusLock);
    return int(m_statusQueue.size());
}
