// scripts/run.sh before it hands over to the launcher: its build step in a checkout
// that was moved (real cmake, on a small project with the run command's targets), and
// where a folder of programs built already is looked for.
#include "tests/common/TestSupport.h"
#include "tests/scripts/StandInTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

Ran run(const QString &script, const QStringList &args, const QProcessEnvironment &env, const QString &dir)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start("bash", QStringList{script} + args);
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A checkout moved to another folder (or its build/ copied there): its build tree names
// the folder it was made in, which cmake refuses; the run command makes it afresh here.
TEST(RunScript, ABuildTreeMadeInAnotherFolderIsMadeAfreshInPlace)
{
    const QString root = testsupport::tempRoot() + "/run-moved";
    const QString first = root + "/first";
    const QString tools = root + "/tools";
    ASSERT_TRUE(QDir().mkpath(first + "/scripts"));
    ASSERT_TRUE(QDir().mkpath(tools));
    for (const char *script : {"run.sh", "setup.sh"})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/") + script, first + "/scripts/" + script));
    // Every target the run command builds, doing nothing.
    QFile project(first + "/CMakeLists.txt");
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("cmake_minimum_required(VERSION 3.16)\nproject(standin NONE)\n"
                  "foreach(t launcher pabxsim_program Veldmark2 Veldmark2Net Veldmark2Lamp Veldmark2LCR Pocketprog "
                  "cfgini locale_dbs)\n  add_custom_target(${t})\nendforeach()\n");
    project.close();
    writeTool(tools + "/dpkg-query", "echo 'install ok installed'\n"); // every package is there
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", tools + ':' + env.value("PATH"));
    env.remove("VELDMARK_RUN_BIN");
    env.insert("CMAKE_BUILD_PARALLEL_LEVEL", "1");

    const Ran made = run(first + "/scripts/run.sh", {"--build-only"}, env, root);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_FALSE(made.err.contains("afresh")) << made.err.toStdString();

    const QString moved = root + "/moved";
    ASSERT_TRUE(QDir().rename(first, moved));
    const Ran again = run(moved + "/scripts/run.sh", {"--build-only"}, env, root);
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("run.sh: build/ was made in " + first + "/build; it is configured afresh here"))
        << again.err.toStdString();
    EXPECT_TRUE(readFile(moved + "/build/CMakeCache.txt")
                    .contains("CMAKE_CACHEFILE_DIR:INTERNAL=" + moved.toUtf8() + "/build"));

    // Made here, a second start builds on it as it is.
    const Ran third = run(moved + "/scripts/run.sh", {"--build-only"}, env, root);
    EXPECT_EQ(third.code, 0) << third.err.toStdString();
    EXPECT_FALSE(third.err.contains("afresh")) << third.err.toStdString();
}

// VELDMARK_RUN_BIN given relative is the user's: from where the command was started.
TEST(RunScript, ARelativeFolderOfProgramsIsTakenFromWhereTheCommandWasStarted)
{
    const QString mine = testsupport::tempRoot() + "/run-bin/mine";
    ASSERT_TRUE(QDir().mkpath(mine + "/programs"));
    writeTool(mine + "/programs/launcher", "echo \"launcher $*\"\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELDMARK_RUN_BIN", "programs");
    const Ran ran =
        run(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh"), {"--", "--script", "my.script"}, env, mine);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out.trimmed(), "launcher --programs " + mine + "/programs -- --script my.script")
        << ran.err.toStdString();
}
