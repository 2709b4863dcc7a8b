// Starting a program of this program's own folder, as the monitor starts the server.
#include "platform/core/System.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
