#pragma once
// One queued transmission: a built frame or raw bytes.
#include "server/PabxFrame.h"

#include <array>

class CSerialPacket
{
public:
    // Large enough for the largest frame with every byte escaped.
    static constexpr int kCapacity = kMaxWireFrame;

    // Builds the frame of contents (kind, identity, payload); false (packet empty) when
    // the contents are refused.
    bool BuildFrame(const unsigned char *contents, int count);
    // Copies raw bytes; false (packet empty) for a count outside 0..kCapacity.
    bool SetRaw(const unsigned char *bytes, int count);

    int GetLength() const { return m_length; }
    const unsigned char *GetData() const { return m_buffer.data(); }

private:
    int m_length = 0;
    std::array<unsigned char, kCapacity> m_buffer{};
};
