// Reading a file the user chose: only a regular file, and never past the format's size.
#include "platform/core/RegularFile.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using platform::FileRead;

TEST(RegularFile, OnlyARegularFileIsReadAndNoFurtherThanOneBytePastTheLimit)
{
    const QString root = testsupport::tempRoot() + "/regular-file";
    ASSERT_TRUE(QDir().mkpath(root));
    // Returns the path, so the table below can create a file in the same expression that names it.
    // It checks with EXPECT because ASSERT cannot be used in a lambda that returns a value.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(root + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    const QByteArray ten(10, 'x');
    QFile::link(write("ten", ten), root + "/link-to-ten");
    // With a limit of 10, ten bytes are Ok and eleven are TooLarge. The file of 1 MiB also yields
    // just 11 bytes: the one past the limit is enough to know, and the rest is not read.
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
        // Starts with content, so a refusal that did not empty the buffer would show.
        QByteArray out("left over");
        EXPECT_EQ(platform::readRegularFile(c.path, 10, out), c.expected) << c.path.toStdString();
        EXPECT_EQ(out, c.read) << c.path.toStdString();
    }

    // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to
    // be known before the open.
    testsupport::FifoWatch fifo(root + "/fifo");
    ASSERT_TRUE(fifo.Made());
    QByteArray out;
    EXPECT_EQ(platform::readRegularFile(root + "/fifo", 10, out), FileRead::NotAFile);
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before any open()";
}

TEST(RegularFile, WhatCannotBeOpenedOrReadSaysWhyInTheSystemsWords)
{
    const QString root = testsupport::tempRoot() + "/unreadable";
    ASSERT_TRUE(QDir().mkpath(root));
    QFile locked(root + "/locked.trf");
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly) && locked.write("data") == 4);
    locked.close();
    // Each link leads to the other, so following either path never reaches a file and the system
    // answers ELOOP.
    QFile::link(root + "/loop-b", root + "/loop-a");
    QFile::link(root + "/loop-a", root + "/loop-b");
    testsupport::UnreadableFile unreadable(locked.fileName());
    const struct {
        QString path;
        // Both failures return CannotOpen; this flag alone tells a failed read from a failed open,
        // and it chooses between the two messages checked below.
        bool reading;
        int code;
    } cases[] = {
        {locked.fileName(), false, EACCES},
        {root + "/missing", false, ENOENT},
        {root + "/loop-a", false, ELOOP},
        // A file that opens but whose bytes the system will not hand out.
        {"/proc/self/mem", true, EIO},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The limit of 10 is not what fails here: the outcome is CannotOpen for each path, with an
        // empty buffer.
        QByteArray out("left over");
        platform::FileError error;
        EXPECT_EQ(platform::readRegularFile(c.path, 10, out, &error), FileRead::CannotOpen);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(error.reading, c.reading);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(platform::CannotReadText(c.path, error),
                  QString(c.reading ? "Impossibile leggere il file %1: %2." : "Impossibile aprire il file %1: %2.")
                      .arg(c.path, QString::fromLocal8Bit(std::strerror(c.code))));
    }
    EXPECT_EQ(platform::SystemReason(EACCES), testsupport::UnreadableFile::Reason());
}
