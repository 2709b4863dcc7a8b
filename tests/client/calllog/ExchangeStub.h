#pragma once
// A stand-in for the server on 127.0.0.1: keeps every record the client sends; the
// test answers with records of its own.
#include "tests/common/StandInServer.h"

#include <QList>

class ExchangeStub : public testsupport::StandInServer
{
public:
    QList<ServerMessage> sent;

    void SendData(int type, const QByteArray &payload) { SendRecord(type, payload); }
    void Close() { CloseClient(); }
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
    void OnRecord(const ServerMessage &m, const QByteArray &) override { sent << m; }
};
