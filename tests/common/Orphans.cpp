#include "tests/common/Orphans.h"

#include "tests/common/CaseBound.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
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

// The guard's side, which runs no Qt and starts no thread.
namespace guard {

pid_t g_tests = 0;

void passOn(int sig)
{
    if (g_tests > 0)
        ::kill(g_tests, sig);
}

// The guard's children: what the tests' process left, once it ended.
std::vector<pid_t> children()
{
    std::vector<pid_t> all;
    std::ifstream list("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    for (pid_t pid = 0; list >> pid;)
        all.push_back(pid);
    return all;
}

void reapEnded()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
}

// Asks each to end (those it started come here as it ends, and are asked in turn),
// then kills what is left after two seconds, until nothing is.
void endLeftBehind()
{
    using namespace std::chrono;
    std::set<pid_t> asked;
    const auto until = steady_clock::now() + seconds(2);
    for (std::vector<pid_t> left = children(); !left.empty(); left = children()) {
        const bool late = steady_clock::now() >= until;
        for (pid_t pid : left)
            if (late || asked.insert(pid).second) {
                ::kill(pid, late ? SIGKILL : SIGTERM);
                ::kill(pid, SIGCONT); // one a case's bound stopped
            }
        std::this_thread::sleep_for(milliseconds(10));
        reapEnded();
    }
}

// Ends as the tests' process ended: with its code, or by its signal (without a core).
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        ::prctl(PR_SET_DUMPABLE, 0);
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace guard

// ctest's own time-out kills the test's process tree (the guard and the tests' process
// included, and whatever they started): nothing of theirs is left to remove the folder.
// A sweeper that is nobody's descendant (its parent ended at once) waits until every
// holder of the other end of its pipe has ended, however, then removes it. It holds
// none of the test's streams, so nothing waits for it to end.
void sweepWhenAllEnded(const std::string &folder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        const int none = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(none, fd);
        // Only the pipe's reading end: the write end held here would keep it open.
        if (ends[0] != 3) {
            ::dup2(ends[0], 3);
            ::close(ends[0]);
        }
        ::close_range(4, ~0U, 0);
        const int watched = 3;
        char byte = 0;
        while (::read(watched, &byte, 1) != 0 && (errno == EINTR || errno == EAGAIN)) {}
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (middle < 0) {
        ::close(ends[1]);
        return;
    }
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {}
    // The write end stays open in the guard and the tests' process (not in what they
    // start: it closes at their exec) until they end.
}

} // namespace

std::string MakeTestFolder()
{
    QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/veldmark-test-XXXXXX"));
    return ::mkdtemp(path.data()) ? std::string(path.constData()) : std::string();
}

bool GuardTheTests(const std::string &folder)
{
    sweepWhenAllEnded(folder);
    const pid_t self = ::getpid();
    const pid_t tests = ::fork();
    if (tests < 0) {
        std::perror("the tests run without their guard: fork");
        return false;
    }
    if (tests == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self)
            ::_exit(1);
        return true;
    }
    // What the tests' process leaves comes here when it ends (it adopts its own meanwhile).
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    guard::g_tests = tests;
    struct sigaction pass {};
    pass.sa_handler = guard::passOn;
    sigemptyset(&pass.sa_mask);
    pass.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP})
        ::sigaction(sig, &pass, nullptr);
    // A terminal's Ctrl+C reaches the tests' process itself (one process group).
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    int status = 0;
    while (::waitpid(tests, &status, 0) < 0 && errno == EINTR) {}
    guard::endLeftBehind();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    guard::endAs(status);
}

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
