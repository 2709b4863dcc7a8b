#include "pabxsim/SimConsole.h"

namespace pabxsim {

namespace {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;

quint16 crc16(const char *data, qsizetype count)
{
    quint16 crc = 0;
    for (qsizetype i = 0; i < count; ++i) {
        crc ^= quint16(quint8(data[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}
} // namespace

const QByteArray SimConsole::kPrompt = "4850>";

QList<QPair<QString, QString>> SimConsole::Addresses()
{
    // The voice area: MusicPC - DisaPC = 0x20000 bytes.
    return {{"Frasi", "0x0C0000"},     {"MusicPC", "0x200000"},   {"DisaPC", "0x1E0000"},
            {"LCR", "0x0E0000"},       {"RispoMsg1", "0x220000"}, {"RispoMsg2", "0x240000"},
            {"RispoMsg3", "0x260000"}, {"RispoMsg4", "0x280000"}, {"RispoMsg5", "0x2A0000"}};
}

void SimConsole::Reset()
{
    m_active = false;
    m_receiving = false;
    m_line.clear();
    m_packet.clear();
}

QByteArray SimConsole::Enter()
{
    m_active = true;
    m_receiving = false;
    m_line.clear();
    return "\r\nKetra 4850 debug console\r\n" + kPrompt;
}

QByteArray SimConsole::Input(const QByteArray &bytes, Outcome *outcome)
{
    *outcome = Stay;
    QByteArray out;
    qsizetype i = 0;
    while (i < bytes.size() && m_active && !m_silent) {
        if (m_receiving) {
            qsizetype used = 0;
            out += receive(bytes.mid(i), &used, outcome);
            i += used;
            continue;
        }
        const char ch = bytes.at(i++);
        if (ch == '\r' || ch == '\n') {
            // An empty line is ignored: the prompt only follows a command.
            const QByteArray text = m_line.trimmed();
            m_line.clear();
            if (!text.isEmpty())
                out += "\r\n" + line(text, outcome);
        } else if (m_line.size() < 256) {
            m_line.append(ch);
            out.append(ch); // a terminal's echo
        }
    }
    if (m_silent)
        return {};
    return out;
}

QByteArray SimConsole::line(const QByteArray &text, Outcome *outcome)
{
    const QByteArray cmd = text.simplified();
    if (cmd == "q") {
        m_active = false;
        *outcome = Left;
        return "bye\r\n";
    }
    if (cmd == "getaddr") {
        QByteArray out = "FwVer=02.31\r\n";
        for (const auto &a : Addresses())
            out += a.first.toLatin1() + "=" + a.second.toLatin1() + "\r\n";
        return out + kPrompt;
    }
    if (cmd == "c" || cmd.startsWith("xmodem ")) {
        ReceivedFile f;
        f.target = cmd == "c" ? QStringLiteral("firmware") : QString::fromLatin1(cmd.mid(7).trimmed());
        m_files.append(f);
        m_receiving = true;
        m_expected = 1;
        m_packet.clear();
        // The receiver's requests to start with CRC packets.
        return "CCC";
    }
    return "unknown command\r\n" + kPrompt;
}

QByteArray SimConsole::receive(const QByteArray &bytes, qsizetype *used, Outcome *outcome)
{
    *used = 0;
    if (m_packet.isEmpty()) {
        const char start = bytes.at(0);
        if (start == EOT) {
            *used = 1;
            if (m_faults.silentAfter > 0 && m_packets >= m_faults.silentAfter) {
                m_silent = true;
                return {};
            }
            return finishFile(outcome);
        }
        if (start != SOH && start != STX) {
            // Anything else between packets (a cancel, typed text): the reception ends
            // and the console takes the rest.
            m_receiving = false;
            if (!m_files.isEmpty() && !m_files.last().complete)
                m_files.removeLast();
            if (start == CAN)
                *used = 1;
            return "\r\nxmodem: cancelled\r\n" + kPrompt;
        }
    }
    const int blockSize = m_packet.isEmpty() ? (bytes.at(0) == STX ? 1024 : 128)
                                             : (m_packet.at(0) == STX ? 1024 : 128);
    const qsizetype want = blockSize + 5 - m_packet.size();
    const qsizetype take = qMin(want, bytes.size());
    m_packet += bytes.left(take);
    *used = take;
    if (m_packet.size() < blockSize + 5)
        return {};
    QByteArray p = m_packet;
    m_packet.clear();
    return packet(p, outcome);
}

QByteArray SimConsole::packet(const QByteArray &given, Outcome *)
{
    const int n = ++m_packets;
    if (m_faults.silentAfter > 0 && n > m_faults.silentAfter) {
        m_silent = true;
        return {};
    }
    if (n == m_faults.dropPacket)
        return {};
    QByteArray p = given;
    const int blockSize = int(p.size()) - 5;
    if (n == m_faults.damagePacket)
        p[3 + blockSize / 2] = char(p.at(3 + blockSize / 2) ^ 0x5A);
    const unsigned char block = quint8(p.at(1));
    const bool numbered = quint8(p.at(2)) == quint8(255 - block);
    const quint16 crc = quint16((quint8(p.at(3 + blockSize)) << 8) | quint8(p.at(4 + blockSize)));
    if (!numbered || crc != crc16(p.constData() + 3, blockSize) || n == m_faults.nakPacket) {
        ++m_naks;
        return QByteArray(1, NAK);
    }
    if (block == quint8(m_expected - 1))
        return QByteArray(1, ACK); // a repeat of a packet whose ACK was lost
    if (block != m_expected) {
        ++m_naks;
        return QByteArray(1, NAK);
    }
    m_files.last().data += p.mid(3, blockSize);
    ++m_expected; // wraps after 255 to 0
    return QByteArray(1, ACK);
}

QByteArray SimConsole::finishFile(Outcome *outcome)
{
    m_receiving = false;
    ReceivedFile &f = m_files.last();
    f.complete = true;
    QByteArray out(1, ACK);
    if (f.target == QLatin1String("firmware")) {
        // The new firmware starts: the console is gone, the exchange is in its text phase.
        m_active = false;
        *outcome = Restarted;
        const quint16 crc = crc16(f.data.constData(), f.data.size());
        out += "\r\nKetra 4850 restart\r\nCRC=" + QByteArray::number(crc, 16).rightJustified(4, '0').toUpper()
               + " EF=0000 EC=0000\r\n";
        return out;
    }
    return out + "\r\n" + kPrompt;
}

} // namespace pabxsim
