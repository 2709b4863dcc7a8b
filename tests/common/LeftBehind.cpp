/*
 * Compares the live process with an earlier snapshot of it and returns a line of text for each
 * difference found. The constructor records signal actions, the signal mask, limits and the
 * QSettings folders once; Note() records threads, children, listening sockets and timers anew, and
 * Check() reads the same sources again. Threads, children and sockets come from /proc. Signals,
 * limits and folders are also put back, timers stopped, queued calls run and children killed,
 * while threads, sockets and pool work are only named. Note() must come before Check(), or
 * threads, children and sockets already there count as left behind.
 */
#include "tests/common/LeftBehind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace testsupport {

namespace {

QString SignalName(int sig)
{
    // The GNU call gives the name without its prefix ("INT" for SIGINT) and null for a number it
    // has no name for, such as a real-time signal, which is then shown by number.
    const char *abbrev = ::sigabbrev_np(sig);
    return abbrev ? QStringLiteral("SIG") + QString::fromLatin1(abbrev) : QStringLiteral("signal %1").arg(sig);
}

bool SameAction(const struct sigaction &a, const struct sigaction &b)
{
    // On Linux sa_handler and sa_sigaction share their storage, so comparing one pointer covers
    // both kinds of handler, and SA_SIGINFO tells which kind it is. A change of only the mask or
    // of other flags does not count as a difference.
    return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
}

// One handler replaced by another reads "handled (it was handled)": the text gives the kind of
// action, not which function it is.
QString ActionText(const struct sigaction &a)
{
    if (a.sa_handler == SIG_IGN)
        return QStringLiteral("ignored");
    if (a.sa_handler == SIG_DFL)
        return QStringLiteral("at its default");
    return QStringLiteral("handled");
}

// The name Qt gives the threads of every thread pool.
const QString kPooled = QStringLiteral("Thread (pooled)");

// Helper threads the system's libraries start once and keep for the life of the
// process, whoever asked for them first.
bool LivesWithTheProcess(const QString &name)
{
    static const QStringList kNames{QStringLiteral("QDBusConnection"), QStringLiteral("gdbus"), QStringLiteral("gmain"),
                                    QStringLiteral("dconf worker"), QStringLiteral("QXcbEventQueue"),
                                    // Qt's system proxy lookup (names are cut at 15 bytes)
                                    QStringLiteral("QLibProxyWrappe")};
    // The match is exact, so a thread name longer than 15 bytes has to be listed in its cut form.
    return kNames.contains(name);
}

QStringList Fields(const QByteArray &line)
{
    // The /proc tables pad their columns with runs of blanks; without skipping empty parts the
    // column numbers used below would shift from line to line.
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Limit {
    int resource;
    const char *name;
};
// The constructor and checkLimits() both walk this table, so a resource added here is recorded,
// compared and put back without further code.
const Limit kLimits[] = {
    {RLIMIT_CPU, "RLIMIT_CPU"},           {RLIMIT_FSIZE, "RLIMIT_FSIZE"},
    {RLIMIT_DATA, "RLIMIT_DATA"},         {RLIMIT_STACK, "RLIMIT_STACK"},
    {RLIMIT_CORE, "RLIMIT_CORE"},         {RLIMIT_RSS, "RLIMIT_RSS"},
    {RLIMIT_NPROC, "RLIMIT_NPROC"},       {RLIMIT_NOFILE, "RLIMIT_NOFILE"},
    {RLIMIT_MEMLOCK, "RLIMIT_MEMLOCK"},   {RLIMIT_AS, "RLIMIT_AS"},
    {RLIMIT_LOCKS, "RLIMIT_LOCKS"},       {RLIMIT_SIGPENDING, "RLIMIT_SIGPENDING"},
    {RLIMIT_MSGQUEUE, "RLIMIT_MSGQUEUE"}, {RLIMIT_NICE, "RLIMIT_NICE"},
    {RLIMIT_RTPRIO, "RLIMIT_RTPRIO"},     {RLIMIT_RTTIME, "RLIMIT_RTTIME"},
};

QString LimitText(const struct rlimit &l)
{
    // RLIM_INFINITY is a huge number as it stands, so it gets a word: a soft limit of 1024 with no
    // hard limit reads "1024/unlimited".
    auto one = [](rlim_t v) { return v == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(v); };
    return one(l.rlim_cur) + '/' + one(l.rlim_max);
}

// Names the receivers of the calls queued to objects of this thread as they run,
// less the application's own objects (the program's process-wide helpers keep a note
// of the call they posted, and run it whenever it comes).
class QueuedCalls : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        // The walk begins with the receiver itself, so both the application object and whatever it
        // owns at any depth are left out. Their calls still run, they are just not named.
        for (QObject *o = receiver; o; o = o->parent())
            if (o == QCoreApplication::instance())
                return false;
        // Qt's own animation driver posts to itself while any animation runs.
        if (receiver->inherits("QAnimationTimer") || receiver->inherits("QUnifiedTimer")
            || receiver->inherits("QAnimationDriver"))
            return false;
        // The filter sees the event before the receiver does. The name is copied now because the
        // call may delete the receiver.
        const QString name = receiver->objectName();
        ran << QString::fromLatin1(receiver->metaObject()->className())
                + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
        // False lets the event go on to its receiver, so the call really runs; true would swallow
        // it.
        return false;
    }
    QStringList ran;
};

} // namespace

LeftBehind::LeftBehind(int waitMs) : m_waitMs(waitMs)
{
    // Signal numbers start at 1, and NSIG is one past the highest. Numbers the C library keeps for
    // itself are refused by sigaction(), get no entry in m_actions and so are not compared later.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0)
            m_actions.emplace(sig, now);
    }
    ::pthread_sigmask(SIG_SETMASK, nullptr, &m_mask);
    for (const Limit &l : kLimits) {
        struct rlimit now {};
        if (::getrlimit(l.resource, &now) == 0)
            m_limits.emplace(l.resource, now);
    }
    m_settingsPaths = SettingsPaths();
}

void LeftBehind::Note()
{
    // Signals, limits and folders are not taken again here: they stay measured against the
    // constructor's values, which Check() puts back.
    m_threads = Threads();
    m_children = Children();
    m_sockets = ListeningSockets();
    // The list holds QPointers, which turn null when their timer is deleted. A later timer made at
    // the same address is therefore not mistaken for one noted here.
    m_timers.clear();
    if (QCoreApplication *app = QCoreApplication::instance())
        for (QTimer *timer : app->findChildren<QTimer *>())
            m_timers.append(timer);
}

QStringList LeftBehind::Check()
{
    QStringList said = checkSignals();
    // The order matters, and C++17 evaluates the operands of << from left to right. Queued calls
    // run before timers, the pool, threads, children and sockets are looked at, so what such a
    // call starts is still found.
    said << checkLimits() << checkSettingsPaths() << checkQueuedCalls() << checkTimers();
    // Work it gave the pool would run on into the next case.
    if (!QThreadPool::globalInstance()->waitForDone(m_waitMs))
        said << QStringLiteral("work still running in the global thread pool");
    said << checkThreads() << checkChildren() << checkSockets();
    return said;
}

QStringList LeftBehind::checkLimits()
{
    QStringList said;
    for (const Limit &l : kLimits) {
        const auto before = m_limits.find(l.resource);
        struct rlimit now {};
        // A limit that could not be read, then or now, has nothing to be compared with and is
        // passed over.
        if (before == m_limits.end() || ::getrlimit(l.resource, &now) != 0)
            continue;
        if (now.rlim_cur == before->second.rlim_cur && now.rlim_max == before->second.rlim_max)
            continue;
        said << QStringLiteral("%1 set to %2 (it was %3): put it back")
                    .arg(QLatin1String(l.name), LimitText(now), LimitText(before->second));
        ::setrlimit(l.resource, &before->second);
    }
    return said;
}

std::vector<LeftBehind::SettingsPath> LeftBehind::SettingsPaths()
{
    std::vector<SettingsPath> paths;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            // Where such a file would be (nothing is written): <path>/<organisation>/<name>.conf
            const QSettings probe(format, scope, QStringLiteral("left-behind"), QStringLiteral("probe"));
            // Taking the path twice strips the file and then the organisation:
            // /home/u/.config/left-behind/probe.conf becomes /home/u/.config, which is the folder
            // QSettings::setPath() takes.
            paths.push_back({int(format), int(scope), QFileInfo(QFileInfo(probe.fileName()).path()).path()});
        }
    return paths;
}

QStringList LeftBehind::checkSettingsPaths()
{
    QStringList said;
    const std::vector<SettingsPath> now = SettingsPaths();
    // SettingsPaths() builds its four entries in a fixed order of format and scope, so equal
    // positions in the two lists stand for the same pair.
    for (size_t i = 0; i < now.size() && i < m_settingsPaths.size(); ++i) {
        const SettingsPath &before = m_settingsPaths[i];
        if (now[i].path == before.path)
            continue;
        said << QStringLiteral("QSettings' folder (format %1, scope %2) set to %3 (it was %4): put it back")
                    .arg(before.format)
                    .arg(before.scope)
                    .arg(now[i].path, before.path);
        QSettings::setPath(QSettings::Format(before.format), QSettings::Scope(before.scope), before.path);
    }
    return said;
}

QStringList LeftBehind::checkQueuedCalls()
{
    QCoreApplication *app = QCoreApplication::instance();
    // A filter on the application object sees only events for objects of the application's own
    // thread, so on another thread the calls could not be named.
    if (!app || QThread::currentThread() != app->thread())
        return {};
    QueuedCalls calls;
    app->installEventFilter(&calls);
    // A null receiver means each object living in this thread, and the event type limits this to
    // queued calls; other posted events stay in the queue. The filter is a local object, so it is
    // removed right after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    app->removeEventFilter(&calls);
    QStringList said;
    for (const QString &receiver : calls.ran)
        said << QStringLiteral("a call queued to %1 waiting: run now (let it run in the case, or delete its receiver)")
                    .arg(receiver);
    return said;
}

QStringList LeftBehind::checkTimers()
{
    QStringList said;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return said;
    for (QTimer *timer : app->findChildren<QTimer *>()) {
        // Only a timer that is both running and unknown to Note() is named. One that was there as
        // the case began may be running now without being reported.
        if (!timer->isActive() || m_timers.contains(timer))
            continue;
        // An unnamed repeating timer of half a second reads "a timer of the application (unnamed,
        // 500 ms, repeating) running: stop it".
        said << QStringLiteral("a timer of the application (%1, %2 ms%3) running: stop it")
                    .arg(timer->objectName().isEmpty() ? QStringLiteral("unnamed") : timer->objectName())
                    .arg(timer->interval())
                    .arg(timer->isSingleShot() ? QStringLiteral(", once") : QStringLiteral(", repeating"));
        timer->stop();
    }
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
    // A signal mask belongs to a thread, not to the process, so this comparison holds when Check()
    // runs on the thread that constructed the object.
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        const bool blocked = ::sigismember(&mask, sig) == 1;
        // sigismember() gives -1 for a number it refuses. Testing for 1 on both sides makes such a
        // number equal, so it is not reported.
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
    // Each thread has a folder here named by its id. A thread that ends between the listing and
    // the read is kept with an empty name.
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        QString name;
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromUtf8(comm.readAll()).trimmed();
        threads.emplace(id.toInt(), name);
    }
    return threads;
}

namespace {
// What started() finds, asked again every 10 ms for up to waitMs while it finds any.
template <class Started>
auto untilNoneLeft(int waitMs, Started started)
{
    // The first look comes before any sleep, so a case that left nothing costs no wait. With
    // waitMs at 2000 there are at most 200 sleeps; with 0 there is this one look. Only the sleeps
    // are counted, not the time started() takes.
    auto left = started();
    for (int waited = 0; waited < waitMs && !left.empty(); waited += 10) {
        ::usleep(10'000);
        left = started();
    }
    return left;
}
} // namespace

QStringList LeftBehind::checkThreads()
{
    // A pooled thread is left out: Qt keeps pools of its own (host lookups) whose idle
    // threads outlive a case by half a minute and cannot be told from another pool's.
    auto started = [this] {
        // Threads are told apart by id, so one that was noted and has since changed its name is
        // not taken for a new one.
        std::map<int, QString> left;
        for (const auto &[id, name] : Threads())
            if (!m_threads.count(id) && !LivesWithTheProcess(name) && name != kPooled)
                left.emplace(id, name);
        return left;
    };
    // A thread told to stop may take a moment to end.
    const std::map<int, QString> left = untilNoneLeft(m_waitMs, started);
    QStringList said;
    for (const auto &[id, name] : left)
        said << QStringLiteral("thread %1 (\"%2\") running: stop and join it").arg(id).arg(name);
    return said;
}

std::map<int, QString> LeftBehind::Children()
{
    std::map<int, QString> children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel lists children under the thread that started them, which is why the tasks are
        // all walked and not just the main thread.
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QString &id : Fields(list.readAll().trimmed())) {
            const QString proc = QStringLiteral("/proc/") + id;
            QFile stat(proc + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // An ended child waiting to be reaped runs no more.
            const QByteArray line = stat.readAll();
            // The line reads "id (name) state ...", and the name may itself hold blanks and
            // brackets. Counting from the last ')' is reliable: in "42 (a (b)) Z 1" the character
            // two places after it is Z.
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
                continue;
            QFile cmdline(proc + QStringLiteral("/cmdline"));
            // Arguments in cmdline are separated by null bytes, turned into blanks here; reading
            // 200 bytes at most keeps the message short.
            QByteArray command;
            if (cmdline.open(QIODevice::ReadOnly))
                command = cmdline.read(200).replace('\0', ' ').trimmed();
            children.emplace(id.toInt(), QString::fromLocal8Bit(command));
        }
    }
    return children;
}

QStringList LeftBehind::checkChildren()
{
    auto started = [this] {
        std::map<int, QString> left;
        for (const auto &[id, command] : Children())
            if (!m_children.count(id))
                left.emplace(id, command);
        return left;
    };
    // A child told to end may take a moment.
    const std::map<int, QString> left = untilNoneLeft(m_waitMs, started);
    QStringList said;
    for (const auto &[id, command] : left) {
        // The process is named first and then killed, so it is reported even though it does not
        // live on into the next case.
        said << QStringLiteral("child process %1 (%2) running: end it and wait for it").arg(id).arg(command);
        // Not reaped yet, so the id is still this child's; whoever started it reaps it.
        ::kill(id, SIGKILL);
    }
    return said;
}

std::map<quint64, QString> LeftBehind::ListeningSockets()
{
    // The socket inodes this process holds open ...
    QSet<quint64> own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // These links point at names such as socket:[12345], which are no files on disk. QDir counts a
    // link without a target as a System entry, so without that flag the sockets would not be
    // listed.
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
        // The first line holds the column titles.
        f.readLine();
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QStringList c = Fields(line.trimmed());
            // Column 3 is the connection state, where 0A is listening, and column 9 the inode. The
            // size is tested first so that the indexing stays within the line.
            if (c.size() < 10 || c[3] != QLatin1String("0A") || !own.contains(c[9].toULongLong()))
                continue;
            // The local address is "address:port" with the port in hexadecimal: 0100007F:1F90
            // gives 0x1F90, port 8080.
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
            // Column 3 holds the flags in hexadecimal and column 6 the inode. The path in column 7
            // is absent for a socket bound to no name.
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
    // Looked at once, without a wait. The inode identifies a socket, so one closed and opened
    // again on the same port counts as new.
    for (const auto &[inode, what] : ListeningSockets())
        if (!m_sockets.count(inode))
            said << QStringLiteral("%1 listening: close it").arg(what);
    return said;
}

} // namespace testsupport
