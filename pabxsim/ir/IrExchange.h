#pragma once
// The exchange's side of the handheld's infrared protocol, on any open descriptor
// (a pseudo-terminal master, a serial port): login, block reads and writes held in
// the exchange's own store, resets, relay test, keep-alive, refusals and the end of
// the session; paced at the line rate both ways when asked (LineLoop), with faults for
// tests.
#include "pabxsim/line/LineLoop.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pabxsim::ir {

// The exchange's programming, block by block, each record with its letter and number.
struct IrStore {
    IrStore(); // factory values
    void factoryReset();            // every block, hardware kept
    void resetClasses();
    void resetLists(std::initializer_list<int> lists);

    // Hardware the exchange reports at login and in the system block.
    uint16_t extensionsPresent = 0x00FF; // extensions 41..48
    uint8_t linesPresent = 0x03;         // lines 1 and 2
    uint8_t doorphoneKind = 1;           // "4+N"
    QString release = QStringLiteral("0120");

    QByteArray system;                  // 80 bytes, 'B'
    std::array<QByteArray, 3> lines;    // 10 bytes, 'C', 1..3
    std::array<QByteArray, 12> extensions; // 50 bytes, 'D', 1..12
    QByteArray doorphone;               // 22 bytes, 'E'
    std::array<QByteArray, 9> classes;  // 6 bytes, 'F', 0..8
    std::array<QByteArray, 12> lists;   // 144 bytes, 'G', 0..11
    QByteArray clock;                   // 8 bytes, 'I'

    // Digits of the system password (block B bytes 2..3).
    QString systemPassword() const;
};

struct IrFaults {
    int silentRequests = 0;  // the next n requests get no answer
    int badSumAnswers = 0;   // the next n answers carry a wrong SUM
    int refusals = 0;        // the next n requests are refused (0xBE) ...
    int refusalReason = 0;   // ... with this reason: 0 generic, 1 password, 2 data
    uint8_t onlyType = 0;    // faults apply only to requests of this first byte (0: any)
};

struct IrOptions {
    // Login password, 4 digits; empty: the system password held in the store.
    QString password;
    // The line's rate (9600 for the infrared port): requests are taken and answers sent
    // no faster than it carries them; 0 unpaced.
    int baud = 0;
};

class IrExchange final : public LineExchange
{
public:
    // fd stays the caller's: it is neither closed nor reconfigured here.
    explicit IrExchange(int fd, IrOptions options = {});
    ~IrExchange();
    IrExchange(const IrExchange &) = delete;
    IrExchange &operator=(const IrExchange &) = delete;

    void start();
    void stop(); // cooperative: wakes the worker and joins it

    IrStore store() const;
    void setStore(const IrStore &store);
    void setFaults(const IrFaults &faults);
    // The exchange ends the session on its own (frame 0xB1).
    void closeSession();

    bool loggedIn() const { return m_loggedIn; }
    // Requests handled (answered, refused or left silent) and frames sent.
    unsigned requestsHandled() const { return m_requestsHandled; }
    unsigned framesSent() const { return m_framesSent; }
    unsigned badFrames() const { return m_badFrames; }
    int lastRelayMask() const { return m_lastRelay; }
    QList<int> resets() const;

    // Frame codec of the exchange side, exposed for tests.
    static QByteArray encode(const QByteArray &payload);

    // The handheld's bytes as the line delivered them: the frames that answer them
    // (the line's loop, or a test on its own clock).
    QByteArray Input(const QByteArray &bytes) override;

private:
    void feed(uint8_t byte);
    void handle(const QByteArray &payload);
    QByteArray answer(const QByteArray &p, bool *silent);
    // The frame on the wire, counted as sent; empty for a payload too long.
    QByteArray frame(const QByteArray &payload, bool badSum = false);

    int m_fd;
    IrOptions m_options;
    LineLoop m_loop;
    std::thread m_thread;
    QByteArray m_answer; // what the bytes being fed are answered with

    mutable std::mutex m_mutex; // store, faults, reset log
    IrStore m_store;
    IrFaults m_faults;
    QList<int> m_resets;

    // Receiver state (worker thread).
    enum class Rx { Idle, Len, Payload, End, Sum } m_rx = Rx::Idle;
    bool m_escaped = false;
    uint8_t m_sum = 0;
    int m_len = 0;
    QByteArray m_payload;

    std::atomic<bool> m_loggedIn{false};
    std::atomic<unsigned> m_requestsHandled{0};
    std::atomic<unsigned> m_framesSent{0};
    std::atomic<unsigned> m_badFrames{0};
    std::atomic<int> m_lastRelay{0};
};

// For the pabxsim program: plays the exchange on fd until stop becomes true.
void runIrExchange(int fd, const IrOptions &options, const std::atomic<bool> &stop);

} // namespace pabxsim::ir
