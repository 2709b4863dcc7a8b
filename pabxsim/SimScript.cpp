/*
 * Turns a text timeline into sorted steps and carries out single steps on a running exchange.
 * ParseScript checks each line in full and gives the caller either the whole list or the first
 * error. ApplyStep does not look at a step's time, so the caller has to keep to the timeline.
 * Calls are changed through the simulator, while records, pauses and line changes go through the
 * runner.
 */
#include "pabxsim/SimScript.h"

#include "pabxsim/SimRunner.h"

#include <QStringList>
#include <algorithm>

namespace pabxsim {

bool ParseScript(const QString &text, QList<ScriptStep> *steps, QString *error)
{
    // Steps gather here first, so a bad line leaves the caller's list untouched.
    QList<ScriptStep> out;
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        auto fail = [&](const QString &why) {
            // n counts blank and comment lines too, so the reported number matches the line in the
            // script text.
            if (error)
                *error = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            return false;
        };
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        ScriptStep step;
        bool ok = false;
        step.atMs = f[0].toLongLong(&ok);
        if (!ok || step.atMs < 0)
            return fail(QStringLiteral("a step starts with its time in ms"));
        if (f.size() < 2)
            return fail(QStringLiteral("what to do is missing"));
        const QString op = f[1];
        const QString arg = f.size() > 2 ? f[2] : QString();
        // Counts the words after the operation: "500 hangup 3" gives 1. Each branch below demands
        // its exact count, so "500 drop now" also ends up as an unknown step.
        const int args = int(f.size()) - 2;
        QString why;
        if (op == "call" && args == 1) {
            step.op = ScriptStep::Call;
            if (!ParseConnection(arg, &step.call, &why))
                return fail(why);
        } else if (op == "hangup" && args == 1) {
            step.op = ScriptStep::HangUp;
            step.index = arg.toInt(&ok);
            if (!ok || step.index < 0 || step.index >= SimCalls::kConnections)
                return fail(QStringLiteral("connection index 0..127"));
        } else if (op == "clear" && args == 0) {
            step.op = ScriptStep::Clear;
        } else if (op == "record" && args == 1) {
            step.op = ScriptStep::Record;
            if (!ParseCallRecord(arg, &step.record, &why))
                return fail(why);
        } else if (op == "drop" && args == 0) {
            step.op = ScriptStep::Drop;
        } else if (op == "return" && args == 0) {
            step.op = ScriptStep::Return;
        } else if (op == "pause" && args == 1) {
            step.op = ScriptStep::Pause;
            step.index = arg.toInt(&ok);
            if (!ok || step.index < 1 || step.index > 600000)
                return fail(QStringLiteral("a pause of 1..600000 ms"));
        } else {
            return fail(QStringLiteral("unknown step \"%1\"").arg(line));
        }
        out.append(step);
    }
    // Stable, so steps with the same time keep their order in the text: a "100 clear" written
    // before a "100 drop" stays first.
    std::stable_sort(out.begin(), out.end(), [](const ScriptStep &a, const ScriptStep &b) { return a.atMs < b.atMs; });
    *steps = out;
    return true;
}

void ApplyStep(SimRunner &runner, const ScriptStep &step)
{
    switch (step.op) {
    case ScriptStep::Call:
        runner.Simulator().WithCalls([&](SimCalls &c) { c.Place(step.call); });
        break;
    case ScriptStep::HangUp:
        runner.Simulator().WithCalls([&](SimCalls &c) { c.HangUp(step.index); });
        break;
    case ScriptStep::Clear:
        runner.Simulator().WithCalls([](SimCalls &c) { c.Clear(); });
        break;
    case ScriptStep::Record:
        runner.BroadcastCallRecord(step.record);
        break;
    case ScriptStep::Drop:
        // DropLine joins the runner's thread, so a step must not be applied from that thread.
        runner.DropLine();
        break;
    case ScriptStep::Return:
        runner.ReturnLine();
        break;
    case ScriptStep::Pause:
        runner.Pause(step.index);
        break;
    }
}

} // namespace pabxsim
