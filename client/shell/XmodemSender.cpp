#include "client/shell/XmodemSender.h"

#include <QIODevice>
#include <array>
#include <cstring>

namespace net {

namespace {

std::array<quint16, 256> crcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

} // namespace

quint16 CXmodemSender::Crc16(const unsigned char *data, int count)
{
    static const std::array<quint16, 256> table = crcTable();
    quint16 crc = 0;
    for (int i = 0; i < count; ++i)
        crc = quint16((crc << 8) ^ table[size_t(((crc >> 8) ^ data[i]) & 0xFF)]);
    return crc;
}

void CXmodemSender::Reset()
{
    m_blockNumber = 1;
    m_eotSent = 0;
}

void CXmodemSender::SetMode(int mode)
{
    if (mode == 0) {
        m_mode = 0;
        m_blockSize = 1024;
    } else if (mode == 1) {
        m_mode = 1;
        m_blockSize = 128;
    }
}

void CXmodemSender::SetFile(QIODevice *file)
{
    m_file = file;
    if (m_file && !m_file->isSequential())
        m_file->seek(0);
}

bool CXmodemSender::BuildNextPacket(unsigned char *buffer, int &length)
{
    length = 0;
    if (m_eotSent)
        return false;
    qint64 got = 0;
    if (m_file) {
        // A short read is not the end: a file may hand its block over in pieces.
        while (got < m_blockSize) {
            const qint64 n = m_file->read(reinterpret_cast<char *>(buffer) + 3 + got, m_blockSize - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    if (got <= 0) {
        buffer[0] = EOT;
        length = 1;
        m_eotSent = 1;
        return true;
    }
    // The last block's padding, whatever the caller left in the buffer.
    std::memset(buffer + 3 + got, 0xFF, size_t(m_blockSize - got));
    buffer[0] = m_mode == 0 ? STX : SOH;
    buffer[1] = m_blockNumber;
    buffer[2] = static_cast<unsigned char>(255 - m_blockNumber);
    const quint16 crc = Crc16(buffer + 3, m_blockSize);
    buffer[3 + m_blockSize] = static_cast<unsigned char>(crc >> 8);
    buffer[4 + m_blockSize] = static_cast<unsigned char>(crc & 0xFF);
    length = m_blockSize + 5;
    ++m_blockNumber; // 255 wraps to 0
    return true;
}

} // namespace net
