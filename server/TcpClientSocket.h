#pragma once
// A client connection over TCP: whole 2060-byte records in and out, however TCP
// splits or joins them; a closed connection is posted to the core (WM_APP+1).
#include "server/ClientSocket.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;
class CServerCore;

class CTcpClientSocket : public QObject, public CClientSocket
{
    Q_OBJECT
public:
    // Takes over the connected socket.
    CTcpClientSocket(QTcpSocket *socket, CServerCore *core);
    ~CTcpClientSocket() override;

    bool SendRecord(const ServerMessage &message) override;
    void ShutDown() override;

private:
    void onReadyRead();
    void onDisconnected();

    QPointer<QTcpSocket> m_socket;
    CServerCore *m_core;
    ServerMessageReader m_reader;
    bool m_closePosted = false;
};
