// Each test process gets its own XDG folders, so tests run in parallel and never
// touch the user's files, and a QApplication on the offscreen platform.
// Every case starts from the same process-wide state whatever ran before it: the
// program's one-per-process objects are reset before it, Qt's default locale and the
// current folder are put back, and a hook it set and did not put back fails it (every
// hook is put back whole for the next case).
#include "platform/core/ProcessWide.h"
#include "tests/common/PrivateXdg.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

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
        const QString root = tempRoot();
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        UsePrivateXdgFolders(root);
        platform::ResetProcessWideObjects();
        clearMessageBoxes();
        note();
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        check(std::string(test.test_suite_name()) + '.' + test.name());
    }

private:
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
    const QLocale m_locale;
    const QString m_folder = QDir::currentPath();
    const QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};
} // namespace
} // namespace testsupport

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + "/veldmark-test-XXXXXX");
    if (!root.isValid())
        return 2;
    testsupport::UsePrivateXdgFolders(root.path());
    qputenv("VELDMARK_TEST_ROOT", QFile::encodeName(root.path()));
    if (qEnvironmentVariableIsEmpty("VELDMARK_PROGRAM_DIR"))
        qputenv("VELDMARK_PROGRAM_DIR", VELDMARK_TEST_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetMessageBoxHandler(testsupport::respond);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ProcessWideState);
    return RUN_ALL_TESTS();
}
