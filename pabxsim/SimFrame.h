#pragma once
// The exchange's side of the framed line, written on its own (bitwise CRC, its own
// escaping and deframing) so that it checks the server's codec rather than sharing it.
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace pabxsim {

std::uint16_t Crc16(const QByteArray &bytes);

// 0x7E, escaped kind + identity + payload + CRC (high byte first), 0x7E.
// corruptCrc flips a bit of the CRC (fault injection).
QByteArray EncodeFrame(unsigned char kind, unsigned char identity, const QByteArray &payload,
                       bool corruptCrc = false);

struct Frame
{
    unsigned char kind = 0;
    unsigned char identity = 0;
    QByteArray payload;
};

// Splits a byte stream into frames. Bytes outside frames are kept as "loose" bytes,
// where the text commands of the line ("\rATD CONFIG\r") turn up while framed.
class Deframer
{
public:
    static constexpr int kMaxFrame = 4200;
    void Feed(const QByteArray &bytes);
    QList<Frame> TakeFrames();
    QByteArray TakeLoose();
    int Rejected() const { return m_rejected; }

private:
    bool m_inFrame = false;
    bool m_escape = false;
    QByteArray m_current;
    QList<Frame> m_frames;
    QByteArray m_loose;
    int m_rejected = 0;
};

} // namespace pabxsim
