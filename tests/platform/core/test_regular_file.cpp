// Reading a file the user chose: only a regular file, and never past the format's size.
#include "platform/core/RegularFile.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::FileRead;

TEST(RegularFile, OnlyARegularFileIsReadAndNoFurtherThanOneBytePastTheLimit)
{
    const QString root = testsupport::tempRoot() + "/regular-file";
    ASSERT_TRUE(QDir().mkpath(root));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(root + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    const QByteArray ten(10, 'x');
    QFile::link(write("ten", ten), root + "/link-to-ten");
    const struct {
        QString path;
        FileRead expected;
        QByteArray read;
    } cases[] = {
        {write("ten", ten), FileRead::Ok, ten},
        {root + "/link-to-ten", FileRead::Ok, ten}, // a link to a file is that file
        {write("empty", {}), FileRead::Ok, {}},
        {write("eleven", QByteArray(11, 'y')), FileRead::TooLarge, QByteArray(11, 'y')},
        {write("big", QByteArray(1 << 20, 'z')), FileRead::TooLarge, QByteArray(11, 'z')},
        {root, FileRead::NotAFile, {}},
        {"/dev/zero", FileRead::NotAFile, {}},
        {root + "/missing", FileRead::CannotOpen, {}},
        {QString(), FileRead::CannotOpen, {}},
    };
    for (const auto &c : cases) {
        QByteArray out("left over");
        EXPECT_EQ(platform::readRegularFile(c.path, 10, out), c.expected) << c.path.toStdString();
        EXPECT_EQ(out, c.read) << c.path.toStdString();
    }

    testsupport::FifoWatch fifo(root + "/fifo");
    ASSERT_TRUE(fifo.Made());
    QByteArray out;
    EXPECT_EQ(platform::readRegularFile(root + "/fifo", 10, out), FileRead::NotAFile);
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before any open()";
}
