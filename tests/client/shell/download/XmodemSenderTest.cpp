// XMODEM packets byte for byte: layout, CRC, padding, block numbers, the EOT record.
#include "client/shell/XmodemSender.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace net;

namespace {

// Feeds a byte array to a sender through an in-memory file. The sender gets a pointer to the file
// member, so both live and end together in this object.
struct Packets
{
    explicit Packets(const QByteArray &data, int mode = 0) : source(data)
    {
        file.setData(source);
        file.open(QIODevice::ReadOnly);
        sender.Reset();
        sender.SetMode(mode);
        sender.SetFile(&file);
    }
    // The next packet, or "<none>" once the sender has finished.
    QByteArray next()
    {
        unsigned char buffer[CXmodemSender::kBufferSize];
        std::fill(std::begin(buffer), std::end(buffer), 0xFF);
        // Starts at -1 so that the check below proves the sender itself sets the length to 0 when
        // it has finished.
        int length = -1;
        if (!sender.BuildNextPacket(buffer, length)) {
            EXPECT_EQ(length, 0);
            return "<none>";
        }
        return QByteArray(reinterpret_cast<const char *>(buffer), length);
    }
    QByteArray source;
    QBuffer file;
    CXmodemSender sender;
};

QByteArray pattern(int n)
{
    QByteArray b;
    // 251 does not divide 1024, so neighbouring blocks differ: the second starts with 1024 % 251 =
    // 20, and a repeated or swapped block shows up.
    for (int i = 0; i < n; ++i)
        b.append(char(i % 251));
    return b;
}

} // namespace

TEST(XmodemSender, CrcIsCrc16Xmodem)
{
    const QByteArray digits = "123456789";
    // 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(CXmodemSender::Crc16(reinterpret_cast<const unsigned char *>(digits.constData()), 9), 0x31C3);
    const QByteArray ff(1024, char(0xFF));
    // Computed bit by bit, independently of the table.
    quint16 crc = 0;
    for (char c : ff) {
        // Each byte enters at the top of the register. The first 0xFF makes it 0xFF00; its top bit
        // is set, so one step gives 0xFE00 ^ 0x1021 = 0xEE21.
        crc ^= quint16(quint8(c) << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    EXPECT_EQ(CXmodemSender::Crc16(reinterpret_cast<const unsigned char *>(ff.constData()), 1024), crc);
}

TEST(XmodemSender, GoldenPacketsOfAShortFile)
{
    // "AB" in a 128-byte block: SOH, 1, 254, 'A', 'B', 126 x 0xFF, CRC.
    Packets p("AB", 1);
    const QByteArray first = p.next();
    ASSERT_EQ(first.size(), 133);
    // The literal is split because a hex escape takes in every hex digit after it, and A and B are
    // hex digits.
    EXPECT_EQ(first.left(5), QByteArray("\x01\x01\xFE" "AB", 5));
    EXPECT_EQ(first.mid(5, 126), QByteArray(126, char(0xFF)));
    // The CRC covers the data and its padding but not the three leading bytes, and follows at 3 +
    // 128 = 131, high byte first.
    const QByteArray body = first.mid(3, 128);
    const quint16 crc = CXmodemSender::Crc16(reinterpret_cast<const unsigned char *>(body.constData()), 128);
    EXPECT_EQ(quint8(first.at(131)), crc >> 8);
    EXPECT_EQ(quint8(first.at(132)), crc & 0xFF);
    EXPECT_EQ(p.next(), QByteArray(1, 0x04));
    EXPECT_EQ(p.next(), "<none>");
}

TEST(XmodemSender, BlocksOf1024BytesPaddedAndNumbered)
{
    struct Case { int size; int packets; int lastData; };
    // 1025 bytes spill one byte into a second block, 3000 are 2 * 1024 + 952, and an empty file
    // gives the EOT record alone.
    const Case cases[] = {{1024, 1, 1024}, {1025, 2, 1}, {3000, 3, 952}, {0, 0, 0}};
    for (const Case &c : cases) {
        const QByteArray data = pattern(c.size);
        Packets p(data);
        QByteArray rebuilt;
        for (int i = 0; i < c.packets; ++i) {
            const QByteArray packet = p.next();
            // 3 leading bytes, 1024 of data and 2 of CRC.
            ASSERT_EQ(packet.size(), 1029) << c.size;
            EXPECT_EQ(packet.at(0), 0x02);
            EXPECT_EQ(quint8(packet.at(1)), i + 1);
            // The third byte is the complement of the block number: 255 - (i + 1).
            EXPECT_EQ(quint8(packet.at(2)), 254 - i);
            rebuilt += packet.mid(3, 1024);
        }
        EXPECT_EQ(p.next(), QByteArray(1, 0x04)) << c.size; // the EOT record
        EXPECT_EQ(p.next(), "<none>");
        const int padding = c.packets == 0 ? 0 : 1024 - c.lastData;
        EXPECT_EQ(rebuilt, data + QByteArray(padding, char(0xFF))) << c.size;
    }
}

TEST(XmodemSender, The256thPacketCarriesBlockZero)
{
    // Numbering starts at 1 and has one byte, so packet 256 wraps to 0 and packet 257, the last
    // one here, carries 1.
    Packets p(pattern(1024 * 257));
    QByteArray packet;
    for (int i = 0; i < 256; ++i)
        packet = p.next();
    EXPECT_EQ(quint8(packet.at(1)), 0);
    EXPECT_EQ(quint8(packet.at(2)), 255);
    packet = p.next();
    EXPECT_EQ(quint8(packet.at(1)), 1);
    EXPECT_EQ(p.next(), QByteArray(1, 0x04));
}

TEST(XmodemSender, ModesAndReset)
{
    CXmodemSender s;
    EXPECT_EQ(s.GetBlockSize(), 128); // the constructor's mode
    s.SetMode(0);
    EXPECT_EQ(s.GetBlockSize(), 1024);
    // A mode other than 0 and 1 leaves the block at 1024 bytes.
    s.SetMode(7);
    EXPECT_EQ(s.GetBlockSize(), 1024);
    Packets p("x");
    // The one byte fills a single packet, so the second call yields the EOT record.
    p.next();
    p.next();
    EXPECT_TRUE(p.sender.EotSent());
    p.sender.Reset();
    // The test rewinds the file itself. SetFile and SetMode are not called again: the 1029 bytes
    // below show that Reset keeps both the file and the 1024-byte mode.
    p.file.seek(0);
    EXPECT_EQ(p.sender.BlockNumber(), 1);
    EXPECT_EQ(p.next().size(), 1029);
}
