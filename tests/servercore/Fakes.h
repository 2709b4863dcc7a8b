#pragma once
// Stand-ins for the server's surroundings: a client connection that records what
// it is sent.
#include "model/ServerMessage.h"
#include "server/ClientSocket.h"

#include <QByteArray>
#include <QList>

struct SentRecord
{
    int type;
    int length;
    QByteArray data; // the first length payload bytes (bounded)
    QByteArray text; // the payload up to its NUL
};

class FakeClient : public CClientSocket
{
public:
    explicit FakeClient(int id = 1, unsigned char mode = ModeNew)
    {
        SetId(id);
        SetMode(mode);
    }
    bool SendRecord(const ServerMessage &m) override
    {
        sent.append({m.type, m.length, m.Data(), m.Text()});
        return true;
    }
    void ShutDown() override { shutDown = true; }

    QList<int> Types() const
    {
        QList<int> t;
        for (const SentRecord &r : sent)
            t.append(r.type);
        return t;
    }
    QList<QByteArray> TextsOfType(int type) const
    {
        QList<QByteArray> t;
        for (const SentRecord &r : sent)
            if (r.type == type)
                t.append(r.text);
        return t;
    }

    QList<SentRecord> sent;
    bool shutDown = false;
};
