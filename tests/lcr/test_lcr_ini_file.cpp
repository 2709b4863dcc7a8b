/*
 * Checks how the small LCR settings file is written and read back, by building its raw bytes by
 * hand. The helpers make a title field and tagged records, which are joined into a whole file and
 * either compared with what Write produced or put at the object's path for Read to parse. Read
 * gives 1 for a file it accepts and 0 otherwise, and the defaults set by the constructor must
 * survive whatever is not taken.
 */
#include "lcr/LcrIniFile.h"
#include "settings/CfgIniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The head is 8 bytes, low byte first: tag in bytes 0 and 1, two zero bytes, then the value's
// length in bytes 4 to 7. Tag 10 with an 8-byte value starts 0A 00 00 00 08 00 00 00.
QByteArray record(quint16 tag, const QByteArray &value)
{
    QByteArray r(8, '\0');
    r[0] = char(tag & 0xFF);
    r[1] = char(tag >> 8);
    const quint32 len = quint32(value.size());
    for (int i = 0; i < 4; ++i)
        r[4 + i] = char(len >> (8 * i));
    return r + value;
}

QByteArray title(const char *text)
{
    QByteArray t(text);
    // Zeros fill the field up to 50 bytes, so the text must not be longer than that.
    return t + QByteArray(50 - t.size(), '\0');
}

bool writeAll(const QString &path, const QByteArray &data)
{
    // WriteOnly empties the file an earlier case left, and leaving the function closes it, so a
    // following Read finds all the bytes.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

TEST(LcrIniFile, LivesInTheSharedConfigFolder)
{
    CLcrIniFile s;
    EXPECT_EQ(s.path, CCfgIniFile::GetConfigFolder() + "LCRIniFile.cfg");
    EXPECT_EQ(s.language, "Italiano");
    EXPECT_EQ(s.languageCopy, "Italiano");
}

TEST(LcrIniFile, WritesTheGoldenBytes)
{
    CLcrIniFile s;
    // Only one of the two languages is changed, so that swapped tags 10 and 11 would show in the
    // bytes.
    s.language = "Inglese";
    ASSERT_EQ(s.Write(), 1);
    QFile f(s.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The title field ends with the end mark; the end record counts the two before it.
    const QByteArray expected = title("Velto Lirna LCR - Ketra 2005 -").replace(46, 4, "END\x01")
        + record(10, QByteArray("Inglese\0", 8)) + record(11, QByteArray("Italiano\0", 9))
        + record(0xFFFF, QByteArray("\x02\0\0\0", 4));
    EXPECT_EQ(f.readAll().toHex(), expected.toHex());
}

TEST(LcrIniFile, ReadsItsTagsAndSkipsTheRest)
{
    CLcrIniFile s;
    // The empty record 11 must not stop the reading, as the full one after it still counts. There
    // is no end record here either.
    ASSERT_TRUE(writeAll(s.path, title("Velto Lirna LCR - Ketra 2005 -") + record(12, "xx")
                                     + record(10, QByteArray("Inglese\0", 8)) + record(11, {})
                                     + record(11, QByteArray("Francese\0", 9))));
    EXPECT_EQ(s.Read(), 1);
    EXPECT_EQ(s.language, "Inglese");
    EXPECT_EQ(s.languageCopy, "Francese");
}

TEST(LcrIniFile, ForeignMissingOrDamagedFilesKeepTheDefaults)
{
    CLcrIniFile s;
    EXPECT_EQ(s.Read(), 0); // missing
    const QByteArray good = record(10, QByteArray("Inglese\0", 8));
    // In order: another program's title, a record that announces 8 bytes but has 6, and a title
    // cut short at 20 bytes.
    const QByteArray cases[] = {
        title("Velto Lirna CONFIGURATOR - Ketra 2005 -") + good,
        title("Velto Lirna LCR - Ketra 2005 -") + good.left(good.size() - 2),
        title("Velto Lirna LCR - Ketra 2005 -").left(20),
    };
    for (const QByteArray &data : cases) {
        ASSERT_TRUE(writeAll(s.path, data));
        EXPECT_EQ(s.Read(), 0);
        EXPECT_EQ(s.language, "Italiano");
    }
    // A value longer than its 256-byte field is not taken; the file is still ours.
    ASSERT_TRUE(writeAll(s.path, title("Velto Lirna LCR - Ketra 2005 -")
                                     + record(10, QByteArray(300, 'a') + '\0')));
    EXPECT_EQ(s.Read(), 1);
    EXPECT_EQ(s.language, "Italiano");
}

TEST(LcrIniFile, TitleWithoutRecordsIsAccepted)
{
    CLcrIniFile s;
    ASSERT_TRUE(writeAll(s.path, title("Velto Lirna LCR - Ketra 2005 -")));
    EXPECT_EQ(s.Read(), 1);
}

TEST(LcrIniFile, KeepsTheFolderOfEachKindOfFileByteForByte)
{
    // A folder Windows-1252 keeps goes in its record as ever; any other in UTF-8, in a
    // record of its own that a reader of today skips.
    CLcrIniFile s;
    s.lastFolders.insert("lcc", QString::fromUtf8("/home/u/città"));
    s.lastFolders.insert("lcr", QString::fromUtf8("/home/u/Łódź ☎/東京"));
    s.lastFolders.insert("pdf", "/" + QString(300, QChar(0x6771))); // longer than a record: not kept
    ASSERT_EQ(s.Write(), 1);
    QFile f(s.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.contains(record(13, QByteArray("lcc=/home/u/citt\xe0") + '\0')));
    EXPECT_TRUE(data.contains(record(14, QString::fromUtf8("lcr=/home/u/Łódź ☎/東京").toUtf8() + '\0')));
    CLcrIniFile back;
    ASSERT_EQ(back.Read(), 1);
    EXPECT_EQ(back.lastFolders.value("lcc"), QString::fromUtf8("/home/u/città"));
    EXPECT_EQ(back.lastFolders.value("lcr"), QString::fromUtf8("/home/u/Łódź ☎/東京"));
    EXPECT_FALSE(back.lastFolders.contains("pdf"));
    EXPECT_EQ(back.language, "Italiano");
}
