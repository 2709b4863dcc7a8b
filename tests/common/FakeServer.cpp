/*
 * Answers a client's records in place of the server and the exchange, from a store of values and
 * sets of faults that a test fills in. OnRecord logs each record, sorts it into server read,
 * login, stored read or write, and looks the faults up by read key, so one entry covers both
 * reading and writing an item. The order of its checks decides which fault wins when several name
 * the same key.
 */
#include "tests/common/FakeServer.h"

#include "platform/core/Codec.h"

#include <QRegularExpression>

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

void FakeServer::answer(const QString &text)
{
    SendRecord(MSG_PABX_TEXT, platform::toCp1252(text));
}

QString FakeServer::writeKey(const QString &text) const
{
    // A star at 0, as in "*340#", is the command's own first character, and -1 means there is
    // none; neither form is a write.
    const qsizetype star = text.lastIndexOf(u'*');
    if (star <= 0)
        return {};
    return text.left(star) + u'#';
}

void FakeServer::OnRecord(const ServerMessage &m, const QByteArray &)
{
    const QString text = m.TextString();
    received.append({m.type, text});
    // A read of an item the server keeps is answered by the server, with or without
    // the exchange: from the store where a case put the item there, else empty.
    static const QRegularExpression itemRead(QStringLiteral("^\\*[A-Z0-9]+#$"));
    if (m.type == MSG_SERVER_COMMAND && itemRead.match(text).hasMatch() && !store.contains(text)) {
        if (!serverSilent)
            SendRecord(MSG_SERVER_COMMAND, platform::toCp1252(text.chopped(1) + QStringLiteral("*#")));
        return;
    }
    if (m.type == MSG_GOODBYE || text.startsWith(u"*CMDSERV*") || text == u"*EXIT#")
        return;
    if (text.startsWith(u"*PWDP*") || text.startsWith(u"*PWDS*")) {
        if (!loginAnswer.isEmpty())
            answer(loginAnswer);
        return;
    }
    // A text found in the store is a read. Anything else is tried as a write, whose key must
    // already be stored, so a test has to put an item there before it can be written.
    const bool read = store.contains(text);
    const QString key = read ? text : writeKey(text);
    if (!store.contains(key)) {
        answer(QStringLiteral("*ER*01#"));
        return;
    }
    // Counts reads and writes of an item together, including those a fault leaves unanswered. A
    // key in both answerLate and dropLogin therefore never gets the password answer, as its first
    // arrival returns earlier.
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
    if (lineGone.contains(key)) {
        SendRecord(MSG_PABX_DISCONNECT, QByteArray());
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
        // For "*400*011*5#" the part after the last star is "5#", stored as "5". A refused write
        // does not get here and leaves the store as it was.
        store[key] = text.mid(text.lastIndexOf(u'*') + 1).chopped(1);
        reply = text; // a write is answered by its own echo
    }
    if (answerLate.contains(key) && seen == 2)
        answer(reply);
    answer(reply);
}
