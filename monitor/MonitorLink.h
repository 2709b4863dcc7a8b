#pragma once
// The monitor's connection to the server: whole records in, sorted by type into
// the reply, server and status queues, each with a window told by a posted
// message; and the monitor's few text commands out.
#include "wire/ListeningSocket.h"
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class CMonitorLink : public CListeningSocketOwner
{
public:
    static constexpr int kConnectTimeoutMs = 5000;

    CMonitorLink();
    ~CMonitorLink() override;
    CMonitorLink(const CMonitorLink &) = delete;
    CMonitorLink &operator=(const CMonitorLink &) = delete;

    // A new socket connected to the server; false (no socket kept) when it fails.
    bool CreateAndConnect(const QString &address, quint16 port);
    // A new socket, not yet connected.
    bool CreateSocket();
    // Connects the current socket; on failure the socket is kept.
    bool Connect(const QString &address, quint16 port);
    bool Close();
    bool IsConnected() const;
    bool HasSocket() const { return m_socket != nullptr; }
    CListeningSocket *GetSocket() const { return m_socket; }

    // Sends the text as one record of this type. False while not connected, for a
    // text of 2048 characters or more, or when the connection refuses the record.
    bool SendText(const QString &text, int type);

    void SetReplyWindow(QObject *window) { m_replyWindow = window; }
    void SetServerWindow(QObject *window) { m_serverWindow = window; }
    void SetStatusWindow(QObject *window) { m_statusWindow = window; }
    QObject *GetReplyWindow() const { return m_replyWindow; }
    QObject *GetServerWindow() const { return m_serverWindow; }
    QObject *GetStatusWindow() const { return m_statusWindow; }

    void SetMonitorRegistered(bool v) { m_monitorRegistered = v; }
    bool IsMonitorRegistered() const { return m_monitorRegistered; }
    // While false, status-dump records are dropped on arrival.
    void SetStatusAccepted(bool v) { m_statusAccepted = v; }
    bool IsStatusAccepted() const { return m_statusAccepted; }

    // The oldest record of a queue, removed; false when the queue is empty. The
    // text is the payload up to its first NUL.
    bool PopReplyText(QString *text);
    bool PopServerText(QString *text);
    bool PopServerMessage(ServerMessage *record);
    void ClearServerQueue();
    // What the server said as it refused or closed this connection (the text of its
    // busy record), empty when it said nothing; forgotten when a connection begins.
    QString ServerReason() const { return m_serverReason; }
    bool PopStatusRecord(ServerMessage *record);
    int GetStatusCount() const;
    int GetReplyCount() const { return int(m_replyQueue.size()); }
    int GetServerCount() const { return int(m_serverQueue.size()); }

    // Socket notifications.
    void OnReceive(CListeningSocket *socket) override;
    void OnSocketClose(int errorCode) override;
    // Sorts one whole received record (2060 bytes) into its queue and tells its window.
    void RouteRecord(const QByteArray &record);

private:
    void ReadMessage();
    void DeleteSocket();
    static bool PopText(QList<QByteArray> *queue, QString *text);
    static bool PopRecord(QList<QByteArray> *queue, ServerMessage *record);

    mutable QMutex m_statusLock;
    bool m_statusAccepted = false;
    bool m_monitorRegistered = false;
    bool m_connected = false;
    QString m_serverReason;
    QList<QByteArray> m_replyQueue;
    QList<QByteArray> m_serverQueue;
    QList<QByteArray> m_statusQueue;
    QPointer<QObject> m_replyWindow;
    QPointer<QObject> m_serverWindow;
    QPointer<QObject> m_statusWindow;
    CListeningSocket *m_socket = nullptr;
};
