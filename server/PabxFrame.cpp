/*
 * Turns message contents into the byte sequence that goes on the line. The CRC tables are worked
 * out at compile time, so the checksum is only lookups at run time. BuildPabxFrame takes the CRC
 * of the plain contents, counts the escapes to learn the exact size, and writes to the buffer only
 * once that size fits.
 */
#include "server/PabxFrame.h"

#include <array>
#include <cstring>

namespace {
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte enters at the top of the register: for i = 1, seven shifts give 0x8000 and the
        // eighth leaves 0x1021.
        std::uint16_t c = static_cast<std::uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
        t[i] = c;
    }
    return t;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = makeTable();

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> makeSlices()
{
    std::array<std::array<std::uint16_t, 256>, 8> t{};
    t[0] = makeTable();
    for (int k = 1; k < 8; ++k)
        for (unsigned b = 0; b < 256; ++b) {
            // Feeds one more zero byte through the CRC that table k - 1 already holds, so the
            // tables must be filled in rising k.
            const std::uint16_t prev = t[k - 1][b];
            t[k][b] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    return t;
}
constexpr std::array<std::array<std::uint16_t, 256>, 8> kSlices = makeSlices();

inline bool needsEscape(unsigned char b)
{
    return b == PABX_FLAG || b == PABX_ESCAPE;
}
} // namespace

std::uint16_t Crc16Xmodem(const unsigned char *data, std::size_t count, std::uint16_t crc)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const unsigned char *d = data + i;
        // The 16-bit register overlaps only the first two bytes; the other six index their tables
        // directly.
        crc = static_cast<std::uint16_t>(
            kSlices[7][((crc >> 8) ^ d[0]) & 0xFF] ^ kSlices[6][(crc ^ d[1]) & 0xFF] ^ kSlices[5][d[2]]
            ^ kSlices[4][d[3]] ^ kSlices[3][d[4]] ^ kSlices[2][d[5]] ^ kSlices[1][d[6]] ^ kSlices[0][d[7]]);
    }
    // Takes the last zero to seven bytes; with count 0 the crc passed in comes back unchanged.
    for (; i < count; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

int BuildPabxFrame(const unsigned char *contents, int count, unsigned char *out, int capacity)
{
    if (!contents || count < kMinFrameContents || count > kMaxFrameContents || !out)
        return 0;
    const std::uint16_t crc = Crc16Xmodem(contents, std::size_t(count));
    const unsigned char tail[2] = {static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc & 0xFF)};

    // Worst case first, so building can never run past the buffer.
    int escapes = 0;
    for (int i = 0; i < count; ++i)
        escapes += needsEscape(contents[i]);
    // The CRC bytes can equal a flag or escape too.
    escapes += needsEscape(tail[0]) + needsEscape(tail[1]);
    const int total = 2 + count + 2 + escapes;
    if (total > capacity)
        return 0;

    unsigned char *p = out;
    *p++ = PABX_FLAG;
    if (escapes == 0) {
        std::memcpy(p, contents, std::size_t(count));
        p += count;
        *p++ = tail[0];
        *p++ = tail[1];
    } else {
        // A 0x7E in the contents leaves as 0x7D 0x5E, so a bare 0x7E appears only at the frame's
        // ends.
        auto put = [&p](unsigned char b) {
            if (needsEscape(b)) {
                *p++ = PABX_ESCAPE;
                *p++ = static_cast<unsigned char>(b ^ PABX_ESCAPE_XOR);
            } else {
                *p++ = b;
            }
        };
        for (int i = 0; i < count; ++i)
            put(contents[i]);
        put(tail[0]);
        put(tail[1]);
    }
    *p++ = PABX_FLAG;
    return int(p - out);
}
