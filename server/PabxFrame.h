#pragma once
// The serial frame between server and PABX: 0x7E, escaped contents (kind, identity,
// payload, CRC-16/XMODEM high then low byte), 0x7E.
#include <cstddef>
#include <cstdint>

enum PabxFrameKind : unsigned char {
    PABX_FRAME_TEXT = 1,
    PABX_FRAME_STATUS = 2,
    PABX_FRAME_DATA = 3,
    PABX_FRAME_BULK = 4,
    PABX_FRAME_KIND7 = 7,
};

// Identity that addresses all configuration clients (and the server's own status traffic).
constexpr unsigned char PABX_IDENTITY_ALL = 255;

constexpr unsigned char PABX_FLAG = 0x7E;
constexpr unsigned char PABX_ESCAPE = 0x7D;
constexpr unsigned char PABX_ESCAPE_XOR = 0x20;

// Kind and identity, and at most this many bytes of kind, identity and payload.
constexpr int kMinFrameContents = 2;
constexpr int kMaxFrameContents = 2047;
// Two flags, and contents plus CRC with every byte escaped.
constexpr int kMaxWireFrame = 2 + 2 * (kMaxFrameContents + 2);

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
// Continue a running CRC by passing it as crc.
std::uint16_t Crc16Xmodem(const unsigned char *data, std::size_t count, std::uint16_t crc = 0);

// Builds the wire form of contents (kind, identity, payload) into out, which holds
// capacity bytes. Returns the length written, or 0 when the contents are shorter than
// kind and identity, longer than kMaxFrameContents, or would not fit.
int BuildPabxFrame(const unsigned char *contents, int count, unsigned char *out, int capacity);
