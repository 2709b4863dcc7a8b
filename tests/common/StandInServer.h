#pragma once
// The common part of the tests' stand-ins for Veldmark2 on 127.0.0.1: it listens on a
// port of its own, takes one client at a time with low delay (as the real server's
// sockets do: without it a reply waits on the peer's delayed acknowledgement), cuts
// what arrives into whole 2060-byte records and sends records whole.
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class StandInServer : public QObject
{
public:
    StandInServer();
    quint16 Port() const { return m_server.serverPort(); }
    bool HasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    // The latest client's socket (null before the first).
    QTcpSocket *Client() const { return m_client; }

    void Send(const ServerMessage &record);
    // A record of the type with the payload as its data, or with a text.
    void SendRecord(int type, const QByteArray &payload);
    void SendText(int type, const QByteArray &text);
    void SendRaw(const QByteArray &bytes);
    void CloseClient();

    // A client sends this text as an unrouted record to learn that all it sent before
    // has arrived: it comes back at once as server information, after all that was sent
    // to the client before, and is not passed on to OnRecord.
    static constexpr char kRoundTrip[] = "*ROUNDTRIP#";

protected:
    // Each whole record, in order; an earlier client's last records (a goodbye) come too.
    virtual void OnRecord(const ServerMessage &record, const QByteArray &raw) = 0;
    // A new client replaced the earlier one.
    virtual void OnClient() {}

private:
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QHash<QTcpSocket *, ServerMessageReader> m_readers;
};

} // namespace testsupport
