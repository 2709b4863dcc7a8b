// Each test process gets its own XDG folders, so tests run in parallel and never
// touch the user's files, and a QApplication on the offscreen platform.
// Every case starts from the same process-wide state whatever ran before it: the
// program's one-per-process objects are reset before it, Qt's default locale, the
// current folder, the umask, SIGPIPE's handling, the override cursor and the
// application's font, palette, style, layout direction and global thread pool are put
// back, windows it left shown are hidden, calls it queued without a context or to the
// application and delayed calls it left waiting are dropped, files it left open in its
// folders are closed, and a hook it set and did not put back fails it (every hook is
// put back whole for the next case), as do signals it left handled otherwise or
// blocked (put back), threads it left running, sockets it left listening and work it
// left in the thread pool, and the rest LeftBehind names. A case that runs longer than
// its bound is ended as a failure (CaseBound.h). The process has a mount namespace of
// its own, so what a case mounts goes with the process however it ends. What a case
// starts detached is adopted (Orphans.h): the end of the case or its bound ends it, and
// a guard process ends it should the test process itself be killed (and removes the
// test's folder, whose files the end of each case leaves for the next to clear: the
// process's temporary folder, TMPDIR, is inside it).
#include "platform/core/ProcessWide.h"
#include "platform/core/System.h"
#include "tests/common/CaseBound.h"
#include "tests/common/FullDisk.h"
#include "tests/common/LeftBehind.h"
#include "tests/common/Orphans.h"
#include "tests/common/PrivateXdg.h"
#include "tests/common/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QPalette>
#include <QProcessEnvironment>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
int respond(const platform::MessageBoxRequest &r);

namespace {
class ProcessWideState : public ::testing::EmptyTestEventListener
{
public:
    void OnTestSuiteStart(const ::testing::TestSuite &) override { note(); }
    void OnTestSuiteEnd(const ::testing::TestSuite &suite) override { check(suite.name()); }
    void OnTestStart(const ::testing::TestInfo &) override
    {
        // As a process of its own would start it: the environment and the program's
        // name (which choose folders and profiles), empty private folders, then the
        // objects reset (those that keep a file make it anew there).
        restoreEnvironment();
        // Qt's locale follows the program's language (which the reset below does not
        // undo), and a case may leave the current folder in one it has removed.
        QLocale::setDefault(m_locale);
        QDir::setCurrent(m_folder);
        releaseMouseButtons();
        QCoreApplication::setApplicationName(m_applicationName);
        QCoreApplication::setApplicationVersion(m_applicationVersion);
        QCoreApplication::setOrganizationName(m_organizationName);
        QCoreApplication::setOrganizationDomain(m_organizationDomain);
        const QString root = tempRoot();
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        // The temporary folder, inside it (QDir::tempPath() is empty while it is missing).
        QDir().mkpath(qEnvironmentVariable("TMPDIR"));
        UsePrivateXdgFolders(root);
        platform::ResetProcessWideObjects();
        // After the reset: what the program's objects kept open is closed by now.
        closeFilesLeftOpen(root);
        clearMessageBoxes();
        ::umask(m_umask);
        ::sigaction(SIGPIPE, &m_sigpipe, nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (QApplication::font() != m_font)
            QApplication::setFont(m_font);
        putBackLook();
        putBackPool();
        m_shown.clear();
        for (QWidget *w : shownWindows())
            m_shown.append(w);
        m_filesAtStart = openFiles();
        m_delayedAtStart.clear();
        for (QObject *timer : delayedCalls())
            m_delayedAtStart.append(timer);
        m_leftBehind.Note();
        note();
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        m_case = std::string(test.test_suite_name()) + '.' + test.name();
        // Its windows would be found by the next case's, and its calls would run inside it.
        for (QWidget *w : shownWindows())
            if (!m_shown.contains(w))
                w->hide();
        // Calls queued without a context or to the application, and delayed calls still
        // waiting. (The process-wide objects' own calls are theirs: each keeps a note of
        // the call it has posted.)
        QCoreApplication::removePostedEvents(QThread::currentThread(), QEvent::MetaCall);
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
        for (QObject *timer : delayedCalls())
            if (!m_delayedAtStart.contains(timer))
                delete timer;
        m_filesLeft.clear();
        for (const auto &[fd, file] : openFiles()) {
            auto before = m_filesAtStart.find(fd);
            if (before == m_filesAtStart.end() || !(before->second == file))
                m_filesLeft.emplace(fd, file);
        }
        // What it started detached and has ended, and no QProcess waits for.
        ReapEndedOrphans();
        for (const QString &line : m_leftBehind.Check())
            ADD_FAILURE() << m_case << " left " << line.toStdString();
        check(m_case);
    }

private:
    // What the program's look is made of, as the process started.
    void putBackLook()
    {
        if (qApp->styleSheet() != m_styleSheet)
            qApp->setStyleSheet(m_styleSheet);
        if (QApplication::style()->name() != m_style)
            QApplication::setStyle(m_style);
        if (QApplication::palette() != m_palette)
            QApplication::setPalette(m_palette);
        if (QGuiApplication::layoutDirection() != m_direction)
            QGuiApplication::setLayoutDirection(m_direction);
    }

    void putBackPool()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        if (pool->maxThreadCount() != m_poolThreads)
            pool->setMaxThreadCount(m_poolThreads);
        if (pool->expiryTimeout() != m_poolExpiry)
            pool->setExpiryTimeout(m_poolExpiry);
        if (pool->stackSize() != m_poolStack)
            pool->setStackSize(m_poolStack);
        if (pool->threadPriority() != m_poolPriority)
            pool->setThreadPriority(m_poolPriority);
    }

    // The single-shot timers of calls delayed on this thread (Qt keeps each as a child
    // of the thread's event dispatcher until it fires).
    static QObjectList delayedCalls()
    {
        QObjectList timers;
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            for (QObject *child : dispatcher->children())
                if (qstrcmp(child->metaObject()->className(), "QSingleShotTimer") == 0)
                    timers.append(child);
        return timers;
    }

    using Noted = std::vector<std::pair<platform::HookBase *, std::unique_ptr<platform::HookBase::Noted>>>;

    void note()
    {
        Noted noted;
        for (platform::HookBase *hook : platform::Hooks())
            noted.emplace_back(hook, hook->Note());
        m_levels.push_back(std::move(noted));
    }

    // A hook built since the note is compared with the value it was built with. Two
    // functions of one kind (the same lambda) compare alike whatever they hold, so
    // every hook is put back whole, changed or not.
    void check(const std::string &what)
    {
        Noted noted = std::move(m_levels.back());
        m_levels.pop_back();
        for (platform::HookBase *hook : platform::Hooks()) {
            auto it = std::find_if(noted.begin(), noted.end(), [&](const auto &n) { return n.first == hook; });
            platform::HookBase::Noted &before = it != noted.end() ? *it->second : hook->Initial();
            if (!before.IsBack()) {
                ADD_FAILURE() << what << " left " << hook->Name()
                              << " set: put it back (platform::ScopedHook) before the case ends";
            }
            before.PutBack();
        }
    }

    // A press an earlier case left without its release would read as a drag.
    static void releaseMouseButtons()
    {
        const Qt::MouseButtons held = QGuiApplication::mouseButtons();
        if (held == Qt::NoButton)
            return;
        QWidget window;
        window.resize(10, 10);
        window.show();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held & b)
                QTest::mouseRelease(&window, b);
    }

    static QList<QWidget *> shownWindows()
    {
        QList<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.append(w);
        return shown;
    }

    // An open descriptor: what it names, and the file itself (a path names another
    // file once the folders are made anew).
    struct OpenFile {
        QString target;
        dev_t device = 0;
        ino_t inode = 0;
        nlink_t links = 0;
        bool operator==(const OpenFile &o) const { return device == o.device && inode == o.inode; }
    };

    // This process's open descriptors.
    static std::map<int, OpenFile> openFiles()
    {
        std::map<int, OpenFile> files;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const int fd = name.toInt();
            struct stat st {};
            if (::fstat(fd, &st) == 0)
                files.emplace(fd,
                              OpenFile{QFile::symLinkTarget(fds.filePath(name)), st.st_dev, st.st_ino, st.st_nlink});
        }
        return files;
    }

    // A file or folder in the test's own folders that the last case opened and that is
    // still open after the program's objects were reset, though the folders were made
    // anew: nothing can use it but its leaker, and the removed file never goes.
    void closeFilesLeftOpen(const QString &root)
    {
        const std::map<int, OpenFile> now = openFiles();
        for (const auto &[fd, file] : m_filesLeft) {
            auto still = now.find(fd);
            // The same file, removed with the folders since.
            if (still == now.end() || !(still->second == file) || still->second.links > 0
                || !file.target.startsWith(root + '/'))
                continue;
            std::fprintf(stderr, "%s left file descriptor %d open on %s: closed\n", m_case.c_str(), fd,
                         qPrintable(file.target));
            ::close(fd);
        }
        m_filesLeft.clear();
    }

    static mode_t currentUmask()
    {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return mask;
    }

    static struct sigaction currentSigpipe()
    {
        struct sigaction now {};
        ::sigaction(SIGPIPE, nullptr, &now);
        return now;
    }

    void restoreEnvironment()
    {
        const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
        for (const QString &name : now.keys())
            if (!m_environment.contains(name))
                qunsetenv(qPrintable(name));
        for (const QString &name : m_environment.keys())
            if (now.value(name) != m_environment.value(name) || !now.contains(name))
                qputenv(qPrintable(name), m_environment.value(name).toLocal8Bit());
    }

    std::vector<Noted> m_levels;
    const QString m_applicationName = QCoreApplication::applicationName();
    const QString m_applicationVersion = QCoreApplication::applicationVersion();
    const QString m_organizationName = QCoreApplication::organizationName();
    const QString m_organizationDomain = QCoreApplication::organizationDomain();
    const QLocale m_locale;
    const QString m_folder = QDir::currentPath();
    const QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    const mode_t m_umask = currentUmask();
    const struct sigaction m_sigpipe = currentSigpipe();
    const QFont m_font = QApplication::font();
    const QString m_styleSheet = qApp->styleSheet();
    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
    const Qt::LayoutDirection m_direction = QGuiApplication::layoutDirection();
    const int m_poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    const int m_poolExpiry = QThreadPool::globalInstance()->expiryTimeout();
    const uint m_poolStack = QThreadPool::globalInstance()->stackSize();
    const QThread::Priority m_poolPriority = QThreadPool::globalInstance()->threadPriority();
    QList<QPointer<QObject>> m_delayedAtStart; // the delayed calls waiting when the case began
    LeftBehind m_leftBehind;
    QList<QPointer<QWidget>> m_shown; // the windows shown when the case began
    std::map<int, OpenFile> m_filesAtStart;
    std::map<int, OpenFile> m_filesLeft; // opened by the last case and open at its end
    std::string m_case;                  // the last case
};
// Keeps the watchdog on the running case, from the suite's set-up to its tear-down.
class CaseBounds : public ::testing::EmptyTestEventListener
{
public:
    explicit CaseBounds(CaseWatchdog &watchdog) : m_watchdog(watchdog) {}
    void OnTestSuiteStart(const ::testing::TestSuite &suite) override
    {
        m_watchdog.Start(std::string(suite.name()) + " (its set-up)");
    }
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        m_watchdog.Start(std::string(test.test_suite_name()) + '.' + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        m_watchdog.Start(std::string(test.test_suite_name()) + " (its tear-down, after " + test.name() + ')');
    }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override { m_watchdog.Stop(); }

private:
    CaseWatchdog &m_watchdog;
};
} // namespace
} // namespace testsupport

int main(int argc, char **argv)
{
    // Before anything runs: this run's folder, and the guard that removes it and ends
    // what the tests adopted, however their process ends.
    const std::string folder = testsupport::MakeTestFolder();
    if (folder.empty())
        return 2;
    const bool guarded = testsupport::GuardTheTests(folder);
    // While this process has one thread: its threads and children share the namespace.
    testsupport::UseOwnMountNamespace();
    const QDir root(QFile::decodeName(folder.c_str()));
    testsupport::UsePrivateXdgFolders(root.path());
    qputenv("VELDMARK_TEST_ROOT", QFile::encodeName(root.path()));
    // The temporary folder too (QTemporaryDir's, the started programs'): what a case ended
    // by its bound or a killed process leaves there goes with the test's folder.
    QDir().mkpath(root.filePath("temporary"));
    qputenv("TMPDIR", QFile::encodeName(root.filePath("temporary")));
    // What a case starts detached is this process's to end and reap, and writes into a
    // file of its own rather than ctest's pipe, which it would hold past the test.
    testsupport::AdoptOrphans();
    platform::SetDetachedOutputFile(root.filePath("detached-output.log"));
    if (qEnvironmentVariableIsEmpty("VELDMARK_PROGRAM_DIR"))
        qputenv("VELDMARK_PROGRAM_DIR", VELDMARK_TEST_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt ignores SIGPIPE for good the first time a process writes to a child of its own
    // (and gives its children the default back): every case starts so, whatever ran
    // before it.
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    platform::SetMessageBoxHandler(testsupport::respond);
    ::testing::InitGoogleTest(&argc, argv);
    // Before the listener notes the signals' handling as every case starts with it.
    testsupport::PrepareStackPrinting();
    testsupport::CaseWatchdog watchdog(std::chrono::steady_clock::now, testsupport::EndCaseOverItsBound);
    testsupport::CaseWatchdog::SetCurrent(&watchdog);
    // Appended first: its end comes last, so the listener's own checks count too.
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::CaseBounds(watchdog));
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ProcessWideState);
    const int result = RUN_ALL_TESTS();
    if (!guarded)
        QDir(root).removeRecursively();
    return result;
}
