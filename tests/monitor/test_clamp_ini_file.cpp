// The monitor's settings file: defaults, the exact bytes written, and files that
// are refused whole.
#include "settings/CfgIniFile.h"
#include "monitor/ClampIniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Least significant byte first. The cast to unsigned makes the shift well defined for negative
// values: -2 becomes FE FF FF FF.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// A record is a four-byte tag, a four-byte length and then the value, so even an empty record
// takes eight bytes.
QByteArray record(quint16 tag, const QByteArray &value)
{
    return le32(tag) + le32(qint32(value.size())) + value;
}

// Four zero bytes and a title padded with NULs to 52, 56 bytes in all. The title must not be
// longer than 52.
QByteArray header(const char *title = CClampIniFile::kTitle)
{
    QByteArray t(title);
    return le32(0) + t + QByteArray(52 - t.size(), '\0');
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Also used after a refused Load, where one value taken from the file would show up as a
// difference.
void expectDefaults(const CClampIniFile &s)
{
    EXPECT_EQ(s.GetLanguage(), "Italiano");
    EXPECT_EQ(s.GetPreviousLanguage(), "Italiano");
    EXPECT_EQ(s.horizontal, 1);
    EXPECT_EQ(s.smallView, 0);
    EXPECT_EQ(s.smallViewApplied, 0);
    EXPECT_EQ(s.alwaysOnTop, 0);
    EXPECT_EQ(s.callerDisplayDetail, 1);
    EXPECT_EQ(s.callsBarShown, 0);
    EXPECT_EQ(s.lampBarShown, 0);
    EXPECT_EQ(s.smallWidth, 50);
    EXPECT_EQ(s.smallHeight, 95);
    EXPECT_EQ(s.callsPanelMode, 0);
}

} // namespace

TEST(ClampIniFile, StartsWithItsDefaultsInTheSharedConfigFolder)
{
    CClampIniFile s;
    EXPECT_EQ(s.GetFilePath(), CCfgIniFile::GetConfigFolder() + "CLAMPIniFile.cfg");
    // This needs a config folder that does not hold the file yet.
    EXPECT_EQ(s.Load(), 0); // no file yet
    expectDefaults(s);
    EXPECT_EQ(s.tileWidth, 100);
    EXPECT_EQ(s.tileHeight, 100);
}

TEST(ClampIniFile, WritesTheGoldenBytesAndReadsThemBack)
{
    CClampIniFile s;
    ASSERT_TRUE(s.SetLanguage("Inglese"));
    ASSERT_TRUE(s.SetPreviousLanguage("Francese"));
    s.horizontal = 0;
    s.smallView = 1;
    s.smallViewApplied = 1;
    s.alwaysOnTop = 1;
    s.callerDisplayDetail = 0;
    s.callsBarShown = 1;
    s.lampBarShown = 1;
    s.smallWidth = 64;
    s.smallHeight = -2;
    s.callsPanelMode = 2;
    ASSERT_EQ(s.Save(), 1);
    // The title field ends with the end mark; the end record counts the twelve before it.
    const QByteArray expected = header().replace(52, 4, "END\x01") + record(10, QByteArray("Inglese", 8))
        + record(21, QByteArray("Francese", 9)) + record(11, le32(0)) + record(12, le32(1)) + record(13, le32(1))
        + record(14, le32(1)) + record(15, le32(0)) + record(16, le32(1)) + record(17, le32(1)) + record(18, le32(64))
        + record(19, le32(-2)) + record(20, le32(2)) + record(0xFFFF, le32(12));
    EXPECT_EQ(readAll(s.GetFilePath()).toHex(), expected.toHex());

    CClampIniFile back;
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.GetLanguage(), "Inglese");
    EXPECT_EQ(back.GetPreviousLanguage(), "Francese");
    EXPECT_EQ(back.horizontal, 0);
    EXPECT_EQ(back.smallWidth, 64);
    EXPECT_EQ(back.smallHeight, -2);
    EXPECT_EQ(back.callsPanelMode, 2);
    EXPECT_EQ(back.callerDisplayDetail, 0);
}

TEST(ClampIniFile, ReadsRecordsInAnyOrderAndSkipsUnknownAndEmptyOnes)
{
    CClampIniFile s;
    // Tag 10 comes twice: the empty one is passed over and the later one sets the language. The
    // file has no end record and is still accepted.
    ASSERT_TRUE(writeAll(s.GetFilePath(), header() + record(99, "xyz") + record(20, le32(1)) + record(10, {})
                                              + record(12, le32(1)) + record(10, QByteArray("Spagnolo", 9))));
    ASSERT_EQ(s.Load(), 1);
    EXPECT_EQ(s.callsPanelMode, 1);
    EXPECT_EQ(s.smallView, 1);
    EXPECT_EQ(s.GetLanguage(), "Spagnolo");
    EXPECT_EQ(s.horizontal, 1); // not in the file: kept
}

TEST(ClampIniFile, ForeignOrDamagedFilesAreRefusedWithTheDefaultsKept)
{
    // These valid records stand before the bad one in two of the cases. Had Load stored values as
    // it read, the language would be "Inglese" and lampBarShown 1, and expectDefaults would fail.
    const QByteArray good = record(10, QByteArray("Inglese", 8)) + record(17, le32(1));
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"another program's title", header("Velto Lirna SERVER - Ketra 2005 -") + good},
        {"cut inside the header", header().left(30)},
        {"a record longer than the file", header() + record(17, le32(1)).left(10)},
        {"a negative length", header() + le32(17) + le32(-4) + le32(1)},
        {"an integer of two bytes", header() + good + record(11, QByteArray(2, '\0'))},
        {"a language without its end", header() + good + record(21, "Francese")},
    };
    // Each case gets a fresh settings object and overwrites the same file, so nothing carries over
    // from the case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CClampIniFile s;
        ASSERT_TRUE(writeAll(s.GetFilePath(), c.bytes));
        EXPECT_EQ(s.Load(), 0);
        expectDefaults(s);
    }
}

TEST(ClampIniFile, AFailedSaveKeepsTheOldFile)
{
    CClampIniFile s;
    ASSERT_EQ(s.Save(), 1);
    const QByteArray before = readAll(s.GetFilePath());
    // The new path uses the existing file as if it were a folder, so it cannot be opened for
    // writing. The file saved first must keep its bytes.
    s.SetFilePath(s.GetFilePath() + "/missing-folder/CLAMPIniFile.cfg");
    s.lampBarShown = 1;
    EXPECT_EQ(s.Save(), 0);
    EXPECT_EQ(readAll(CCfgIniFile::GetConfigFolder() + "CLAMPIniFile.cfg"), before);
}
