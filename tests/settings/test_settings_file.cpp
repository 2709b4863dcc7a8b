/*
 * Checks the settings file both as raw bytes and through CCfgIniFile. The helpers build a file
 * image from a header and tagged records, so a test can compare what Save() wrote with an expected
 * image, or write a crafted image and see what Load() makes of it. The settings objects meet only
 * in the file at GetFilePath(): a second object that loads it proves that a value went through the
 * file and not through memory. A test that loads therefore writes the file first.
 */
#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"
#include "platform/core/Codec.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected bytes fails instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, which is why it is void; ASSERT_NO_FATAL_FAILURE
// around a call ends the test as well. The file is closed when f goes out of scope, so the bytes
// are there for the Load() that follows.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Four bytes of little-endian version, then a title field of 52 bytes filled up with NULs: 4 + 52
// = 56. The last four bytes stay zero here, which makes it a header without the end mark.
QByteArray header(const char *title, qint32 version = 0)
{
    QByteArray h(56, '\0');
    qToLittleEndian(version, h.data());
    h.replace(4, int(qstrlen(title)), title);
    return h;
}

// An eight-byte head, then the value: the tag in bytes 0 and 1, two zero bytes, and the value's
// length, without the head, in bytes 4 to 7. Text values must bring their own NUL, as in
// QByteArray("Inglese", 8) for seven letters.
QByteArray record(quint16 tag, const QByteArray &value)
{
    QByteArray r(8, '\0');
    qToLittleEndian<quint16>(tag, r.data());
    qToLittleEndian<qint32>(qint32(value.size()), r.data() + 4);
    return r + value;
}

QByteArray intValue(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
} // namespace

TEST(SettingsFile, DefaultsAreWrittenInTheFixedLayout)
{
    CCfgIniFile cfg;
    ASSERT_TRUE(cfg.SetAudioPlayerPath(QString())); // machine-independent block
    ASSERT_EQ(cfg.Save(), 1);

    // The view options are stored as one block of 300 bytes; with the player path empty, the two
    // bars are the only bytes in it that are not zero.
    QByteArray view(300, '\0');
    qToLittleEndian<qint32>(1, view.data() + 12); // status bar
    qToLittleEndian<qint32>(1, view.data() + 16); // tool bar
    // The title field ends with the end mark; an end record counting the records closes the file.
    QByteArray expected = header(CCfgIniFile::kTitle, 231).replace(52, 4, "END\x01");
    // The order of the records counts too, since the whole file is compared. Length 9 takes in the
    // NUL after the eight letters, and an empty text is still a record of one NUL byte.
    expected += record(10, QByteArray("Italiano", 9));
    expected += record(26, QByteArray("Italiano", 9));
    expected += record(23, QByteArray("", 1));
    expected += record(13, QByteArray("", 1));
    expected += record(11, view);
    const std::pair<quint16, qint32> ints[] = {{12, 0}, {27, 0}, {28, 0}, {14, 0}, {15, 0},
                                               {16, 0}, {17, 0}, {18, 1}, {19, 1}, {21, 1},
                                               {22, 40}, {20, 1}, {24, 1000}, {25, 0}, {29, 120000}};
    for (const auto &[tag, v] : ints)
        expected += record(tag, intValue(v));
    // Five records above and fifteen integers make 20; the end record does not count itself.
    expected += record(0xFFFF, intValue(20));
    EXPECT_EQ(readAll(cfg.GetFilePath()).toHex(), expected.toHex());
}

TEST(SettingsFile, RoundTripKeepsEveryField)
{
    CCfgIniFile a;
    ASSERT_TRUE(a.SetLanguage("Inglese"));
    ASSERT_TRUE(a.SetRememberedLanguage("Inglese"));
    ASSERT_TRUE(a.SetHeaderImagePath(QString::fromUtf8("/home/u/logo città.png")));
    ASSERT_TRUE(a.SetServerAddress("centralino"));
    ASSERT_TRUE(a.SetAudioPlayerPath("/usr/bin/play"));
    ASSERT_TRUE(a.SetExtensionPrintFilter("123456789"));
    ASSERT_TRUE(a.SetLinePrintFilter("21"));
    a.GetViewOptions()->continuousPrintBar = 1;
    a.GetViewOptions()->navigatorBar = 1;
    a.GetViewOptions()->clientsBar = 1;
    a.GetViewOptions()->statusBar = 0;
    // Must lie above 120000, because loading raises smaller sizes to that value and the round trip
    // would not return them.
    a.voiceAreaSize = 250000;
    a.offlineMode = 7;
    a.headerPages = 2;
    a.headerImageAlignment = 1;
    a.serverPort = 41000;
    a.linesPerPage = 60;
    a.printToPrinter = 1;
    a.printToLogFile = 1;
    a.compactPrint = 1;
    a.imageFirstPageOnly = 1;
    a.fitImageToWidth = 1;
    a.keepImageProportions = 0;
    a.showPageNumber = 0;
    a.spareFlag = 0;
    a.highlightedTitles = 0;
    ASSERT_EQ(a.Save(), 1);

    CCfgIniFile b;
    ASSERT_EQ(b.Load(), 1);
    EXPECT_EQ(b.GetLanguage(), "Inglese");
    EXPECT_EQ(b.GetRememberedLanguage(), "Inglese");
    EXPECT_EQ(b.GetHeaderImagePath(), QString::fromUtf8("/home/u/logo città.png"));
    EXPECT_EQ(b.GetServerAddress(), "centralino");
    EXPECT_EQ(b.GetAudioPlayerPath(), "/usr/bin/play");
    EXPECT_EQ(b.GetExtensionPrintFilter(), "123456789");
    EXPECT_EQ(b.GetLinePrintFilter(), "21");
    // Compares the whole block, so the bars, the player path and the filters must match down to
    // the bytes after each text's NUL.
    EXPECT_EQ(0, memcmp(a.GetViewOptions(), b.GetViewOptions(), sizeof(ViewOptions)));
    const std::pair<int32_t, int32_t> fields[] = {
        {b.voiceAreaSize, 250000}, {b.offlineMode, 7}, {b.headerPages, 2},
        {b.headerImageAlignment, 1}, {b.serverPort, 41000}, {b.linesPerPage, 60},
        {b.printToPrinter, 1}, {b.printToLogFile, 1}, {b.compactPrint, 1},
        {b.imageFirstPageOnly, 1}, {b.fitImageToWidth, 1}, {b.keepImageProportions, 0},
        {b.showPageNumber, 0}, {b.spareFlag, 0}, {b.highlightedTitles, 0}};
    for (const auto &[got, want] : fields)
        EXPECT_EQ(got, want);
}

TEST(SettingsFile, TheFolderOfEachKindOfFileIsKeptAndOldFilesHaveNone)
{
    CCfgIniFile a;
    ASSERT_TRUE(a.SetLastFolder("calls", QString::fromUtf8("/home/u/città/log")));
    ASSERT_TRUE(a.SetLastFolder("trf", "/srv/tariffe"));
    ASSERT_TRUE(a.SetLastFolder("trf", "/srv/tariffe/2026")); // the last pick counts
    // What a record cannot carry is not kept: no folder beats a wrong one.
    EXPECT_FALSE(a.SetLastFolder("lir", "/" + QString(600, 'x')));
    // The record holds kind and folder as "kind=folder", so a kind with '=' in it could not be
    // split again at the right place.
    EXPECT_FALSE(a.SetLastFolder("a=b", "/tmp"));
    ASSERT_EQ(a.Save(), 1);
    // The second pick for "trf" replaced the first: the record carries the later folder and closes
    // with its NUL.
    EXPECT_TRUE(readAll(a.GetFilePath()).contains(record(31, "trf=/srv/tariffe/2026" + QByteArray(1, '\0'))));

    CCfgIniFile b;
    ASSERT_EQ(b.Load(), 1);
    EXPECT_EQ(b.GetLastFolder("calls"), QString::fromUtf8("/home/u/città/log"));
    EXPECT_EQ(b.GetLastFolder("trf"), "/srv/tariffe/2026");
    EXPECT_EQ(b.GetLastFolder("lir"), QString());

    // A file of an earlier version has no such records; a record without a kind is none.
    writeAll(b.GetFilePath(),
             header(CCfgIniFile::kTitle) + record(24, intValue(2000)) + record(31, QByteArray("/senza/tipo", 12)));
    // The header has no end mark, so no end record is asked for. Record 31 here has no '=', and it
    // must neither spoil the load nor turn up under the empty kind.
    CCfgIniFile c;
    ASSERT_EQ(c.Load(), 1);
    EXPECT_EQ(c.serverPort, 2000);
    EXPECT_EQ(c.GetLastFolder("calls"), QString());
    EXPECT_EQ(c.GetLastFolder(""), QString());
}

TEST(SettingsFile, EveryPathComesBackByteForByteAndOneWindows1252KeepsIsStoredAsEver)
{
    // Every path the file keeps: its record as ever, and the UTF-8 record of its own
    // for a name Windows-1252 has no code for.
    const struct {
        const char *what;
        std::function<bool(CCfgIniFile &, const QString &)> set;
        std::function<QString(const CCfgIniFile &)> get;
        // Gives the complete record, head included, because the player path sits inside the view
        // block while the other two paths are values of their own.
        std::function<QByteArray(const QString &)> stored; // the record as ever
        quint16 utf8Tag;
        QString prefix; // what the record holds before the path
    } paths[] = {
        {"audio player",
         [](CCfgIniFile &c, const QString &p) { return c.SetAudioPlayerPath(p); },
         [](const CCfgIniFile &c) { return c.GetAudioPlayerPath(); },
         [](const QString &p) {
             QByteArray view(300, '\0');
             qToLittleEndian<qint32>(1, view.data() + 12);
             qToLittleEndian<qint32>(1, view.data() + 16);
             const QByteArray bytes = platform::toCp1252(p);
             // Overwrites as many bytes as it inserts, from offset 20 on, so the block keeps its
             // 300 bytes and the rest of the path field stays zero.
             view.replace(20, bytes.size(), bytes);
             return record(11, view);
         },
         32,
         {}},
        {"header picture",
         [](CCfgIniFile &c, const QString &p) { return c.SetHeaderImagePath(p); },
         [](const CCfgIniFile &c) { return c.GetHeaderImagePath(); },
         [](const QString &p) { return record(23, platform::toCp1252(p) + '\0'); },
         33,
         {}},
        {"last folder", [](CCfgIniFile &c, const QString &p) { return c.SetLastFolder("lir", p); },
         [](const CCfgIniFile &c) { return c.GetLastFolder("lir"); },
         [](const QString &p) { return record(31, platform::toCp1252("lir=" + p) + '\0'); }, 34, "lir="},
    };
    const QString kept = QString::fromUtf8("/home/u/Città ß/€ x\u0081"); // a C1 code is a byte too
    // Holds letters outside Windows-1252 and an emoji, which QString keeps as two code units, so a
    // conversion unit by unit would break it.
    const QString wide = QString::fromUtf8("/home/u/Łódź ☎/東京 😀/player.sh");
    for (const auto &p : paths) {
        SCOPED_TRACE(p.what);
        CCfgIniFile a;
        ASSERT_TRUE(p.set(a, kept));
        ASSERT_EQ(a.Save(), 1);
        const QByteArray asEver = readAll(a.GetFilePath());
        EXPECT_TRUE(asEver.contains(p.stored(kept))) << "in Windows-1252, in its record";
        IniFile::Header h;
        h.title = QString::fromLatin1(CCfgIniFile::kTitle);
        QList<IniFile::Record> records;
        ASSERT_EQ(IniFile::read(a.GetFilePath(), h, &records), IniFile::LoadStatus::Ok);
        // read() checks the end record but does not hand it out; its tag 0xFFFF would fail this
        // test. Tags 32 to 34 are left for paths that Windows-1252 cannot hold.
        for (const IniFile::Record &r : records)
            EXPECT_LT(r.tag, 32) << "no record a reader of today does not know";
        CCfgIniFile b;
        ASSERT_EQ(b.Load(), 1);
        EXPECT_EQ(p.get(b), kept);

        // The same object goes from a path that fits Windows-1252 to one that does not, so the
        // choice of record has to follow the present value at each save.
        ASSERT_TRUE(p.set(a, wide));
        EXPECT_EQ(p.get(a), wide);
        ASSERT_EQ(a.Save(), 1);
        const QByteArray data = readAll(a.GetFilePath());
        EXPECT_TRUE(data.contains(record(p.utf8Tag, (p.prefix + wide).toUtf8() + '\0')));
        EXPECT_FALSE(data.contains(platform::toCp1252(wide))) << "never the text with '?'";
        CCfgIniFile c;
        ASSERT_EQ(c.Load(), 1);
        EXPECT_EQ(p.get(c), wide);
        EXPECT_EQ(QFile::encodeName(p.get(c)), QFile::encodeName(wide)) << "the same name on disk";
        // Longer than a record carries: refused, the path before stays.
        EXPECT_FALSE(p.set(c, "/" + QString(300, QChar(0x6771))));
        EXPECT_EQ(p.get(c), wide);
    }
}

TEST(SettingsFile, ReaderSkipsUnknownAndEmptyRecordsAndRaisesSmallVoiceArea)
{
    // Tag 30 is skipped by its length, and the empty record 10 leaves the default language. The
    // port comes last on purpose: 2000 shows that reading went on past both.
    CCfgIniFile cfg;
    writeAll(cfg.GetFilePath(), header(CCfgIniFile::kTitle) + record(30, intValue(5))
                                    + record(10, QByteArray()) + record(29, intValue(1000))
                                    + record(24, intValue(2000)));
    ASSERT_EQ(cfg.Load(), 1);
    EXPECT_EQ(cfg.GetLanguage(), "Italiano");
    EXPECT_EQ(cfg.voiceAreaSize, 120000);
    EXPECT_EQ(cfg.serverPort, 2000);

    ASSERT_NO_FATAL_FAILURE(writeAll(cfg.GetFilePath(), header(CCfgIniFile::kTitle)));
    EXPECT_EQ(cfg.Load(), 1); // header alone: nothing changes
    // Load() does not go back to the defaults first, so the port from the load before is still
    // there.
    EXPECT_EQ(cfg.serverPort, 2000);
}

TEST(SettingsFile, ForeignOrDamagedFilesLoadNothing)
{
    // Stands before the damage in most cases below. A reader that applied records as it met them
    // would already have set port 4242 when it found the fault; the checks want the default 1000,
    // so a file counts as a whole or not at all.
    const QByteArray good = record(24, intValue(4242));
    // The mark fills the last four bytes of the title field, offsets 52 to 55, and obliges the
    // file to close with an end record that has the right count.
    const QByteArray marked = header(CCfgIniFile::kTitle).replace(52, 4, "END\x01");
    const struct {
        const char *what;
        // For "length past the end", record(13, "abc") has 8 + 3 = 11 bytes and is cut to 10: its
        // head promises three bytes and two are left.
        QByteArray bytes;
    } cases[] = {
        {"server's title", header("Velto Lirna SERVER") + good},
        {"shorter than a header", header(CCfgIniFile::kTitle).left(30)},
        {"length past the end", header(CCfgIniFile::kTitle) + good + record(13, "abc").left(10)},
        {"length beyond the buffer", header(CCfgIniFile::kTitle) + good + record(13, QByteArray(600, 'x'))},
        {"negative length", header(CCfgIniFile::kTitle) + good + record(13, {}).replace(4, 4, intValue(-5))},
        {"text without its NUL", header(CCfgIniFile::kTitle) + good + record(10, "Inglese")},
        {"integer of 2 bytes", header(CCfgIniFile::kTitle) + good + record(22, "ab")},
        {"short view block", header(CCfgIniFile::kTitle) + good + record(11, QByteArray(20, '\0'))},
        // Marked: a record lost or one too many before a sound end record.
        {"end record counting a record more", marked + good + record(IniFile::kTagEnd, intValue(2))},
        {"end record counting a record fewer",
         marked + good + record(10, QByteArray("Inglese", 8)) + record(IniFile::kTagEnd, intValue(1))},
    };
    for (const auto &c : cases) {
        CCfgIniFile cfg;
        ASSERT_NO_FATAL_FAILURE(writeAll(cfg.GetFilePath(), c.bytes));
        EXPECT_EQ(cfg.Load(), 0) << c.what;
        EXPECT_EQ(cfg.serverPort, 1000) << c.what;
        EXPECT_EQ(cfg.GetLanguage(), "Italiano") << c.what;
        EXPECT_FALSE(cfg.LastLoadError().isEmpty()) << c.what;
    }
}

TEST(SettingsFile, BytesTooFewForARecordHeadAfterTheLastRecordAreIgnored)
{
    // Records are read while eight more bytes can be: one to seven left over end the file.
    for (int extra = 1; extra <= 7; ++extra) {
        // With extra = 7 the rest is still one byte short of a record head. The header is
        // unmarked, so no end record is expected after the last setting.
        CCfgIniFile cfg;
        writeAll(cfg.GetFilePath(), header(CCfgIniFile::kTitle) + record(24, intValue(4242))
                                        + record(10, QByteArray("Inglese", 8)) + QByteArray(extra, '\x0d'));
        EXPECT_EQ(cfg.Load(), 1) << extra;
        EXPECT_EQ(cfg.serverPort, 4242) << extra;
        EXPECT_EQ(cfg.GetLanguage(), "Inglese") << extra;
    }
}

// The limits leave room for the NUL: nine characters in the 10-byte filter, 259 in the player
// path, 515 in the server address.
TEST(SettingsFile, OverlongValuesAreRefusedAndEmptyFilterZeroesTheField)
{
    CCfgIniFile cfg;
    EXPECT_FALSE(cfg.SetExtensionPrintFilter("1234567890"));
    EXPECT_FALSE(cfg.SetAudioPlayerPath(QString(260, 'a')));
    EXPECT_TRUE(cfg.SetAudioPlayerPath(QString(259, 'a')));
    EXPECT_FALSE(cfg.SetServerAddress(QString(516, 'a')));
    EXPECT_TRUE(cfg.SetServerAddress(QString(515, 'a')));

    ASSERT_TRUE(cfg.SetExtensionPrintFilter("12"));
    ASSERT_TRUE(cfg.SetExtensionPrintFilter(""));
    // All ten bytes are checked because the block is written whole: ending the text at its first
    // byte alone would leave the '2' of "12" behind it.
    EXPECT_EQ(QByteArray(cfg.GetViewOptions()->extensionFilter, 10), QByteArray(10, '\0'));
    ASSERT_EQ(cfg.Save(), 1);
    CCfgIniFile back;
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.GetServerAddress(), QString(515, 'a'));
}

// The dot is dropped and the digits are read as one number, the 231 that Save() puts in the
// header. Text of another length gives 0.
TEST(SettingsFile, VersionComesFromAFiveCharacterVersionText)
{
    EXPECT_EQ(CCfgIniFile::VersionFromText("02.31"), 231);
    EXPECT_EQ(CCfgIniFile::VersionFromText("2.31"), 0);
    EXPECT_EQ(CCfgIniFile::VersionFromText(""), 0);
}

TEST(SettingsFile, LcrHeaderHasNoVersionField)
{
    const QString path = CCfgIniFile::GetConfigFolder() + "LCRIniFile.cfg";
    // No version field and a title field of 50 bytes, so the title starts at offset 0 and the
    // records at 50.
    const IniFile::Header h{"Velto Lirna LCR", false, 50, 0};
    ASSERT_TRUE(IniFile::write(path, h, {IniFile::textRecord(10, "Inglese")}));
    const QByteArray bytes = readAll(path);
    // Header 50, record head 8, "Inglese" with its NUL 8, and the end record of 12, which is a
    // head of 8 and a count of 4.
    ASSERT_EQ(bytes.size(), 50 + 8 + 8 + 12);
    EXPECT_TRUE(bytes.startsWith(QByteArray("Velto Lirna LCR\0", 16)));
    QList<IniFile::Record> records;
    ASSERT_EQ(IniFile::read(path, h, &records), IniFile::LoadStatus::Ok);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(IniFile::toText(records[0]), "Inglese");
}
