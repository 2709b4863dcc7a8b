// What a case starts detached is the test process's: seen among its children, reaped
// once it ended, and signalled only while it is that child.
#include "platform/core/System.h"
#include "tests/common/LeftBehind.h"
#include "tests/common/Orphans.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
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
    testsupport::waitFor([&] {
        QFile f(script.fileName() + ".pid");
        pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        return pid > 0;
    });
    return pid;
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
    ASSERT_TRUE(own.waitForStarted());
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
    testsupport::waitFor([&] { return !testsupport::ProcessRuns(grandchild); });
}
