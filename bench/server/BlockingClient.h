#pragma once
// A client of the server with blocking calls, usable on any thread: the server
// benchmarks' view of the wire.
#include "wire/ServerMessage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <initializer_list>

namespace benchserver {

struct BlockingClient {
    QTcpSocket socket;
    ServerMessageReader reader;

    bool Connect(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return false;
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    void Send(const ServerMessage &m)
    {
        socket.write(m.Encode());
        socket.flush();
    }
    void Send(int type, const QByteArray &text)
    {
        ServerMessage m;
        ServerMessage::MakeText(type, text, &m);
        Send(m);
    }
    // Whatever has arrived, without waiting longer than ms.
    void Pump(int ms)
    {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(ms);
        const QByteArray bytes = socket.readAll();
        reader.Append(bytes.constData(), bytes.size());
    }
    // The next record of one of the types, or type 0 after timeoutMs.
    ServerMessage Next(std::initializer_list<int> types, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        ServerMessage m;
        for (;;) {
            while (reader.Next(&m)) {
                if (std::find(types.begin(), types.end(), m.type) != types.end())
                    return m;
            }
            if (t.elapsed() >= timeoutMs)
                return ServerMessage::Empty(0);
            Pump(int(qMax<qint64>(1, timeoutMs - t.elapsed())));
        }
    }
    // The exchange's answer to a text, or empty after timeoutMs.
    QByteArray Ask(const QByteArray &text, int timeoutMs)
    {
        Send(MSG_PABX_TEXT, text);
        const ServerMessage m = Next({MSG_PABX_TEXT}, timeoutMs);
        return m.type == MSG_PABX_TEXT ? m.Text() : QByteArray();
    }
};

} // namespace benchserver
