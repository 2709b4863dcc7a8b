#include "server/TcpClientSocket.h"

#include "server/ServerCore.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

CTcpClientSocket::CTcpClientSocket(QTcpSocket *socket, CServerCore *core) : m_socket(socket), m_core(core)
{
    if (!m_socket)
        return;
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(qint64(kInputRecords) * ServerMessage::kRecordSize);
    connect(m_socket, &QTcpSocket::readyRead, this, &CTcpClientSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CTcpClientSocket::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &CTcpClientSocket::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
}

CTcpClientSocket::~CTcpClientSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

qint64 CTcpClientSocket::Unread() const
{
    return m_queuedBytes + (m_socket ? m_socket->bytesToWrite() : 0);
}

bool CTcpClientSocket::SentWholeRecord() const
{
    return m_gotRecord || (m_socket && m_reader.Partial() + m_socket->bytesAvailable() >= ServerMessage::kRecordSize);
}

QString CTcpClientSocket::PeerText() const
{
    if (!m_socket)
        return {};
    return m_socket->peerAddress().toString() + QLatin1Char(':') + QString::number(m_socket->peerPort());
}

bool CTcpClientSocket::SendRecord(const ServerMessage &message)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_overrun)
        return false;
    const QByteArray bytes = message.Encode();
    if (message.type == MSG_STATUS_BEGIN && Unread() + bytes.size() > kOutputBacklog)
        supersedeDumps();
    if (Unread() + bytes.size() > kOutputLimit) {
        // Nothing more for this client: the core cuts it off on its next pass.
        m_overrun = true;
        m_core->WatchConnections(0);
        return false;
    }
    m_queue.push_back({message.type, bytes});
    m_queuedBytes += bytes.size();
    // Out now rather than on the next pass of the event loop, which may repaint the
    // window first: the client is waiting for this record.
    pump();
    watchUnread();
    return true;
}

void CTcpClientSocket::pump()
{
    // Until the socket keeps a window of its own: a socket the system emptied says
    // nothing more (bytesWritten is not emitted again from within its handler).
    while (m_socket && !m_queue.empty()) {
        while (!m_queue.empty() && m_socket->bytesToWrite() < kSocketWindow) {
            const Queued &next = m_queue.front();
            if (m_socket->write(next.bytes) != next.bytes.size())
                return;
            m_queuedBytes -= next.bytes.size();
            m_queue.pop_front();
        }
        const qint64 before = m_socket->bytesToWrite();
        m_socket->flush();
        // The system took nothing, or the socket holds its window: it says when it can take more.
        if (m_socket->bytesToWrite() == before || m_socket->bytesToWrite() >= kSocketWindow)
            return;
    }
}

void CTcpClientSocket::supersedeDumps()
{
    // Records of the dump under way whose beginning already went out stay, so the
    // monitor sees it end; every later dump still queued whole goes.
    bool fromHere = false;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const int type = it->type;
        const bool dump = type == MSG_STATUS_BEGIN || type == MSG_STATUS_DEVICE || type == MSG_STATUS_END;
        if (type == MSG_STATUS_BEGIN) {
            fromHere = true;
            ++m_superseded;
        }
        if (fromHere && dump) {
            m_queuedBytes -= it->bytes.size();
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void CTcpClientSocket::watchUnread()
{
    // Only the peer's reading stops the clock: dumps superseded leave as much unread.
    if (Unread() <= kOutputBacklog)
        return;
    if (m_unreadSince < 0) {
        m_unreadSince = m_core->NowMs();
        m_core->WatchConnections();
    }
}

void CTcpClientSocket::onBytesWritten()
{
    pump();
    if (Unread() <= kOutputBacklog)
        m_unreadSince = -1;
    watchUnread();
    // Answers drained: records held back for the backlog are taken again.
    if (m_socket && Unread() <= kOutputBacklog && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void CTcpClientSocket::ShutDown()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    // What is queued goes to the system as far as it takes it now; input is dropped.
    // Nothing waits for the peer: one that leaves its records unread is cut off.
    pump();
    m_socket->flush();
    m_socket->readAll();
    if (m_socket->bytesToWrite() > 0 || !m_queue.empty()) {
        // Reset, not a FIN behind what the system still holds unsent: a peer that
        // reads nothing would never see that FIN, and the system would keep its
        // megabytes for minutes after the connection is gone.
        const linger reset{1, 0};
        if (m_socket->socketDescriptor() >= 0)
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        m_socket->abort();
    } else
        m_socket->disconnectFromHost();
    m_queue.clear();
    m_queuedBytes = 0;
}

void CTcpClientSocket::DropQueued()
{
    // The socket holds whole records only, so what is left there goes out uncut.
    m_queue.clear();
    m_queuedBytes = 0;
}

void CTcpClientSocket::ResumeReading()
{
    // Later, on the event loop: the core may be in the middle of this client's record.
    QMetaObject::invokeMethod(this, &CTcpClientSocket::onReadyRead, Qt::QueuedConnection);
}

void CTcpClientSocket::onReadyRead()
{
    if (m_reading)
        return;
    m_reading = true;
    ServerMessage record;
    while (m_socket && !IsClosed()) {
        if (m_core->HoldsRecordsOf(this) || Unread() > kOutputBacklog)
            break; // left in the socket until ResumeReading or the answers are drained
        if (!m_reader.Next(&record)) {
            const QByteArray bytes = m_socket->read(ServerMessage::kRecordSize - m_reader.Partial());
            if (bytes.isEmpty())
                break;
            m_reader.Append(bytes.constData(), bytes.size());
            continue;
        }
        m_gotRecord = true;
        QPointer<CTcpClientSocket> self(this);
        m_core->OnClientData(this, record);
        if (!self)
            return;
    }
    m_reading = false;
}

void CTcpClientSocket::onDisconnected()
{
    if (m_closePosted)
        return;
    m_closePosted = true;
    SetClosed();
    platform::PostAppMessage(m_core, CServerCore::WM_CLIENT_CLOSED);
}
