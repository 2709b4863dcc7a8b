#include "tests/common/CaseBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <set>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// The sanitizer's own printer names functions, files and lines; without the sanitizer
// the C library's names what it can.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace testsupport {

namespace {

CaseWatchdog *g_current = nullptr;

int stackSignal()
{
    return SIGRTMIN + 6;
}

std::atomic<bool> g_stackPrinted{false};

void printOwnStack(int)
{
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    } else {
        void *frames[64];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    }
    g_stackPrinted = true;
}

QString threadName(const QString &task)
{
    QFile comm(task + QStringLiteral("/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// Each thread prints its own stack in the handler of a signal sent to it alone, one
// after the other, the case's own (the main thread) first: its first stack has the
// symbols read, which on a busy machine takes a while. A thread that does not take the
// signal in time is said so.
void printThreadStacks()
{
    const pid_t self = pid_t(::syscall(SYS_gettid));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    std::vector<pid_t> ids;
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.push_back(id.toInt());
    std::sort(ids.begin(), ids.end(), [](pid_t a, pid_t b) {
        const pid_t main = ::getpid();
        return a == main ? b != main : b == main ? false : a < b;
    });
    for (const pid_t tid : ids) {
        if (tid == self)
            continue;
        const int withinS = tid == ::getpid() ? 60 : 15;
        std::fprintf(stderr, "\nThread %d (%s):\n", tid, qPrintable(threadName(tasks.filePath(QString::number(tid)))));
        g_stackPrinted = false;
        if (::syscall(SYS_tgkill, ::getpid(), tid, stackSignal()) != 0)
            continue;
        for (int waited = 0; waited < withinS * 1000 && !g_stackPrinted; waited += 10)
            ::usleep(10'000);
        if (!g_stackPrinted)
            std::fprintf(stderr, "(no stack: the thread did not take the signal within %d s)\n", withinS);
    }
}

// The processes this one started, theirs, and so on, children before their own.
void collectDescendants(pid_t pid, std::vector<pid_t> *out, std::set<pid_t> *seen)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QString &child : QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts)) {
            const pid_t c = child.toInt();
            if (c > 0 && seen->insert(c).second) {
                out->push_back(c);
                collectDescendants(c, out, seen);
            }
        }
    }
}

void endDescendants(FILE *said)
{
    std::vector<pid_t> all;
    std::set<pid_t> seen;
    collectDescendants(::getpid(), &all, &seen);
    // Stopped first, so none of them starts another or reaps one before the kill.
    for (pid_t p : all)
        ::kill(p, SIGSTOP);
    for (pid_t p : all) {
        std::fprintf(said, "Ended process %d, started by the case\n", p);
        ::kill(p, SIGKILL);
    }
}

// From here on the case says nothing more: what it would say next (its programs gone,
// its waits failing) is the end's doing, not the case's. The streams of its own for the
// end's last lines.
struct EndsStreams {
    FILE *out = stdout;
    FILE *err = stderr;
};
EndsStreams silenceTheCase()
{
    std::fflush(stdout);
    std::fflush(stderr);
    EndsStreams own;
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    const int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || none < 0)
        return own;
    FILE *ownOut = ::fdopen(out, "w");
    FILE *ownErr = ::fdopen(err, "w");
    if (!ownOut || !ownErr)
        return own;
    std::setvbuf(ownErr, nullptr, _IONBF, 0);
    ::dup2(none, STDOUT_FILENO);
    ::dup2(none, STDERR_FILENO);
    return {ownOut, ownErr};
}

// The test's own folder (VELDMARK_TEST_ROOT), which the end below leaves behind otherwise:
// what a case mounted there first, then the folder.
void removeTestFolder()
{
    const QString root = qEnvironmentVariable("VELDMARK_TEST_ROOT");
    if (!QDir::isAbsolutePath(root) || !QFileInfo(root).fileName().startsWith(QStringLiteral("veldmark-test-")))
        return;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly))
        for (const QByteArray &line : mounts.readAll().split('\n')) {
            const QByteArray point = line.split(' ').value(1);
            if (point.startsWith(QFile::encodeName(root) + '/'))
                ::umount2(point.constData(), MNT_DETACH);
        }
    QDir(root).removeRecursively();
}

struct NotedWait {
    unsigned long id;
    std::source_location where;
};

std::mutex g_waitsLock;
unsigned long g_lastWait = 0;

std::vector<NotedWait> &noted()
{
    static std::vector<NotedWait> waits;
    return waits;
}

// A source file of the suite as the compiler named it: in the checkout, or relative
// to the build folder (ccache's base folder makes the names relative).
QString sourcePath(const char *file)
{
    QString named = QDir::cleanPath(QString::fromUtf8(file));
    if (QDir::isAbsolutePath(named))
        return named;
    while (named.startsWith(QLatin1String("../")))
        named.remove(0, 3);
    return QDir(QStringLiteral(VELDMARK_SOURCE_DIR)).filePath(named);
}

// The path to show: from the checkout's root.
QString shownPath(const char *file)
{
    const QString path = sourcePath(file);
    const QString root = QStringLiteral(VELDMARK_SOURCE_DIR "/");
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

// The statement's parentheses and braces still open after text (literals and
// comments left out).
void countOpen(const QString &text, int *parens, int *braces)
{
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            return;
        } else if (c == u'(') {
            ++*parens;
        } else if (c == u')') {
            --*parens;
        } else if (c == u'{') {
            ++*braces;
        } else if (c == u'}') {
            --*braces;
        }
    }
}

} // namespace

RunningWait::RunningWait(const std::source_location &where)
{
    std::lock_guard<std::mutex> lock(g_waitsLock);
    m_id = ++g_lastWait;
    noted().push_back({m_id, where});
}

RunningWait::~RunningWait()
{
    std::lock_guard<std::mutex> lock(g_waitsLock);
    std::erase_if(noted(), [this](const NotedWait &w) { return w.id == m_id; });
}

std::vector<std::string> RunningWaits()
{
    std::vector<NotedWait> waits;
    {
        std::lock_guard<std::mutex> lock(g_waitsLock);
        waits = noted();
    }
    std::vector<std::string> said;
    for (const NotedWait &w : waits)
        said.push_back(QStringLiteral("%1:%2, in %3:\n")
                           .arg(shownPath(w.where.file_name()))
                           .arg(w.where.line())
                           .arg(QString::fromUtf8(w.where.function_name()))
                           .toStdString()
                       + StatementAt(w.where.file_name(), w.where.line()));
    return said;
}

std::string StatementAt(const char *file, unsigned line)
{
    QFile source(sourcePath(file));
    if (line == 0 || !source.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
    qsizetype first = qsizetype(line) - 1;
    if (first >= lines.size())
        return {};
    // Back to the statement's start: the lines after the one that ended the last.
    auto ends = [](const QString &text) {
        const QString t = text.trimmed();
        return t.isEmpty() || t.startsWith(QLatin1String("//")) || t.startsWith(u'#') || t.endsWith(u';')
            || t.endsWith(u'{') || t.endsWith(u'}') || t.endsWith(u':');
    };
    for (int back = 0; back < 6 && first > 0 && !ends(lines[first - 1]); ++back)
        --first;
    // On to its end: a semicolon (or a block's opening) with every parenthesis closed.
    std::string said;
    int parens = 0, braces = 0;
    for (qsizetype at = first; at < lines.size() && at < first + 16; ++at) {
        said += QStringLiteral("%1 | %2\n").arg(at + 1, 6).arg(lines[at]).toStdString();
        countOpen(lines[at], &parens, &braces);
        const QString t = lines[at].trimmed();
        if (parens <= 0 && ((braces <= 0 && t.endsWith(u';')) || (braces == 1 && t.endsWith(u'{'))))
            break;
    }
    return said;
}

CaseWatchdog::CaseWatchdog(Clock now, Expire expire, std::chrono::milliseconds poll)
    : m_now(std::move(now)), m_expire(std::move(expire)), m_poll(poll)
{
    m_thread = std::thread([this] { run(); });
    ::pthread_setname_np(m_thread.native_handle(), "case watchdog");
}

CaseWatchdog::~CaseWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (g_current == this)
        g_current = nullptr;
}

void CaseWatchdog::Start(const std::string &name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_name = name;
    m_started = m_now();
    m_bound = kCaseBound;
    m_running = true;
    m_expired = false;
}

void CaseWatchdog::SetBound(std::chrono::seconds bound)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bound = bound;
}

void CaseWatchdog::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
}

bool CaseWatchdog::Look()
{
    std::string name;
    std::chrono::seconds bound;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running || m_expired || m_now() - m_started < m_bound)
            return false;
        m_expired = true;
        name = m_name;
        bound = m_bound;
    }
    m_expire(name, bound);
    return true;
}

void CaseWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_ending) {
        m_wake.wait_for(lock, m_poll, [this] { return m_ending; });
        if (m_ending)
            break;
        lock.unlock();
        Look();
        lock.lock();
    }
}

CaseWatchdog *CaseWatchdog::Current()
{
    return g_current;
}

void CaseWatchdog::SetCurrent(CaseWatchdog *watchdog)
{
    g_current = watchdog;
}

void SetCaseBound(std::chrono::seconds bound)
{
    if (CaseWatchdog *watchdog = CaseWatchdog::Current())
        watchdog->SetBound(bound);
}

void PrepareStackPrinting()
{
    struct sigaction action {};
    action.sa_handler = printOwnStack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(stackSignal(), &action, nullptr);
    // The C library loads its unwinder on the first call: not inside a handler.
    void *frame[1];
    ::backtrace(frame, 1);
}

void EndCaseOverItsBound(const std::string &name, std::chrono::seconds bound)
{
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s ran longer than its bound of %lld s: it is ended as a failure.\n", name.c_str(),
                 static_cast<long long>(bound.count()));
    // What it waited for, in the words of the case.
    const std::vector<std::string> waits = RunningWaits();
    for (size_t i = 0; i < waits.size(); ++i)
        std::fprintf(stderr, "%s %s", i == 0 ? "It was waiting at" : "and inside that wait, at", waits[i].c_str());
    std::fprintf(stderr, "Every thread's stack:\n");
    printThreadStacks();
    const EndsStreams own = silenceTheCase();
    endDescendants(own.err);
    removeTestFolder();
    std::fflush(own.err);
    std::fprintf(own.out, "[  FAILED  ] %s (longer than its bound of %lld s)\n", name.c_str(),
                 static_cast<long long>(bound.count()));
    std::fflush(own.out);
    // _Exit, not _exit: a program's own _exit (the server's closes a server it watches
    // first) must not make a case over its bound end as a success.
    std::_Exit(1);
}

} // namespace testsupport
