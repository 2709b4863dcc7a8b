// What a case starts detached is the test process's: seen among its children, reaped
// once it ended, signalled only while it is that child, and ended with the test
// process however that ends.
#include "platform/core/System.h"
#include "tests/common/LeftBehind.h"
#include "tests/common/Orphans.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A detached program that notes its process and then does what body says.
qint64 startDetached(const QString &name, const QByteArray &body)
{
    const QString folder = testsupport::tempRoot() + "/orphans";
    QDir().mkpath(folder);
    QFile script(folder + '/' + name);
    if (!script.open(QIODevice::WriteOnly))
        return 0;
    script.write("#!/bin/sh\necho $$ >\"$0.pid\"\n" + body + '\n');
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    if (!platform::startDetachedProgram(script.fileName()))
        return 0;
    qint64 pid = 0;
    const bool noted = testsupport::waitFor(
        [&] {
            QFile f(script.fileName() + ".pid");
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        },
        testsupport::kUntilTheBound);
    return noted ? pid : 0;
}

bool zombieChild(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(0) == "Z" && fields.value(1).toLongLong() == ::getpid();
}

} // namespace

TEST(Orphans, ADetachedProgramIsAChildOfTheTestAndIsReapedOnceItEnded)
{
    const qint64 running = startDetached("Lingers", "exec sleep 600");
    ASSERT_GT(running, 0);
    EXPECT_EQ(testsupport::LeftBehind::Children().count(int(running)), 1u) << "adopted: its end is the case's";
    const qint64 ended = startDetached("Ends", "exit 0");
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return zombieChild(ended) || !QFile::exists(QString("/proc/%1").arg(ended)); }));
    testsupport::ReapEndedOrphans();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(ended))) << "reaped";
    EXPECT_TRUE(testsupport::EndAdoptedProcess(running));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(running))) << "ended and reaped";
}

// Only the adopted program is signalled: not a process a QProcess of the case waits
// for, not one of another parent that may have taken a number that was the case's.
TEST(Orphans, OnlyAnAdoptedProgramIsSignalled)
{
    QProcess own;
    own.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(own.waitForStarted(testsupport::kUntilTheBound));
    QProcess other;
    other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; wait")});
    ASSERT_TRUE(testsupport::waitFor([&] { return other.canReadLine(); }));
    const qint64 grandchild = other.readLine().trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    for (const qint64 pid : {own.processId(), grandchild}) {
        EXPECT_FALSE(testsupport::EndAdoptedProcess(pid)) << pid;
        EXPECT_TRUE(testsupport::ProcessRuns(pid)) << pid << " was signalled";
    }
    own.kill();
    own.waitForFinished();
    ::kill(pid_t(grandchild), SIGKILL);
    other.kill();
    other.waitForFinished();
    EXPECT_TRUE(
        testsupport::waitFor([&] { return !testsupport::ProcessRuns(grandchild); }, testsupport::kUntilTheBound));
}

namespace {

const char kHolderVariable[] = "VELDMARK_ADOPTED_PROBE";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether pid runs, with the start time it had when noted (never another process that
// took its number).
bool runsAsNoted(const QByteArray &pid, const QByteArray &started)
{
    const QByteArray stat = readAll("/proc/" + QString::fromLatin1(pid) + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // state is the first field after the name, the start time the twentieth.
    return fields.size() > 19 && fields[0] != "Z" && fields[19] == started;
}

QByteArray startTime(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
}

} // namespace

// Runs only in the process the next case starts: it holds a program started detached
// (which started one of its own), notes them, and waits to be killed.
TEST(AdoptedProbe, HoldsAProgramStartedDetached)
{
    const QString notes = qEnvironmentVariable(kHolderVariable);
    if (notes.isEmpty())
        GTEST_SKIP() << "the probe that WhatATestProcessAdoptedEndsWithItHoweverItEnds runs";
    // Killed by a signal that would write a core: none is written.
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 0), 0);
    const qint64 program = startDetached("Server", "sleep 600 &\necho $! >\"$0.child\"\nwait");
    ASSERT_GT(program, 0);
    qint64 child = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (child = readAll(testsupport::tempRoot() + "/orphans/Server.child").trimmed().toLongLong()) > 0; },
        testsupport::kUntilTheBound));
    QFile out(notes + ".new");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::number(::getpid()) + '\n' + QByteArray::number(program) + ' ' + startTime(program) + '\n'
              + QByteArray::number(child) + ' ' + startTime(child) + '\n' + QFile::encodeName(testsupport::tempRoot())
              + '\n');
    out.close();
    ASSERT_TRUE(QFile::rename(notes + ".new", notes));
    EXPECT_TRUE(testsupport::waitFor([] { return false; }, testsupport::kUntilTheBound)) << "killed first";
}

// A test process killed while it holds a program it adopted (a sanitizer's abort, a
// SIGKILL): its guard ends that program and what it started, and removes the test's
// folder; the run ends as the test process did.
TEST(Orphans, WhatATestProcessAdoptedEndsWithItHoweverItEnds)
{
    for (const int sig : {SIGKILL, SIGABRT}) {
        SCOPED_TRACE(sig);
        const QString notes = testsupport::tempRoot() + QStringLiteral("/holder-%1").arg(sig);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHolderVariable, notes);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=AdoptedProbe.HoldsAProgramStartedDetached"});
        QList<QByteArray> noted;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                noted = readAll(notes).split('\n');
                return noted.size() >= 4 || run.state() == QProcess::NotRunning;
            },
            testsupport::kUntilTheBound));
        ASSERT_GE(noted.size(), 4) << run.readAll().toStdString();
        const QList<QByteArray> program = noted[1].split(' '), child = noted[2].split(' ');
        ASSERT_TRUE(runsAsNoted(program[0], program.value(1)));
        ASSERT_TRUE(runsAsNoted(child[0], child.value(1)));
        ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(noted[3])));

        ASSERT_EQ(::kill(pid_t(noted[0].toInt()), sig), 0);
        ASSERT_TRUE(run.waitForFinished(testsupport::kUntilTheBound)) << "the guard ended";
        EXPECT_EQ(run.exitStatus(), QProcess::CrashExit) << "it ends as the test process did";
        EXPECT_FALSE(runsAsNoted(program[0], program.value(1))) << "the program it adopted outlived it";
        EXPECT_FALSE(runsAsNoted(child[0], child.value(1))) << "what that program started outlived it";
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(noted[3]))) << "its folder outlived it";
        // Without the guard they come here (this process adopts orphans): ended and reaped.
        for (const QList<QByteArray> &left : {program, child})
            if (runsAsNoted(left[0], left.value(1)) && testsupport::LeftBehind::Children().count(left[0].toInt()))
                ::kill(pid_t(left[0].toInt()), SIGKILL);
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                testsupport::ReapEndedOrphans();
                return !runsAsNoted(program[0], program.value(1)) && !runsAsNoted(child[0], child.value(1));
            },
            testsupport::kUntilTheBound));
    }
}

namespace {
const char kTimedOutVariable[] = "VELDMARK_TIMED_OUT_PROBE";
// How long ctest gives the probe: time to start and note its folder on a busy machine.
constexpr int kCtestTimeoutS = 45;
} // namespace

// Runs only in the process the next case starts under ctest: notes its folder, and waits
// for ctest's own time-out.
TEST(TimedOutProbe, WaitsForCtestsTimeOut)
{
    const QString notes = qEnvironmentVariable(kTimedOutVariable);
    if (notes.isEmpty())
        GTEST_SKIP() << "the probe that CtestsOwnTimeOutLeavesNoFolder runs";
    QFile out(notes + ".new");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(qgetenv("VELDMARK_TEST_ROOT") + '\n');
    out.close();
    ASSERT_TRUE(QFile::rename(notes + ".new", notes));
    EXPECT_TRUE(testsupport::waitFor([] { return false; }, testsupport::kUntilTheBound)) << "ended by ctest first";
}

// ctest's own time-out (the test command gives each test one above the case's bound)
// kills the test's whole process tree, its guard included: the test's folder goes all
// the same, and nothing is left in the temporary folder the test was given.
TEST(Orphans, CtestsOwnTimeOutLeavesNoFolder)
{
    const QString ctest = QStandardPaths::findExecutable("ctest");
    if (ctest.isEmpty())
        GTEST_SKIP() << "ctest (package cmake)";
    const QString dir = testsupport::tempRoot() + "/ctest-run";
    const QString temporary = dir + "/tmp";
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QString notes = dir + "/notes";
    QFile file(dir + "/CTestTestfile.cmake");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("add_test(probe \"%1\" \"--gtest_filter=TimedOutProbe.*\")\n"
                              "set_tests_properties(probe PROPERTIES TIMEOUT %2 ENVIRONMENT \"%3=%4;TMPDIR=%5\")\n")
                   .arg(QCoreApplication::applicationFilePath())
                   .arg(kCtestTimeoutS)
                   .arg(QString::fromLatin1(kTimedOutVariable), notes, temporary)
                   .toUtf8());
    file.close();
    QProcess run;
    run.setWorkingDirectory(dir);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(ctest, {"--output-on-failure"});
    QString folder;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            folder = QString::fromLocal8Bit(readAll(notes)).trimmed();
            return !folder.isEmpty() || run.state() == QProcess::NotRunning;
        },
        testsupport::kUntilTheBound));
    ASSERT_FALSE(folder.isEmpty()) << "the probe noted nothing: " << run.readAll().toStdString();
    EXPECT_TRUE(folder.startsWith(temporary + "/veldmark-test-")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder));
    ASSERT_TRUE(run.waitForFinished(testsupport::kUntilTheBound));
    const QString said = QString::fromLocal8Bit(run.readAll());
    EXPECT_TRUE(said.contains("Timeout")) << said.toStdString();
    // Removed once every process of the test ended.
    EXPECT_TRUE(testsupport::waitFor([&] { return QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot); },
                                     testsupport::withinPromise(2000)))
        << QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}
