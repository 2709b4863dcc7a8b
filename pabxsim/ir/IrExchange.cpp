#include "pabxsim/ir/IrExchange.h"

#include <QDateTime>

#include <chrono>
#include <utility>

namespace pabxsim::ir {
namespace {

constexpr uint8_t STX = 0x11;
constexpr uint8_t ETX = 0x12;
constexpr uint8_t DLE = 0x10;

bool special(uint8_t b)
{
    return b == DLE || b == STX || b == ETX;
}

// Digits two to a byte, first digit in the low nibble, 0xF ending, 0xFF filling.
QByteArray digitsLowFirst(const QString &digits, int bytes)
{
    QByteArray out(bytes, char(0xFF));
    for (int i = 0; i < digits.size() && i < 2 * bytes; ++i) {
        const int d = digits.at(i).digitValue() & 0x0F;
        uint8_t b = uint8_t(out[i / 2]);
        b = (i % 2 == 0) ? uint8_t((b & 0xF0) | d) : uint8_t((b & 0x0F) | (d << 4));
        out[i / 2] = char(b);
    }
    return out;
}

QByteArray block(std::initializer_list<int> bytes, int size, uint8_t fill = 0)
{
    QByteArray out(size, char(fill));
    int i = 0;
    for (int b : bytes)
        out[i++] = char(b);
    return out;
}

int maxNumberBytes(int list)
{
    return (list >= 6 && list <= 8) ? 2 : 13;
}

QByteArray factoryList(int n)
{
    QByteArray r(144, char(0xFF));
    r[0] = 'G';
    r[1] = char(n);
    r[2] = 0;
    r[3] = 0;
    auto put = [&r](int slot, const char *number) {
        r.replace(4 + 14 * slot, 13, digitsLowFirst(QString::fromLatin1(number), 13));
    };
    if (n == 1) {
        const char *numbers[] = {"144", "16", "199", "4", "5", "8"};
        for (int i = 0; i < 6; ++i)
            put(i, numbers[i]);
        r[2] = 6;
    } else if (n == 5) {
        put(0, "11");
        put(1, "80");
        r[2] = 2;
    }
    return r;
}

} // namespace

// ---- the store ------------------------------------------------------------

IrStore::IrStore()
{
    factoryReset();
}

void IrStore::factoryReset()
{
    system = QByteArray(80, '\0');
    system[0] = 'B';
    system.replace(2, 2, digitsLowFirst(QStringLiteral("1234"), 2));
    const int fixed[][2] = {
        {4, 0xDD}, {5, 0xAA}, {10, 90}, {11, 0}, {12, 50}, {13, 25}, {14, 4}, {15, 1},
        {16, 0x04}, {19, 0x10}, {24, 1}, {25, 0x29}, {34, 0xFF}, {35, 0xFF}, {36, 0x00}, {37, 0xFF},
    };
    for (const auto &f : fixed)
        system[f[0]] = char(f[1]);
    for (int start : {38, 52, 66})
        system.replace(start, 13, QByteArray(13, char(0xFF)));

    for (int n = 1; n <= 3; ++n)
        lines[n - 1] = block({'C', n, 0x01, 0x00, 0x03, 0x03, 0x03, 0x03, 2, 1}, 10);
    for (int n = 1; n <= 12; ++n) {
        QByteArray &e = extensions[n - 1];
        e = block({'D', n, 0, 0, 1, 0x1E, 1, 0, 0x88, 0x88, 0x77, 0x07, 0, 0, 0xFF, 0x03}, 50);
        e.replace(2, 2, digitsLowFirst(QStringLiteral("0000"), 2));
        e.replace(20, 13, QByteArray(13, char(0xFF)));
    }
    doorphone = block({'E', 0, 10, 0, 0x10, 0x01, 1, 0}, 22);
    doorphone.replace(8, 13, QByteArray(13, char(0xFF)));
    resetClasses();
    for (int n = 0; n < 12; ++n)
        lists[n] = factoryList(n);
    const QDateTime now = QDateTime::currentDateTime();
    clock = block({'I', 0, now.date().year() - 2000, now.date().month(), now.date().day(),
                   now.time().hour(), now.time().minute(), 0}, 8);
}

void IrStore::resetClasses()
{
    const int values[9][4] = {
        {0, 0, 0, 0}, {3, 0, 0, 1}, {7, 0, 0, 3}, {7, 2, 0, 7}, {7, 3, 2, 15},
        {7, 11, 3, 19}, {7, 79, 3, 51}, {7, 111, 0, 60}, {7, 127, 3, 63},
    };
    for (int k = 0; k < 9; ++k)
        classes[k] = block({'F', k, values[k][0], values[k][1], values[k][2], values[k][3]}, 6);
}

void IrStore::resetLists(std::initializer_list<int> which)
{
    for (int n : which)
        lists[n] = factoryList(n);
}

QString IrStore::systemPassword() const
{
    QString out;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = uint8_t(system[2 + i / 2]);
        const int d = (i % 2 == 0) ? (b & 0x0F) : (b >> 4);
        if (d > 9)
            break;
        out.append(QChar('0' + d));
    }
    return out;
}

// ---- the exchange ---------------------------------------------------------

IrExchange::IrExchange(int fd, IrOptions options) : m_fd(fd), m_options(std::move(options)), m_loop(m_options.baud) {}

IrExchange::~IrExchange()
{
    stop();
}

void IrExchange::start()
{
    if (m_thread.joinable())
        return;
    m_loop.Resume();
    m_thread = std::thread([this] { m_loop.Run(m_fd, *this); });
}

void IrExchange::stop()
{
    m_loop.Stop();
    if (m_thread.joinable())
        m_thread.join();
}

IrStore IrExchange::store() const
{
    std::lock_guard lock(m_mutex);
    return m_store;
}

void IrExchange::setStore(const IrStore &store)
{
    std::lock_guard lock(m_mutex);
    m_store = store;
}

void IrExchange::setFaults(const IrFaults &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

QList<int> IrExchange::resets() const
{
    std::lock_guard lock(m_mutex);
    return m_resets;
}

void IrExchange::closeSession()
{
    m_loggedIn = false;
    m_loop.Send(frame(QByteArray("\xB1\x00", 2)));
}

QByteArray IrExchange::Input(const QByteArray &bytes)
{
    for (const char b : bytes)
        feed(uint8_t(b));
    return std::exchange(m_answer, {});
}

// Wire bytes come in with their escapes; the sum runs over them as sent.
void IrExchange::feed(uint8_t byte)
{
    auto drop = [this] {
        ++m_badFrames;
        ++m_requestsHandled;
        m_rx = Rx::Idle;
    };
    if (m_rx == Rx::Idle) {
        if (byte == STX) {
            m_rx = Rx::Len;
            m_sum = STX;
            m_escaped = false;
            m_payload.clear();
        }
        return;
    }
    if (m_rx == Rx::Sum) {
        if (byte == DLE && !m_escaped) {
            m_escaped = true;
            return;
        }
        m_rx = Rx::Idle;
        if (byte != m_sum) {
            drop();
            return;
        }
        handle(m_payload);
        ++m_requestsHandled;
        return;
    }
    if (m_rx == Rx::End) {
        if (byte != ETX) {
            drop();
            return;
        }
        m_sum = uint8_t(m_sum + byte);
        m_escaped = false;
        m_rx = Rx::Sum;
        return;
    }
    m_sum = uint8_t(m_sum + byte);
    if (!m_escaped) {
        if (byte == DLE) {
            m_escaped = true;
            return;
        }
        if (byte == STX) { // a new frame starts in the middle of one
            ++m_badFrames;
            ++m_requestsHandled;
            m_rx = Rx::Len;
            m_sum = STX;
            m_payload.clear();
            return;
        }
        if (byte == ETX) {
            drop();
            return;
        }
    }
    m_escaped = false;
    if (m_rx == Rx::Len) {
        m_len = byte;
        if (m_len == 0) {
            drop();
            return;
        }
        m_rx = Rx::Payload;
        return;
    }
    m_payload.append(char(byte));
    if (m_payload.size() == m_len)
        m_rx = Rx::End;
}

void IrExchange::handle(const QByteArray &payload)
{
    bool badSum = false;
    bool silent = false;
    QByteArray reply;
    {
        std::lock_guard lock(m_mutex);
        const uint8_t type = uint8_t(payload.at(0));
        const bool applies = m_faults.onlyType == 0 || m_faults.onlyType == type;
        if (applies && m_faults.silentRequests > 0) {
            --m_faults.silentRequests;
            return;
        }
        if (applies && m_faults.refusals > 0) {
            --m_faults.refusals;
            reply = QByteArray(1, char(0xBE)) + char(m_faults.refusalReason);
        } else {
            reply = answer(payload, &silent);
        }
        if (applies && m_faults.badSumAnswers > 0 && !silent) {
            --m_faults.badSumAnswers;
            badSum = true;
        }
    }
    if (!silent)
        m_answer += frame(reply, badSum);
}

// The answer to one request; called with m_mutex held.
QByteArray IrExchange::answer(const QByteArray &p, bool *silent)
{
    const auto byte = [&p](int i) { return i < p.size() ? uint8_t(p.at(i)) : uint8_t(0); };
    const uint8_t type = byte(0);
    const int rec = byte(1);
    const int len = int(p.size());
    auto refuse = [](int reason) { return QByteArray(1, char(0xBE)) + char(reason); };
    auto reply = [](uint8_t code, const QByteArray &record) {
        return QByteArray(1, char(code)) + record.mid(1);
    };
    auto ack = [](uint8_t code, int number) {
        return QByteArray(1, char(code)) + char(number);
    };
    IrStore &s = m_store;

    if (type == 0x01) {
        const QString expected = m_options.password.isEmpty() ? s.systemPassword() : m_options.password;
        QByteArray packed(2, char(0xFF));
        for (int i = 0; i < expected.size() && i < 4; ++i) {
            const int d = expected.at(i).digitValue() & 0x0F;
            uint8_t b = uint8_t(packed[i / 2]);
            b = (i % 2 == 0) ? uint8_t((b & 0x0F) | (d << 4)) : uint8_t((b & 0xF0) | d);
            packed[i / 2] = char(b);
        }
        if (len != 6 || p.mid(4, 2) != packed)
            return refuse(1);
        m_loggedIn = true;
        QByteArray a(10, '\0');
        a[0] = char(0x81);
        a[1] = 0x01;
        a[2] = char(s.extensionsPresent & 0xFF);
        a[3] = char(s.extensionsPresent >> 8);
        a[4] = char(s.linesPresent);
        a[5] = char(s.doorphoneKind);
        a.replace(6, 2, digitsLowFirst(s.release, 2));
        return a;
    }
    if (type == 'A') { // the end of the session is never answered
        m_loggedIn = false;
        *silent = true;
        return {};
    }
    if (!m_loggedIn)
        return refuse(0);

    // Reported hardware in the system block, whatever was written there.
    auto withHardware = [&s] {
        s.system[6] = char(s.extensionsPresent & 0xFF);
        s.system[7] = char(s.extensionsPresent >> 8);
        s.system[8] = char(s.linesPresent);
        s.system[9] = char(s.doorphoneKind);
    };

    switch (type) {
    case 0x02:
        withHardware();
        return reply(0x82, s.system);
    case 0x03:
        if (rec < 1 || rec > 3) return refuse(2);
        return reply(0x83, s.lines[rec - 1]);
    case 0x04:
        if (rec < 1 || rec > 12) return refuse(2);
        return reply(0x84, s.extensions[rec - 1]);
    case 0x05:
        return reply(0x85, s.doorphone);
    case 0x06:
        if (rec > 8) return refuse(2);
        return reply(0x86, s.classes[rec]);
    case 0x07: {
        if (rec < 1 || rec > 11) return refuse(2);
        const QByteArray &l = s.lists[rec];
        QByteArray a;
        a.append(char(0x87));
        a.append(char(rec));
        a.append(l.mid(2, 2));
        for (int i = 0; i < 10; ++i) {
            const QByteArray slot = l.mid(4 + 14 * i, 14);
            for (int k = 0; k < maxNumberBytes(rec) && uint8_t(slot[k]) != 0xFF; ++k)
                a.append(slot[k]);
            a.append(char(0xFF));
        }
        return a;
    }
    case 0x08: {
        if (len != 4) return refuse(2);
        const int mask = byte(2);
        m_lastRelay = mask;
        const bool single = mask == 1 || mask == 2 || mask == 4 || mask == 8;
        QByteArray a = p;
        a[0] = char(0x88);
        a[3] = char(single ? 1 : 0);
        return a;
    }
    case 0x09:
        return reply(0x89, s.clock);
    case 'B':
        if (len != 80) return refuse(2);
        s.system = p;
        withHardware();
        return ack(0xB2, rec);
    case 'C':
        if (len != 10 || rec < 1 || rec > 3) return refuse(2);
        s.lines[rec - 1] = p;
        return ack(0xB3, rec);
    case 'D':
        if (len != 50 || rec < 1 || rec > 12) return refuse(2);
        s.extensions[rec - 1] = p;
        return ack(0xB4, rec);
    case 'E':
        if (len != 22) return refuse(2);
        s.doorphone = p;
        return ack(0xB5, rec);
    case 'F':
        if (len != 6 || rec > 8) return refuse(2);
        s.classes[rec] = p;
        return ack(0xB6, rec);
    case 'G': {
        if (len < 14 || rec < 1 || rec > 11) return refuse(2);
        QByteArray l(144, char(0xFF));
        l.replace(0, 4, p.left(4));
        int pos = 4;
        for (int i = 0; i < 10; ++i) {
            int k = 0;
            while (pos < len && uint8_t(p[pos]) != 0xFF) {
                if (k == maxNumberBytes(rec)) return refuse(2);
                l[4 + 14 * i + k++] = p[pos++];
            }
            if (pos >= len) return refuse(2);
            ++pos; // terminator
        }
        if (pos != len) return refuse(2);
        s.lists[rec] = l;
        return ack(0xB7, rec);
    }
    case 'I': {
        if (len != 8) return refuse(2);
        const int month = byte(3), day = byte(4), hour = byte(5), minute = byte(6);
        if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
            return refuse(2);
        s.clock = p;
        return ack(0xB9, rec);
    }
    case '1':
        return ack(0xD1, rec);
    case 'R':
        if (len != 2 || rec > 5) return refuse(2);
        m_resets.append(rec);
        if (rec == 0)
            s.factoryReset();
        else if (rec == 2)
            s.resetClasses();
        else if (rec == 4)
            s.resetLists({6, 7, 8});
        else if (rec == 5)
            s.resetLists({1, 9, 10, 11});
        return ack(0xD2, rec);
    default:
        return refuse(0);
    }
}

QByteArray IrExchange::encode(const QByteArray &payload)
{
    QByteArray wire;
    wire.append(char(STX));
    auto put = [&wire](uint8_t b) {
        if (special(b))
            wire.append(char(DLE));
        wire.append(char(b));
    };
    put(uint8_t(payload.size()));
    for (char c : payload)
        put(uint8_t(c));
    wire.append(char(ETX));
    uint8_t sum = 0;
    for (char c : wire)
        sum = uint8_t(sum + uint8_t(c));
    put(sum);
    return wire;
}

QByteArray IrExchange::frame(const QByteArray &payload, bool badSum)
{
    if (payload.isEmpty() || payload.size() > 255)
        return {};
    QByteArray wire = encode(payload);
    if (badSum) {
        // Replace SUM (and its escape) by a wrong value that needs no escape.
        const uint8_t sum = uint8_t(wire.back());
        wire.chop(uint8_t(wire[wire.size() - 2]) == DLE ? 2 : 1);
        uint8_t wrong = uint8_t(sum ^ 0x40);
        if (special(wrong))
            wrong ^= 0x80;
        wire.append(char(wrong));
    }
    ++m_framesSent;
    return wire;
}

void runIrExchange(int fd, const IrOptions &options, const std::atomic<bool> &stop)
{
    IrExchange exchange(fd, options);
    exchange.start();
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    exchange.stop();
}

} // namespace pabxsim::ir
