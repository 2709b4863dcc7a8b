/*
 * Plays the server's end of the link for a test: it listens on loopback, cuts each connection's
 * bytes into records and hands them to OnRecord. Everything sent goes to the newest connection,
 * through SendRaw.
 */
#include "tests/common/StandInServer.h"

namespace testsupport {

StandInServer::StandInServer()
{
    // Port 0 lets the system pick a free one.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_client = s;
            // Readers are keyed by socket pointer, so a reused address must not inherit a partial
            // record.
            m_readers[s].Clear();
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            OnClient();
        }
    });
}

void StandInServer::Send(const ServerMessage &record)
{
    SendRaw(record.Encode());
}

void StandInServer::SendRecord(int type, const QByteArray &payload)
{
    // A payload MakeData refuses is not sent.
    ServerMessage m;
    if (ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m))
        Send(m);
}

void StandInServer::SendText(int type, const QByteArray &text)
{
    ServerMessage m;
    if (ServerMessage::MakeText(type, text, &m))
        Send(m);
}

void StandInServer::SendRaw(const QByteArray &bytes)
{
    // Without a client the bytes are dropped.
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void StandInServer::CloseClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

void StandInServer::onReadyRead(QTcpSocket *socket)
{
    ServerMessageReader &reader = m_readers[socket];
    const QByteArray bytes = socket->readAll();
    reader.Append(bytes.constData(), bytes.size());
    QByteArray raw(ServerMessage::kRecordSize, '\0');
    // One and a half records give one pass; the half waits in the reader for the next readyRead.
    while (reader.NextRaw(raw.data())) {
        const ServerMessage m = ServerMessage::Decode(raw.constData());
        // Answered in turn, after OnRecord has run for the records before it.
        if (m.type == MSG_UNROUTED && m.Text() == kRoundTrip)
            SendText(MSG_INFO_FROM_SERVER, kRoundTrip);
        else
            OnRecord(m, raw);
    }
}

} // namespace testsupport
