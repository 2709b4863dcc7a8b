#include "server/LampEngine.h"

#include <cstring>

const std::array<unsigned char, CLampEngine::kDeviceCount> CLampEngine::kDevices = {
    0xA3, 0x80, 0x81, 0x82, 0x83, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0x51, 0x52, 0x53};

namespace {
// Bytes of a connection answer the rules read.
constexpr int kSubCode = 1;
constexpr int kKind = 3;
constexpr int kDeviceA = 5;
constexpr int kDeviceB = 6;
constexpr int kBlockA = 10;
constexpr int kBlockB = 37;
constexpr int kLinkedIndex = 12;
constexpr int kBitmap = 68;
constexpr int kFlags = 73;

bool IsOperatorDevice(unsigned char b)
{
    return b == 0x81 || b == 0x82 || b == 0x83;
}

void PutInt32(unsigned char *at, qint32 value)
{
    const auto v = static_cast<quint32>(value);
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    at[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
    at[3] = static_cast<unsigned char>((v >> 24) & 0xFF);
}
} // namespace

CLampEngine::CLampEngine(ILampEngineHost *host) : m_host(host)
{
    m_markers.fill(-1);
}

unsigned char CLampEngine::DeviceOfBit(int bit)
{
    if (bit >= 0 && bit <= 2)
        return static_cast<unsigned char>(0x51 + bit);
    if (bit >= 8 && bit <= 19)
        return static_cast<unsigned char>(0xB1 + bit - 8);
    if (bit == 24)
        return 0x80;
    return 0;
}

int CLampEngine::DevicePosition(unsigned char device)
{
    for (int p = 0; p < kDeviceCount; ++p) {
        if (kDevices[size_t(p)] == device)
            return p;
    }
    return -1;
}

QByteArray CLampEngine::MakeDeviceStatus(unsigned char device, unsigned char index, unsigned char state,
                                         const unsigned char *block, unsigned char related,
                                         unsigned char partner, const unsigned char *bitmap)
{
    QByteArray r(kStatusSize, '\0');
    auto *u = reinterpret_cast<unsigned char *>(r.data());
    u[0] = device;
    u[1] = index;
    u[2] = state;
    if (block)
        std::memcpy(u + 3, block, kBlockSize);
    u[29] = related;
    u[30] = partner;
    if (bitmap)
        std::memcpy(u + 31, bitmap, 4);
    return r;
}

// ---- poll ----

void CLampEngine::emptyTable()
{
    m_table.fill(Entry{});
}

void CLampEngine::sendStatusOn()
{
    m_sequence = 0;
    m_index = 0;
    m_queryState = QueryStatusOn;
    m_host->SendStatusFrame(QByteArray("\x01\x01", 2));
}

void CLampEngine::sendBitmapQuery()
{
    m_queryState = QueryBitmap;
    m_host->SendStatusFrame(QByteArray("\x01\x03", 2));
}

void CLampEngine::queryConnection(int index)
{
    const char payload[3] = {2, 4, char(index)};
    m_host->SendStatusFrame(QByteArray(payload, 3));
}

void CLampEngine::StartPoll()
{
    ++m_generation;
    emptyTable();
    m_cachedBitmap.fill(0);
    m_sequence = 0;
    m_miss = 0;
    m_index = 0;
    m_host->KillTimer(TimerAskAgain);
    sendStatusOn();
    m_host->SetTimer(TimerStatusOn, 1000);
}

void CLampEngine::StopPoll()
{
    ++m_generation;
    m_queryState = QueryIdle;
    for (int id : {TimerBitmap, TimerConnection, TimerStatusOn, TimerNextCycle, TimerAskAgain})
        m_host->KillTimer(id);
}

void CLampEngine::StopForLastMonitor()
{
    m_queryState = QueryStatusOff;
    m_host->SendStatusFrame(QByteArray("\x01\x05", 2));
    StopPoll();
}

void CLampEngine::RestartAfterFramed()
{
    ++m_generation;
    m_miss = 0;
    m_host->KillTimer(TimerAskAgain);
    sendStatusOn();
    m_host->SetTimer(TimerStatusOn, 1000);
}

bool CLampEngine::askNextConnection()
{
    for (int i = m_index; i < kConnections; ++i) {
        if (m_table[size_t(i)].active) {
            m_index = i;
            queryConnection(i);
            m_queryState = QueryConnection;
            m_host->SetTimer(TimerConnection, 500);
            return true;
        }
    }
    m_index = 0;
    return false;
}

bool CLampEngine::StoreConnection(const unsigned char *payload, int length)
{
    if (!payload || length < 3 || payload[kSubCode] != 4 || payload[2] >= kConnections)
        return false;
    Entry &e = m_table[payload[2]];
    e.data.fill(0);
    std::memcpy(e.data.data(), payload, size_t(qMin(length, kEntryBytes)));
    return true;
}

void CLampEngine::OnStatusAnswer(const unsigned char *payload, int length)
{
    if (!payload || length < 0)
        return;
    switch (m_queryState) {
    case QueryStatusOn:
        m_host->KillTimer(TimerStatusOn);
        if (length >= 3 && payload[0] == 2 && payload[1] == 2 && payload[2] != 0) {
            // The exchange answers again (perhaps to a slow question): the poll goes on.
            m_host->KillTimer(TimerAskAgain);
            m_miss = 0;
            sendBitmapQuery();
            m_host->SetTimer(TimerBitmap, 1000);
        }
        break;
    case QueryBitmap: {
        if (length < 2 || payload[1] != 3)
            break;
        // The length byte counts the sub-code too; never read past what arrived.
        const int bitmapBytes = qMin(int(payload[0]) - 1, length - 2);
        const unsigned char *bits = payload + 2;
        const int limit = qMin(kConnections, 8 * qMax(bitmapBytes, 0));
        for (int i = 0; i < limit; ++i) {
            const unsigned char mask = static_cast<unsigned char>(0x80 >> (i % 8));
            const bool set = (bits[i / 8] & mask) || (m_cachedBitmap[size_t(i / 8)] & mask);
            m_table[size_t(i)].active = set ? 1 : 0;
        }
        m_cachedBitmap.fill(0);
        if (bitmapBytes > 0)
            std::memcpy(m_cachedBitmap.data(), bits, size_t(qMin(bitmapBytes, 16)));
        m_host->KillTimer(TimerBitmap);
        // No connection to ask: the monitors still get their dump, every device idle.
        if (!askNextConnection())
            SendLampStates();
        break;
    }
    case QueryConnection:
        if (StoreConnection(payload, length)) {
            m_host->KillTimer(TimerConnection);
            ++m_index;
            if (!askNextConnection())
                SendLampStates();
        } else {
            m_host->SetTimer(TimerNextCycle, 1000);
        }
        break;
    default:
        break;
    }
}

bool CLampEngine::OnTimer(int id)
{
    switch (id) {
    case TimerStatusOn:
        m_host->KillTimer(id);
        if (m_miss < 2) {
            ++m_miss;
            sendStatusOn();
            m_host->SetTimer(TimerStatusOn, 1000);
        } else {
            // The poll stops; the exchange is asked again now and then, and its answer
            // starts the poll again (OnStatusAnswer).
            m_queryState = QueryIdle;
            m_host->BroadcastNoConnect();
            m_host->SetTimer(TimerAskAgain, m_askAgainMs);
            m_host->PollLostExchange();
        }
        return true;
    case TimerAskAgain:
        // One question, not watched: no answer means another slow turn, no NO_CONNECT.
        sendStatusOn();
        m_host->SetTimer(TimerAskAgain, m_askAgainMs);
        return true;
    case TimerBitmap:
        retryOrRestart(id, 1000, [this] { sendBitmapQuery(); });
        return true;
    case TimerConnection:
        retryOrRestart(id, 500, [this] {
            m_queryState = QueryConnection;
            queryConnection(m_index);
        });
        return true;
    case TimerNextCycle:
        // The next cycle's bitmap query is watched by the bitmap timer.
        retryOrRestart(id, 1000, [this] { sendBitmapQuery(); }, TimerBitmap);
        return true;
    case TimerDumpPause:
        m_host->KillTimer(id);
        sendDumpRecords();
        return true;
    default:
        return false;
    }
}

// Asks again up to twice; after the third silence the poll starts over with status on.
void CLampEngine::retryOrRestart(int timer, int ms, const std::function<void()> &ask, int watchTimer)
{
    m_host->KillTimer(timer);
    if (m_miss < 2) {
        ++m_miss;
        ask();
        m_host->SetTimer(watchTimer ? watchTimer : timer, ms);
    } else {
        m_miss = 0;
        sendStatusOn();
        m_host->SetTimer(TimerStatusOn, 1000);
    }
}

// ---- dump ----

void CLampEngine::sendDeviceStatus(QByteArray record)
{
    PutInt32(reinterpret_cast<unsigned char *>(record.data()) + 36, m_sequence);
    ServerMessage m;
    if (ServerMessage::MakeData(MSG_STATUS_DEVICE, record.constData(), int(record.size()), &m))
        m_dumps.back().records.append(m);
    ++m_sequence;
}

void CLampEngine::beginStatusDump()
{
    m_dumps.push_back({{ServerMessage::Empty(MSG_STATUS_BEGIN)}, m_generation});
}

void CLampEngine::endStatusDump()
{
    m_dumps.back().records.append(ServerMessage::Empty(MSG_STATUS_END));
}

// Sends the next records of the dump going out: each status record is followed by a
// 10 ms pause; after the end the next cycle is armed, 1 s later.
void CLampEngine::sendDumpRecords()
{
    while (!m_dumps.empty()) {
        Dump &dump = m_dumps.front();
        if (m_dumpAt == 0)
            m_host->OpenDump();
        const ServerMessage &m = dump.records[m_dumpAt++];
        m_host->SendToMonitors(m);
        if (m.type == MSG_STATUS_DEVICE) {
            m_host->SetTimer(TimerDumpPause, kRecordPause);
            return;
        }
        if (m.type != MSG_STATUS_END)
            continue;
        m_host->CloseDump();
        const bool stillPolling = dump.generation == m_generation && m_queryState != QueryIdle;
        m_dumps.pop_front();
        m_dumpAt = 0;
        if (stillPolling)
            m_host->SetTimer(TimerNextCycle, 1000);
    }
}

void CLampEngine::record(unsigned char device, unsigned char index, unsigned char state,
                         const unsigned char *blk, unsigned char related, unsigned char partner)
{
    sendDeviceStatus(MakeDeviceStatus(device, index, state, blk, related, partner, m_accumulator.data()));
}

const unsigned char *CLampEngine::block(const Entry &e, bool b) const
{
    const unsigned char *p = e.data.data() + (b ? kBlockB : kBlockA);
    return p[0] == 0xFF ? nullptr : p;
}

void CLampEngine::mark(unsigned char device, int value)
{
    const int p = DevicePosition(device);
    if (p >= 0)
        m_markers[size_t(p)] = value;
}

void CLampEngine::orBitmap(const Entry &e)
{
    for (int k = 0; k < 4; ++k)
        m_accumulator[size_t(k)] |= e.data[size_t(kBitmap + k)];
}

bool CLampEngine::applyRule(int position, int i)
{
    const unsigned char b = kDevices[size_t(position)];
    const Entry &e = m_table[size_t(i)];
    const unsigned char kind = e.data[kKind];
    const unsigned char A = e.data[kDeviceA];
    const unsigned char B = e.data[kDeviceB];
    const bool flagB = (e.data[kFlags] & 1) != 0;
    const auto idx = static_cast<unsigned char>(i);

    switch (kind) {
    case 2: case 20: case 21: case 28:
        if (b != A)
            return false;
        record(b, idx, 1);
        mark(b, i);
        return true;
    case 9:
        if (b != A && b != B)
            return false;
        record(b, idx, 1);
        mark(b, i);
        return true;
    case 3: case 5: case 16: case 22: case 25: case 26: case 44:
        if (b != A && b != B)
            return false;
        if (IsOperatorDevice(b)) {
            record(0x80, idx, 2);
            mark(0x80, i);
            record(b, idx, 1);
            mark(b, i);
        } else {
            mark(b, i);
            const unsigned char *blk = (!flagB && b == A) ? block(e, false) : (flagB && b == B) ? block(e, true) : nullptr;
            record(b, idx, 2, blk);
        }
        return true;
    case 4:
        if (b != A)
            return false;
        orBitmap(e);
        record(b, idx, 1, block(e, (b & 0xF0) == 0x50));
        mark(b, i);
        return true;
    case 6: {
        if (b != B || A == 0xFF)
            return false;
        const unsigned char d = IsOperatorDevice(b) ? 0x80 : b;
        auto markIt = [&] { mark(d == 0x80 ? 0x80 : b, i); };
        auto involves = [&](unsigned char device) {
            for (int j = 0; j < kConnections; ++j) {
                const Entry &o = m_table[size_t(j)];
                if (j != i && o.data[kSubCode] == 4 && (o.data[kDeviceA] == device || o.data[kDeviceB] == device))
                    return true;
            }
            return false;
        };
        if (involves(A) || involves(B)) {
            markIt();
            record(d, idx, 3, nullptr, 255, A);
            return true;
        }
        if ((A & 0xF0) == 0xB0) {
            const int n = A & 0x0F;
            if (n >= 1) {
                const int bit = 8 + n - 1;
                m_accumulator[size_t(bit / 8)] |= static_cast<unsigned char>(0x80 >> (bit % 8));
            }
            markIt();
            record(d, idx, 3, nullptr, A);
            return true;
        }
        return false;
    }
    case 7:
        if (b != B)
            return false;
        record(b, 255, 3, block(e, flagB), b);
        mark(b, 255);
        return true;
    case 10: case 48:
        if (b != A)
            return false;
        record(b, idx, 1, block(e, true));
        mark(b, i);
        return true;
    case 11: case 12: case 45: case 46: case 47: case 49: case 50:
        if (b != A)
            return false;
        orBitmap(e);
        record(b, idx, 1, block(e, true));
        mark(b, i);
        return true;
    case 13:
        if (b == A)
            orBitmap(e);
        return false;
    case 15: {
        if (b != A)
            return false;
        orBitmap(e);
        unsigned char related = 255;
        bool seen = false;
        for (int j = 0; j < 4 && !seen; ++j) {
            for (int k = 0; k < 8 && !seen; ++k) {
                if (m_accumulator[size_t(j)] & (0x80 >> k)) {
                    seen = true;
                    if (j == 0)
                        related = static_cast<unsigned char>(33 + k);
                    else if (j == 3)
                        related = 10;
                    else
                        related = static_cast<unsigned char>((8 * j + k - 13) & 0xFF);
                }
            }
        }
        record(b, idx, 1, nullptr, related);
        mark(b, i);
        return true;
    }
    case 17: {
        const unsigned char c = e.data[kLinkedIndex];
        if (b != A || B == 0xFF || c >= kConnections)
            return false;
        record(b, c, 2);
        mark(b, c);
        return true;
    }
    case 18: {
        if (b != A && b != B)
            return false;
        bool found = false;
        for (int j = 0; j < kConnections; ++j) {
            const Entry &o = m_table[size_t(j)];
            if (j == i || o.data[kKind] != 19)
                continue;
            const unsigned char oa = o.data[kDeviceA];
            const unsigned char ob = o.data[kDeviceB];
            if (oa == A || oa == B || ob == A || ob == B) {
                found = true;
                record(b, static_cast<unsigned char>(j), 2);
                mark(b, j);
            }
        }
        return found;
    }
    case 19: case 23:
        if (b != A && b != B)
            return false;
        record(b, idx, 2);
        mark(b, i);
        return true;
    default:
        return false;
    }
}

void CLampEngine::decodeBusyBitmap()
{
    for (int bit = 0; bit < 32; ++bit) {
        if (!(m_accumulator[size_t(bit / 8)] & (0x80 >> (bit % 8))))
            continue;
        const unsigned char device = DeviceOfBit(bit);
        if (!device)
            continue;
        mark(device, 255);
        sendDeviceStatus(MakeDeviceStatus(device, 255, 4));
    }
}

void CLampEngine::sendIdleDevices()
{
    for (int p = 0; p < kDeviceCount; ++p) {
        if (m_markers[size_t(p)] == -1)
            sendDeviceStatus(MakeDeviceStatus(kDevices[size_t(p)], 255, 0));
    }
    m_markers.fill(-1);
}

void CLampEngine::SendLampStates()
{
    const bool idle = m_dumps.empty();
    beginStatusDump();
    m_accumulator.fill(0);
    for (int p = 0; p < kDeviceCount; ++p) {
        for (int i = 0; i < kConnections; ++i) {
            if (applyRule(p, i))
                break;
        }
    }
    decodeBusyBitmap();
    sendIdleDevices();
    endStatusDump();
    emptyTable();
    if (idle)
        sendDumpRecords();
}
