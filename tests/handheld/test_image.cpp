// The data image: packed digits, defaults, and the .kpx files.
#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "handheld/PabxImage.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesAt(const uint8_t *p, int n)
{
    return Bytes(p, p + n);
}

// Digits go low nibble first and 0xF fills the rest: "123" gives 0x21, then 0xF3. The high-first
// variant gives 0x12, 0x3F.
TEST(HandheldDigits, PackTable)
{
    struct Case {
        const char *digits;
        int bytes;
        bool highFirst;
        Bytes packed;
    };
    // The expected packing of 0 to 9 repeated over 26 digits: byte 0 is 0x10, byte 4 is 0x98, and
    // byte 5 is 0x10 again because both digits wrap at ten.
    Bytes full26(13);
    for (int i = 0; i < 13; ++i)
        full26[size_t(i)] = uint8_t(((2 * i + 1) % 10) << 4 | (2 * i) % 10);
    const Case cases[] = {
        {"123", 2, false, {0x21, 0xF3}},
        {"123", 13, false, {0x21, 0xF3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"00", 2, false, {0x00, 0xFF}},
        {"", 2, false, {0xFF, 0xFF}},
        {"12345", 2, false, {0x21, 0x43}}, // cut to the field
        {"01234567890123456789012345", 13, false, full26},
        {"1234", 2, true, {0x12, 0x34}},
        {"123", 2, true, {0x12, 0x3F}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digits);
        // The 0xAB prefill shows up any byte the packer leaves unwritten, the 0xFF filling
        // included.
        Bytes out(size_t(c.bytes), 0xAB);
        if (c.highFirst)
            img::PackDigitsHighFirst(QString::fromLatin1(c.digits), out.data(), c.bytes);
        else
            img::PackDigits(QString::fromLatin1(c.digits), out.data(), c.bytes);
        EXPECT_EQ(out, c.packed);
    }
}

TEST(HandheldDigits, UnpackTable)
{
    struct Case {
        Bytes packed;
        int maxDigits;
        const char *digits;
    };
    const Case cases[] = {
        {{0x21, 0xF3}, 4, "123"},
        {{0x00, 0xFF}, 4, "00"},
        {{0xFF, 0xFF}, 4, ""},
        {{0x21, 0x43, 0x65}, 4, "1234"}, // stops after m digits
        {{0x21, 0x43, 0xF5}, 26, "12345"},
        {{0xF1, 0x22}, 4, "1"},          // a nibble 0xF ends even mid-field
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digits);
        Bytes padded = c.packed;
        // Filling up to 13 bytes with 0xFF gives every case a full-size field with an end mark
        // behind its digits.
        padded.resize(13, 0xFF);
        EXPECT_EQ(img::UnpackDigits(padded.data(), c.maxDigits), QString::fromLatin1(c.digits));
    }
    // A 26-digit number fills its 13 bytes; the field's terminator behind it ends it.
    uint8_t field[14];
    img::PackDigits(QStringLiteral("12345678901234567890123456"), field, 13);
    // This byte is 0, not the 0xF end mark, so its nibbles must not show up as further digits.
    field[13] = 0;
    EXPECT_EQ(img::UnpackDigits(field, 26), QStringLiteral("12345678901234567890123456"));
}

// Pins the layout by absolute offset: system block at 22 (80 bytes), three lines at 102 (10 each),
// twelve extensions at 132 (50 each), doorphone at 732 (22), nine classes at 754 (6 each), twelve
// lists at 808 (144 each) and the clock at 2542 (8). Apart from the commands, a block or record
// starts with its letter, and numbered records carry their number next.
TEST(HandheldImage, DefaultsAtTheirOffsets)
{
    PabxImage engine;
    const uint8_t *im = engine.image;
    // Command area.
    EXPECT_EQ(bytesAt(im, 2), (Bytes{0x01, 0x01}));
    EXPECT_EQ(bytesAt(im + 16, 6), (Bytes{'A', 0x01, '1', 0x01, 'N', 0}));
    EXPECT_EQ(bytesAt(im + 2536, 4), (Bytes{'R', 0, 0x08, 0}));
    // System block.
    const uint8_t *b = im + 22;
    EXPECT_EQ(b[0], 'B');
    // Checks that the password has four digits without fixing which ones.
    EXPECT_EQ(img::UnpackDigits(b + 2, 4).size(), 4);
    // Offsets 10 and 11 hold the parking time, low byte first: 90, 0 is 90 seconds.
    EXPECT_EQ(bytesAt(b + 4, 12), (Bytes{0xDD, 0xAA, 0, 0, 0, 0, 90, 0, 50, 25, 4, 1}));
    // Masked to the low three bits, since a reset leaves bits 3 to 7 of this byte as they were.
    EXPECT_EQ(b[16] & 0x07, 0x04);
    EXPECT_EQ(b[19], 0x10);
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[25], 0x29);
    EXPECT_EQ(bytesAt(b + 34, 4), (Bytes{0xFF, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(bytesAt(b + 38, 13), Bytes(13, 0xFF));
    EXPECT_EQ(b[51], 0);
    EXPECT_EQ(b[79], 0);
    // Lines, extensions, doorphone.
    EXPECT_EQ(bytesAt(im + 112, 10), (Bytes{'C', 2, 0x01, 0, 3, 3, 3, 3, 2, 1}));
    // Record 12, at index 11, is extension 52: the extensions count from 41, so index plus 41
    // gives the number.
    const uint8_t *ext52 = im + 132 + 50 * 11;
    EXPECT_EQ(bytesAt(ext52, 2), (Bytes{'D', 12}));
    EXPECT_EQ(img::UnpackDigits(ext52 + 2, 4).size(), 4);
    EXPECT_EQ(bytesAt(ext52 + 4, 12), (Bytes{1, 0x1E, 1, 0, 0x88, 0x88, 0x77, 0x07, 0, 0, 0xFF, 0x03}));
    EXPECT_EQ(bytesAt(ext52 + 20, 14), [] { Bytes v(13, 0xFF); v.push_back(0); return v; }());
    EXPECT_EQ(bytesAt(ext52 + 34, 16), Bytes(16, 0));
    EXPECT_EQ(bytesAt(im + 732, 8), (Bytes{'E', 0, 10, 0, 0x10, 0x01, 1, 0}));
    // Classes.
    EXPECT_EQ(bytesAt(im + 754, 6), (Bytes{'F', 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesAt(im + 754 + 6 * 5, 6), (Bytes{'F', 5, 7, 11, 3, 19}));
    EXPECT_EQ(bytesAt(im + 754 + 6 * 8, 6), (Bytes{'F', 8, 7, 127, 3, 63}));
    // Lists: 1 with six numbers, 5 with two, 0 and the rest empty.
    const uint8_t *list1 = im + 808 + 144;
    EXPECT_EQ(bytesAt(list1, 7), (Bytes{'G', 1, 6, 0, 0x41, 0xF4, 0xFF}));
    EXPECT_EQ(img::UnpackDigits(list1 + 4 + 14 * 2, 26), QStringLiteral("199"));
    EXPECT_EQ(img::UnpackDigits(list1 + 4 + 14 * 5, 26), QStringLiteral("8"));
    // Four unused entries of 14 bytes make the 56 bytes of 0xFF behind the sixth number.
    EXPECT_EQ(bytesAt(list1 + 4 + 14 * 6, 56), Bytes(56, 0xFF));
    const uint8_t *list5 = im + 808 + 144 * 5;
    EXPECT_EQ(bytesAt(list5, 5), (Bytes{'G', 5, 2, 0, 0x11}));
    EXPECT_EQ(img::UnpackDigits(list5 + 4 + 14, 26), QStringLiteral("80"));
    EXPECT_EQ(bytesAt(im + 808, 4), (Bytes{'G', 0, 0, 0}));
    EXPECT_EQ(bytesAt(im + 808 + 144 * 11, 4), (Bytes{'G', 11, 0, 0}));
    EXPECT_EQ(bytesAt(im + 808 + 144 * 11 + 4, 140), Bytes(140, 0xFF));
    // Clock.
    EXPECT_EQ(bytesAt(im + 2542, 8), (Bytes{'I', 0, 0, 1, 1, 0, 0, 0}));
}

// Dirties the image, resets it and checks which bits and bytes outlive the reset. Everything else
// from the system block to the last list must match a fresh image.
TEST(HandheldImage, NewKeepsWhatItDoesNotOwn)
{
    PabxImage engine;
    uint8_t *im = engine.image;
    std::fill(im + 22, im + 2536, 0x5A);
    // The low three bits are set to 3 and must come back as 4, while the five bits above them
    // stay: 0xFB becomes 0xFC.
    im[22 + 16] = 0xF8 | 0x03;
    im[22 + 21] = 0x9C;
    // Bytes 1 and 7 of the clock block survive the reset; the year at byte 2 goes back to 0.
    im[2543] = 0x33;
    im[2549] = 0x44;
    im[2544] = 24;
    img::ResetImageDefaults(im);
    EXPECT_EQ(im[22 + 16], 0xF8 | 0x04); // bits 3..7 kept
    EXPECT_EQ(im[22 + 21], 0x90);        // high nibble kept
    EXPECT_EQ(bytesAt(im + 2542, 8), (Bytes{'I', 0x33, 0, 1, 1, 0, 0, 0x44}));
    PabxImage fresh;
    // The two partly kept bytes are copied into the fresh image first, so the comparison of 2514
    // bytes fails on anything else the reset missed.
    fresh.image[22 + 16] = im[22 + 16];
    fresh.image[22 + 21] = im[22 + 21];
    EXPECT_EQ(bytesAt(im + 22, 2514), bytesAt(fresh.image + 22, 2514));
}

// Gives each test its own temporary folder, which QTemporaryDir removes with the fixture, and an
// empty record of message boxes.
class HandheldImageFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The recorded boxes outlive a single test, so leftovers would otherwise be counted here.
        testsupport::clearMessageBoxes();
    }
    QString folder() const { return dir.path(); }
    QTemporaryDir dir;
};

// The file stores the blocks in another order than the image: doorphone at 0, extensions at 22,
// lines at 622, lists at 652, classes at 2380, system at 2434 and clock at 2514. That is 22 + 600
// + 30 + 1728 + 54 + 80 + 8 = 2522 bytes.
TEST_F(HandheldImageFile, RoundTripWithGoldenOffsets)
{
    PabxImage a;
    // A recognisable value in every block.
    a.image[732 + 2] = 33;             // doorphone call time
    a.image[132 + 50 * 3 + 34] = 'Z';  // extension 44's name
    a.image[102 + 10 * 2 + 8] = 5;     // line 3 rings
    a.image[808 + 144 * 9 + 4] = 0x98; // blacklist of line 1
    a.image[754 + 6 * 4 + 5] = 0x2A;   // class 4 doorphones
    a.image[22 + 10] = 0x2C;           // parking 300
    a.image[22 + 11] = 0x01;
    a.image[2542 + 2] = 24;            // year
    a.image[0] = 0x77;                 // command area: not stored

    ASSERT_TRUE(img::SaveImageFile(folder(), QStringLiteral("test"), a.image));
    QFile f(folder() + "/test.kpx");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 2522);
    // QByteArray yields char, which may be signed; without the cast 0x98 could compare as a
    // negative number.
    auto at = [&bytes](int i) { return uint8_t(bytes.at(i)); };
    EXPECT_EQ(at(0), 'E');
    EXPECT_EQ(at(2), 33);
    EXPECT_EQ(at(22), 'D');
    EXPECT_EQ(at(23), 1);
    // The fourth extension lies 150 bytes into its block, so image offset 132 + 150 + 34 maps to
    // file offset 22 + 150 + 34.
    EXPECT_EQ(at(22 + 150 + 34), 'Z');
    EXPECT_EQ(at(622), 'C');
    EXPECT_EQ(at(622 + 28), 5);
    EXPECT_EQ(at(652), 'G');
    EXPECT_EQ(at(652 + 144 * 9 + 4), 0x98);
    EXPECT_EQ(at(2380), 'F');
    EXPECT_EQ(at(2380 + 24 + 5), 0x2A);
    EXPECT_EQ(at(2434), 'B');
    EXPECT_EQ(at(2434 + 10), 0x2C);
    EXPECT_EQ(at(2434 + 11), 0x01);
    EXPECT_EQ(at(2514), 'I');
    EXPECT_EQ(at(2514 + 2), 24);

    PabxImage b;
    ASSERT_TRUE(img::OpenImageFile(folder(), QStringLiteral("test.kpx"), b.image));
    EXPECT_EQ(bytesAt(b.image + 22, 2514), bytesAt(a.image + 22, 2514));
    EXPECT_EQ(bytesAt(b.image + 2542, 8), bytesAt(a.image + 2542, 8));
    // The 0x77 set in the first image did not travel: opening leaves the default 0x01 in the
    // command area.
    EXPECT_EQ(b.image[0], 0x01);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

// A name gets ".kpx" unless it already ends so in any letter case. Names that hold a path are
// refused for saving and for opening.
TEST_F(HandheldImageFile, NamesStayInTheFolder)
{
    PabxImage a;
    EXPECT_EQ(img::ImageFileName(QStringLiteral("test")), QStringLiteral("test.kpx"));
    EXPECT_EQ(img::ImageFileName(QStringLiteral("Site.KpX")), QStringLiteral("Site.KpX"));
    ASSERT_TRUE(img::SaveImageFile(folder(), QStringLiteral("Site.KpX"), a.image));
    EXPECT_TRUE(QFile::exists(folder() + "/Site.KpX"));

    QDir(folder()).mkdir("inner");
    // Working one level down means that "../escape" would land in the test's own folder, where the
    // check after the loop can see it.
    const QString inner = folder() + "/inner";
    for (const char *name : {"../escape", "sub/x", "..\\x", "/tmp/abs"}) {
        SCOPED_TRACE(name);
        testsupport::clearMessageBoxes();
        EXPECT_FALSE(img::SaveImageFile(inner, QString::fromLatin1(name), a.image));
        // Checked before the open below, so that the list holds just the box raised by the save.
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal File Name!"});
        EXPECT_FALSE(img::OpenImageFile(inner, QString::fromLatin1(name), a.image));
    }
    EXPECT_FALSE(QFile::exists(folder() + "/escape.kpx"));
    // QDir matches name filters without regard to case by default, so this pattern finds
    // "Site.KpX" too.
    EXPECT_EQ(QDir(folder()).entryList({"*.kpx"}), QStringList{"Site.KpX"});
}

// Covers names with a leading dot and symbolic links. What decides on a link is where it leads:
// out of the folder or nowhere is refused, to a file in the same folder is accepted.
TEST_F(HandheldImageFile, HiddenNamesAndLinksOutOfTheFolderAreRefused)
{
    PabxImage a;
    a.image[732 + 2] = 33;
    // A name the list would never show, nor "delete all" remove.
    for (const char *name : {".hidden", ".kpx", ".x.kpx"}) {
        SCOPED_TRACE(name);
        testsupport::clearMessageBoxes();
        EXPECT_EQ(img::ImageFileName(QString::fromLatin1(name)), QString());
        EXPECT_FALSE(img::SaveImageFile(folder(), QString::fromLatin1(name), a.image));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal File Name!"});
    }
    // QDir::Hidden is needed here; without it a dot file written by mistake would not be listed
    // and the check would pass.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Links in the folder that lead out of it, or nowhere, are not written or read through.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("target.kpx");
    PabxImage foreign;
    // The outside file holds 55 and the image to save holds 33, so a write through the link
    // changes the target and a read through it shows in the opened image.
    foreign.image[732 + 2] = 55;
    ASSERT_TRUE(img::SaveImageFile(outside.path(), QStringLiteral("target"), foreign.image));
    const QByteArray before = img::ImageToFileBytes(foreign.image);
    ASSERT_TRUE(QFile::link(target, folder() + "/out.kpx"));
    // Writing through this link would create none.kpx outside the folder, which is looked for
    // after the loop.
    ASSERT_TRUE(QFile::link(outside.filePath("none.kpx"), folder() + "/dangling.kpx"));
    for (const char *name : {"out", "dangling"}) {
        SCOPED_TRACE(name);
        testsupport::clearMessageBoxes();
        EXPECT_FALSE(img::SaveImageFile(folder(), QString::fromLatin1(name), a.image));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal File Name!"});
        PabxImage opened;
        EXPECT_FALSE(img::OpenImageFile(folder(), QString::fromLatin1(name) + ".kpx", opened.image));
        // The byte must still be the default of a new image, so a refused open has not touched it.
        EXPECT_EQ(opened.image[732 + 2], PabxImage().image[732 + 2]);
    }
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), before);
    EXPECT_FALSE(QFile::exists(outside.filePath("none.kpx")));

    // A link to a file of the folder itself stays usable.
    ASSERT_TRUE(img::SaveImageFile(folder(), QStringLiteral("own"), a.image));
    ASSERT_TRUE(QFile::link(folder() + "/own.kpx", folder() + "/alias.kpx"));
    PabxImage viaAlias;
    EXPECT_TRUE(img::OpenImageFile(folder(), QStringLiteral("alias.kpx"), viaAlias.image));
    EXPECT_EQ(viaAlias.image[732 + 2], 33);
}

// Each case breaks a valid file in one respect. Opening must fail with exactly one box and leave
// the target image as it was, with no block taken over before the fault was found.
TEST_F(HandheldImageFile, DamagedFilesAreRefusedWholly)
{
    PabxImage good;
    const QByteArray valid = img::ImageToFileBytes(good.image);
    QByteArray wrongLetter = valid;
    // The letter that opens list 3; the letter of a block is checked in each record, not just at
    // the start of the file.
    wrongLetter[652 + 144 * 3] = 'X';
    QByteArray wrongNumber = valid;
    // The fifth extension record carries its own number in byte 1, so 9 contradicts its position.
    wrongNumber[22 + 50 * 4 + 1] = 9;
    // A value outside what its field can hold, at file offsets.
    auto with = [&valid](std::initializer_list<std::pair<int, int>> changes) {
        QByteArray b = valid;
        for (const auto &[offset, value] : changes)
            b[offset] = char(value);
        return b;
    };
    // Multi-byte values are low byte first, so 0x2D, 0x01 is 301, one above the longest parking
    // time. Packed digits are low nibble first: 0xB9 in the second password byte makes the third
    // digit 9 and the fourth 0xB. The bad digit in list 5 sits in its second number, which its
    // count of two includes.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"short.kpx", valid.left(1000)},
        {"empty.kpx", QByteArray()},
        {"long.kpx", valid + "x"},
        {"letter.kpx", wrongLetter},
        {"number.kpx", wrongNumber},
        {"parking.kpx", with({{2434 + 10, 0xFF}, {2434 + 11, 0xFF}})},    // 65535 s
        {"parking301.kpx", with({{2434 + 10, 0x2D}, {2434 + 11, 0x01}})}, // 301 s
        {"password.kpx", with({{2434 + 2, 0xA1}, {2434 + 3, 0xED}})},     // "1A.."
        {"extpassword.kpx", with({{22 + 50 * 2 + 3, 0xB9}})},             // extension 43: 4th digit B
        {"disa.kpx", with({{2434 + 12, 0}})},                             // DISA timer 0 s
        {"flash.kpx", with({{2434 + 15, 5}})},                            // no fifth flash time
        {"engage.kpx", with({{2434 + 23, 5}})},                           // engage digit 0 or 9
        {"operator.kpx", with({{2434 + 18, 0x0D}})},                      // extension 53
        {"nighthour.kpx", with({{2434 + 30, 24}})},
        {"rings.kpx", with({{622 + 10 + 8, 6}})},                  // line 2: 1-5 rings
        {"type.kpx", with({{22 + 7 * 50 + 4, 4}})},                // extension 48: no 4th type
        {"alarm.kpx", with({{22 + 19, 60}})},                      // extension 41: minute 60
        {"calltime.kpx", with({{0 + 2, 61}})},                     // doorphone 0-60 s
        {"actuator.kpx", with({{0 + 4, 0x15}})},                   // actuator 1: 0 or 10
        {"listcount.kpx", with({{652 + 144 * 3 + 2, 11}})},        // list 3: ten numbers
        {"listdigit.kpx", with({{652 + 144 * 5 + 4 + 14, 0xC1}})}, // list 5, number 1
        {"month.kpx", with({{2514 + 3, 13}})},
        {"day.kpx", with({{2514 + 3, 2}, {2514 + 4, 30}})}, // 30 February
        // The pages take a password of exactly four digits: not "12", "" or "123",
        // nor extension 41's "1" or extension 52's "".
        {"shortpassword.kpx", with({{2434 + 2, 0x21}, {2434 + 3, 0xFF}})},
        {"nopassword.kpx", with({{2434 + 2, 0xFF}, {2434 + 3, 0xFF}})},
        {"threedigits.kpx", with({{2434 + 2, 0x21}, {2434 + 3, 0xF3}})},
        {"extshort.kpx", with({{22 + 2, 0xF1}, {22 + 3, 0xFF}})},
        {"extnone.kpx", with({{572 + 2, 0xFF}, {572 + 3, 0xFF}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(folder() + "/" + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing flushes the bytes to disk; OpenImageFile reads the file by its name and would
        // otherwise find it short.
        f.close();
        PabxImage target;
        // Differs from the value in the damaged files, so a doorphone block copied too early would
        // be noticed.
        target.image[732 + 2] = 44; // must survive
        const QByteArray before = img::ImageToFileBytes(target.image);
        testsupport::clearMessageBoxes();
        EXPECT_FALSE(img::OpenImageFile(folder(), QString::fromLatin1(c.name), target.image));
        EXPECT_EQ(img::ImageToFileBytes(target.image), before);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Invalid Data File!"));
        EXPECT_EQ(testsupport::messageBoxes()[0].title, AppTitle());
    }
}

// The ends of each range open, and so do what no page shows: list 0, the names, a
// number shorter than its field and the digits' tail after their end.
TEST_F(HandheldImageFile, ValuesAtTheEndsOfTheirRangesOpen)
{
    PabxImage a;
    uint8_t *im = a.image;
    im[22 + 10] = 0x2C; // parking 300
    im[22 + 11] = 0x01;
    im[22 + 12] = 99;
    // Each nibble names an extension record; 12 is the last one, extension 52.
    im[22 + 18] = 0xCC; // operator and answering machine: extension 52
    im[22 + 23] = 9;
    im[22 + 25] = 0xFA; // automatic activation, every other bit set
    im[22 + 26] = 23;
    im[22 + 27] = 59;
    im[22 + 34] = 0x21; // district "12", then the end: the tail is not read
    // The low nibble 0xF ends the number, so the 0xA behind it is not taken as a bad digit.
    im[22 + 35] = 0xAF;
    im[img::extensionOffset(12) + 2] = 0x99; // password "9999"
    im[img::extensionOffset(12) + 3] = 0x99;
    im[img::extensionOffset(12) + 17] = 0x4C; // first free line, extension 52
    // Two non-printing bytes and no end mark within the four copied: the content of a name does
    // not stop a file from opening.
    std::memcpy(im + img::extensionOffset(12) + 34, "\xE8\x01zz", 4);
    im[img::lineOffset(3) + 8] = 5;
    im[img::kDoorBlock + 2] = 60;
    im[img::kDoorBlock + 4] = 0x9A;
    im[img::kDoorBlock + 5] = 0xA9;
    // This also writes 0xEE over the count of list 0, far above ten, and the file must still open.
    std::memset(im + img::listOffset(0) + 2, 0xEE, 100); // list 0: never shown
    im[img::listOffset(6) + 2] = 10;
    // The year byte counts from 2000. 2096 is divisible by four, so 29 February exists, whereas 30
    // February is refused in any year.
    im[img::kDateBlock + 2] = 96; // 29 February 2096
    im[img::kDateBlock + 3] = 2;
    im[img::kDateBlock + 4] = 29;
    ASSERT_TRUE(img::SaveImageFile(folder(), QStringLiteral("edges"), im));
    PabxImage b;
    EXPECT_TRUE(img::OpenImageFile(folder(), QStringLiteral("edges"), b.image));
    EXPECT_EQ(bytesAt(b.image + 22, 2514), bytesAt(im + 22, 2514));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();
}

// Walks through the dialogs: the refusals for an empty or missing name, the sorted list, and
// deletion behind a confirmation.
TEST_F(HandheldImageFile, MessagesListAndDelete)
{
    PabxImage a;
    EXPECT_FALSE(img::SaveImageFile(folder(), QString(), a.image));
    EXPECT_FALSE(img::OpenImageFile(folder(), QString(), a.image));
    EXPECT_FALSE(img::DeleteImageFile(folder(), QString()));
    EXPECT_FALSE(img::OpenImageFile(folder(), QStringLiteral("missing.kpx"), a.image));
    // Four calls, four boxes. The text of the fourth, for the missing file, is not compared below.
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 4);
    EXPECT_EQ(testsupport::messageBoxTexts().mid(0, 3),
              (QStringList{"Please Enter a file name!", "Please Select a File First!", "Please Select a File First!"}));
    EXPECT_EQ(testsupport::messageBoxes()[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);

    // Saved out of order, so the list has to be sorted to match.
    for (const char *n : {"b", "a", "c"})
        ASSERT_TRUE(img::SaveImageFile(folder(), QString::fromLatin1(n), a.image));
    QFile other(folder() + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(img::ListImageFiles(folder()), (QStringList{"a.kpx", "b.kpx", "c.kpx"}));

    testsupport::clearMessageBoxes();
    // The answers are used up in order: the first delete is cancelled and keeps the file, the
    // second is confirmed.
    testsupport::answerMessageBoxes({platform::IDCANCEL, platform::IDOK});
    EXPECT_FALSE(img::DeleteImageFile(folder(), QStringLiteral("a.kpx")));
    EXPECT_TRUE(QFile::exists(folder() + "/a.kpx"));
    EXPECT_TRUE(img::DeleteImageFile(folder(), QStringLiteral("a.kpx")));
    EXPECT_FALSE(QFile::exists(folder() + "/a.kpx"));
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{"Delete ?", "Delete ?"}));
    // The second button, Cancel, is the default, so pressing Enter straight away deletes nothing.
    EXPECT_EQ(testsupport::messageBoxes()[0].flags,
              platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);

    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDOK});
    EXPECT_TRUE(img::DeleteAllImageFiles(folder()));
    // a.kpx is already gone, so two files are named. notes.txt is neither counted nor removed.
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Delete All Files!\n\n2 data files: b.kpx, c.kpx"});
    EXPECT_TRUE(img::ListImageFiles(folder()).isEmpty());
    EXPECT_TRUE(QFile::exists(folder() + "/notes.txt"));
}

} // namespace
