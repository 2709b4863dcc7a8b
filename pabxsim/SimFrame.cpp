#include "pabxsim/SimFrame.h"

namespace pabxsim {

std::uint16_t Crc16(const QByteArray &bytes)
{
    std::uint16_t crc = 0;
    for (char ch : bytes) {
        crc ^= std::uint16_t(std::uint8_t(ch)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

QByteArray EncodeFrame(unsigned char kind, unsigned char identity, const QByteArray &payload, bool corruptCrc)
{
    QByteArray body;
    body.append(char(kind));
    body.append(char(identity));
    body.append(payload);
    std::uint16_t crc = Crc16(body);
    if (corruptCrc)
        crc ^= 0x0001;
    body.append(char(crc >> 8));
    body.append(char(crc & 0xFF));
    QByteArray out;
    out.reserve(body.size() * 2 + 2);
    out.append('\x7E');
    for (char ch : body) {
        if (ch == '\x7E' || ch == '\x7D') {
            out.append('\x7D');
            out.append(char(ch ^ 0x20));
        } else {
            out.append(ch);
        }
    }
    out.append('\x7E');
    return out;
}

void Deframer::Feed(const QByteArray &bytes)
{
    for (char ch : bytes) {
        if (ch == '\x7E') {
            if (m_inFrame && !m_current.isEmpty()) {
                if (m_current.size() >= 4 && Crc16(m_current) == 0) {
                    Frame f;
                    f.kind = std::uint8_t(m_current[0]);
                    f.identity = std::uint8_t(m_current[1]);
                    f.payload = m_current.mid(2, m_current.size() - 4);
                    m_frames.append(f);
                } else {
                    ++m_rejected;
                }
                // Each frame brings its own opening flag; what follows a closing flag
                // up to the next flag is loose text.
                m_inFrame = false;
                m_escape = false;
                m_current.clear();
                continue;
            }
            m_inFrame = true;
            m_escape = false;
            m_current.clear();
            continue;
        }
        if (!m_inFrame) {
            m_loose.append(ch);
            continue;
        }
        if (m_escape) {
            m_current.append(char(ch ^ 0x20));
            m_escape = false;
        } else if (ch == '\x7D') {
            m_escape = true;
        } else {
            m_current.append(ch);
        }
        if (m_current.size() > kMaxFrame) {
            ++m_rejected;
            m_inFrame = false;
            m_current.clear();
        }
    }
}

QList<Frame> Deframer::TakeFrames()
{
    QList<Frame> out;
    out.swap(m_frames);
    return out;
}

QByteArray Deframer::TakeLoose()
{
    QByteArray out;
    out.swap(m_loose);
    return out;
}

} // namespace pabxsim
