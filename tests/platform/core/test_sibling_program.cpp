// Starting a program of this program's own folder, as the monitor starts the server,
// and every outside program a program starts for the user.
#include "platform/core/ProcessWide.h"
#include "platform/core/System.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(SiblingProgram, StartsOnlyAProgramOfItsOwnFolder)
{
    const QString folder = testsupport::tempRoot() + "/programs";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray previous = qgetenv("VELDMARK_PROGRAM_DIR");
    qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(folder + '/'));
    const QString mark = testsupport::tempRoot() + "/started";
    {
        QFile script(folder + "/Sibling");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$1\" > \"$2\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        QFile plain(folder + "/NotAProgram");
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    qint64 pid = 0;
    ASSERT_TRUE(platform::startSiblingProgram("Sibling", {"ciao", mark}, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(testsupport::waitFor([&] {
        QFile f(mark);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "ciao\n";
    }));
    EXPECT_FALSE(platform::startSiblingProgram("Missing"));
    EXPECT_FALSE(platform::startSiblingProgram("NotAProgram"));
    EXPECT_FALSE(platform::startSiblingProgram("../programs/Sibling"));
    EXPECT_FALSE(platform::startSiblingProgram(""));
    qputenv("VELDMARK_PROGRAM_DIR", previous);
}

// A program started detached writes where this program says (a test: a file of its
// own, never the test runner's pipe, which it would hold after the test ended).
TEST(SiblingProgram, WritesItsOutputIntoTheFileGiven)
{
    const QString folder = testsupport::tempRoot() + "/programs";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile script(folder + "/Talker");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho said\necho complained >&2\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QString output = testsupport::tempRoot() + "/talker.log";
    platform::ScopedHook<&platform::SetDetachedOutputFile> into(output);
    ASSERT_TRUE(platform::startDetachedProgram(folder + "/Talker"));
    QByteArray said;
    EXPECT_TRUE(testsupport::waitFor([&] {
        QFile f(output);
        said = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return said.contains("said\n") && said.contains("complained\n");
    })) << said.toStdString();
}

namespace {

// The session a process leads or belongs to, from /proc (0 when gone).
qint64 sessionOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // pid (comm) state ppid pgrp session ...
    return stat.mid(stat.lastIndexOf(") ") + 2).split(' ').value(3).toLongLong();
}

} // namespace

// Every road by which a program starts an outside program for the user (a player, the
// desktop's opener, another program of the suite) puts it in a session of its own, so
// a signal to the program's process group never reaches what the user opened.
TEST(OutsideProgram, EveryRoadRunsItInASessionOfItsOwn)
{
    const QString folder = testsupport::tempRoot() + "/outside";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Notes its process and waits to be asked about; named as each road looks it up.
    const QByteArray body =
        "#!/bin/sh\necho $$ >\"" + QFile::encodeName(folder) + "/$(basename \"$0\").pid\"\nexec sleep 30\n";
    for (const char *name : {"Player", "Sibling", "xdg-open"}) {
        QFile script(folder + '/' + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(body);
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    const QByteArray previousDir = qgetenv("VELDMARK_PROGRAM_DIR");
    const QByteArray previousPath = qgetenv("PATH");
    qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(folder + '/'));
    qputenv("PATH", QFile::encodeName(folder) + ':' + previousPath);
    QObject context;
    bool openerEnded = false;
    const struct {
        const char *road;
        const char *program;
        std::function<void()> start;
    } roads[] = {
        {"a player of the settings", "Player",
         [&] { EXPECT_TRUE(platform::startDetachedProgram(folder + "/Player")); }},
        {"a program of the suite", "Sibling", [] { EXPECT_TRUE(platform::startSiblingProgram("Sibling")); }},
        {"the desktop's opener", "xdg-open",
         [&] { platform::openDocumentWatched(folder + "/song.wav", &context, [&](bool) { openerEnded = true; }); }},
    };
    for (const auto &r : roads) {
        r.start();
        const QString pidFile = folder + '/' + r.program + ".pid";
        qint64 pid = 0;
        EXPECT_TRUE(testsupport::waitFor([&] {
            QFile f(pidFile);
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        })) << r.road;
        const qint64 session = sessionOf(pid);
        EXPECT_NE(session, 0) << r.road;
        EXPECT_NE(session, qint64(::getsid(0))) << r.road << ": in this program's session";
        EXPECT_NE(::getpgid(pid_t(pid)), ::getpgrp()) << r.road << ": in this program's process group";
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    }
    // The opener's watcher sees it end and goes.
    EXPECT_TRUE(testsupport::waitFor([&] { return openerEnded; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("PATH", previousPath);
    qputenv("VELDMARK_PROGRAM_DIR", previousDir);
}
