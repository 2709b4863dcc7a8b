// scripts/setup.sh with stand-ins for cmake and dpkg-query on the PATH: what it asks
// the build for; scripts/test.sh with stand-ins for ctest and the steps before it.
#include "tests/common/CaseBound.h"
#include "tests/common/TestSupport.h"
#include "tests/scripts/StandInTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

TEST(SetupScript, TheBuildRunsAsManyCompilationsAsCMakeBuildParallelLevelSays)
{
    const QString root = testsupport::tempRoot() + "/setup";
    const QString tools = root + "/tools";
    const QString log = root + "/cmake.log";
    ASSERT_TRUE(QDir().mkpath(tools));
    // Logs the arguments without the tool's name, so a build call's line begins with --build.
    ASSERT_NO_FATAL_FAILURE(writeTool(tools + "/cmake", "echo \"$*\" >>'" + QFile::encodeName(log) + "'\n"));
    writeTool(tools + "/dpkg-query", "echo 'install ok installed'\n"); // every package is there
    // An empty level stands for the variable being unset, not set to nothing: the job count must
    // then be the machine's thread count, -j8 where idealThreadCount() gives 8.
    const struct {
        QString level;
        QString jobs;
    } cases[] = {
        {"3", "-j3"},
        {"", QStringLiteral("-j%1").arg(QThread::idealThreadCount())},
    };
    for (const auto &c : cases) {
        QFile::remove(log);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", tools + ':' + env.value("PATH"));
        // The environment is inherited and may already hold a level, which would hide the default
        // this case is about.
        if (c.level.isEmpty())
            env.remove("CMAKE_BUILD_PARALLEL_LEVEL");
        else
            env.insert("CMAKE_BUILD_PARALLEL_LEVEL", c.level);
        env.insert("VELDMARK_BUILD_TARGETS", "Veldmark2");
        QProcess setup;
        setup.setProcessEnvironment(env);
        // The script runs from the source tree itself; the folder argument keeps its build under
        // the test's temporary root.
        setup.start("bash", {QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/setup.sh"), root + "/build"});
        ASSERT_TRUE(setup.waitForFinished(testsupport::kUntilTheBound));
        EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.level.toStdString();
        const QStringList calls = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // Exactly two calls, the build being the second; fatal because calls[1] is indexed below.
        ASSERT_EQ(calls.size(), 2) << calls.join(" | ").toStdString();
        EXPECT_TRUE(calls[1].startsWith("--build " + root + "/build")) << calls[1].toStdString();
        // Compared as a whole word, so -j32 does not pass for -j3.
        EXPECT_TRUE(calls[1].split(' ').contains(c.jobs)) << c.level.toStdString() << ": " << calls[1].toStdString();
        EXPECT_TRUE(calls[1].endsWith("--target Veldmark2")) << calls[1].toStdString();
    }
}

// The test command's ctest gives each test more time than a case's bound, with room
// for the bound's report (every stack, the children ended): a hung case is ended by its
// bound, named, not by ctest's timeout, which names nothing.
TEST(TestScript, CtestsTimeoutLeavesACasesBoundTimeToFireAndReport)
{
    const QString root = testsupport::tempRoot() + "/test-command";
    const QString tools = root + "/tools";
    const QString log = root + "/ctest.log";
    for (const QString &folder : {tools, root + "/tree/scripts", root + "/tree/build-test", root + "/tree/build-fuzz"})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(VELDMARK_SOURCE_DIR "/scripts/test.sh", root + "/tree/scripts/test.sh"));
    // The steps before the tests pass at once; ctest notes how it was asked.
    for (const char *step :
         {"setup.sh", "check-format.sh", "check-doors.sh", "check-labels.sh", "run.sh", "check-readme-programs.sh"})
        ASSERT_NO_FATAL_FAILURE(writeTool(root + "/tree/scripts/" + step, "exit 0\n"));
    // Puts the name of the folder ctest was started in before its arguments, which tells the calls
    // apart: the one for the test build starts with build-test.
    ASSERT_NO_FATAL_FAILURE(
        writeTool(tools + "/ctest", "echo \"$(basename \"$PWD\") $*\" >>'" + QFile::encodeName(log) + "'\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", tools + ':' + env.value("PATH"));
    QProcess test;
    test.setProcessEnvironment(env);
    test.start("bash", {root + "/tree/scripts/test.sh"});
    ASSERT_TRUE(test.waitForFinished(testsupport::kUntilTheBound));
    ASSERT_EQ(test.exitCode(), 0) << test.readAllStandardError().toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(calls.size(), 2) << calls.join(" | ").toStdString();
    const QStringList words = calls[1].split(' ');
    ASSERT_EQ(words.value(0), "build-test") << calls[1].toStdString();
    // The option and its number must be separate words. A missing option gives -1, caught before
    // at + 1 is used as an index.
    const qsizetype at = words.indexOf("--timeout");
    ASSERT_GE(at, 0) << "ctest without a timeout lets a hang run for ever: " << calls[1].toStdString();
    // With a case bound of 120 seconds, for example, the timeout would have to be at least 180. A
    // missing or unreadable number becomes 0 and fails.
    EXPECT_GE(words.value(at + 1).toInt(), testsupport::kCaseBound.count() + 60) << calls[1].toStdString();
}

// The door checks: what the sources show before the long build, what the objects take
// as soon as the test build made them.
TEST(TestScript, TheDoorsAreCheckedOnTheSourcesBeforeTheBuildAndOnItsObjectsRightAfter)
{
    const QString root = testsupport::tempRoot() + "/test-doors";
    const QString tools = root + "/tools";
    for (const QString &folder : {tools, root + "/tree/scripts", root + "/tree/build-test", root + "/tree/build-fuzz"})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(VELDMARK_SOURCE_DIR "/scripts/test.sh", root + "/tree/scripts/test.sh"));
    const QString steps = root + "/steps.log";
    for (const char *step :
         {"setup.sh", "check-format.sh", "check-doors.sh", "check-labels.sh", "run.sh", "check-readme-programs.sh"})
        ASSERT_NO_FATAL_FAILURE(writeTool(root + "/tree/scripts/" + step,
                                          "echo \"$(basename \"$0\") $*\" >>'" + QFile::encodeName(steps) + "'\n"));
    // Not logged: the order of the steps is all that counts here.
    ASSERT_NO_FATAL_FAILURE(writeTool(tools + "/ctest", "exit 0\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", tools + ':' + env.value("PATH"));
    QProcess test;
    test.setProcessEnvironment(env);
    test.start("bash", {root + "/tree/scripts/test.sh"});
    ASSERT_TRUE(test.waitForFinished(-1));
    ASSERT_EQ(test.exitCode(), 0) << test.readAllStandardError().toStdString();
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList said = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const qsizetype sources = said.indexOf("check-doors.sh ");
    // The pattern has to match the whole line, hence the closing .* for whatever follows the
    // folder.
    const qsizetype build = said.indexOf(QRegularExpression("setup\\.sh build-test .*"));
    // Both must be found before they are compared: a missing check would be -1 and pass as earlier
    // than the build.
    ASSERT_GE(sources, 0) << said.join(" | ").toStdString();
    ASSERT_GE(build, 0) << said.join(" | ").toStdString();
    EXPECT_LT(sources, build) << said.join(" | ").toStdString();
    // Right after means the very next step: with the build at index 3, the objects check must be
    // at 4. value() gives an empty string past the end, so a run that stops at the build fails
    // here.
    EXPECT_EQ(said.value(build + 1), "check-doors.sh --objects build-test") << said.join(" | ").toStdString();
}
