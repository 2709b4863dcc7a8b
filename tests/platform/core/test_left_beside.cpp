// What a write beside left when its process was killed before the rename is removed at
// the next start; a write under way (its file held) and other files of the folder stay.
#include "platform/core/DurableFile.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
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

    // A write under way in this process, and files that only look alike.
    platform::BesideFile underWay(target);
    ASSERT_EQ(underWay.Open(), 0);
    const QStringList others = {"SERVIniFile.cfg.damaged", "SERVIniFile.cfg.Ab12Cd7", "SERVIniFile.cfg.Ab1",
                                "CFGIniFile.cfg.Ab12Cd", "SERVIniFile.cfg.Ab-2Cd"};
    for (const QString &name : others)
        ASSERT_TRUE(put(dir.filePath(name), "kept"));
    ASSERT_TRUE(QFile::link(target, dir.filePath("SERVIniFile.cfg.Lk12Cd"))) << "a link of that form";

    EXPECT_EQ(platform::RemoveLeftBeside(target), QStringList{left});
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(underWay.BesidePath())) << "held by its write";
    for (const QString &name : others)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("SERVIniFile.cfg.Lk12Cd")).isSymLink());

    // The write under way goes on to its end.
    ASSERT_EQ(underWay.Write("new settings"), 0);
    EXPECT_EQ(underWay.Commit().What(), platform::Saved::Kind::Whole);
    QFile read(target);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "new settings");
    EXPECT_EQ(entries(dir.path()).size(), 1 + others.size() + 1) << entries(dir.path()).join(' ').toStdString();
}
