#pragma once
// One queued transmission: a built frame or raw bytes, holding only those bytes.
#include "server/PabxFrame.h"

#include <QByteArray>

class CSerialPacket
{
public:
    // The largest packet: the largest frame with every byte escaped.
    static constexpr int kCapacity = kMaxWireFrame;

    // Builds the frame of contents (kind, identity, payload); false (packet empty) when
    // the contents are refused.
    bool BuildFrame(const unsigned char *contents, int count);
    // Copies raw bytes; false (packet empty) for a count outside 0..kCapacity.
    bool SetRaw(const unsigned char *bytes, int count);

    int GetLength() const { return int(m_bytes.size()); }
    const unsigned char *GetData() const { return reinterpret_cast<const unsigned char *>(m_bytes.constData()); }

private:
    QByteArray m_bytes;
};
