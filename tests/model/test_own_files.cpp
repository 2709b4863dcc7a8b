// The files the program wrote, known again by their bytes: the same bytes are known,
// any other bytes (one changed, another machine's store) are not; the store keeps the
// latest files only and passes over what it cannot read.
#include "model/OwnFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using model::OwnFiles;

class OwnFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(OwnFiles::StorePath()); }
    void TearDown() override { QFile::remove(OwnFiles::StorePath()); }
};

TEST_F(OwnFilesTest, AFileIsKnownByItsBytesAlone)
{
    const QByteArray file = "Linea;Interno\r\n81;41\r\n";
    EXPECT_FALSE(OwnFiles::Knows(file)) << "nothing written yet";
    OwnFiles::Remember(file);
    EXPECT_TRUE(OwnFiles::Knows(file));
    // Written a piece at a time, read whole: the same file.
    OwnFiles::Digest read;
    read.Add(QByteArrayView(file).first(5));
    read.Add(QByteArrayView(file).sliced(5));
    EXPECT_TRUE(OwnFiles::Knows(read));
    // One byte changed, of the same size; one byte more.
    QByteArray changed = file;
    changed[16] = '2';
    EXPECT_TRUE(OwnFiles::MayKnow(changed.size()));
    EXPECT_FALSE(OwnFiles::Knows(changed));
    EXPECT_FALSE(OwnFiles::Knows(file + "\r\n"));
    // Another machine: the same bytes, a store without them.
    QFile::remove(OwnFiles::StorePath());
    EXPECT_FALSE(OwnFiles::Knows(file));
}

TEST_F(OwnFilesTest, TheStoreKeepsTheLatestFilesAndPassesOverWhatItCannotRead)
{
    const auto file = [](int k) { return QByteArray("file ") + QByteArray::number(k); };
    for (int k = 0; k <= OwnFiles::kKept; ++k)
        OwnFiles::Remember(file(k));
    EXPECT_FALSE(OwnFiles::Knows(file(0))) << "the oldest goes";
    EXPECT_TRUE(OwnFiles::Knows(file(1)));
    EXPECT_TRUE(OwnFiles::Knows(file(OwnFiles::kKept)));
    // Written again, a file is the latest: it stays while others come.
    OwnFiles::Remember(file(1));
    OwnFiles::Remember(file(OwnFiles::kKept + 1));
    EXPECT_TRUE(OwnFiles::Knows(file(1)));
    EXPECT_FALSE(OwnFiles::Knows(file(2)));

    // A damaged store: its sound lines are read, the rest passed over, and it is written whole again.
    QFile store(OwnFiles::StorePath());
    ASSERT_TRUE(store.open(QIODevice::Append));
    store.write("garbage\n12 zz\n-4 " + QByteArray(64, 'a') + "\n");
    store.close();
    EXPECT_TRUE(OwnFiles::Knows(file(1)));
    OwnFiles::Remember(file(OwnFiles::kKept + 2));
    EXPECT_TRUE(OwnFiles::Knows(file(OwnFiles::kKept + 2)));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = store.readAll().split('\n');
    EXPECT_EQ(lines.size(), OwnFiles::kKept + 1) << "kKept lines and the last line end";
    EXPECT_FALSE(lines.contains("garbage"));
}

} // namespace
