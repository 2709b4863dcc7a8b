#include "server/PabxFrame.h"
#include "server/SerialPacket.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {
const unsigned char *u(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
QByteArray build(const QByteArray &contents)
{
    CSerialPacket p;
    if (!p.BuildFrame(u(contents), int(contents.size())))
        return {};
    return QByteArray(reinterpret_cast<const char *>(p.GetData()), p.GetLength());
}
} // namespace

TEST(PabxFrame, CrcCheckValueAndRunningCrc)
{
    EXPECT_EQ(Crc16Xmodem(u("123456789"), 9), 0x31C3);
    EXPECT_EQ(Crc16Xmodem(u("6789"), 4, Crc16Xmodem(u("12345"), 5)), 0x31C3);
    EXPECT_EQ(Crc16Xmodem(nullptr, 0), 0);
    // A receiver runs the same register over contents and CRC and ends at 0.
    EXPECT_EQ(Crc16Xmodem(u(QByteArray("123456789\x31\xC3", 11)), 11), 0);
}

TEST(PabxFrame, CrcAgreesWithABitwiseRegisterAtEveryLength)
{
    auto bitwise = [](const unsigned char *d, std::size_t n) {
        std::uint16_t c = 0;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= std::uint16_t(d[i] << 8);
            for (int b = 0; b < 8; ++b)
                c = (c & 0x8000) ? std::uint16_t((c << 1) ^ 0x1021) : std::uint16_t(c << 1);
        }
        return c;
    };
    unsigned char data[64];
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    for (std::size_t n = 0; n <= 64; ++n)
        ASSERT_EQ(Crc16Xmodem(data, n), bitwise(data, n)) << n;
}

TEST(PabxFrame, GoldenBytes)
{
    struct Case { QByteArray contents; QByteArray wire; } cases[] = {
        // 0x7E and 0x7D in the payload are escaped.
        {QByteArray("\x01\x05" "A\x7E" "B\x7D", 6),
         QByteArray("\x7E\x01\x05" "A\x7D\x5E" "B\x7D\x5D\x79\x42\x7E", 12)},
        // A CRC byte 0x7E is escaped too (CRC 0x7ED5).
        {QByteArray("\x01\xA3*EXIT#", 8), QByteArray("\x7E\x01\xA3*EXIT#\x7D\x5E\xD5\x7E", 13)},
        // Nothing to escape.
        {QByteArray("\x01\x07*940#", 7), QByteArray("\x7E\x01\x07*940#\xE9\x55\x7E", 11)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(build(c.contents).toHex(' '), c.wire.toHex(' '));
}

TEST(PabxFrame, RefusesWhatNoFrameMayCarry)
{
    EXPECT_TRUE(build(QByteArray(1, '\x01')).isEmpty()) << "kind without identity";
    EXPECT_TRUE(build(QByteArray(2048, '\x01')).isEmpty()) << "2048 bytes of kind, identity and payload";
    EXPECT_EQ(build(QByteArray(2047, 'a')).size(), 2047 + 4);
}

TEST(PabxFrame, LargestFullyEscapedFrameFitsThePacket)
{
    // Every contents byte needs escaping: the packet must hold it without overrun.
    const QByteArray contents(kMaxFrameContents, '\x7E');
    const QByteArray wire = build(contents);
    ASSERT_FALSE(wire.isEmpty());
    EXPECT_LE(wire.size(), CSerialPacket::kCapacity);
    EXPECT_GE(wire.size(), 2 + 2 * kMaxFrameContents + 2);
    // The builder refuses rather than overrun a buffer that is too small.
    unsigned char small[100];
    EXPECT_EQ(BuildPabxFrame(u(contents), 60, small, sizeof small), 0);
    EXPECT_EQ(BuildPabxFrame(u(contents), 40, small, sizeof small), 2 + 80 + 2); // CRC 0x7CD5
}

TEST(SerialPacket, RawBytesAreBounded)
{
    CSerialPacket p;
    EXPECT_TRUE(p.SetRaw(u("\ratd debug\r"), 11));
    EXPECT_EQ(p.GetLength(), 11);
    EXPECT_FALSE(p.SetRaw(u(QByteArray(CSerialPacket::kCapacity + 1, 'x')), CSerialPacket::kCapacity + 1));
    EXPECT_EQ(p.GetLength(), 0);
}
