// scripts/run.sh before it hands over to the launcher: its build step (real cmake and
// ninja, on a small project with the run command's targets) in a checkout that was
// moved, stopped by a signal, and started twice at once; and where a folder of
// programs built already is looked for.
#include "tests/common/TestSupport.h"
#include "tests/scripts/StandInTool.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <csignal>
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
    if (!p.waitForFinished(testsupport::kUntilTheBound))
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

// A checkout of scripts/run.sh and scripts/setup.sh on a small project with every
// target the run command builds (real cmake and ninja); launcherStep: the command
// the target "launcher" runs, the others do nothing. Its tools folder puts a
// dpkg-query that finds every package first on the PATH.
struct StandInCheckout {
    StandInCheckout(const QString &root, const QByteArray &launcherStep)
        : dir(root + "/checkout"), tools(root + "/tools")
    {
        QDir().mkpath(dir + "/scripts");
        QDir().mkpath(tools);
        for (const char *script : {"run.sh", "setup.sh"})
            QFile::copy(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/") + script, dir + "/scripts/" + script);
        QFile project(dir + "/CMakeLists.txt");
        if (project.open(QIODevice::WriteOnly))
            project.write("cmake_minimum_required(VERSION 3.16)\nproject(standin NONE)\n"
                          "foreach(t pabxsim_program Veldmark2 Veldmark2Net Veldmark2Lamp Veldmark2LCR Pocketprog "
                          "cfgini locale_dbs)\n  add_custom_target(${t})\nendforeach()\n"
                          "add_custom_target(launcher COMMAND \""
                          + QFile::encodeName(tools) + "/launcher-step\")\n");
        project.close();
        writeTool(tools + "/dpkg-query", "echo 'install ok installed'\n");
        writeTool(tools + "/launcher-step", launcherStep);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", tools + ':' + env.value("PATH"));
        env.remove("VELDMARK_RUN_BIN");
        env.insert("CMAKE_BUILD_PARALLEL_LEVEL", "1");
    }
    QString Script() const { return dir + "/scripts/run.sh"; }
    QString dir;
    QString tools;
    QProcessEnvironment env;
};

// The processes below pid, from /proc.
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> kids;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + entry + "/stat");
        const qsizetype end = stat.lastIndexOf(") ");
        if (end > 0)
            kids.insert(stat.mid(end + 2).split(' ').value(1).toLongLong(), entry.toLongLong());
    }
    QList<qint64> found;
    QList<qint64> queue{pid};
    while (!queue.isEmpty())
        for (qint64 child : kids.values(queue.takeFirst())) {
            found.append(child);
            queue.append(child);
        }
    return found;
}

QString nameOf(qint64 pid)
{
    return QString::fromLocal8Bit(readFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

// Whether the process runs (a zombie, ended and not yet reaped, does not).
bool runs(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(") ");
    return end > 0 && stat.mid(end + 2, 1) != "Z";
}

} // namespace

// A kill of the run command (SIGTERM, as Ctrl+C and a closed terminal) during its build
// ends the build it started: setup.sh, cmake, ninja and the step ninja runs; none goes
// on after the command ended.
TEST(RunScript, ASignalDuringTheBuildEndsTheWholeBuild)
{
    const QString root = testsupport::tempRoot() + "/run-term";
    const QString started = root + "/step.pid";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QDir(root).removeRecursively();
        StandInCheckout checkout(root, "echo $$ >'" + QFile::encodeName(started) + "'\nsleep 300\n");
        QProcess run;
        run.setProcessEnvironment(checkout.env);
        run.setWorkingDirectory(root);
        // Even where the test itself was started with SIGINT ignored.
        run.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
        run.start("bash", {checkout.Script(), "--build-only"});
        ASSERT_TRUE(testsupport::waitFor([&] { return !readFile(started).isEmpty(); }, testsupport::kUntilTheBound))
            << QString::fromLocal8Bit(run.readAllStandardError()).toStdString();
        QList<qint64> build;
        QStringList names;
        EXPECT_TRUE(testsupport::waitFor([&] {
            build = descendantsOf(run.processId());
            names.clear();
            for (qint64 pid : build)
                names.append(nameOf(pid));
            return names.contains("cmake") && names.contains("ninja") && names.contains("sleep");
        })) << names.join(' ').toStdString();
        testsupport::signalProcess(run, sig);
        EXPECT_TRUE(run.waitForFinished(testsupport::kUntilTheBound)) << sig;
        EXPECT_NE(run.exitCode(), 0) << sig;
        EXPECT_TRUE(run.readAllStandardError().contains("the build is stopped")) << sig;
        for (qint64 pid : build) {
            EXPECT_FALSE(runs(pid)) << sig << ": " << nameOf(pid).toStdString() << " (" << pid << ") goes on";
            if (runs(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        run.kill();
        run.waitForFinished();
    }
}

// A process the build starts while the command is being stopped is asked to end too
// (TERM, not killed at the bound), and when everything ended on TERM no KILL is sent:
// an id noted earlier may by then be another program's. The build (setup.sh's
// stand-in) starts its new process in a session of its own on the first TERM, and
// waits for it.
TEST(RunScript, WhatTheBuildStartsWhileStoppingIsAskedToEndAndNothingEndedIsKilled)
{
    const QString root = testsupport::tempRoot() + "/run-meanwhile";
    StandInCheckout checkout(root, {});
    const QString noted = root + "/build";
    QFile::remove(checkout.dir + "/scripts/setup.sh");
    writeTool(checkout.dir + "/scripts/setup.sh",
              "n=\n"
              "trap '[ -n \"$n\" ] || { setsid sleep 300 & n=$!; echo $n >\"$NOTED.new\"; }' TERM INT\n"
              "echo $$ >\"$NOTED.pid\"\n"
              "while [ -z \"$n\" ]; do sleep 0.05; done\n"
              "while :; do wait \"$n\"; s=$?; kill -0 \"$n\" 2>/dev/null || break; done\n"
              "echo $s >\"$NOTED.status\"\n");
    checkout.env.insert("NOTED", noted);
    QProcess run;
    run.setProcessEnvironment(checkout.env);
    run.setWorkingDirectory(root);
    // Traced, so the signals it sends can be read.
    run.start("bash", {"-x", checkout.Script(), "--build-only"});
    ASSERT_TRUE(testsupport::waitFor([&] { return !readFile(noted + ".pid").isEmpty(); }, testsupport::kUntilTheBound))
        << QString::fromLocal8Bit(run.readAllStandardError()).right(2000).toStdString();
    testsupport::signalProcess(run, SIGTERM);
    ASSERT_TRUE(testsupport::waitFor([&] { return !readFile(noted + ".new").isEmpty(); }));
    const qint64 started = readFile(noted + ".new").trimmed().toLongLong();
    EXPECT_TRUE(run.waitForFinished(testsupport::kUntilTheBound));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_TRUE(err.contains("the build is stopped")) << err.right(2000).toStdString();
    EXPECT_EQ(readFile(noted + ".status").trimmed(), "143") << "the process started meanwhile was asked (TERM)";
    EXPECT_FALSE(runs(started)) << "the process started meanwhile goes on";
    EXPECT_FALSE(err.contains("kill -KILL")) << "everything had ended: nothing is killed";
    if (runs(started))
        ::kill(pid_t(started), SIGKILL);
    run.kill();
    run.waitForFinished();
}

// Two run commands in one checkout never build in its build/ at once: the second waits
// for the first's build and says so, then builds.
TEST(RunScript, TwoRunCommandsNeverBuildInOneFolderAtOnce)
{
    const QString root = testsupport::tempRoot() + "/run-lock";
    const QString log = root + "/steps";
    StandInCheckout checkout(root,
                             "echo \"start $PPID\" >>'" + QFile::encodeName(log) + "'\nsleep 2\necho \"end $PPID\" >>'"
                                 + QFile::encodeName(log) + "'\n");
    QProcess first;
    QProcess second;
    for (QProcess *run : {&first, &second}) {
        run->setProcessEnvironment(checkout.env);
        run->setWorkingDirectory(root);
    }
    first.start("bash", {checkout.Script(), "--build-only"});
    ASSERT_TRUE(testsupport::waitFor([&] { return readFile(log).contains("start"); }, testsupport::kUntilTheBound))
        << QString::fromLocal8Bit(first.readAllStandardError()).toStdString();
    second.start("bash", {checkout.Script(), "--build-only"});
    ASSERT_TRUE(first.waitForFinished(testsupport::kUntilTheBound));
    ASSERT_TRUE(second.waitForFinished(testsupport::kUntilTheBound));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("another run command is building in build/; waiting for it"));
    const QList<QByteArray> steps = readFile(log).split('\n');
    ASSERT_GE(steps.size(), 4) << readFile(log).toStdString();
    EXPECT_TRUE(steps[0].startsWith("start") && steps[1].startsWith("end") && steps[2].startsWith("start")
                && steps[3].startsWith("end"))
        << "one build after the other:\n"
        << readFile(log).toStdString();
}

// A folder of programs that cannot be run says what to do about the variable that
// names it: point it at built programs, or unset it to build here.
TEST(RunScript, AFolderOfProgramsThatCannotRunNamesTheVariable)
{
    const QString root = testsupport::tempRoot() + "/run-bin-wrong";
    ASSERT_TRUE(QDir().mkpath(root + "/empty"));
    const struct {
        QString bin;
        QStringList args;
        int code;
        QString says;
    } cases[] = {
        {root + "/empty", {}, 1, "VELDMARK_RUN_BIN names " + root + "/empty, which holds no launcher"},
        {root + "/absent", {}, 1, "VELDMARK_RUN_BIN names " + root + "/absent, which is not a folder"},
        {"empty", {}, 1, "VELDMARK_RUN_BIN names " + root + "/empty, which holds no launcher"},
        {root + "/empty", {"--build-only"}, 2, "VELDMARK_RUN_BIN is set (" + root + "/empty), so nothing is built"},
    };
    for (const auto &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELDMARK_RUN_BIN", c.bin);
        const Ran ran = run(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh"), c.args, env, root);
        const std::string what = (c.bin + ' ' + c.args.join(' ')).toStdString() + ": " + ran.err.toStdString();
        EXPECT_EQ(ran.code, c.code) << what;
        EXPECT_TRUE(ran.err.contains(c.says)) << what;
        EXPECT_TRUE(ran.err.contains("unset it")) << what;
        EXPECT_FALSE(ran.err.contains("No such file")) << what << ": the shell's own words";
        EXPECT_FALSE(ran.err.contains("build it with scripts/run.sh --build-only")) << what;
    }
}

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
    ASSERT_NO_FATAL_FAILURE(writeTool(mine + "/programs/launcher", "echo \"launcher $*\"\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELDMARK_RUN_BIN", "programs");
    const Ran ran =
        run(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/run.sh"), {"--", "--script", "my.script"}, env, mine);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out.trimmed(), "launcher --programs " + mine + "/programs -- --script my.script")
        << ran.err.toStdString();
}
