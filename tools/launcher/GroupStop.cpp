/*
 * Ends child processes without blocking: Stop() sends SIGTERM and starts the timers, and check()
 * decides when all are gone and runs the callback. Programs report their end through QProcess,
 * while adopted children are polled with waitpid; both routes lead to check(). When the bound runs
 * out, kill() sends SIGKILL and leaves it to check() to notice the end.
 */
#include "tools/launcher/GroupStop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace launcher {

void SignalGroup(qint64 leader, int sig)
{
    // kill() with 0 would signal the caller's own group, and QProcess gives 0 as the id of a
    // program that is not running.
    if (leader <= 0)
        return;
    ::kill(-pid_t(leader), sig);
    ::kill(pid_t(leader), sig);
}

namespace {
constexpr int kReapMs = 100;

// Whether the child ended and was reaped now (or was not this process's child).
bool reaped(qint64 pid)
{
    // waitpid returns 0 while the child still runs. ECHILD means there is nothing to wait for, so
    // it counts as ended too.
    const pid_t r = ::waitpid(pid_t(pid), nullptr, WNOHANG);
    return r == pid_t(pid) || (r < 0 && errno == ECHILD);
}
} // namespace

QList<qint64> AdoptedChildren(const QList<qint64> &own)
{
    const qint64 self = ::getpid();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || own.contains(pid))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(") "); // past the name, which may hold anything
        if (end < 0)
            continue;
        // The state and the parent's id follow the name: "812 (a) b) S 700" leaves "S 700", so
        // field 0 is S and field 1 is 700.
        const QList<QByteArray> fields = line.mid(end + 2).split(' ');
        if (fields.value(1).toLongLong() != self)
            continue;
        if (fields.value(0) == "Z" && reaped(pid))
            continue;
        found.append(pid);
    }
    return found;
}

QString ExecutableOf(qint64 pid)
{
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (path.endsWith(QLatin1String(" (deleted)"))) // built again while it runs
        path.chop(10);
    return path;
}

GroupStop::GroupStop(int boundMs, QObject *parent) : QObject(parent), m_boundMs(boundMs)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &GroupStop::kill);
    m_reap.setInterval(kReapMs);
    connect(&m_reap, &QTimer::timeout, this, &GroupStop::check);
}

void GroupStop::Stop(const QList<QProcess *> &programs, std::function<void()> then, const QList<qint64> &adopted)
{
    // An empty then leaves the earlier callback in place.
    if (then)
        m_then = std::move(then);
    for (QProcess *program : programs) {
        if (program->state() == QProcess::NotRunning || m_programs.contains(program))
            continue;
        m_programs.append(program);
        // Must stay at the same index as its program, since kill() pairs the two lists by
        // position.
        m_leaders.append(program->processId());
        connect(program, &QProcess::finished, this, &GroupStop::check, Qt::UniqueConnection);
        SignalGroup(program->processId(), SIGTERM);
        // A newly asked program restarts the bound for all of them; one already asked does not.
        m_bound.start(m_boundMs);
    }
    for (qint64 pid : adopted) {
        if (pid <= 0 || m_adopted.contains(pid))
            continue;
        m_adopted.append(pid);
        ::kill(pid_t(pid), SIGTERM);
        m_bound.start(m_boundMs);
        m_reap.start();
    }
    check();
}

void GroupStop::check()
{
    // Collects the children that ended and drops their ids together, so kill() does not signal an
    // id that may since have been reused.
    m_adopted.removeIf(reaped);
    if (!m_adopted.isEmpty())
        return;
    // A program whose QProcess was deleted counts as ended.
    for (const QPointer<QProcess> &program : std::as_const(m_programs))
        if (program && program->state() != QProcess::NotRunning)
            return;
    m_bound.stop();
    m_reap.stop();
    m_programs.clear();
    m_leaders.clear();
    // m_then is emptied before the call, so the callback may itself call Stop() with a new one.
    if (m_then)
        std::exchange(m_then, {})();
}

void GroupStop::kill()
{
    for (qsizetype i = 0; i < m_programs.size(); ++i)
        if (m_programs[i] && m_programs[i]->state() != QProcess::NotRunning)
            SignalGroup(m_leaders[i], SIGKILL);
    for (qint64 pid : std::as_const(m_adopted))
        ::kill(pid_t(pid), SIGKILL); // not reaped yet: still this process's child
}

} // namespace launcher
