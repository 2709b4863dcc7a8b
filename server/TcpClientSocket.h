#pragma once
// A client connection over TCP: whole 2060-byte records in and out, however TCP
// splits or joins them; a closed connection is posted to the core (WM_APP+1).
// Records are taken one at a time, and not at all while the core holds this client's
// records back or while the client leaves its answers unread: TCP then slows the
// sender down, and nothing the client sent is dropped.
// What goes out is bounded: the system's send buffer is kept small, a window of
// records waits in the socket and the rest in the connection's own queue, where a
// newer status dump takes the place of older ones the monitor has not read yet and a
// newer client list the place of one not yet begun. What the peer has not taken counts
// wherever it waits, in the system too. A client that leaves more than kOutputBacklog
// unread (a monitor: any record) is watched by the core, which cuts it off after a
// while, or at once past kOutputLimit or when all clients together hold too much.
#include "server/ClientSocket.h"

#include <QList>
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
    // The system's send buffer for the peer (SO_SNDBUF; the system doubles it for its
    // own bookkeeping): small, so a slow peer's backlog waits where it is counted and
    // superseded rather than in megabytes of the system's.
    static constexpr int kSystemSendBuffer = 64 * 1024;

    // Takes over the connected socket; peerAddress: where it came from, as the accept
    // said it (a socket the peer reset at once no longer says it itself).
    CTcpClientSocket(QTcpSocket *socket, CServerCore *core, const QString &peerAddress = {});
    ~CTcpClientSocket() override;

    bool SendRecord(const ServerMessage &message) override;
    bool SendList(int type, const QList<QByteArray> &texts) override;
    void ShutDown() override;
    void DropQueued() override;
    void CutOff() override;
    void ResetWhenClosed() override { m_reset = true; }
    void ResumeReading() override;

    // A monitor: since when the oldest record its peer has not taken was queued.
    qint64 UnreadSince() const override;
    qint64 Unread() const override;
    qint64 Queued() const override;
    bool Overrun() const override { return m_overrun; }
    bool SentWholeRecord() const override;
    int SupersededDumps() const override { return m_superseded; }
    QString PeerText() const override;
    QString PeerAddress() const override;

private:
    QString m_peerAddress;
    // A record, or a list whose records are made as they go out (next: the first text
    // not yet sent). at: when it was queued (CServerCore::NowMs).
    struct Entry {
        int type = 0;
        QByteArray bytes;
        qint64 at = 0;
        QList<QByteArray> texts;
        qsizetype next = 0;
    };
    // Where a record handed to the socket ends in the stream, and when it was queued.
    struct Mark {
        qint64 end;
        qint64 at;
    };
    // Neither read nor written once closed (by the peer or by a reset).
    bool isOpen() const;
    // Connected and not cut off: records may still be queued.
    bool canSend() const;
    // Queues entry (bytes long) and sends what the socket takes; past kOutputLimit
    // unread the client is cut off instead.
    bool enqueue(Entry entry, qint64 bytes);
    // ShutDown's part while the socket is open: what it takes goes out, then a close
    // (a reset when something is left unsent).
    void closeSocket();
    void onReadyRead();
    void onDisconnected();
    void onBytesWritten();
    // Hands queued records to the socket while it holds less than its window.
    void pump();
    // The monitor has not read the dumps queued since the one under way: the new one
    // takes their place.
    void supersedeDumps();
    void watchUnread();
    // Bytes the system holds for the peer, sent or not, that the peer has not taken.
    qint64 systemHeld() const;
    // Bytes of the stream the peer has taken so far.
    qint64 taken() const;
    // Notes what the peer took since the last look.
    void noteTaken();
    // Tells the core how much this connection holds now (CServerCore::BacklogChanged).
    void report();
    void overrun();

    QPointer<QTcpSocket> m_socket;
    CServerCore *m_core;
    ServerMessageReader m_reader;
    std::deque<Entry> m_queue;
    // Bytes of the records queued; of them, those of lists (shared with other clients).
    qint64 m_queuedBytes = 0;
    qint64 m_sharedBytes = 0;
    qint64 m_reported = 0;
    // Bytes handed to the socket since the connection came, the records among them the
    // peer may not have taken yet, and when it last took some.
    qint64 m_written = 0;
    std::deque<Mark> m_marks;
    qint64 m_taken = 0;
    qint64 m_takenAt = 0;
    qint64 m_unreadSince = -1;
    int m_superseded = 0;
    bool m_overrun = false;
    bool m_reset = false;
    bool m_gotRecord = false;
    bool m_closePosted = false;
    bool m_reading = false;
};
