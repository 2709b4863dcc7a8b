#pragma once
// A stand-in for the server and the exchange behind it, on 127.0.0.1: it speaks
// whole 2060-byte records, answers the login, and answers the programming reads
// and writes of a transfer from a store keyed by read command ("*340#",
// "*400*011#"). Faults are set per read command.
#include "tests/common/StandInServer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class FakeServer : public testsupport::StandInServer
{
public:
    struct Received {
        int type = 0;
        QString text;
    };

    // The store: read command -> value.
    QMap<QString, QString> store;
    // Answer to any login command; empty: no answer.
    QString loginAnswer = QStringLiteral("*PRIMARY#");
    // Read commands answered "*ER*01#".
    QSet<QString> refuse;
    // Read commands never answered.
    QSet<QString> silent;
    // Read commands whose first command goes unanswered; the second is answered twice
    // (the late answer to the first, then its own).
    QSet<QString> answerLate;
    // Read commands answered "*NO PASSWORD#" the first time (the exchange dropped the login).
    QSet<QString> dropLogin;
    // Read commands answered with a busy record.
    QSet<QString> busy;
    // The server itself answers nothing (reads of its own items included), as a hung one.
    bool serverSilent = false;
    // Reads are echoed before their answer, as a line echo would.
    bool echoReads = false;
    // Read commands before whose answer the server reports the exchange's line
    // going down and up again (records of types 18 and 19).
    QSet<QString> lineBlink;
    // Commands (read or write) on which the exchange's line is lost: the server reports
    // it (type 18) and nothing answers them.
    QSet<QString> lineGone;

    QList<Received> received;
    // How often a command (read or write) arrived.
    int Count(const QString &text) const;
    QStringList Texts() const;

private:
    void OnRecord(const ServerMessage &m, const QByteArray &raw) override;
    void answer(const QString &text);
    // The store key of a write ("*400*011*5#" -> "*400*011#"), or empty.
    QString writeKey(const QString &text) const;

    QHash<QString, int> m_seen;
};
