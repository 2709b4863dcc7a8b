#include "server/TcpClientSocket.h"

#include "server/ServerCore.h"

#include <QTcpSocket>

CTcpClientSocket::CTcpClientSocket(QTcpSocket *socket, CServerCore *core) : m_socket(socket), m_core(core)
{
    if (!m_socket)
        return;
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &CTcpClientSocket::onReadyRead);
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
    // What is still queued goes out before the connection closes; input is dropped.
    m_socket->flush();
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(1000);
    m_socket->readAll();
}

void CTcpClientSocket::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    m_reader.Append(bytes.constData(), bytes.size());
    ServerMessage record;
    while (!IsClosed() && m_reader.Next(&record))
        m_core->OnClientData(this, record);
}

void CTcpClientSocket::onDisconnected()
{
    if (m_closePosted)
        return;
    m_closePosted = true;
    SetClosed();
    platform::PostAppMessage(m_core, CServerCore::WM_CLIENT_CLOSED);
}
