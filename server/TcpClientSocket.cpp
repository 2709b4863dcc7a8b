#include "server/TcpClientSocket.h"

#include "server/ServerCore.h"

#include <QTcpSocket>

CTcpClientSocket::CTcpClientSocket(QTcpSocket *socket, CServerCore *core) : m_socket(socket), m_core(core)
{
    if (!m_socket)
        return;
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(qint64(kInputRecords) * ServerMessage::kRecordSize);
    connect(m_socket, &QTcpSocket::readyRead, this, &CTcpClientSocket::onReadyRead);
    // Answers drained: records held back for the backlog are taken again.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket && m_socket->bytesToWrite() <= kOutputBacklog && m_socket->bytesAvailable() > 0)
            onReadyRead();
    });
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

bool CTcpClientSocket::SendRecord(const ServerMessage &message)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray bytes = message.Encode();
    if (m_socket->write(bytes) != bytes.size())
        return false;
    // Out now rather than on the next pass of the event loop, which may repaint the
    // window first: the client is waiting for this record.
    m_socket->flush();
    return true;
}

void CTcpClientSocket::ShutDown()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    // What is queued goes to the system as far as it takes it now; input is dropped.
    // Nothing waits for the peer: one that leaves its records unread is cut off.
    m_socket->flush();
    m_socket->readAll();
    if (m_socket->bytesToWrite() > 0)
        m_socket->abort();
    else
        m_socket->disconnectFromHost();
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
        if (m_core->HoldsRecordsOf(this) || m_socket->bytesToWrite() > kOutputBacklog)
            break; // left in the socket until ResumeReading or the answers are drained
        if (!m_reader.Next(&record)) {
            const QByteArray bytes = m_socket->read(ServerMessage::kRecordSize - m_reader.Partial());
            if (bytes.isEmpty())
                break;
            m_reader.Append(bytes.constData(), bytes.size());
            continue;
        }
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
