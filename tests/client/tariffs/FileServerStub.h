#pragma once
// A stand-in for the server's file service on 127.0.0.1: every file-transfer record
// the client sends is kept, and a test's handler decides what goes back.
#include "tests/common/StandInServer.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <functional>

class FileServerStub : public testsupport::StandInServer
{
public:
    // One FileBlock as the client sent it.
    struct Block {
        int length = 0;
        QByteArray payload; // the first `length` bytes
        int op() const { return payload.size() > 0 ? quint8(payload[0]) : -1; }
        int seq() const { return payload.size() > 1 ? quint8(payload[1]) : -1; }
        QByteArray name() const { return payload.size() >= 132 ? QByteArray(payload.constData() + 2) : QByteArray(); }
        int count() const { return payload.size() >= 136 ? qFromLittleEndian<qint32>(payload.constData() + 132) : -1; }
        QByteArray data() const { return count() > 0 ? payload.mid(136, count()) : QByteArray(); }
    };
    // Called for each block; what it returns is sent back, in order.
    std::function<QList<QByteArray>(const Block &)> handler;
    QList<Block> blocks;

    void Send(int type, const QByteArray &payload) { SendRecord(type, payload); }
    void Close() { CloseClient(); }

    static QByteArray Answer(int op, int status) { return QByteArray(1, char(op)) + char(status); }
    static QByteArray DataBlock(int seq, const QByteArray &name, const QByteArray &data)
    {
        QByteArray b(1160, '\0');
        b[1] = char(seq);
        b.replace(2, name.size(), name);
        qToLittleEndian<qint32>(qint32(data.size()), b.data() + 132);
        b.replace(136, data.size(), data);
        return b;
    }

private:
    void OnRecord(const ServerMessage &m, const QByteArray &) override
    {
        if (m.type != MSG_FILE_TRANSFER)
            return;
        Block b;
        b.length = m.length;
        b.payload = QByteArray(m.payload.data(), m.DataLength());
        blocks << b;
        if (handler)
            for (const QByteArray &reply : handler(b))
                Send(MSG_FILE_TRANSFER, reply);
    }
};
