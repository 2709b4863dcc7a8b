#pragma once
// A client connection over TCP: whole 2060-byte records in and out, however TCP
// splits or joins them; a closed connection is posted to the core (WM_APP+1).
// Records are taken one at a time, and not at all while the core holds this client's
// records back or while the client leaves its answers unread: TCP then slows the
// sender down, and nothing the client sent is dropped.
// What goes out is bounded: a window of it in the socket, the rest queued here, where
// a newer status dump takes the place of older ones the monitor has not read yet.
// A client that leaves more than kOutputBacklog unread is watched by the core, which
// cuts it off after a while, or at once past kOutputLimit.
#include "server/ClientSocket.h"

#include <QObject>
#include <QPointer>
#include <deque>

class QTcpSocket;
class CServerCore;

class CTcpClientSocket : public QObject, public CClientSocket
{
    Q_OBJECT
public:
    // Bytes the connection buffers on each side before it stops taking records.
    static constexpr int kInputRecords = 16;
    static constexpr qint64 kOutputBacklog = 256 * 1024;
    // Bytes handed to the socket at a time; the rest waits in the queue.
    static constexpr qint64 kSocketWindow = 64 * 1024;
    // Unread bytes past which nothing more is queued and the client is cut off.
    static constexpr qint64 kOutputLimit = 4 * 1024 * 1024;

    // Takes over the connected socket.
    CTcpClientSocket(QTcpSocket *socket, CServerCore *core);
    ~CTcpClientSocket() override;

    bool SendRecord(const ServerMessage &message) override;
    void ShutDown() override;
    void DropQueued() override;
    void ResumeReading() override;

    qint64 UnreadSince() const override { return m_unreadSince; }
    qint64 Unread() const override;
    bool Overrun() const override { return m_overrun; }
    bool SentWholeRecord() const override;
    int SupersededDumps() const override { return m_superseded; }
    QString PeerText() const override;

private:
    struct Queued {
        int type;
        QByteArray bytes;
    };
    void onReadyRead();
    void onDisconnected();
    void onBytesWritten();
    // Hands queued records to the socket while it holds less than its window.
    void pump();
    // The monitor has not read the dumps queued since the one under way: the new one
    // takes their place.
    void supersedeDumps();
    void watchUnread();

    QPointer<QTcpSocket> m_socket;
    CServerCore *m_core;
    ServerMessageReader m_reader;
    std::deque<Queued> m_queue;
    qint64 m_queuedBytes = 0;
    qint64 m_unreadSince = -1;
    int m_superseded = 0;
    bool m_overrun = false;
    bool m_gotRecord = false;
    bool m_closePosted = false;
    bool m_reading = false;
};
