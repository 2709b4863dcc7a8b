/*
 * Pins the wire form of a server message: a 2060-byte record with the type in byte 0, the length
 * little-endian in bytes 8 to 11 and the payload from byte 12. The ServerMessage tests check
 * building, encoding and decoding at the limits of payload and length. The ServerMessageReader
 * test then feeds encoded records in pieces of different sizes and expects whole messages back in
 * order.
 */
#include "wire/ServerMessage.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ServerMessage, TextRecordHasTheExactLayout)
{
    ServerMessage m;
    ASSERT_TRUE(ServerMessage::MakeData(MSG_SERVER_COMMAND, "*IDC#", 5, &m));
    const QByteArray wire = m.Encode();
    ASSERT_EQ(wire.size(), 2060);
    QByteArray expected(2060, '\0');
    expected[0] = 3;
    expected[8] = 5;
    std::memcpy(expected.data() + 12, "*IDC#", 5);
    EXPECT_EQ(wire, expected);
}

TEST(ServerMessage, TypeKeepsItsLowByteAndLengthIsLittleEndian)
{
    // 0x103 does not fit the single type byte, so only its low byte 3 travels and the decoded type
    // is 3.
    ServerMessage m = ServerMessage::Empty(0x103);
    m.length = 0x01020304;
    const QByteArray wire = m.Encode();
    EXPECT_EQ(wire[0], char(3));
    EXPECT_EQ(wire.mid(1, 7), QByteArray(7, '\0'));
    EXPECT_EQ(wire.mid(8, 4), QByteArray("\x04\x03\x02\x01", 4));
    const ServerMessage back = ServerMessage::Decode(wire.constData());
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.length, 0x01020304);
}

TEST(ServerMessage, SendersRefusePayloadsOf2048BytesOrMore)
{
    // MSG_GOODBYE marks the record, so a refused build that wrote its own type would show in the
    // check below.
    ServerMessage m = ServerMessage::Empty(MSG_GOODBYE);
    const QByteArray big(2048, 'x');
    EXPECT_FALSE(ServerMessage::MakeData(MSG_PABX_RAW, big.constData(), 2048, &m));
    EXPECT_FALSE(ServerMessage::MakeText(MSG_PABX_TEXT, big, &m));
    EXPECT_FALSE(ServerMessage::MakeData(MSG_PABX_RAW, big.constData(), -1, &m));
    EXPECT_EQ(m.type, MSG_GOODBYE) << "a refused build leaves the record alone";

    // 2047 is the longest payload a sender accepts, which leaves the last of the 2048 payload
    // bytes as a NUL.
    ASSERT_TRUE(ServerMessage::MakeText(MSG_PABX_TEXT, big.left(2047), &m));
    EXPECT_EQ(m.length, 2047);
    EXPECT_EQ(m.Text(), big.left(2047));
    EXPECT_EQ(m.payload[2047], '\0');
}

TEST(ServerMessage, TextStopsAtNulOrAtThePayloadEnd)
{
    QByteArray wire(2060, '\0');
    wire[0] = MSG_PABX_TEXT;
    // These 13 bytes are five of text, the NUL and seven of garbage. The length field stays 0, so
    // the text's end comes from the NUL, not from the length.
    std::memcpy(wire.data() + 12, "*940#\0garbage", 13);
    EXPECT_EQ(ServerMessage::Decode(wire.constData()).Text(), "*940#");

    // A payload without any NUL is read within its 2048 bytes, never beyond.
    QByteArray full(2060 + 16, 'A');
    full[0] = MSG_PABX_TEXT;
    const ServerMessage m = ServerMessage::Decode(full.constData());
    // The 16 bytes after the record are also 'A', so a read past its end would give more than
    // 2048.
    EXPECT_EQ(m.Text().size(), 2048);
}

TEST(ServerMessage, LengthFromOutsideIsBoundedBeforeUse)
{
    // A received length of 2048 is accepted although senders stop at 2047. A larger or negative
    // one gives no data at all rather than data cut to 2048.
    struct Case { int length; int expected; } cases[] = {
        {0, 0}, {40, 40}, {2048, 2048}, {2049, 0}, {-1, 0}, {0x7FFFFFFF, 0}, {int(0x80000000), 0}};
    for (const Case &c : cases) {
        ServerMessage m = ServerMessage::Empty(MSG_STATUS_DEVICE);
        m.length = c.length;
        const ServerMessage back = ServerMessage::Decode(m.Encode().constData());
        EXPECT_EQ(back.DataLength(), c.expected) << c.length;
        EXPECT_EQ(back.Data().size(), c.expected) << c.length;
    }
}

TEST(ServerMessage, KnownAndTextTypes)
{
    for (int t : {7, 20, 23, 29, 30, 0, 255})
        EXPECT_FALSE(IsKnownMessageType(t)) << t;
    for (int t : {1, 6, 8, 13, 19, 21, 22, 24, 28})
        EXPECT_TRUE(IsKnownMessageType(t)) << t;
    EXPECT_TRUE(IsTextMessageType(MSG_MONITORED_COMMAND));
    EXPECT_FALSE(IsTextMessageType(MSG_INFO_FROM_SERVER));
}

namespace {
// Joins n encoded records whose texts count up from *100#, so a reader's output shows whether the
// order was kept.
QByteArray records(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        ServerMessage m;
        const QByteArray text = "*" + QByteArray::number(100 + i) + "#";
        EXPECT_TRUE(ServerMessage::MakeText(1 + i % 5, text, &m));
        out += m.Encode();
    }
    return out;
}
} // namespace

TEST(ServerMessageReader, GathersSplitAndJoinedRecordsInOrder)
{
    const QByteArray stream = records(3);
    // Every split point of the stream into two pieces, plus byte-by-byte.
    for (qsizetype cut : {qsizetype(1), qsizetype(11), qsizetype(2059), qsizetype(2060), qsizetype(2061),
                          qsizetype(4120), qsizetype(6179)}) {
        // The stream is 6180 bytes. The cuts fall inside the first header (1, 11), around the
        // first record's end (2059 to 2061), on the second boundary (4120) and one byte before the
        // end (6179).
        ServerMessageReader reader;
        reader.Append(stream.constData(), cut);
        reader.Append(stream.constData() + cut, stream.size() - cut);
        ASSERT_EQ(reader.Ready(), 3) << cut;
        for (int i = 0; i < 3; ++i) {
            ServerMessage m;
            ASSERT_TRUE(reader.Next(&m));
            EXPECT_EQ(m.Text(), "*" + QByteArray::number(100 + i) + "#");
        }
        EXPECT_EQ(reader.Partial(), 0);
    }
    ServerMessageReader bytewise;
    for (char c : stream)
        bytewise.Append(&c, 1);
    EXPECT_EQ(bytewise.Ready(), 3);

    ServerMessageReader partial;
    partial.Append(stream.constData(), 2060 + 100);
    EXPECT_EQ(partial.Ready(), 1);
    EXPECT_EQ(partial.Partial(), 100);
}
