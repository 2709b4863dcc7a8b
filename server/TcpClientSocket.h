#pragma once
// A client connection over TCP: whole 2060-byte records in and out, however TCP
// splits or joins them; a closed connection is posted to the core (WM_APP+1).
// Records are taken one at a time, and not at all while the core holds this client's
// records back or while the client leaves its answers unread: TCP then slows the
// sender down, and nothing the client sent is dropped.
#include "server/ClientSocket.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;
class CServerCore;

class CTcpClientSocket : public QObject, public CClientSocket
{
    Q_OBJECT
public:
    // Bytes the connection buffers on each side before it stops taking records.
    static constexpr int kInputRecords = 16;
    static constexpr qint64 kOutputBacklog = 256 * 1024;

    // Takes over the connected socket.
    CTcpClientSocket(QTcpSocket *socket, CServerCore *core);
    ~CTcpClientSocket() override;

    bool SendRecord(const ServerMessage &message) override;
    void ShutDown() override;
    void ResumeReading() override;

private:
    void onReadyRead();
    void onDisconnected();

    QPointer<QTcpSocket> m_socket;
    CServerCore *m_core;
    ServerMessageReader m_reader;
    bool m_closePosted = false;
    bool m_reading = false;
};
