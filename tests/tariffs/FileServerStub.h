/*
 * Cuts what arrives on a loopback port into fixed-size records, keeping an incomplete tail in
 * m_buffer for the next read. A file-transfer record becomes a Block, is added to blocks and goes
 * to handler, whose replies leave through Send(); other types are dropped. A test can also push
 * records itself with Send() or end the connection with Close().
 */
#pragma once
// A stand-in for the server's file service on 127.0.0.1: every file-transfer record
// the client sends is kept, and a test's handler decides what goes back.
#include "model/ServerMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <functional>

class FileServerStub : public QObject
{
public:
    // One FileBlock as the client sent it.
    struct Block {
        int length = 0;
        QByteArray payload; // the first `length` bytes
        // Going through quint8 keeps byte 0xFF at 255, distinct from the -1 that means the payload
        // is too short.
        int op() const { return payload.size() > 0 ? quint8(payload[0]) : -1; }
        int seq() const { return payload.size() > 1 ? quint8(payload[1]) : -1; }
        QByteArray name() const { return payload.size() >= 132 ? QByteArray(payload.constData() + 2) : QByteArray(); }
        int count() const { return payload.size() >= 136 ? qFromLittleEndian<qint32>(payload.constData() + 132) : -1; }
        // mid() stops at the payload's end, so data() can be shorter than count() says.
        QByteArray data() const { return count() > 0 ? payload.mid(136, count()) : QByteArray(); }
    };
    // Called for each block; what it returns is sent back, in order.
    std::function<QList<QByteArray>(const Block &)> handler;
    QList<Block> blocks;

    FileServerStub()
    {
        // Port 0 has the system pick a free port; Port() tells which.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_client = s;
                connect(s, &QTcpSocket::readyRead, this, [this] { read(); });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }

    void Send(int type, const QByteArray &payload)
    {
        ServerMessage m;
        if (m_client && ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m)) {
            m_client->write(m.Encode());
            m_client->flush();
        }
    }
    void Close()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }

    static QByteArray Answer(int op, int status) { return QByteArray(1, char(op)) + char(status); }
    static QByteArray DataBlock(int seq, const QByteArray &name, const QByteArray &data)
    {
        // The layout Block reads: sequence at byte 1, name from 2, little-endian count at 132,
        // data from 136. That leaves 1160 - 136 = 1024 bytes for data; more would lengthen the
        // block. Five data bytes store count 5 and fill 136 to 140.
        QByteArray b(1160, '\0');
        b[1] = char(seq);
        b.replace(2, name.size(), name);
        qToLittleEndian<qint32>(qint32(data.size()), b.data() + 132);
        b.replace(136, data.size(), data);
        return b;
    }

private:
    void read()
    {
        m_buffer += m_client->readAll();
        while (m_buffer.size() >= ServerMessage::kRecordSize) {
            const ServerMessage m = ServerMessage::Decode(m_buffer.constData());
            m_buffer.remove(0, ServerMessage::kRecordSize);
            if (m.type != MSG_FILE_TRANSFER)
                continue;
            Block b;
            b.length = m.length;
            b.payload = QByteArray(m.payload.data(), m.DataLength());
            blocks << b;
            // The block is already in blocks when handler runs; with no handler set it is only
            // recorded.
            if (handler)
                for (const QByteArray &reply : handler(b))
                    Send(MSG_FILE_TRANSFER, reply);
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_buffer;
};
