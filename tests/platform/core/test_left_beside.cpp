// What a write beside left when its process was killed before the rename is removed at
// the next start, known by the mark in its name; a write under way (its file held), a
// user's own copies and other files of the folder stay. A file system without locks
// still saves, and leaves nothing.
#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(LeftBeside, WhatAKilledWriteLeftGoesAndAWriteUnderWayAndOtherFilesStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("SERVIniFile.cfg");
    ASSERT_TRUE(put(target, "settings"));
    // A write killed before its rename, in a copy of this process: its file is left.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    testsupport::ForkedChild killed([&] {
        platform::BesideFile file(target);
        if (file.Open() != 0 || file.Write("half") != 0)
            ::_exit(3);
        const QByteArray name = QFile::encodeName(file.BesidePath()) + '\n';
        if (::write(pipe[1], name.constData(), size_t(name.size())) != ssize_t(name.size()))
            ::_exit(4);
        ::pause();
        ::_exit(5);
    });
    ASSERT_TRUE(killed.started());
    ::close(pipe[1]);
    QByteArray leftName;
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n')
        leftName += c;
    ::close(pipe[0]);
    ASSERT_FALSE(leftName.isEmpty());
    ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    ASSERT_TRUE(killed.WaitForEnd(testsupport::kUntilTheBound).has_value());
    const QString left = QFile::decodeName(leftName);
    ASSERT_TRUE(QFile::exists(left));

    ASSERT_TRUE(QFileInfo(left).fileName().startsWith("SERVIniFile.cfg.veldmark2-save.")) << left.toStdString();

    // A write under way in this process; the user's own copies (six letters or digits
    // after the name, as a save of an earlier release left too: no name tells them
    // apart, so they stay); files that only look alike, two of them as long as a mark's
    // name and ending in six letters or digits.
    platform::BesideFile underWay(target);
    ASSERT_EQ(underWay.Open(), 0);
    const QStringList others = {"SERVIniFile.cfg.backup",
                                "SERVIniFile.cfg.old123",
                                "SERVIniFile.cfg.Ab12Cd",
                                "SERVIniFile.cfg.copy-before-v2.Ab12Cd",
                                "SERVIniFile.cfx.veldmark2-save.Ab12Cd",
                                "SERVIniFile.cfg.damaged",
                                "SERVIniFile.cfg.veldmark2-save.Ab12Cd7",
                                "SERVIniFile.cfg.veldmark2-save.Ab1",
                                "SERVIniFile.cfg.veldmark2-save.Ab-2Cd",
                                "CFGIniFile.cfg.veldmark2-save.Ab12Cd",
                                "xSERVIniFile.cfg.veldmark2-save.Ab12Cd"};
    for (const QString &name : others)
        ASSERT_TRUE(put(dir.filePath(name), "kept"));
    const QString link = dir.filePath("SERVIniFile.cfg.veldmark2-save.Lk12Cd");
    ASSERT_TRUE(QFile::link(target, link)) << "a link of that form";

    EXPECT_EQ(platform::RemoveLeftBeside(target).join(' ').toStdString(), left.toStdString());
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(underWay.BesidePath())) << "held by its write";
    for (const QString &name : others)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The write under way goes on to its end.
    ASSERT_EQ(underWay.Write("new settings"), 0);
    EXPECT_EQ(underWay.Commit().What(), platform::Saved::Kind::Whole);
    QFile read(target);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "new settings");
    EXPECT_EQ(entries(dir.path()).size(), 1 + others.size() + 1) << entries(dir.path()).join(' ').toStdString();
}

namespace {
// A file system that has no open file description locks (some network and FUSE ones),
// or no lock at all.
int g_refusedWith = 0;
bool g_flockToo = false;

int lockWithout(int fd, platform::BesideLock kind)
{
    if (kind == platform::BesideLock::Description || g_flockToo) {
        errno = g_refusedWith;
        return -1;
    }
    return ::flock(fd, LOCK_EX | LOCK_NB);
}
} // namespace

// Without the lock a write beside takes, a save still happens whole and leaves nothing;
// where flock is had instead it holds the write, else the start that removes what a
// killed write left cannot tell one under way and leaves both.
TEST(LeftBeside, AFileSystemWithoutLocksSavesAndLeavesNothingAndLosesNoWriteUnderWay)
{
    struct Case {
        const char *what;
        int error;
        bool flockToo;
    };
    const Case cases[] = {
        {"no open file description lock (EINVAL)", EINVAL, false},
        {"no open file description lock (ENOLCK)", ENOLCK, false},
        {"no lock at all (EINVAL)", EINVAL, true},
        {"no lock at all (ENOLCK)", ENOLCK, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_refusedWith = c.error;
        g_flockToo = c.flockToo;
        platform::ScopedHook<&platform::SetBesideLockCall> locks(lockWithout);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath("SERVIniFile.cfg");
        ASSERT_TRUE(put(target, "old"));

        const platform::Saved saved = platform::WriteFileSafely(target, "new settings");
        EXPECT_EQ(saved.What(), platform::Saved::Kind::Whole) << saved.Reason().toStdString();
        QFile read(target);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), "new settings");
        EXPECT_EQ(entries(dir.path()).join(' ').toStdString(), "SERVIniFile.cfg") << "nothing left beside";

        // What a killed write left (no process holds it), and one under way.
        const QString killed = dir.filePath("SERVIniFile.cfg.veldmark2-save.Kd12Zq");
        ASSERT_TRUE(put(killed, "half"));
        platform::BesideFile underWay(target);
        ASSERT_EQ(underWay.Open(), 0);
        const QStringList removed = platform::RemoveLeftBeside(target);
        EXPECT_TRUE(QFile::exists(underWay.BesidePath())) << "a write under way";
        EXPECT_EQ(removed.join(' ').toStdString(), c.flockToo ? std::string() : killed.toStdString());
        EXPECT_EQ(QFile::exists(killed), c.flockToo);
        ASSERT_EQ(underWay.Write("newer"), 0);
        EXPECT_EQ(underWay.Commit().What(), platform::Saved::Kind::Whole);
    }
}
