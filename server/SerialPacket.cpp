#include "server/SerialPacket.h"

#include <cstring>

bool CSerialPacket::BuildFrame(const unsigned char *contents, int count)
{
    m_length = BuildPabxFrame(contents, count, m_buffer.data(), kCapacity);
    return m_length > 0;
}

bool CSerialPacket::SetRaw(const unsigned char *bytes, int count)
{
    m_length = 0;
    if (count < 0 || count > kCapacity || (count > 0 && !bytes))
        return false;
    if (count > 0)
        std::memcpy(m_buffer.data(), bytes, std::size_t(count));
    m_length = count;
    return true;
}
