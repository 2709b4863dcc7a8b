#pragma once
// Cuts a file into XMODEM packets with a 16-bit CRC: start byte (STX for 1024-byte
// blocks, SOH for 128), block number, its complement, the data padded with 0xFF and
// the CRC, high byte first; after the last block a single EOT byte.
#include <QtGlobal>

class QIODevice;

namespace net {

class CXmodemSender
{
public:
    static constexpr unsigned char STX = 0x02;
    static constexpr unsigned char SOH = 0x01;
    static constexpr unsigned char EOT = 0x04;
    static constexpr unsigned char ACK = 0x06;
    static constexpr unsigned char NAK = 0x15;
    // The buffer a caller hands to BuildNextPacket.
    static constexpr int kBufferSize = 2048;

    CXmodemSender() = default;
    virtual ~CXmodemSender() = default;

    void Reset();
    // 0: 1024-byte blocks, 1: 128-byte blocks; other values change nothing.
    void SetMode(int mode);
    // The file to read from (not owned), read from its start.
    void SetFile(QIODevice *file);
    int GetBlockSize() const { return m_blockSize; }
    int GetMode() const { return m_mode; }
    unsigned char BlockNumber() const { return m_blockNumber; }
    bool EotSent() const { return m_eotSent != 0; }

    // Writes the next packet into buffer (kBufferSize bytes): a data packet of
    // block size + 5 bytes, or once the file is finished the EOT byte; false (length
    // 0) after the EOT was produced.
    bool BuildNextPacket(unsigned char *buffer, int &length);

    // CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection.
    static quint16 Crc16(const unsigned char *data, int count);

private:
    int m_mode = 1;
    int m_eotSent = 0;
    unsigned char m_blockNumber = 1;
    int m_blockSize = 128;
    QIODevice *m_file = nullptr;
};

} // namespace net
