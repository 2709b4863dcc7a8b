// Keeping a damaged file beside itself: never over an earlier copy, never through a
// link, by copy (the file stays) or by rename (it goes).
#include "platform/core/DamagedCopy.h"
#include "platform/core/ProcessWide.h"
#include "tests/common/Files.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// Two keepers at once: the name one of them found free is taken by the other before it
// makes it. The copy goes to the next free name and the other's copy keeps its bytes.
TEST(DamagedCopy, ANameTakenMeanwhileByAnotherKeeperIsPassedOverNeverReplaced)
{
    const QString root = testsupport::tempRoot() + "/damaged-race";
    for (const platform::KeepBy how : {platform::KeepBy::Copy, platform::KeepBy::Rename}) {
        SCOPED_TRACE(how == platform::KeepBy::Copy ? "copy" : "rename");
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
        const QString path = root + "/DataServer358.dts";
        writeAll(path, "mine");
        QStringList offered;
        platform::ScopedHook<&platform::SetBeforeTakingName> other([&](const QString &name) {
            offered.append(name);
            if (offered.size() == 1) {
                QFile taken(name);
                if (taken.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    taken.write("the other keeper's");
            }
        });
        int error = -1;
        EXPECT_EQ(platform::KeepDamaged(path, how, &error), path + ".damaged.2");
        EXPECT_EQ(error, 0);
        EXPECT_EQ(offered, (QStringList{path + ".damaged", path + ".damaged.2"}));
        EXPECT_EQ(readAll(path + ".damaged"), "the other keeper's");
        EXPECT_EQ(readAll(path + ".damaged.2"), "mine");
    }
}

// Every name of the row taken: nothing is kept, and the reason names the limit rather
// than a bare "File exists". A name freed inside the row is the next one taken; what
// only looks like a name of the row (a leading zero, past the limit) takes none.
TEST(DamagedCopy, AFullRowIsRefusedWithItsLimitAndAFreedNameIsTakenAgain)
{
    const QString root = testsupport::tempRoot() + "/damaged-full";
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root));
    const QString path = root + "/settings.cfg";
    auto touch = [](const QString &name) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return fd >= 0 && ::close(fd) == 0;
    };
    for (const char *lookalike : {".damaged.02", ".damaged.10000", ".damaged.2x", ".damaged."})
        ASSERT_TRUE(touch(path + lookalike)) << lookalike;
    ASSERT_TRUE(touch(path + ".damaged"));
    for (int n = 2; n <= platform::kMaxDamagedCopies; ++n)
        ASSERT_TRUE(touch(path + ".damaged." + QString::number(n))) << n;
    writeAll(path, "damaged");
    for (const platform::KeepBy how : {platform::KeepBy::Copy, platform::KeepBy::Rename}) {
        int error = 0;
        EXPECT_TRUE(platform::KeepDamaged(path, how, &error).isEmpty());
        EXPECT_EQ(error, EEXIST);
        EXPECT_EQ(readAll(path), "damaged");
    }
    const QString reason = platform::KeepDamagedReason(EEXIST);
    EXPECT_TRUE(reason.contains("9999")) << reason.toStdString();
    EXPECT_EQ(platform::KeepDamagedReason(ENOSPC), QString::fromLocal8Bit(std::strerror(ENOSPC)));

    ASSERT_TRUE(QFile::remove(path + ".damaged.5000"));
    EXPECT_EQ(platform::KeepDamaged(path, platform::KeepBy::Rename), path + ".damaged.5000");
    EXPECT_EQ(readAll(path + ".damaged.5000"), "damaged");
    EXPECT_FALSE(QFile::exists(path));
}
