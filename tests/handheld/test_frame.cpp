// Framing of the infrared link: escapes, SUM, de-framing, and agreement with the
// exchange side's own encoder.
#include "handheld/IrFrame.h"
#include "pabxsim/ir/IrExchange.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out START, LEN and the payload and lets EncodeFrame finish the frame in place. The two
// bytes behind the payload stay zero here; the end mark 0x12 and the SUM come from EncodeFrame.
// LEN is one byte, so a payload may have at most 255 bytes.
Bytes encode(const Bytes &payload)
{
    uint8_t buf[ir::kBufferSize] = {};
    buf[0] = ir::kStart;
    buf[1] = uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), buf + 2);
    // START, LEN, end mark and SUM add four to the payload. EncodeFrame raises length by the
    // escapes it inserts, so the copy below takes the wire length.
    int length = int(payload.size()) + 4;
    EXPECT_TRUE(ir::EncodeFrame(buf, length));
    return Bytes(buf, buf + length);
}

struct Received {
    std::vector<Bytes> payloads; // of frames whose SUM checked
    int badFrames = 0;
};

// Feeds the wire bytes one at a time. The frame collects in buf with its escapes removed, so the
// payload starts at buf + 2 and buf[1] is its plain length.
Received deframe(const Bytes &wire)
{
    Received out;
    ir::Deframer d;
    uint8_t buf[ir::kBufferSize];
    int count = 0;
    for (uint8_t b : wire) {
        if (d.feed(b, buf, count) == ir::Deframer::Frame) {
            if (ir::VerifyFrame(buf, count))
                out.payloads.emplace_back(buf + 2, buf + 2 + buf[1]);
            else
                ++out.badFrames;
            // The caller owns the fill count and must clear it after a frame, good or bad, or the
            // next frame would be appended to this one.
            count = 0;
        }
    }
    return out;
}

struct EncodeCase {
    const char *name;
    Bytes payload;
    Bytes wire;
};

TEST(HandheldFrame, EncodesEscapesAndSum)
{
    // These 16 bytes make LEN 0x10, which is itself escaped on the wire.
    const Bytes list16 = {0x47, 0x01, 0x00, 0x00, 0x21, 0xF3, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes list16Wire = {0x11, 0x10, 0x10};
    list16Wire.insert(list16Wire.end(), list16.begin(), list16.end());
    list16Wire.insert(list16Wire.end(), {0x12, 0x95});
    // The SUM is the low byte of the total of the wire bytes before it, escapes included. For
    // {0x07, 0x11}: 0x11 + 0x02 + 0x07 + 0x10 + 0x11 + 0x12 = 0x4D. For {0xEC} the total is 0x110,
    // giving 0x10, which then needs an escape that is not summed.
    const EncodeCase cases[] = {
        {"plain keep-alive", {0x31, 0x01}, {0x11, 0x02, 0x31, 0x01, 0x12, 0x57}},
        {"payload 0x11 escaped", {0x07, 0x11}, {0x11, 0x02, 0x07, 0x10, 0x11, 0x12, 0x4D}},
        {"payload 0x10 escaped", {0x10}, {0x11, 0x01, 0x10, 0x10, 0x12, 0x44}},
        {"SUM 0x10 escaped", {0xEC}, {0x11, 0x01, 0xEC, 0x12, 0x10, 0x10}},
        {"SUM 0x11 escaped", {0xED}, {0x11, 0x01, 0xED, 0x12, 0x10, 0x11}},
        {"SUM 0x12 escaped", {0xEE}, {0x11, 0x01, 0xEE, 0x12, 0x10, 0x12}},
        {"LEN 16 escaped", list16, list16Wire},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.payload), c.wire);
        const Received r = deframe(c.wire);
        ASSERT_EQ(r.payloads.size(), 1u);
        EXPECT_EQ(r.payloads[0], c.payload);
        EXPECT_EQ(r.badFrames, 0);
    }
}

TEST(HandheldFrame, DeframerCases)
{
    struct Case {
        const char *name;
        Bytes wire;
        std::vector<Bytes> payloads;
        int bad;
    };
    const Case cases[] = {
        {"noise before start dropped", {0x00, 0x42, 0x12, 0x31, 0x11, 0x02, 0x31, 0x01, 0x12, 0x57}, {{0x31, 0x01}}, 0},
        {"0x10 0x10 is one 0x10", {0x11, 0x01, 0x10, 0x10, 0x12, 0x44}, {{0x10}}, 0},
        {"escaped 0x11 starts no frame", {0x11, 0x02, 0x07, 0x10, 0x11, 0x12, 0x4D}, {{0x07, 0x11}}, 0},
        {"two escapes: wire SUM 0x20 above the plain sum",
         {0x11, 0x02, 0x10, 0x11, 0x10, 0x12, 0x12, 0x68}, {{0x11, 0x12}}, 0},
        {"SUM 0x12 behind its escape", {0x11, 0x01, 0xEE, 0x12, 0x10, 0x12}, {{0xEE}}, 0},
        {"bad SUM", {0x11, 0x02, 0x31, 0x01, 0x12, 0x58}, {}, 1},
        {"bad SUM then a good frame", {0x11, 0x02, 0x31, 0x01, 0x12, 0x00, 0x11, 0x02, 0x31, 0x01, 0x12, 0x57},
         {{0x31, 0x01}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Received r = deframe(c.wire);
        EXPECT_EQ(r.payloads, c.payloads);
        EXPECT_EQ(r.badFrames, c.bad);
    }
}

// Both sides' encoders are written apart; random payloads must agree byte for byte
// and survive the de-framer.
TEST(HandheldFrame, AgreesWithExchangeEncoderAndRoundTrips)
{
    std::mt19937 rng(4850);
    for (int round = 0; round < 500; ++round) {
        const int len = 1 + int(rng() % 200);
        Bytes payload(size_t(len), 0);
        // About a third of the bytes are drawn from 0x10 to 0x12, so escapes turn up far more
        // often than in uniform data.
        for (auto &b : payload)
            b = (rng() % 3 == 0) ? uint8_t(0x10 + rng() % 3) : uint8_t(rng());
        const Bytes wire = encode(payload);
        const QByteArray sim = pabxsim::ir::IrExchange::encode(
            QByteArray(reinterpret_cast<const char *>(payload.data()), len));
        ASSERT_EQ(Bytes(sim.begin(), sim.end()), wire) << "round " << round;
        const Received r = deframe(wire);
        ASSERT_EQ(r.payloads.size(), 1u) << "round " << round;
        EXPECT_EQ(r.payloads[0], payload);
    }
}

TEST(HandheldFrame, RefusesWhatDoesNotFit)
{
    uint8_t buf[ir::kBufferSize] = {};
    buf[0] = ir::kStart;
    buf[1] = 255;
    std::fill(buf + 2, buf + 257, 0x10); // every byte escaped: 516 bytes on the wire
    // 255 payload bytes plus the four of the frame. After a refusal the length must be unchanged.
    int length = 259;
    EXPECT_FALSE(ir::EncodeFrame(buf, length));
    EXPECT_EQ(length, 259);

    ir::Deframer d;
    // The buffer is already full inside a started frame, so one more byte has no place: feed
    // reports Overflow and leaves the count alone.
    int count = ir::kBufferSize;
    uint8_t rx[ir::kBufferSize] = {ir::kStart};
    EXPECT_EQ(d.feed(0x00, rx, count), ir::Deframer::Overflow);
    EXPECT_EQ(count, ir::kBufferSize);
}

TEST(HandheldFrame, VerifyNeedsTheWholeFrame)
{
    const uint8_t frame[] = {0x11, 0x02, 0x31, 0x01, 0x12, 0x57};
    EXPECT_TRUE(ir::VerifyFrame(frame, 6));
    // With five bytes the SUM is missing; with three the payload is cut short as well.
    EXPECT_FALSE(ir::VerifyFrame(frame, 5));
    EXPECT_FALSE(ir::VerifyFrame(frame, 3));
}

} // namespace
