#include "tests/common/LeftBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace testsupport {

namespace {

QString SignalName(int sig)
{
    const char *abbrev = ::sigabbrev_np(sig);
    return abbrev ? QStringLiteral("SIG") + QString::fromLatin1(abbrev) : QStringLiteral("signal %1").arg(sig);
}

bool SameAction(const struct sigaction &a, const struct sigaction &b)
{
    return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
}

QString ActionText(const struct sigaction &a)
{
    if (a.sa_handler == SIG_IGN)
        return QStringLiteral("ignored");
    if (a.sa_handler == SIG_DFL)
        return QStringLiteral("at its default");
    return QStringLiteral("handled");
}

// Helper threads the system's libraries start once and keep for the life of the
// process, whoever asked for them first; Qt's pooled threads end on their own.
bool LivesWithTheProcess(const QString &name)
{
    static const QStringList kNames{QStringLiteral("Thread (pooled)"), QStringLiteral("QDBusConnection"),
                                    QStringLiteral("gdbus"), QStringLiteral("gmain"), QStringLiteral("dconf worker"),
                                    QStringLiteral("QXcbEventQueue"),
                                    // Qt's system proxy lookup (names are cut at 15 bytes)
                                    QStringLiteral("QLibProxyWrappe")};
    return kNames.contains(name);
}

QStringList Fields(const QByteArray &line)
{
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

LeftBehind::LeftBehind(int waitMs) : m_waitMs(waitMs)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0)
            m_actions.emplace(sig, now);
    }
    ::pthread_sigmask(SIG_SETMASK, nullptr, &m_mask);
}

void LeftBehind::Note()
{
    m_threads = Threads();
    m_sockets = ListeningSockets();
}

QStringList LeftBehind::Check()
{
    QStringList said = checkSignals();
    // Work it gave the pool would run on into the next case.
    if (!QThreadPool::globalInstance()->waitForDone(m_waitMs))
        said << QStringLiteral("work still running in the global thread pool");
    said << checkThreads() << checkSockets();
    return said;
}

QStringList LeftBehind::checkSignals()
{
    QStringList said;
    for (const auto &[sig, before] : m_actions) {
        // Qt ignores SIGPIPE for good once the process writes to a child of its own:
        // the listener gives every case that, whatever it found.
        if (sig == SIGPIPE)
            continue;
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0 || SameAction(now, before))
            continue;
        said << QStringLiteral("%1 %2 (it was %3): put it back")
                    .arg(SignalName(sig), ActionText(now), ActionText(before));
        ::sigaction(sig, &before, nullptr);
    }
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        const bool blocked = ::sigismember(&mask, sig) == 1;
        if (blocked != (::sigismember(&m_mask, sig) == 1))
            said << QStringLiteral("%1 %2: put it back").arg(SignalName(sig), blocked ? "blocked" : "unblocked");
    }
    ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    return said;
}

std::map<int, QString> LeftBehind::Threads()
{
    std::map<int, QString> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        QString name;
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromUtf8(comm.readAll()).trimmed();
        threads.emplace(id.toInt(), name);
    }
    return threads;
}

QStringList LeftBehind::checkThreads()
{
    auto started = [this] {
        std::map<int, QString> left;
        for (const auto &[id, name] : Threads())
            if (!m_threads.count(id) && !LivesWithTheProcess(name))
                left.emplace(id, name);
        return left;
    };
    // A thread told to stop may take a moment to end.
    std::map<int, QString> left = started();
    for (int waited = 0; waited < m_waitMs && !left.empty(); waited += 10) {
        ::usleep(10'000);
        left = started();
    }
    QStringList said;
    for (const auto &[id, name] : left)
        said << QStringLiteral("thread %1 (\"%2\") running: stop and join it").arg(id).arg(name);
    return said;
}

std::map<quint64, QString> LeftBehind::ListeningSockets()
{
    // The socket inodes this process holds open ...
    QSet<quint64> own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")))
            own.insert(name.mid(8, name.size() - 9).toULongLong());
    }
    // ... that the kernel lists as listening.
    std::map<quint64, QString> listening;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QStringList c = Fields(line.trimmed());
            if (c.size() < 10 || c[3] != QLatin1String("0A") || !own.contains(c[9].toULongLong()))
                continue;
            const int port = c[1].section(QLatin1Char(':'), 1).toInt(nullptr, 16);
            listening.emplace(c[9].toULongLong(), QStringLiteral("TCP port %1").arg(port));
        }
    }
    QFile local(QStringLiteral("/proc/net/unix"));
    if (local.open(QIODevice::ReadOnly)) {
        local.readLine();
        for (QByteArray line = local.readLine(); !line.isEmpty(); line = local.readLine()) {
            const QStringList c = Fields(line.trimmed());
            constexpr uint kAcceptsConnections = 0x10000;
            if (c.size() < 7 || !(c[3].toUInt(nullptr, 16) & kAcceptsConnections) || !own.contains(c[6].toULongLong()))
                continue;
            listening.emplace(c[6].toULongLong(),
                              QStringLiteral("local socket %1").arg(c.size() > 7 ? c[7] : QStringLiteral("(unnamed)")));
        }
    }
    return listening;
}

QStringList LeftBehind::checkSockets()
{
    QStringList said;
    for (const auto &[inode, what] : ListeningSockets())
        if (!m_sockets.count(inode))
            said << QStringLiteral("%1 listening: close it").arg(what);
    return said;
}

} // namespace testsupport
