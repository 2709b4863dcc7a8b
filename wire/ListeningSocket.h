#pragma once
// The client's connection to the server: whole ServerMessage records out, and whole
// records in, however TCP splits or joins them. Events go to an owner interface.
#include "wire/ServerMessage.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

class CListeningSocket;

// The session object that drives the socket (the client's server link).
class CListeningSocketOwner
{
public:
    virtual ~CListeningSocketOwner() = default;
    // One whole record is ready: read it with ReceiveRecord.
    virtual void OnReceive(CListeningSocket *socket) = 0;
    // The records that arrived together were offered, in the same wake-up: what they
    // call for can be done now. The owner may close or drop the socket here.
    virtual void OnReceiveDone() {}
    // The connection is gone. errorCode is 0 for an orderly close by the peer, else a
    // Winsock-style code (10054 reset, 10053 aborted, 10060 timed out).
    virtual void OnSocketClose(int errorCode) = 0;
};

class CListeningSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr int SOCKET_ERROR = -1;

    explicit CListeningSocket(CListeningSocketOwner *owner, QObject *parent = nullptr);
    ~CListeningSocket() override;

    // Connects and waits for the connection (up to timeoutMs), as the blocking socket does.
    bool Connect(const QString &host, quint16 port, int timeoutMs = 5000);
    // Starts connecting and returns at once: done(true) once connected, done(false)
    // when the attempt failed. Close() ends an attempt without calling done.
    void StartConnect(const QString &host, quint16 port, std::function<void(bool connected)> done);
    bool IsConnecting() const;
    // Takes over a socket that is already connected (the socket becomes a child).
    void Attach(QTcpSocket *socket);
    bool IsConnected() const;
    void Close();

    // Sends one 2060-byte record: type's low byte at 0, count at 8, the bytes from 12.
    // Returns the bytes handed to the connection, or SOCKET_ERROR (not connected, or
    // a count outside 0..2047, which sends nothing).
    int SendRecord(const char *payload, int count, int type);
    // Takes the oldest whole record into buffer (2060 bytes): returns 2060, or 0 when
    // no whole record is there.
    int ReceiveRecord(char *buffer);
    // Whole records read from the connection and not yet taken.
    int ReadyRecords() const { return m_reader.Ready(); }

    QTcpSocket *Socket() const { return m_socket; }

private:
    void wire();
    void newSocket();
    void endAttempt(bool connected);
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void deliver();
    void reportClose();

    CListeningSocketOwner *m_owner;
    QPointer<QTcpSocket> m_socket;
    ServerMessageReader m_reader;
    int m_lastError = 0;
    bool m_delivering = false;
    bool m_closeReported = false;
    std::function<void(bool)> m_connectDone;
    // Inside one of the connection's signals: the connection outlives this object until
    // the signal is over.
    int m_inSignal = 0;
};
