#include "platform/core/Codec.h"

#include <gtest/gtest.h>

TEST(Codec, Cp1252RoundTripsEveryDefinedByte)
{
    QByteArray all;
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
    EXPECT_EQ(platform::fromCp1252Field(field, 4), "abcd");
    EXPECT_EQ(platform::fromCp1252Field("ab\0cd", 5), "ab");
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(platform::toCp1252Field("abcd", out, 4));
    EXPECT_EQ(out[0], 'x');
    EXPECT_TRUE(platform::toCp1252Field("ab", out, 4));
    EXPECT_EQ(QByteArray(out, 4), QByteArray("ab\0\0", 4));
}
