#pragma once
// No case runs for ever: a watchdog thread looks at the running case's clock, and a
// case that runs longer than its bound is ended as a failure that names it, with
// every thread's stack said and the processes it started ended (the executable ends
// with it: a case cut off in the middle leaves nothing a next case could trust).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// How long a case may run unless it declares a bound of its own. The longest cases, the
// server's end-to-end ones, took up to 21 s each under a load of about 40 (a dialog
// that asks again may add a minute or two).
constexpr std::chrono::seconds kCaseBound{300};

class CaseWatchdog
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // What happens to a case over its bound (once per case).
    using Expire = std::function<void(const std::string &name, std::chrono::seconds bound)>;

    // The thread looks every poll; now is the clock the bound is measured on.
    CaseWatchdog(Clock now, Expire expire, std::chrono::milliseconds poll = std::chrono::milliseconds(1000));
    ~CaseWatchdog();
    CaseWatchdog(const CaseWatchdog &) = delete;
    CaseWatchdog &operator=(const CaseWatchdog &) = delete;

    // A case begins, with the default bound.
    void Start(const std::string &name);
    // The running case's own bound, counted from its start.
    void SetBound(std::chrono::seconds bound);
    // The case has ended.
    void Stop();
    // Looks now (the thread does so every poll): true when the running case has just
    // been found over its bound, and the expiry has run.
    bool Look();

    // The listener's watchdog, while a listener runs one; null otherwise.
    static CaseWatchdog *Current();
    static void SetCurrent(CaseWatchdog *watchdog);

private:
    void run();

    const Clock m_now;
    const Expire m_expire;
    const std::chrono::milliseconds m_poll;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ending = false;
    bool m_running = false;
    bool m_expired = false;
    std::string m_name;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::seconds m_bound = kCaseBound;
    std::thread m_thread;
};

// A wait for what a case checks that has no clock of its own (testsupport::waitFor's
// timeout): the case's bound ends it, naming the case, when what it waits for never
// comes.
constexpr int kUntilTheBound = -1;

// A wait for what a case checks, noted while it runs (testsupport::waitFor notes each):
// a case its bound ends says where it waited and the statement that waited, which
// names what it expected, rather than stacks alone.
class RunningWait
{
public:
    explicit RunningWait(const std::source_location &where);
    ~RunningWait();
    RunningWait(const RunningWait &) = delete;
    RunningWait &operator=(const RunningWait &) = delete;

private:
    unsigned long m_id;
};

// The waits running now, outermost first: each as its place (file:line, in function)
// and the lines of the statement that waits.
std::vector<std::string> RunningWaits();

// The lines of the statement at line of a source file of the suite (a path as the
// compiler named it), each with its number; empty when the file cannot be read.
std::string StatementAt(const char *file, unsigned line);

// For a case that truly needs longer than kCaseBound: its own bound, from its start.
void SetCaseBound(std::chrono::seconds bound);

// What the listener does with a case over its bound: says so naming the case, prints
// every thread's stack, ends every process this one started (and theirs), and ends
// this executable with a failure.
[[noreturn]] void EndCaseOverItsBound(const std::string &name, std::chrono::seconds bound);

// Readies the stack printing (its signal handler), before any case runs.
void PrepareStackPrinting();

} // namespace testsupport
