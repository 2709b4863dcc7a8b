#include "server/SerialPacket.h"

#include <array>

bool CSerialPacket::BuildFrame(const unsigned char *contents, int count)
{
    std::array<unsigned char, kCapacity> wire;
    const int length = BuildPabxFrame(contents, count, wire.data(), kCapacity);
    m_bytes = QByteArray(reinterpret_cast<const char *>(wire.data()), length);
    return length > 0;
}

bool CSerialPacket::SetRaw(const unsigned char *bytes, int count)
{
    m_bytes.clear();
    if (count < 0 || count > kCapacity || (count > 0 && !bytes))
        return false;
    m_bytes = QByteArray(reinterpret_cast<const char *>(bytes), count);
    return true;
}
