#include "tools/launcher/GroupStop.h"

#include <csignal>
#include <utility>

namespace launcher {

void SignalGroup(qint64 leader, int sig)
{
    if (leader <= 0)
        return;
    ::kill(-pid_t(leader), sig);
    ::kill(pid_t(leader), sig);
}

GroupStop::GroupStop(int boundMs, QObject *parent) : QObject(parent), m_boundMs(boundMs)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &GroupStop::kill);
}

void GroupStop::Stop(const QList<QProcess *> &programs, std::function<void()> then)
{
    if (then)
        m_then = std::move(then);
    for (QProcess *program : programs) {
        if (program->state() == QProcess::NotRunning || m_programs.contains(program))
            continue;
        m_programs.append(program);
        m_leaders.append(program->processId());
        connect(program, &QProcess::finished, this, &GroupStop::check, Qt::UniqueConnection);
        SignalGroup(program->processId(), SIGTERM);
        m_bound.start(m_boundMs);
    }
    check();
}

void GroupStop::check()
{
    for (const QPointer<QProcess> &program : std::as_const(m_programs))
        if (program && program->state() != QProcess::NotRunning)
            return;
    m_bound.stop();
    m_programs.clear();
    m_leaders.clear();
    if (m_then)
        std::exchange(m_then, {})();
}

void GroupStop::kill()
{
    for (qsizetype i = 0; i < m_programs.size(); ++i)
        if (m_programs[i] && m_programs[i]->state() != QProcess::NotRunning)
            SignalGroup(m_leaders[i], SIGKILL);
}

} // namespace launcher
