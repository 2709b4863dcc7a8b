// Every case starts from the state the process started in (SIGPIPE ignored, as Qt
// leaves it), whatever the case before it left. Each case of a pair first looks at the
// state, then changes it and leaves it so: run whole or shuffled, the one that runs
// second finds the first one's changes gone. What cannot be put back is named, so the
// case that left it fails.
#include "platform/core/ProcessWide.h"
#include "tests/common/CaseName.h"
#include "tests/common/LeftBehind.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Before any case ran (and before main).
const QString kStartFolder = QDir::currentPath();
// umask can't be read without setting it, so the mask is set to 022 for a moment and put back at
// once. It runs before main, so the value is one that no case has touched.
const mode_t kStartUmask = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

struct Leaves {
    const char *what;
    QLocale::Language language;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Leaves. Without it a failing case would print its parameter as raw bytes.
void PrintTo(const Leaves &leaves, std::ostream *os)
{
    *os << leaves.what;
}

class CaseState : public ::testing::TestWithParam<Leaves>
{};

// The checks come before the changes: whichever case of the pair runs second sees what the first
// one left, so neither order of the two hides a missing reset.
TEST_P(CaseState, FindsQtsLocaleAndTheCurrentFolderAsTheProcessStarted)
{
    // No program of the suite sets Qt's locale before its first window: the machine's.
    EXPECT_EQ(QLocale().name(), QLocale::system().name()) << "a case before left its locale";
    EXPECT_EQ(QDir::currentPath(), kStartFolder) << "a case before left its folder";

    // As a program's language does (CLocale::SetProgramDefaults), and as a case that
    // works in a folder of its own and removes it.
    QLocale::setDefault(QLocale(GetParam().language));
    // Makes sure the change is one the next case could see. If both names were equal, a locale
    // left behind would pass the first check unnoticed.
    ASSERT_NE(QLocale().name(), QLocale::system().name());
    // Its destructor removes the folder at the end of the body, while it is still the current one.
    // The next case would then start in a folder that no longer exists, unless the process is
    // moved back.
    QTemporaryDir elsewhere(testsupport::tempRoot() + "/elsewhere-XXXXXX");
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
}

INSTANTIATE_TEST_SUITE_P(Pair, CaseState,
                         ::testing::Values(Leaves{"Spanish", QLocale::Spanish}, Leaves{"French", QLocale::French}),
                         testsupport::NameByWhat());

using Answer = std::function<int()>;

// One hook for the suite and its cases, built at the first call. Both must reach the same object,
// or the cases would look at a hook nobody changed.
platform::Hook<Answer> &answerHook()
{
    static platform::Hook<Answer> hook("SetAnswerForTheCaseStateTest");
    return hook;
}

Answer SetAnswer(Answer answer)
{
    return answerHook().Set(std::move(answer));
}

// Functions of one kind (the same lambda), each holding a number of its own.
Answer Answering(int n)
{
    // The closure has the same type for every n, so comparing the types of the stored functions
    // can't tell Answering(1) from Answering(2). Only calling them does: one gives 1, the other 2.
    return [n] { return n; };
}

// The suite sets the hook for its cases and puts it back after them; each case leaves
// a function of the same kind holding another number.
class HookState : public ::testing::TestWithParam<int>
{
protected:
    // Runs once, before the first case of the pair. What each case must find is therefore the 0
    // set here, not an empty hook.
    static void SetUpTestSuite() { SetAnswer(Answering(0)); }
    static void TearDownTestSuite() { SetAnswer(nullptr); }
};

TEST_P(HookState, FindsTheHookHoldingWhatTheSuiteSet)
{
    // Asserted, not just expected, because calling an empty std::function in the next line would
    // throw.
    ASSERT_TRUE(answerHook().Get());
    EXPECT_EQ(answerHook().Get()(), 0) << "a case before left its own capture in the hook";
    // The parameters are 1 and 2, never the suite's 0, so a function left in the hook can't pass
    // for the one the suite set.
    SetAnswer(Answering(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Pair, HookState, ::testing::Values(1, 2));

// Empty when no test is running. That differs from every case's name, so a call that runs between
// two cases also counts as run outside its own.
std::string CurrentCase()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + '.' + info->name() : std::string();
}

// Reads where each descriptor's link in /proc/self/fd points. QDir::System is needed to list links
// whose target is no existing file, and the slash added to the folder keeps a sibling such as
// "/tmp/ab" from matching "/tmp/a".
bool FileOpenIn(const QString &folder)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList names = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(names.begin(), names.end(), [&](const QString &name) {
        return QFile::symLinkTarget(fds.filePath(name)).startsWith(folder + '/');
    });
}

// What a case (or the code it drives) can leave behind: the next one finds none of it.
struct Leftover {
    const char *what;
    // True when the state is as a case should find it. Some of these run the event loop, so that a
    // call still waiting shows itself.
    std::function<bool()> clean;
    std::function<void()> leave;
};

// Names the cases whose queued call ran while another case, or none, was current. Nothing clears
// the list, so after one such call each later check that reads it fails as well.
QStringList &callsRunElsewhere()
{
    static QStringList calls;
    return calls;
}

// Owns the window beyond the end of the case that showed it, as a leak would. Leaving a new one
// destroys the one before.
std::unique_ptr<QWidget> &windowLeft()
{
    static std::unique_ptr<QWidget> window;
    return window;
}

// The checks for these three look for the mark itself, not for the starting value, so they hold
// whatever font, palette or pool size the machine gives.
constexpr int kMarkedPointSize = 29;
const QColor kMarkedColor(0x12, 0x34, 0x56);
constexpr int kMarkedPoolSize = 77;

// The style the first case found (none before it changed one).
const QString &startStyle()
{
    // Taken at the first call and kept. That call has to come before any style is changed; the
    // loop over the checks in LeftoverState sees to it.
    static const QString style = QApplication::style()->name();
    return style;
}

// The names the first case found (each case finds them so).
const QStringList &startNames()
{
    static const QStringList names{QCoreApplication::organizationName(), QCoreApplication::organizationDomain(),
                                   QCoreApplication::applicationName(), QCoreApplication::applicationVersion()};
    return names;
}

// Same order as in startNames(), since the two lists are compared element by element.
QStringList currentNames()
{
    return {QCoreApplication::organizationName(), QCoreApplication::organizationDomain(),
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion()};
}

// The name is captured when the call is queued and compared when it runs. Queued in the case
// ending in /0 and run during that case, it records nothing; run during the one ending in /1, the
// names differ and /0 is added to callsRunElsewhere().
void QueueCallOfThisCase(const std::function<void(std::function<void()>)> &queue)
{
    queue([queuedIn = CurrentCase()] {
        if (CurrentCase() != queuedIn)
            callsRunElsewhere() << QString::fromStdString(queuedIn);
    });
}

const Leftover kLeftovers[] = {
    {"a window shown",
     [] {
         // Only visible windows count, so a window that was hidden but is still owned by
         // windowLeft() passes.
         const QWidgetList all = QApplication::topLevelWidgets();
         return std::none_of(all.begin(), all.end(), [](QWidget *w) { return w->isVisible(); });
     },
     [] {
         windowLeft() = std::make_unique<QWidget>();
         windowLeft()->show();
     }},
    {"a call queued without a context",
     [] {
         // Delivers what is still pending, so that a call left by the case before runs now and is
         // recorded before the list is read.
         QCoreApplication::processEvents();
         return callsRunElsewhere().isEmpty();
     },
     [] {
         QTimer::singleShot(0, [queuedIn = CurrentCase()] {
             if (CurrentCase() != queuedIn)
                 callsRunElsewhere() << QString::fromStdString(queuedIn);
         });
     }},
    {"SIGPIPE handled otherwise than ignored",
     [] {
         // A null new action makes sigaction only report the present one, so looking changes
         // nothing.
         struct sigaction now {};
         ::sigaction(SIGPIPE, nullptr, &now);
         return now.sa_handler == SIG_IGN;
     },
     [] { ::signal(SIGPIPE, SIG_DFL); }},
    {"a umask",
     [] {
         const mode_t mask = ::umask(022);
         ::umask(mask);
         return mask == kStartUmask;
     },
     [] { ::umask(kStartUmask == 077 ? 022 : 077); }},
    {"a file open in the case's folders", [] { return !FileOpenIn(testsupport::tempRoot()); },
     [] {
         ::open(QFile::encodeName(testsupport::tempRoot() + "/left-open").constData(), O_CREAT | O_WRONLY | O_CLOEXEC,
                0600);
     }},
    {"an override cursor", [] { return !QGuiApplication::overrideCursor(); },
     [] { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }},
    {"the application's font", [] { return QApplication::font().pointSize() != kMarkedPointSize; },
     [] {
         QFont marked = QApplication::font();
         marked.setPointSize(kMarkedPointSize);
         QApplication::setFont(marked);
     }},
    {"a call queued to the application",
     [] {
         QCoreApplication::processEvents();
         return callsRunElsewhere().isEmpty();
     },
     [] {
         // The application object outlives the case, so the call isn't dropped with its receiver.
         QueueCallOfThisCase(
             [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection); });
     }},
    {"a delayed call",
     [] {
         // Runs the event loop for 50 ms, well beyond the 1 ms of the timer left. A single
         // processEvents() could return before the timer is due and miss it.
         QTest::qWait(50);
         return callsRunElsewhere().isEmpty();
     },
     [] { QueueCallOfThisCase([](std::function<void()> call) { QTimer::singleShot(1, call); }); }},
    {"the application's palette", [] { return QApplication::palette().color(QPalette::Window) != kMarkedColor; },
     [] {
         QPalette marked = QApplication::palette();
         marked.setColor(QPalette::Window, kMarkedColor);
         QApplication::setPalette(marked);
     }},
    {"the application's style",
     [] { return QApplication::style()->name() == startStyle() && qApp->styleSheet().isEmpty(); },
     [] {
         // Picks a style other than the first one: Windows if that was fusion, Fusion otherwise.
         // The name left behind differs in either case.
         QApplication::setStyle(startStyle() == QLatin1String("fusion") ? "Windows" : "Fusion");
         qApp->setStyleSheet("QWidget { color: #123456 }");
     }},
    {"the layout direction", [] { return QGuiApplication::layoutDirection() == Qt::LeftToRight; },
     [] { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }},
    {"the global thread pool's size", [] { return QThreadPool::globalInstance()->maxThreadCount() != kMarkedPoolSize; },
     [] { QThreadPool::globalInstance()->setMaxThreadCount(kMarkedPoolSize); }},
    {"the organisation's and the application's names", [] { return currentNames() == startNames(); },
     [] {
         // Called for its effect: it fixes the starting names before they are overwritten, even if
         // no check has asked for them yet.
         startNames();
         QCoreApplication::setOrganizationName(QStringLiteral("Left Behind"));
         QCoreApplication::setOrganizationDomain(QStringLiteral("left.example"));
         QCoreApplication::setApplicationName(QStringLiteral("LeftBehind"));
         QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));
     }},
};

// The parameter isn't read; its two values only make the case run twice.
class LeftoverState : public ::testing::TestWithParam<int>
{};

TEST_P(LeftoverState, FindsNothingTheCaseBeforeLeft)
{
    for (const Leftover &l : kLeftovers)
        EXPECT_TRUE(l.clean()) << "a case before left " << l.what;
    // A loop of its own, after all the checks. In one loop, the call queued by an early entry
    // would be delivered by a later entry's processEvents() within the same case, and nothing
    // would be left for the next one to find.
    for (const Leftover &l : kLeftovers)
        l.leave();
}

INSTANTIATE_TEST_SUITE_P(Pair, LeftoverState, ::testing::Values(1, 2));

// What a case leaves that no reset undoes: the listener's check names each, and puts
// the signals back.
struct Running {
    const char *what;
    const char *named;                            // in the line that names it
    // An empty function is returned where the test relies on Check() to undo the change, as for
    // the signals, the settings' folder and the limit.
    std::function<std::function<void()>()> leave; // returns how the test ends it
};

const Running kRunning[] = {
    {"SIGTERM ignored", "SIGTERM ignored",
     [] {
         ::signal(SIGTERM, SIG_IGN);
         return [] {};
     }},
    {"SIGHUP handled", "SIGHUP handled",
     [] {
         ::signal(SIGHUP, [](int) {});
         return [] {};
     }},
    {"SIGTERM blocked", "SIGTERM blocked",
     [] {
         sigset_t term;
         sigemptyset(&term);
         sigaddset(&term, SIGTERM);
         ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
         return [] {};
     }},
    {"a thread", "running",
     [] {
         auto stop = std::make_shared<std::atomic<bool>>(false);
         auto thread = std::make_shared<std::thread>([stop] {
             while (!*stop)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
         });
         // Holds the thread object as well as the flag: destroying a std::thread that was not
         // joined terminates the process.
         return [stop, thread] {
             *stop = true;
             thread->join();
         };
     }},
    {"work in the global thread pool", "thread pool",
     [] {
         auto stop = std::make_shared<std::atomic<bool>>(false);
         QThreadPool::globalInstance()->start([stop] {
             while (!*stop)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
         });
         return [stop] {
             *stop = true;
             // Waits until the pool is idle, or the Check() that follows could still name this
             // work.
             QThreadPool::globalInstance()->waitForDone();
         };
     }},
    {"a TCP server", "listening",
     [] {
         auto server = std::make_shared<QTcpServer>();
         // Port 0 lets the system choose a free one, so runs side by side don't collide.
         EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0));
         return [server] { server->close(); };
     }},
    {"a local server", "listening",
     [] {
         auto server = std::make_shared<QLocalServer>();
         EXPECT_TRUE(server->listen(testsupport::tempRoot() + "/left-listening"));
         return [server] { server->close(); };
     }},
    // The next case would write its settings below the other folder.
    {"QSettings' user folder", "QSettings' folder",
     [] {
         QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, testsupport::tempRoot() + "/elsewhere");
         return [] {};
     }},
    {"a repeating timer of the application", "a timer of the application",
     [] {
         auto *timer = new QTimer(qApp);
         timer->start(50);
         return [timer] { delete timer; };
     }},
    {"a child process", "child process",
     [] {
         auto child = std::make_shared<QProcess>();
         child->start(QStringLiteral("sleep"), {QStringLiteral("30")});
         EXPECT_TRUE(child->waitForStarted(testsupport::kUntilTheBound));
         return [child] {
             child->kill();
             child->waitForFinished(10000);
         };
     }},
    {"a call queued to a living object", "call queued to QObject",
     [] {
         // Kept alive by the returned function: Qt discards calls queued to an object that is
         // destroyed, and there would be nothing to name.
         auto receiver = std::make_shared<QObject>();
         auto ran = std::make_shared<bool>(false);
         QMetaObject::invokeMethod(
             receiver.get(), [ran] { *ran = true; }, Qt::QueuedConnection);
         // The test runs no events between Check() and this function, so the flag is true only if
         // the call was delivered by the end of Check().
         return [receiver, ran] { EXPECT_TRUE(*ran) << "run as the case ended, not in the next one"; };
     }},
    {"RLIMIT_FSIZE", "RLIMIT_FSIZE",
     [] {
         struct rlimit small {};
         ::getrlimit(RLIMIT_FSIZE, &small);
         // Lowers the soft limit alone, to 16384 bytes. The hard limit stays, so the soft one can
         // be raised again without privileges.
         small.rlim_cur = 16 * 1024;
         EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         return [] {};
     }},
};

TEST(LeftBehind, NamesWhatACaseLeftRunningOrChanged)
{
    struct sigaction termBefore {};
    ::sigaction(SIGTERM, nullptr, &termBefore);
    struct rlimit sizeBefore {};
    ::getrlimit(RLIMIT_FSIZE, &sizeBefore);
    const QString settingsBefore = QSettings(QSettings::IniFormat, QSettings::UserScope, "o", "a").fileName();
    testsupport::LeftBehind probe(200);
    probe.Note();
    // Nothing happens between Note() and Check() here, so a report would come from the probe
    // itself and not from an entry of the table.
    EXPECT_EQ(probe.Check(), QStringList()) << "a case that leaves nothing";
    for (const Running &r : kRunning) {
        SCOPED_TRACE(r.what);
        probe.Note();
        const std::function<void()> end = r.leave();
        // Must come before end(), while the thing left is still there to be named.
        const QStringList said = probe.Check();
        end();
        // Exactly one line: an entry that also sets off a second report fails, as does one that
        // goes unnoticed.
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.join('\n').contains(QLatin1String(r.named))) << said.join('\n').toStdString();
        // Put back, or ended by the test: nothing is named again.
        probe.Note();
        EXPECT_EQ(probe.Check(), QStringList());
    }
    struct sigaction term {};
    ::sigaction(SIGTERM, nullptr, &term);
    // Compared with the handler read before the loop, since the entries above ignored SIGTERM in
    // this very process and later cases share it.
    EXPECT_EQ(term.sa_handler, termBefore.sa_handler) << "SIGTERM put back";
    struct rlimit size {};
    ::getrlimit(RLIMIT_FSIZE, &size);
    EXPECT_EQ(size.rlim_cur, sizeBefore.rlim_cur) << "RLIMIT_FSIZE put back";
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "o", "a").fileName(), settingsBefore)
        << "QSettings' folder put back";
}

} // namespace
