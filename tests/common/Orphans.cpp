#include "tests/common/Orphans.h"

#include "tests/common/CaseBound.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

struct Stat {
    char state = 0;
    pid_t parent = 0;
};

// A process's state and parent from /proc (state 0 when it is gone).
Stat statOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    // pid (comm) state ppid ...
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return {};
    return {fields[0][0], pid_t(fields[1].toInt())};
}

// The processes this one holds a pidfd of (the children QProcess waits for).
QSet<pid_t> heldByPidfds()
{
    QSet<pid_t> held;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &fd : fds.entryList(QDir::Files)) {
        QFile info(fds.filePath(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("Pid:"))
                held.insert(pid_t(line.mid(4).trimmed().toInt()));
    }
    return held;
}

// This process's children, from every thread's list.
QList<pid_t> children()
{
    QList<pid_t> all;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (list.open(QIODevice::ReadOnly))
            for (const QByteArray &id : list.readAll().simplified().split(' '))
                if (const int pid = id.toInt(); pid > 0)
                    all.append(pid_t(pid));
    }
    return all;
}

bool reapIfOrphan(pid_t pid, const QSet<pid_t> &held)
{
    if (held.contains(pid) || statOf(pid).state != 'Z')
        return false;
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

} // namespace

void AdoptOrphans()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::vector<pid_t> ReapEndedOrphans()
{
    std::vector<pid_t> reaped;
    const QSet<pid_t> held = heldByPidfds();
    for (pid_t pid : children())
        if (reapIfOrphan(pid, held))
            reaped.push_back(pid);
    return reaped;
}

bool ProcessRuns(qint64 pid)
{
    const Stat stat = statOf(pid);
    if (stat.state == 0)
        return false;
    if (stat.state != 'Z')
        return true;
    if (stat.parent == ::getpid())
        reapIfOrphan(pid_t(pid), heldByPidfds());
    return false;
}

bool EndAdoptedProcess(qint64 pid)
{
    const Stat stat = statOf(pid);
    if (stat.state == 0 || stat.parent != ::getpid() || heldByPidfds().contains(pid_t(pid)))
        return false;
    ::kill(pid_t(pid), SIGTERM);
    return waitFor([&] { return !ProcessRuns(pid); }, kUntilTheBound);
}

} // namespace testsupport
