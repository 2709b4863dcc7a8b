#pragma once
// A timeline for manual runs: calls placed and ended, call records broadcast, the line
// dropped and returned, each at its time after the start. One step a line:
//   MS call INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER]
//   MS hangup INDEX
//   MS clear
//   MS record A:B:NUMBER:KIND[:DURATION[:START]]
//   MS drop
//   MS return
//   MS pause DURATION   (the exchange takes and answers nothing for DURATION ms)
// Empty lines and lines starting with '#' are skipped.
#include "pabxsim/SimCalls.h"

#include <QList>
#include <QString>

namespace pabxsim {

class SimRunner;

struct ScriptStep
{
    enum Op { Call, HangUp, Clear, Record, Drop, Return, Pause };
    qint64 atMs = 0;
    Op op = Call;
    SimConnection call;
    int index = 0; // the connection (hangup), the pause's ms (pause)
    SimCallRecord record;
};

// Steps in time order. False with "line N: ..." for the first bad line.
bool ParseScript(const QString &text, QList<ScriptStep> *steps, QString *error);
// Does one step on a running exchange.
void ApplyStep(SimRunner &runner, const ScriptStep &step);

} // namespace pabxsim
