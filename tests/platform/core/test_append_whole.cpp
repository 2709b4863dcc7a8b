// platform::AppendWhole: a log grows by whole lines or not at all, whatever the disk
// takes, and leaves no descriptor open.
#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include "tests/common/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// What the seam's write takes before the disk "fills", and how it then fails.
qint64 g_room = 0;
int g_failure = ENOSPC;
int g_interrupted = 0;

ssize_t cappedWrite(int fd, const void *data, size_t size)
{
    if (g_interrupted > 0) {
        --g_interrupted;
        errno = EINTR;
        return -1;
    }
    if (g_room <= 0) {
        if (g_failure == 0)
            return 0;
        errno = g_failure;
        return -1;
    }
    const ssize_t put = ::write(fd, data, size_t(std::min<qint64>(qint64(size), g_room)));
    if (put > 0)
        g_room -= put;
    return put;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

const QByteArray kHead = "Data;Ora;Numero\r\n";

} // namespace

// A write the disk takes in part, or not at all, or that says nothing was written:
// the file is as it was (a new one not there), the reason is the system's, and no
// descriptor stays open. An interrupted write goes on.
TEST(AppendWhole, AWriteTakenInPartIsCutBackAndTheFileIsAsItWas)
{
    struct Case {
        const char *name;
        bool existing;
        qint64 room;
        int failure;
        int interrupted;
        bool whole;
    };
    const Case cases[] = {
        {"new file, whole", false, 1 << 20, ENOSPC, 0, true},
        {"existing file, whole", true, 1 << 20, ENOSPC, 0, true},
        {"interrupted twice, then whole", true, 1 << 20, ENOSPC, 2, true},
        {"existing file, part of the line", true, 5, ENOSPC, 0, false},
        {"new file, part of the title", false, 4, ENOSPC, 0, false},
        {"new file, the title but not the line", false, kHead.size(), EDQUOT, 0, false},
        {"existing file, nothing taken", true, 0, ENOSPC, 0, false},
        {"existing file, a write of nothing", true, 3, 0, 0, false},
    };
    platform::ScopedHook<&platform::SetAppendWriteCall> keep(cappedWrite);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("PrintLog_04-06-2012.txt");
        const QByteArray old = kHead + "04/06/2012;09:00;0522\r\n";
        if (c.existing) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::NewOnly));
            ASSERT_EQ(f.write(old), old.size());
        }
        g_room = c.room;
        g_failure = c.failure;
        g_interrupted = c.interrupted;
        const QByteArray line = "04/06/2012;09:01;0612345678\r\n";
        const int descriptors = openDescriptors();
        QString reason = "untouched";
        const bool appended = platform::AppendWhole(path, line, kHead, &reason);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_EQ(appended, c.whole);
        if (c.whole) {
            EXPECT_EQ(bytesOf(path), (c.existing ? old : kHead) + line);
            EXPECT_EQ(reason, "untouched");
        } else {
            EXPECT_EQ(bytesOf(path), c.existing ? old : QByteArray("<none>"));
            EXPECT_FALSE(QFile::exists(path) && !c.existing) << "a new file left without its line";
            EXPECT_EQ(reason, platform::SystemReason(c.failure == 0 ? EIO : c.failure));
        }
    }
}

// A file that cannot be opened (its folder gone): the system's reason, nothing made.
TEST(AppendWhole, AFileThatCannotBeOpenedSaysTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("gone/PrintLog_04-06-2012.txt");
    const int descriptors = openDescriptors();
    QString reason;
    EXPECT_FALSE(platform::AppendWhole(path, "line\r\n", kHead, &reason));
    EXPECT_EQ(reason, platform::SystemReason(ENOENT));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(openDescriptors(), descriptors);
}

// On a disk that is really full: the log keeps its bytes, the reason is the system's,
// and once there is room again the line goes in whole.
TEST(AppendWhole, AFullDiskKeepsTheLogAsItWasAndTakesTheLineOnceThereIsRoom)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = disk.Path("PrintLog_04-06-2012.txt");
    ASSERT_TRUE(platform::AppendWhole(path, "first\r\n", kHead));
    ASSERT_TRUE(disk.Fill());
    const QByteArray line(64 * 1024, 'x');
    QString reason;
    EXPECT_FALSE(platform::AppendWhole(path, line, kHead, &reason));
    EXPECT_EQ(reason, platform::SystemReason(ENOSPC));
    EXPECT_EQ(bytesOf(path), kHead + "first\r\n");
    EXPECT_FALSE(platform::AppendWhole(disk.Path("PrintLog_05-06-2012.txt"), "next\r\n", kHead, &reason));
    EXPECT_FALSE(QFile::exists(disk.Path("PrintLog_05-06-2012.txt"))) << "no file without its line";
    disk.Empty();
    EXPECT_TRUE(platform::AppendWhole(path, line, kHead, &reason));
    EXPECT_EQ(bytesOf(path), kHead + "first\r\n" + line);
}
