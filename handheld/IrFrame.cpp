/*
 * Escapes a frame in place for sending and rebuilds one from received bytes. A plain frame is
 * start, length byte, that many data bytes, end and sum, so length + 4 bytes. Bytes are fed to
 * Deframer until it returns Frame; it has then corrected the sum for the escapes it dropped, and
 * VerifyFrame can check the plain bytes.
 */
#include "handheld/IrFrame.h"

#include <cstring>

namespace ir {

bool EncodeFrame(uint8_t *buffer, int &length, int capacity)
{
    const int len = buffer[1];
    if (length != len + 4)
        return false;
    int escapes = 0;
    for (int i = 1; i <= len + 1; ++i)
        escapes += needsEscape(buffer[i]) ? 1 : 0;
    // Worst case: one more escape in front of SUM.
    if (len + 4 + escapes + 1 > capacity)
        return false;

    // Walk from the back so every byte moves once.
    int dst = len + 1 + escapes;
    // dst never falls below src, so no byte is overwritten before it is read.
    for (int src = len + 1; src >= 1; --src) {
        buffer[dst--] = buffer[src];
        if (needsEscape(buffer[src]))
            buffer[dst--] = kEscape;
    }
    length += escapes;
    buffer[length - 2] = kEnd;
    uint8_t sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum = uint8_t(sum + buffer[i]);
    if (needsEscape(sum)) {
        buffer[length - 1] = kEscape;
        buffer[length] = sum;
        ++length;
    } else {
        buffer[length - 1] = sum;
    }
    return true;
}

bool VerifyFrame(const uint8_t *frame, int count)
{
    if (count < 4)
        return false;
    const int len = frame[1];
    if (count != len + 4)
        return false;
    uint8_t sum = 0;
    for (int i = 0; i < len + 3; ++i)
        sum = uint8_t(sum + frame[i]);
    return sum == frame[len + 3];
}

Deframer::Result Deframer::feed(uint8_t byte, uint8_t *buffer, int &count, int capacity)
{
    // count is left as it is here and after Frame: the caller must set it to 0 to start the next
    // frame.
    if (count >= capacity)
        return Overflow;
    if (count == 0) {
        m_escapeArmed = true;
        m_escapeCount = 0;
    }
    if (byte == kEscape && m_escapeArmed) {
        m_escapeArmed = false;
        ++m_escapeCount;
    } else {
        buffer[count++] = byte;
        m_escapeArmed = true;
    }
    if (count > 0 && buffer[0] != kStart) {
        count = 0; // outside a frame: dropped byte by byte
        return Pending;
    }
    if (count >= 2 && count == buffer[1] + 4) {
        const int sumAt = buffer[1] + 3;
        uint8_t sum = buffer[sumAt];
        uint8_t escapes = m_escapeCount;
        if (needsEscape(sum) && escapes > 0)
            --escapes; // that escape stood in front of SUM, outside the sum
        // The sender summed the escapes too; taking them out modulo 256 leaves the sum of the
        // plain bytes.
        sum = uint8_t(sum - kEscape * escapes);
        buffer[sumAt] = sum;
        return Frame;
    }
    return Pending;
}

} // namespace ir
