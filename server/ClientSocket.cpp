#include "server/ClientSocket.h"

#include <cstring>
#include <utility>

CClientSocket::~CClientSocket() = default;

bool CClientSocket::Send(const ServerMessage &message)
{
    if (m_held) {
        m_heldRecords.append(message);
        return true;
    }
    return SendRecord(message);
}

bool CClientSocket::SendFinal(const ServerMessage &message)
{
    m_finalSent = true;
    m_held = false;
    m_heldRecords.clear();
    DropQueued();
    return SendRecord(message);
}

void CClientSocket::Release()
{
    m_held = false;
    const QList<ServerMessage> waiting = std::exchange(m_heldRecords, {});
    for (const ServerMessage &m : waiting)
        SendRecord(m);
}

void CClientSocket::DumpSent(int type)
{
    if (type == MSG_STATUS_BEGIN)
        m_dumpStartsOwed = qMin(m_dumpStartsOwed + 1, kDumpsOwed);
    else if (type == MSG_STATUS_END)
        m_dumpEndsOwed = qMin(m_dumpEndsOwed + 1, kDumpsOwed);
}

bool CClientSocket::TakeDumpSaid(bool start)
{
    int &owed = start ? m_dumpStartsOwed : m_dumpEndsOwed;
    if (owed == 0)
        return false;
    --owed;
    return true;
}

bool CClientSocket::SendType(int type)
{
    return Send(ServerMessage::Empty(type));
}

bool CClientSocket::SendText(int type, const QByteArray &text)
{
    ServerMessage m;
    if (!ServerMessage::MakeText(type, text, &m))
        return false;
    return Send(m);
}

bool CClientSocket::SendList(int type, const QList<QByteArray> &texts)
{
    bool all = true;
    for (const QByteArray &text : texts)
        all = SendText(type, text) && all;
    return all;
}

bool CClientSocket::SendData(const char *bytes, int count, int type)
{
    ServerMessage m;
    if (!ServerMessage::MakeData(type, bytes, count, &m))
        return false;
    return Send(m);
}

bool CClientSocket::TakeIdentity(qint64 now, int burst, int perMinute)
{
    const qint64 one = 60000;
    const qint64 full = burst * one;
    if (m_identities < 0)
        m_identities = full;
    else if (now > m_identitiesAt)
        m_identities = qMin(full, m_identities + (now - m_identitiesAt) * perMinute);
    m_identitiesAt = qMax(m_identitiesAt, now);
    if (m_identities < one)
        return false;
    m_identities -= one;
    return true;
}

unsigned char CClientSocket::SetMode(unsigned char mode)
{
    const unsigned char old = m_mode;
    m_mode = mode;
    return old;
}

void CClientSocket::ReassembleBulk(const char *frame, int length)
{
    if (!frame || length < 5)
        return;
    const auto *u = reinterpret_cast<const unsigned char *>(frame);
    const int count = u[2];
    if (count < 2)
        return;
    const int chunkSize = count - 2;
    if (5 + chunkSize > length)
        return;
    const char *chunk = frame + 5;

    if (m_bulkState == 0) {
        if (chunkSize > 0 && u[5] == 2) {
            m_bulk[0] = frame[3];
            m_bulk[1] = frame[4];
            m_bulk[2] = 0;
            std::memcpy(m_bulk.data() + 3, chunk, size_t(chunkSize));
            m_bulkCount = 3 + chunkSize;
            if (m_bulkCount >= 1029) {
                m_bulk[1] = char((m_bulkCount - 2) % 256);
                SendData(m_bulk.data(), m_bulkCount, MSG_BULK_DATA);
                m_bulkCount = 0;
            } else {
                m_bulkState = 1;
            }
        } else if (chunkSize > 0 && u[5] == 4) {
            const char answer[4] = {frame[3], frame[4], 0, 4};
            SendData(answer, 4, MSG_BULK_DATA);
        }
        return;
    }

    // A part that would not fit one record ends the reassembly instead of overrunning.
    if (m_bulkCount + chunkSize > kBulkCapacity) {
        m_bulkState = 0;
        m_bulkCount = 0;
        return;
    }
    std::memcpy(m_bulk.data() + m_bulkCount, chunk, size_t(chunkSize));
    m_bulkCount += chunkSize;
    auto *b = reinterpret_cast<unsigned char *>(m_bulk.data());
    const unsigned sum = (unsigned(b[1]) | (unsigned(b[2]) << 8)) + u[4];
    b[1] = static_cast<unsigned char>(sum & 0xFF);
    b[2] = static_cast<unsigned char>((sum >> 8) & 0xFF);
    if (m_bulkCount > 1028) {
        SendData(m_bulk.data(), m_bulkCount, MSG_BULK_DATA);
        m_bulkState = 0;
        m_bulkCount = 0;
    }
}
