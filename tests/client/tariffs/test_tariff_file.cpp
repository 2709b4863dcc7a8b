// The tariff file: golden bytes of known providers, a round trip, and damaged or
// foreign files refused with the caller's providers untouched.
#include "TariffTestSupport.h"
#include "client/tariffs/TariffFile.h"
#include "platform/core/RegularFile.h"
#include "settings/Utility.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

using namespace net;

using namespace tarifftest;

namespace {

// Gives a fixed-width field: the text followed by NULs up to size. The text must not be longer
// than size, because nothing is cut here and a longer one would shift all the bytes after it.
QByteArray text(const char *s, int size)
{
    QByteArray b(s);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

// The conversion fixes the byte order, so the expected bytes are the same on a big-endian host.
QByteArray i32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// The double's bits are moved into an integer of the same width first, so they can be put in
// little-endian order like the counts, without changing the value.
QByteArray f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

// A day without bands is its index and a zero count, 8 bytes, so a whole empty week takes 56. Pass
// from = 1 when Monday's bands have been written separately.
QByteArray noBands(int from = 0)
{
    QByteArray b;
    for (int d = from; d < 7; ++d)
        b += i32(d) + i32(0);
    return b;
}

QByteArray header(const char *prefix, qint32 providers, qint32 flag)
{
    // The fields add up to 128 + 10 + 50 + 4 + 4 = 196 bytes. The tests below patch the version at
    // 128 and the provider count at 188, so a change of any width here moves those offsets.
    return text("Lirna 6 Tariffazione", 128) + text("02.31", 10) + text(prefix, 50) + i32(providers) + i32(flag);
}

// The file of tarifftest::alfa() with district prefix 0522 and the configured flag.
QByteArray alfaBytes()
{
    // Band times are seconds since midnight held as doubles: 28800 is 08:00, 45000 is 12:30, 50400
    // is 14:00 and 68340 is 18:59. After start and end come the cost per minute and then the cost
    // at answer. Monday is spelled out, so noBands(1) supplies the other six days.
    return header("0522", 1, 1)
        + text("Alfa", 50) + text("1055", 50) + i32(2)
        + text("Locali", 52) + i32(1) + text("0522", 50)
        + i32(0) + i32(2) + f64(28800) + f64(45000) + f64(12.5) + f64(10) + f64(50400) + f64(68340) + f64(1.5)
        + f64(0) + noBands(1)
        + text("Nazionali", 52) + i32(3) + text("0", 50) + text("-00", 50) + text("-Locali", 50) + noBands();
}

class TariffFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The recorded boxes are shared by the tests, so they are emptied here; otherwise a box
        // left by an earlier test would upset the counts checked below.
        testsupport::clearMessageBoxes();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    bool write(const QString &name, const QByteArray &data)
    {
        QFile f(path(name));
        // A short write counts as failure too, so a test cannot go on with a truncated input file
        // by accident.
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    QByteArray read(const QString &name)
    {
        QFile f(path(name));
        // A file that cannot be opened reads as empty, which then fails the comparison with the
        // golden bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(TariffFileTest, KnownProvidersGiveTheGoldenBytes)
{
    Providers p{alfa()};
    // A time held with seconds keeps only its hour and minute in the file.
    p.list[0]->tables[0]->bands[0][0]->start = QTime(8, 0, 42);
    // 08:00:42 must be written as 28800, not 28842, or the bytes would differ from the golden
    // ones.
    EXPECT_EQ(TariffFile::Encode("0522", 1, p.list, "02.31"), alfaBytes());

    // The writer puts the same bytes, with this program's version, on disk.
    ASSERT_EQ(WriteTariffFile(path("a.trf"), "0522", 1, p.list), 1);
    QByteArray expected = alfaBytes();
    const QByteArray version = TariffFile::HeaderVersion(CUtility::GetVersionString(3)).toLatin1();
    // The version on disk is the running program's, so the ten bytes at 128 are swapped for it,
    // padded with NULs. The rest must match the golden bytes exactly.
    expected.replace(128, 10, version + QByteArray(10 - version.size(), '\0'));
    EXPECT_EQ(read("a.trf"), expected);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(TariffFileTest, EmptyListsAndEmptyTablesHaveTheirShortForms)
{
    Providers none;
    EXPECT_EQ(TariffFile::Encode("", 0, none.list, "2.31"), header("", 0, 0).replace(128, 10, text("2.31", 10)));

    Providers bare{provider(1, "Solo", "")};
    // A provider without tables ends at its zero table count, 104 bytes after the header. A table
    // without entries or bands, as in the next case, still lists its seven days.
    EXPECT_EQ(TariffFile::Encode("", 0, bare.list, "02.31"), header("", 1, 0) + text("Solo", 50) + text("", 50) + i32(0));

    Providers empty{provider(1, "Beta", "")};
    tariffs::AddTable(empty.list[0], "Vuota");
    EXPECT_EQ(TariffFile::Encode("", 0, empty.list, "02.31"),
              header("", 1, 0) + text("Beta", 50) + text("", 50) + i32(1) + text("Vuota", 52) + i32(0) + noBands());

    // Reading the header alone appends nothing and gives the next number 1.
    ASSERT_TRUE(write("none.trf", header("06", 0, 1)));
    QString prefix;
    int flag = -1;
    tariffs::ProviderList list;
    EXPECT_EQ(ReadTariffFile(nullptr, path("none.trf"), &prefix, &flag, &list), 1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(prefix, "06");
    EXPECT_EQ(flag, 1);
}

TEST_F(TariffFileTest, VersionTextsOfTenCharactersOrMoreBecomeZeros)
{
    EXPECT_EQ(TariffFile::HeaderVersion("2.31"), "2.31");
    EXPECT_EQ(TariffFile::HeaderVersion("123456789"), "123456789");
    // The field has ten bytes and the last is kept for the NUL, so nine characters are the longest
    // version that fits. A longer one is replaced whole, not cut.
    EXPECT_EQ(TariffFile::HeaderVersion("1234567890"), "00.00");
    EXPECT_EQ(TariffFile::HeaderVersion("12345678901"), "00.00");
}

TEST_F(TariffFileTest, ReadsBackAfterWhatTheListHolds)
{
    ASSERT_TRUE(write("a.trf", alfaBytes()));
    Providers held{provider(1, "Uno", ""), provider(2, "Due", "1033")};
    QString prefix;
    int flag = 0;
    // Numbering follows the file, not the list: the provider read gets number 1 although "Uno"
    // already has it, and the result 2 is one past the file's single provider.
    ASSERT_EQ(ReadTariffFile(nullptr, path("a.trf"), &prefix, &flag, &held.list), 2);
    EXPECT_EQ(prefix, "0522");
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(held.list.size(), 3);
    EXPECT_EQ(held.list[1]->name, "Due");
    const ProviderRecord *p = held.list[2];
    EXPECT_EQ(p->name, "Alfa");
    EXPECT_EQ(p->accessPrefix, "1055");
    EXPECT_EQ(p->number, 1);
    EXPECT_EQ(p->nextTableId, 3);
    // The file holds no selection, no table or band numbers and no included list. The numbers are
    // given out again in reading order, and the rest starts empty.
    EXPECT_EQ(p->currentTable, nullptr);
    ASSERT_EQ(p->tables.size(), 2);
    const PrefixTable *locali = p->tables[0];
    EXPECT_EQ(locali->name, "Locali");
    EXPECT_EQ(locali->tableId, 1);
    EXPECT_EQ(locali->entries, QStringList{"0522"});
    EXPECT_EQ(bandTexts(locali, 0), (QStringList{"08:00-12:30", "14:00-18:59"}));
    EXPECT_EQ(locali->bands[0][0]->costPerMinute, 12.5);
    EXPECT_EQ(locali->bands[0][0]->costAtAnswer, 10.0);
    EXPECT_EQ(locali->bands[0][0]->bandId, 1);
    EXPECT_EQ(locali->bands[0][1]->bandId, 2);
    EXPECT_EQ(locali->nextBandId[0], 3);
    EXPECT_TRUE(locali->included.isEmpty());
    for (int d = 1; d < 7; ++d)
        EXPECT_TRUE(locali->bands[size_t(d)].isEmpty());
    EXPECT_EQ(p->tables[1]->entries, (QStringList{"0", "-00", "-Locali"}));
    EXPECT_EQ(p->tables[1]->tableId, 2);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(TariffFileTest, LongTextsAreCutToTheirFields)
{
    Providers p{provider(1, QString(60, 'N'), QString(12, '9'))};
    PrefixTable *t = tariffs::AddTable(p.list[0], QString(70, 'T'));
    t->entries << QString(55, '3');
    ASSERT_EQ(WriteTariffFile(path("long.trf"), QString(80, '0'), 1, p.list), 1);
    tariffs::ProviderList list;
    QString prefix;
    int flag = 0;
    // Fields of 50 bytes give back 49 characters and the table name's field of 52 gives back 51,
    // since the last byte is the NUL. The 12-digit access prefix fits and is unchanged.
    ASSERT_EQ(ReadTariffFile(nullptr, path("long.trf"), &prefix, &flag, &list), 2);
    Providers back;
    back.list = list;
    EXPECT_EQ(prefix, QString(49, '0'));
    EXPECT_EQ(list[0]->name, QString(49, 'N'));
    EXPECT_EQ(list[0]->accessPrefix, QString(12, '9'));
    EXPECT_EQ(list[0]->tables[0]->name, QString(51, 'T'));
    EXPECT_EQ(list[0]->tables[0]->entries, QStringList{QString(49, '3')});
}

TEST_F(TariffFileTest, DamagedAndForeignFilesChangeNothing)
{
    const QByteArray good = alfaBytes();
    // The offsets follow the layout of alfaBytes(): the header ends at 196, the provider record
    // takes 104 bytes, so the first table starts at 300. Its name and entry count take 56 and its
    // one entry 50, which puts Monday at 406 and its first band at 414.
    const int providerAt = 196;
    const int localiAt = providerAt + 104;
    const int mondayAt = localiAt + 56 + 50;
    const int firstBandAt = mondayAt + 8;
    // Overwrites bytes in place on a copy, so the file keeps its length and the patched field is
    // all that is wrong with it.
    auto with = [&](int at, const QByteArray &bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QByteArray data;
        bool foreign;
    } cases[] = {
        {"empty file", QByteArray(), true},
        {"header text with a blank", with(0, QByteArray("Lirna 6 Tariffazione ")), true},
        {"another program's file", QByteArray("VELTO LIRNA LCR V1") + QByteArray(400, '\0'), true},
        {"header cut short", good.left(150), false},
        {"cut inside the provider record", good.left(providerAt + 60), false},
        {"cut inside a table record", good.left(localiAt + 20), false},
        {"cut inside an entry", good.left(localiAt + 56 + 10), false},
        {"cut inside a band", good.left(firstBandAt + 20), false},
        {"cut before the last day", good.left(good.size() - 8), false},
        {"one byte more", good + '\0', false},
        {"more providers than present", with(188, i32(2)), false},
        {"negative provider count", with(188, i32(-1)), false},
        {"huge table count", with(providerAt + 100, i32(0x7fffffff)), false},
        {"huge entry count", with(localiAt + 52, i32(0x7fffffff)), false},
        {"huge band count", with(mondayAt + 4, i32(0x7fffffff)), false},
        {"negative band count", with(mondayAt + 4, i32(-3)), false},
        {"weekday index 7", with(mondayAt, i32(7)), false},
        {"band starting at 24:00", with(firstBandAt, f64(86400)), false},
        {"negative band end", with(firstBandAt + 8, f64(-60)), false},
        {"cost that is no number", with(firstBandAt + 16, f64(nan)), false},
        {"endless cost", with(firstBandAt + 24, f64(std::numeric_limits<double>::infinity())), false},
        {"provider name without its zero", with(providerAt, QByteArray(50, 'A')), false},
        {"entry without its zero", with(localiAt + 56, QByteArray(50, '7')), false},
    };
    // The header text is judged first: an empty file fails it and is foreign, while 150 good bytes
    // pass it and are damaged. The values "kept" and 7 would show any output written before the
    // whole file had been accepted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearMessageBoxes();
        ASSERT_TRUE(write("bad.trf", c.data));
        Providers held{alfa(1)};
        QString prefix = "kept";
        int flag = 7;
        EXPECT_EQ(ReadTariffFile(nullptr, path("bad.trf"), &prefix, &flag, &held.list), -1);
        ASSERT_EQ(held.list.size(), 1);
        EXPECT_EQ(held.list[0]->name, "Alfa");
        EXPECT_EQ(held.list[0]->tables.size(), 2);
        EXPECT_EQ(prefix, "kept");
        EXPECT_EQ(flag, 7);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        const QString shown = testsupport::messageBoxes()[0].text;
        if (c.foreign)
            EXPECT_EQ(shown, "Tipo di file errato");
        else
            EXPECT_TRUE(shown.contains("danneggiato") && shown.contains("bad.trf")) << shown.toStdString();
        EXPECT_EQ(testsupport::messageBoxes()[0].title, "Messaggio per l'utente");
    }
}

TEST_F(TariffFileTest, MissingAndUnwritableFiles)
{
    // A file that is gone: the system's reason, nothing read.
    Providers held{alfa()};
    EXPECT_EQ(ReadTariffFile(nullptr, path("missing.trf"), nullptr, nullptr, &held.list), -1);
    EXPECT_EQ(held.list.size(), 1);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile aprire il file %1: %2.")
                              .arg(path("missing.trf"), platform::SystemReason(ENOENT))});
    testsupport::clearMessageBoxes();

    // A folder in the way, and a folder that does not exist: reported, nothing written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.trf"));
    EXPECT_EQ(WriteTariffFile(path("taken.trf"), "", 1, held.list), 0);
    EXPECT_EQ(WriteTariffFile(path("no/such/folder/t.trf"), "", 1, held.list), 0);
    ASSERT_EQ(testsupport::messageBoxes().size(), 2);
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains("taken.trf"));
    // The writer does not create missing parent folders, so not even the first folder of the path
    // may appear.
    EXPECT_FALSE(QFile::exists(path("no")));
    EXPECT_TRUE(QFileInfo(path("taken.trf")).isDir());
}

} // namespace
