// scripts/setup.sh with stand-ins for cmake and dpkg-query on the PATH: what it asks
// the build for.
#include "tests/common/TestSupport.h"
#include "tests/scripts/StandInTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

TEST(SetupScript, TheBuildRunsAsManyCompilationsAsCMakeBuildParallelLevelSays)
{
    const QString root = testsupport::tempRoot() + "/setup";
    const QString tools = root + "/tools";
    const QString log = root + "/cmake.log";
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_NO_FATAL_FAILURE(writeTool(tools + "/cmake", "echo \"$*\" >>'" + QFile::encodeName(log) + "'\n"));
    writeTool(tools + "/dpkg-query", "echo 'install ok installed'\n"); // every package is there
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
        if (c.level.isEmpty())
            env.remove("CMAKE_BUILD_PARALLEL_LEVEL");
        else
            env.insert("CMAKE_BUILD_PARALLEL_LEVEL", c.level);
        env.insert("VELDMARK_BUILD_TARGETS", "Veldmark2");
        QProcess setup;
        setup.setProcessEnvironment(env);
        setup.start("bash", {QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/setup.sh"), root + "/build"});
        ASSERT_TRUE(setup.waitForFinished(60000));
        EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.level.toStdString();
        const QStringList calls = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(calls.size(), 2) << calls.join(" | ").toStdString();
        EXPECT_TRUE(calls[1].startsWith("--build " + root + "/build")) << calls[1].toStdString();
        EXPECT_TRUE(calls[1].split(' ').contains(c.jobs)) << c.level.toStdString() << ": " << calls[1].toStdString();
        EXPECT_TRUE(calls[1].endsWith("--target Veldmark2")) << calls[1].toStdString();
    }
}
