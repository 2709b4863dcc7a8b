#pragma once
// Ends the run command's programs that still run, each the leader of a process group
// of its own (its own session), with the helpers in that group: SIGTERM to each group,
// SIGKILL to the groups whose leader has not ended within the bound. A group is
// signalled only while its leader runs (not yet reaped), so never another's; what a
// user opened from a program runs in a session of its own and is left alone. It
// waits in no loop of its own, so the caller's event loop goes on meanwhile (the
// client's status is read, each Ctrl+C taken on its own).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <functional>

namespace launcher {

// Sends sig to the process group the process leads (and to the process itself, should
// it not lead one yet).
void SignalGroup(qint64 leader, int sig);

class GroupStop : public QObject
{
public:
    explicit GroupStop(int boundMs, QObject *parent = nullptr);

    // Asks each running program's group to end; then runs once every program asked so
    // far has ended (replacing an earlier then), at once when none runs.
    void Stop(const QList<QProcess *> &programs, std::function<void()> then = {});
    bool Stopping() const { return !m_programs.isEmpty(); }

private:
    void check();
    void kill();

    int m_boundMs;
    QList<QPointer<QProcess>> m_programs;
    QList<qint64> m_leaders;
    QTimer m_bound;
    std::function<void()> m_then;
};

} // namespace launcher
