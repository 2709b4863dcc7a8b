// Keeping a damaged file beside itself: never over an earlier copy, never through a
// link, by copy (the file stays) or by rename (it goes).
#include "platform/core/DamagedCopy.h"
#include "tests/common/Files.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>

using testsupport::readAll;
using testsupport::writeAll;

TEST(DamagedCopy, EachCopyTakesTheFirstFreeNameAndNoneIsReplacedOrWrittenThrough)
{
    const QString root = testsupport::tempRoot() + "/damaged-copy";
    for (const platform::KeepBy how : {platform::KeepBy::Copy, platform::KeepBy::Rename}) {
        const bool copy = how == platform::KeepBy::Copy;
        SCOPED_TRACE(copy ? "copy" : "rename");
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
        const QString path = root + "/settings.cfg";
        // Taken already: an earlier copy, and a link to nowhere (which a copy must not
        // create its target through).
        ASSERT_NO_FATAL_FAILURE(writeAll(path + ".damaged", "earlier copy"));
        ASSERT_TRUE(QFile::link(root + "/target-of-link", path + ".damaged.2"));

        const struct {
            QByteArray bytes;
            const char *keptAs;
        } rounds[] = {{"first damaged", ".damaged.3"}, {"second damaged", ".damaged.4"}};
        for (const auto &r : rounds) {
            ASSERT_NO_FATAL_FAILURE(writeAll(path, r.bytes));
            EXPECT_EQ(platform::FreeDamagedName(path), path + r.keptAs);
            int error = -1;
            const QString kept = platform::KeepDamaged(path, how, &error);
            EXPECT_EQ(kept, path + r.keptAs);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(readAll(kept), r.bytes);
            EXPECT_EQ(QFile::exists(path), copy);
        }
        EXPECT_EQ(readAll(path + ".damaged"), "earlier copy");
        EXPECT_TRUE(QFileInfo(path + ".damaged.2").isSymLink());
        EXPECT_FALSE(QFile::exists(root + "/target-of-link"));
    }
}

TEST(DamagedCopy, AFileThatCannotBeKeptGivesTheSystemsReason)
{
    const QString root = testsupport::tempRoot() + "/damaged-missing";
    ASSERT_TRUE(QDir().mkpath(root));
    for (const platform::KeepBy how : {platform::KeepBy::Copy, platform::KeepBy::Rename}) {
        int error = 0;
        EXPECT_TRUE(platform::KeepDamaged(root + "/missing", how, &error).isEmpty());
        EXPECT_EQ(error, ENOENT);
        EXPECT_FALSE(QFile::exists(root + "/missing.damaged")) << "no part of a copy is left";
    }
}
