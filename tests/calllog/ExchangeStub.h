/*
 * Listens on a loopback port the system picks, cuts the bytes that arrive into records kept in
 * sent, and writes the test's own records back. Accepting and reading hang on Qt signals, so a
 * test has to let the event loop run before it looks at HasClient or sent. Answers go to m_client,
 * the connection accepted last.
 */
#pragma once
// A stand-in for the server on 127.0.0.1: keeps every record the client sends; the
// test answers with records of its own.
#include "model/ServerMessage.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class ExchangeStub : public QObject
{
public:
    QList<ServerMessage> sent;

    ExchangeStub()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_client = s;
                connect(s, &QTcpSocket::readyRead, this, [this] { read(); });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool HasClient() const { return m_client; }

    void SendText(int type, const QByteArray &text)
    {
        ServerMessage m;
        // Without a client, or when the record cannot be made, nothing is sent and the test is not
        // told.
        if (m_client && ServerMessage::MakeText(type, text, &m))
            write(m);
    }
    void SendData(int type, const QByteArray &payload)
    {
        ServerMessage m;
        if (m_client && ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m))
            write(m);
    }
    void Close()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }
    QList<QByteArray> Texts() const
    {
        QList<QByteArray> out;
        for (const ServerMessage &m : sent)
            if (m.type == MSG_PABX_TEXT)
                out << m.Text();
        return out;
    }
    QList<QByteArray> Queries() const
    {
        QList<QByteArray> out;
        for (const ServerMessage &m : sent)
            if (m.type == MSG_PABX_QUERY)
                out << m.Data();
        return out;
    }

private:
    void write(const ServerMessage &m)
    {
        m_client->write(m.Encode());
        // Hands the bytes to the system now, as far as it takes them, instead of waiting for the
        // event loop.
        m_client->flush();
    }
    void read()
    {
        m_buffer += m_client->readAll();
        // TCP keeps no record borders: one read may bring a record and a half. The whole one is
        // decoded and the half waits in m_buffer for the next read.
        while (m_buffer.size() >= ServerMessage::kRecordSize) {
            sent << ServerMessage::Decode(m_buffer.constData());
            m_buffer.remove(0, ServerMessage::kRecordSize);
        }
    }
    QTcpServer m_server;
    // Turns null by itself when the socket is destroyed; one that has only disconnected still
    // counts as a client.
    QPointer<QTcpSocket> m_client;
    QByteArray m_buffer;
};
