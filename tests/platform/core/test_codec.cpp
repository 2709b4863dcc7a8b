/*
 * Checks the Windows-1252 conversions both ways, for whole strings and fixed-size fields, and
 * which characters count as having a code and as printable.
 */
#include "platform/core/Codec.h"

#include <gtest/gtest.h>

TEST(Codec, Cp1252RoundTripsEveryDefinedByte)
{
    QByteArray all;
    // Zero is left out, but the five undefined bytes are in the range and must survive the trip
    // too.
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(platform::toCp1252(platform::fromCp1252(all)), all);
}

TEST(Codec, MapsTheWindowsRangeAndAccents)
{
    EXPECT_EQ(platform::fromCp1252("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(platform::fromCp1252("modalit\xe0"), QString::fromUtf8("modalità"));
    EXPECT_EQ(platform::toCp1252(QString::fromUtf8("€ ÿ")), QByteArray("\x80 \xff"));
    EXPECT_EQ(platform::toCp1252(QString::fromUtf8("日")), QByteArray("?"));
}

TEST(Codec, FixedFieldsStopAtNulOrEndAndRefuseOverlongText)
{
    const char field[4] = {'a', 'b', 'c', 'd'};
    // A field filled to its end needs no NUL when read, though writing four characters into four
    // bytes is refused below.
    EXPECT_EQ(platform::fromCp1252Field(field, 4), "abcd");
    EXPECT_EQ(platform::fromCp1252Field("ab\0cd", 5), "ab");
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(platform::toCp1252Field("abcd", out, 4));
    EXPECT_EQ(out[0], 'x');
    EXPECT_TRUE(platform::toCp1252Field("ab", out, 4));
    // The explicit length compares past the first NUL, so both leftover 'x' bytes must have been
    // zeroed.
    EXPECT_EQ(QByteArray(out, 4), QByteArray("ab\0\0", 4));
}

TEST(Codec, PrintableMeansACodeThatIsNoControl)
{
    // Every character of the first plane: printable exactly when it has a code of its
    // own and that code is no C0 or C1 control, DEL or one of the five undefined codes.
    const QByteArray controls("\x7f\x81\x8d\x8f\x90\x9d");
    int printable = 0;
    // An int counter, since a 16-bit one would wrap after 0xFFFF and never end the loop.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        const bool coded = platform::hasCp1252Codes(QString(c));
        EXPECT_EQ(coded, platform::fromCp1252(platform::toCp1252(QString(c))) == QString(c)) << u;
        const char byte = platform::toCp1252(QString(c)).at(0);
        // Without the cast a signed char would make 0x80 and above negative, failing the
        // comparison; a character without a code gives '?', which only the coded test rejects.
        const bool expected = coded && static_cast<unsigned char>(byte) >= 0x20 && !controls.contains(byte);
        ASSERT_EQ(platform::isCp1252Printable(c), expected) << u;
        printable += expected;
    }
    EXPECT_EQ(printable, 256 - 32 - 6) << "every byte but the C0 controls, DEL and the five undefined codes";
}
