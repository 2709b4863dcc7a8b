#pragma once
// The infrared link's frame: 0x11, LEN, payload (LEN bytes), 0x12, SUM. LEN and
// payload bytes 0x10..0x12 travel behind an escape 0x10, and so does SUM; SUM is
// the 8-bit sum of every byte sent before it, escapes included.
#include <cstdint>

namespace ir {

constexpr uint8_t kStart = 0x11;
constexpr uint8_t kEnd = 0x12;
constexpr uint8_t kEscape = 0x10;
constexpr int kBufferSize = 512;

constexpr bool needsEscape(uint8_t b) { return b >= 0x10 && b <= 0x12; }

// buffer holds 0x11, LEN and the payload, length is LEN + 4 on entry. Escapes in
// place, appends the end byte and SUM and grows length by each inserted escape.
// False (buffer unchanged) when the escaped frame would not fit in capacity.
bool EncodeFrame(uint8_t *buffer, int &length, int capacity = kBufferSize);

// The unescaped frame's sum over start, LEN, payload and end equals its SUM.
bool VerifyFrame(const uint8_t *frame, int count);

// Turns the received byte stream into unescaped frames in the caller's buffer.
class Deframer
{
public:
    enum Result { Pending, Frame, Overflow };
    // Feeds one byte. On Frame the buffer holds start, LEN, payload, end and the SUM
    // over the unescaped bytes, count is LEN + 4; the caller handles it and sets
    // count to 0. On Overflow the byte was dropped.
    Result feed(uint8_t byte, uint8_t *buffer, int &count, int capacity = kBufferSize);

private:
    bool m_escapeArmed = true;
    uint8_t m_escapeCount = 0;
};

} // namespace ir
