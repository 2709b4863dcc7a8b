/*
 * Plays the server to a client under test over a loopback socket. Incoming bytes are cut into
 * fixed-size records and passed to handle(), which logs each one in received, then answers from
 * store or as the key sets filled in by a test demand: a refusal, silence, a late answer and so
 * on. Replies go to the newest connection, even for a record from an earlier one.
 */
#include "FakeServer.h"

#include "platform/core/Codec.h"

FakeServer::FakeServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeServer::onConnection);
}

void FakeServer::onConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        m_client = s;
        m_buffer.clear();
        connect(s, &QTcpSocket::readyRead, this, &FakeServer::onReadyRead);
    }
}

int FakeServer::Count(const QString &text) const
{
    int n = 0;
    for (const Received &r : received)
        n += r.text == text ? 1 : 0;
    return n;
}

QStringList FakeServer::Texts() const
{
    QStringList out;
    for (const Received &r : received)
        out.append(r.text);
    return out;
}

void FakeServer::SendRecord(int type, const QByteArray &payload)
{
    ServerMessage m;
    if (ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m))
        SendRaw(m.Encode());
}

void FakeServer::SendRaw(const QByteArray &bytes)
{
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void FakeServer::CloseClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeServer::onReadyRead()
{
    // An earlier connection may still deliver its last records (a goodbye).
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        socket = m_client;
    // TCP may split or join records, so a partial one waits here for the next read. An older
    // socket has a buffer of its own, or its last bytes would mix with the new client's.
    QByteArray &buffer = socket == m_client ? m_buffer : m_earlierBuffers[socket];
    buffer += socket->readAll();
    while (buffer.size() >= ServerMessage::kRecordSize) {
        const ServerMessage m = ServerMessage::Decode(buffer.constData());
        buffer.remove(0, ServerMessage::kRecordSize);
        handle(m);
    }
}

void FakeServer::answer(const QString &text)
{
    SendRecord(MSG_PABX_TEXT, platform::toCp1252(text));
}

QString FakeServer::writeKey(const QString &text) const
{
    // The key a write sets: "*21*5#" gives "*21#". With no star past the first character there is
    // no value to cut off, so the result is empty.
    const qsizetype star = text.lastIndexOf(u'*');
    if (star <= 0)
        return {};
    return text.left(star) + u'#';
}

void FakeServer::handle(const ServerMessage &m)
{
    const QString text = m.TextString();
    received.append({m.type, text});
    if (m.type == MSG_GOODBYE || text.startsWith(u"*CMDSERV*") || text == u"*EXIT#")
        return;
    if (text.startsWith(u"*PWDP*") || text.startsWith(u"*PWDS*")) {
        if (!loginAnswer.isEmpty())
            answer(loginAnswer);
        return;
    }
    const bool read = store.contains(text);
    const QString key = read ? text : writeKey(text);
    if (!store.contains(key)) {
        answer(QStringLiteral("*ER*01#"));
        return;
    }
    // Reads and writes of a key share this count, and requests left unanswered below raise it too.
    const int seen = ++m_seen[key];
    if (busy.contains(key)) {
        SendRecord(MSG_SERVER_BUSY, QByteArray());
        return;
    }
    if (silent.contains(key))
        return;
    if (answerLate.contains(key) && seen == 1)
        return;
    if (dropLogin.contains(key) && seen == 1) {
        answer(QStringLiteral("*NO PASSWORD#"));
        return;
    }
    if (lineBlink.contains(key)) {
        SendRecord(MSG_PABX_DISCONNECT, QByteArray());
        SendRecord(MSG_PABX_CONNECT, QByteArray());
    }
    QString reply;
    if (refuse.contains(key)) {
        reply = QStringLiteral("*ER*01#");
    } else if (read) {
        if (echoReads)
            answer(text);
        reply = key.chopped(1) + u'*' + store.value(key) + u'#';
    } else {
        // "*21*5#" stores "5" under "*21#"; reading "*21#" then replies "*21*5#". A refused write
        // never gets here, so the old value stays.
        store[key] = text.mid(text.lastIndexOf(u'*') + 1).chopped(1);
        reply = text; // a write is answered by its own echo
    }
    // The first request got nothing, so the second gets two replies: the overdue one and its own.
    if (answerLate.contains(key) && seen == 2)
        answer(reply);
    answer(reply);
}
