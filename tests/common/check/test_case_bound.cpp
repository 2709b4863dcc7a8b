// No case runs for ever: the watchdog on its own clock, and the listener ending a case
// over its bound in a test executable of its own (this one, run again on a probe case).
#include "tests/common/CaseBound.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// The sanitizer's stack printer, present in a sanitized build only.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

using std::chrono::seconds;
using Time = std::chrono::steady_clock::time_point;

// A clock that moves only when told.
struct HandClock {
    std::atomic<Time::rep> ticks{0};
    Time operator()() const { return Time(Time::duration(ticks.load())); }
    void Advance(std::chrono::steady_clock::duration by) { ticks += by.count(); }
};

struct Expiry {
    std::mutex lock;
    std::vector<std::pair<std::string, seconds>> seen;
    void operator()(const std::string &name, seconds bound)
    {
        std::lock_guard<std::mutex> l(lock);
        seen.emplace_back(name, bound);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return seen.size();
    }
};

struct CaseRun {
    const char *what;
    seconds ownBound; // 0: the default
    seconds ran;      // on the case's clock
    bool stopped;     // the case ended before the look
    bool expires;
};

TEST(CaseWatchdog, EndsOnlyACaseOverItsOwnBound)
{
    const CaseRun runs[] = {
        {"just under the default bound", seconds(0), testsupport::kCaseBound - seconds(1), false, false},
        {"at the default bound", seconds(0), testsupport::kCaseBound, false, true},
        {"ended before the bound was reached", seconds(0), testsupport::kCaseBound * 2, true, false},
        {"under a longer bound of its own", testsupport::kCaseBound * 2, testsupport::kCaseBound + seconds(1), false,
         false},
        {"over a longer bound of its own", testsupport::kCaseBound * 2, testsupport::kCaseBound * 2, false, true},
        {"over a shorter bound of its own", seconds(2), seconds(3), false, true},
    };
    for (const CaseRun &r : runs) {
        SCOPED_TRACE(r.what);
        HandClock clock;
        Expiry expiry;
        // The thread never looks on its own here: each look is the test's.
        testsupport::CaseWatchdog watchdog(std::ref(clock), std::ref(expiry), std::chrono::hours(24));
        watchdog.Start("Suite.Case");
        if (r.ownBound.count())
            watchdog.SetBound(r.ownBound);
        clock.Advance(r.ran);
        if (r.stopped)
            watchdog.Stop();
        EXPECT_EQ(watchdog.Look(), r.expires);
        EXPECT_FALSE(watchdog.Look()) << "ended once";
        ASSERT_EQ(expiry.Count(), r.expires ? 1u : 0u);
        if (r.expires) {
            EXPECT_EQ(expiry.seen[0].first, "Suite.Case");
            EXPECT_EQ(expiry.seen[0].second, r.ownBound.count() ? r.ownBound : testsupport::kCaseBound);
        }
    }
}

TEST(CaseWatchdog, EachCaseStartsWithTheDefaultBoundOnItsOwnClock)
{
    HandClock clock;
    Expiry expiry;
    testsupport::CaseWatchdog watchdog(std::ref(clock), std::ref(expiry), std::chrono::hours(24));
    watchdog.Start("Suite.First");
    watchdog.SetBound(testsupport::kCaseBound * 3);
    clock.Advance(testsupport::kCaseBound * 2);
    EXPECT_FALSE(watchdog.Look());
    // The next case neither keeps the first one's bound nor its time.
    watchdog.Start("Suite.Second");
    clock.Advance(testsupport::kCaseBound - seconds(1));
    EXPECT_FALSE(watchdog.Look());
    clock.Advance(seconds(1));
    EXPECT_TRUE(watchdog.Look());
    ASSERT_EQ(expiry.Count(), 1u);
    EXPECT_EQ(expiry.seen[0].first, "Suite.Second");
}

TEST(CaseWatchdog, ItsThreadLooksWithoutBeingAsked)
{
    HandClock clock;
    Expiry expiry;
    testsupport::CaseWatchdog watchdog(std::ref(clock), std::ref(expiry), std::chrono::milliseconds(1));
    watchdog.Start("Suite.Hangs");
    clock.Advance(testsupport::kCaseBound);
    EXPECT_TRUE(testsupport::waitFor([&] { return expiry.Count() > 0; }));
    EXPECT_EQ(expiry.Count(), 1u);
}

const char kProbeVariable[] = "VELDMARK_CASE_BOUND_PROBE";

// The probe's child, which the bound ends.
QProcess *g_probesChild = nullptr;

// What the probe waits for: it comes only once the bound has ended the probe's child.
// Its first ask gives the probe its bound of 1 s, so that the bound is met in this wait
// however long the probe's setup took on a busy machine.
bool theProbesAnswer()
{
    static bool bounded = false;
    if (!bounded) {
        bounded = true;
        testsupport::SetCaseBound(seconds(1));
    }
    return g_probesChild && g_probesChild->state() == QProcess::NotRunning;
}

// What the probe would say once the bound ended its programs.
const char kSaidAfterTheEnd[] = "said once its programs were ended";

// Runs only in the process the next case starts: a case that hangs in a wait for what
// it checks, with a child process running and a full disk mounted.
TEST(CaseBoundProbe, HangsPastItsBound)
{
    const QString notes = qEnvironmentVariable(kProbeVariable);
    if (notes.isEmpty())
        GTEST_SKIP() << "the probe that EndsACaseOverItsBound runs";
    auto *child = new QProcess; // left running, as a hung case leaves it
    g_probesChild = child;
    child->start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(child->waitForStarted(testsupport::kUntilTheBound));
    testsupport::FullDisk disk;
    QFile out(notes);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const int waitLine = __LINE__ + 5;
    out.write(QByteArray::number(child->processId()) + '\n'
              + (disk.Made() ? QFile::encodeName(QFileInfo(disk.Path("x")).path()) : QByteArray()) + '\n'
              + QFile::encodeName(testsupport::tempRoot()) + '\n' + QByteArray::number(waitLine) + '\n');
    out.close();
    EXPECT_TRUE(testsupport::waitFor([] { return theProbesAnswer(); }, testsupport::kUntilTheBound))
        << "the probe's answer";
    // Its child ended by the bound: what the case says now is none of the case's doing.
    for (int i = 0; i < 100; ++i) {
        std::printf("%s\n", kSaidAfterTheEnd);
        std::fflush(stdout);
        ADD_FAILURE() << kSaidAfterTheEnd;
        testsupport::runEventsFor(10);
    }
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Running(const QByteArray &pid)
{
    const QByteArray stat = ReadAll("/proc/" + QString::fromLatin1(pid) + "/stat");
    return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

TEST(CaseBound, EndsACaseOverItsBoundNamingItWithEveryStackAndItsChildrenEnded)
{
    const QString notes = testsupport::tempRoot() + "/probe-notes";
    // The probe's children are this process's once the probe has gone, so that
    // nothing else ends them (some systems end whatever is left without a parent).
    struct Adopter {
        int before = 0;
        ~Adopter() { ::prctl(PR_SET_CHILD_SUBREAPER, before); }
    } adopter;
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &adopter.before), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kProbeVariable, notes);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CaseBoundProbe.HangsPastItsBound"});
    const bool ended = run.waitForFinished(testsupport::kUntilTheBound);
    if (!ended) {
        run.kill();
        run.waitForFinished(10000);
    }
    const QString said = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << "the probe was not ended by its bound\n" << said.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_NE(run.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("CaseBoundProbe.HangsPastItsBound ran longer than its bound of 1 s"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("[  FAILED  ] CaseBoundProbe.HangsPastItsBound")) << said.toStdString();
    EXPECT_FALSE(said.contains(kSaidAfterTheEnd)) << "the case went on after its programs were ended\n"
                                                  << said.toStdString();
    EXPECT_TRUE(said.contains("Thread ")) << said.toStdString();
    // The wait it was in, and what that waited for, in the words of the case.
    const QList<QByteArray> noted = ReadAll(notes).split('\n');
    ASSERT_GE(noted.size(), 4) << "the probe wrote no notes\n" << said.toStdString();
    EXPECT_TRUE(said.contains("It was waiting at tests/common/check/test_case_bound.cpp:" + noted[3] + ", in "))
        << said.toStdString();
    EXPECT_TRUE(said.contains(noted[3]
                              + " |     EXPECT_TRUE(testsupport::waitFor([] { return theProbesAnswer(); }, "
                                "testsupport::kUntilTheBound))\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(" |         << \"the probe's answer\";")) << said.toStdString();
    // The hung thread's own stack names the case's body and its file: the sanitizer's
    // printer does (without it the C library's names what it can).
    const bool symbolized = __sanitizer_print_stack_trace != nullptr;
    if (symbolized) {
        EXPECT_TRUE(said.contains(" in TestBody ") && said.contains("test_case_bound.cpp:")) << said.toStdString();
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return !Running(noted[0]); })) << "its child still runs";
    // Ours now: ended (if the fault left it) and reaped.
    const pid_t adopted = noted[0].toInt();
    if (adopted > 0 && ::waitpid(adopted, nullptr, WNOHANG) == 0) {
        ::kill(adopted, SIGKILL);
        ::waitpid(adopted, nullptr, 0);
    }
    if (!noted[1].isEmpty()) {
        EXPECT_FALSE(ReadAll("/proc/self/mountinfo").contains(" " + noted[1] + " ")) << "its mount outlived it";
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(noted[1]))) << "its full disk's folder outlived it";
    }
    EXPECT_FALSE(noted[2].isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(noted[2]))) << "its test folder outlived it";
    if (!symbolized)
        GTEST_SKIP() << "the stacks' names and lines need the sanitizer's printer (a build with VELDMARK_SANITIZE)";
}

// A full disk is mounted where only this process sees it.
TEST(FullDisk, MountsWhereTheProcessThatStartedTheTestsDoesNotSeeIt)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no right to mount here";
    const QByteArray folder = QFile::encodeName(QFileInfo(disk.Path("x")).path());
    EXPECT_TRUE(folder.startsWith(QFile::encodeName(testsupport::tempRoot()) + '/'))
        << folder.toStdString() << ": in the test's own folder, which goes with the test however it ends";
    EXPECT_TRUE(ReadAll("/proc/self/mountinfo").contains(" " + folder + " "));
    EXPECT_FALSE(ReadAll(QStringLiteral("/proc/%1/mountinfo").arg(::getppid())).contains(" " + folder + " "))
        << "mounted where the system sees it";
    EXPECT_TRUE(disk.Fill());
}

} // namespace
