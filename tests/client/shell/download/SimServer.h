#pragma once
// A stand-in for Veldmark2 on 127.0.0.1 for the download: it grants and releases the
// reservation and passes raw records to the substitute exchange's engine in this
// process, returning what the exchange prints as raw records; texts (types 1, 2)
// go to the same exchange in frames and its answers come back as type-1 records.
#include "tests/common/StandInServer.h"
#include "pabxsim/PabxSimulator.h"

#include <QByteArray>
#include <QList>
#include <QSet>

class SimServer : public testsupport::StandInServer
{
public:
    explicit SimServer(const pabxsim::SimOptions &options = {});

    pabxsim::PabxSimulator sim;
    QString reserveAnswer = QStringLiteral("OK");
    bool answerRelease = true;
    bool reserved = false;
    int reservations = 0;
    int releases = 0;
    // Every raw request in order, and the record types in order.
    QList<QByteArray> raw;
    QList<int> types;
    // Texts of types 1 and 2 in order, with their types; texts left unanswered;
    // answer every text with a busy record.
    QList<QPair<int, QString>> texts;
    QSet<QString> silent;
    bool busy = false;
    // Raw requests that are console commands (not packets), as text.
    QStringList Commands() const;
    // The received files of the exchange.
    QList<pabxsim::ReceivedFile> Files();

private:
    void OnRecord(const ServerMessage &m, const QByteArray &raw) override;
};
