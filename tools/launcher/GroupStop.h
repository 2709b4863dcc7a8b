#pragma once
// Ends the run command's programs that still run, each the leader of a process group
// of its own (its own session), with the helpers in that group: SIGTERM to each group,
// SIGKILL to the groups whose leader has not ended within the bound. A group is
// signalled only while its leader runs (not yet reaped), so never another's; what a
// user opened from a program runs in a session of its own and is left alone. It
// waits in no loop of its own, so the caller's event loop goes on meanwhile (the
// client's status is read, each Ctrl+C taken on its own). A process this one adopted
// (see AdoptedChildren) is stopped the same way, itself only: it is this process's
// child until it is reaped here, so its id is never another's.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <functional>

namespace launcher {

// Sends sig to the process group the process leads (and to the process itself, should
// it not lead one yet).
void SignalGroup(qint64 leader, int sig);

// The children of this process that none of its programs (own: their ids) is: what
// a program started detached and left, reparented here once this process is a child
// subreaper. Those that ended are reaped on the way.
QList<qint64> AdoptedChildren(const QList<qint64> &own);
// The program a process runs (its executable's path), empty when it cannot be read.
QString ExecutableOf(qint64 pid);

class GroupStop : public QObject
{
public:
    explicit GroupStop(int boundMs, QObject *parent = nullptr);

    // Asks each running program's group to end; then runs once every program asked so
    // far has ended (replacing an earlier then), at once when none runs. adopted:
    // children of this process (AdoptedChildren) asked too, and reaped once they end.
    void Stop(const QList<QProcess *> &programs, std::function<void()> then = {}, const QList<qint64> &adopted = {});
    bool Stopping() const { return !m_programs.isEmpty() || !m_adopted.isEmpty(); }

private:
    void check();
    void kill();

    int m_boundMs;
    QList<QPointer<QProcess>> m_programs;
    QList<qint64> m_leaders;
    QList<qint64> m_adopted;
    QTimer m_bound;
    QTimer m_reap; // an adopted child's end comes with no signal: looked for
    std::function<void()> m_then;
};

} // namespace launcher
