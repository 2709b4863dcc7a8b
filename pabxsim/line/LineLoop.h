#pragma once
// The exchange's end of a serial line on a descriptor (a pseudo-terminal's master), for
// every mode of the substitute exchange: a thread reads what the other side writes,
// hands it to the exchange as the line delivers it, and writes the answers back at the
// line rate, reading on while it writes, as a full-duplex line does. At a rate both
// directions are paced; at 0 neither is.
#include "pabxsim/line/ExchangeLine.h"
#include "pabxsim/line/RunDelay.h"
#include "platform/core/WakePipe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <utility>

namespace pabxsim {

// What plays the exchange on the line.
class LineExchange
{
public:
    // Bytes from the other side, as the line delivered them: the exchange's answer
    // (empty for none).
    virtual QByteArray Input(const QByteArray &bytes) = 0;
    // The exchange hangs up once what it wrote has gone (the close-after fault).
    virtual bool HangsUp() const { return false; }

protected:
    ~LineExchange() = default;
};

class LineLoop
{
public:
    // The exchange's output buffer: while this many bytes of its answers wait for the
    // other side, it takes no more questions (they wait on the other side, whose writes
    // then block as on a serial port with flow control). An answer is never cut, so
    // the backlog may pass the bound by the answers to what was taken last.
    static constexpr qsizetype kBacklog = 4096;
    // The exchange reads no further ahead than a receive buffer of this size: beyond
    // it the other side's bytes wait on the other side (paced, they are taken no
    // faster than the line carries them).
    static constexpr qsizetype kReceiveBuffer = 64;

    explicit LineLoop(int baud = 0);
    LineLoop(const LineLoop &) = delete;
    LineLoop &operator=(const LineLoop &) = delete;

    // False, with the reason, when the loop could not be set up.
    bool Ready(QString *error) const;

    enum class End { Stopped, HungUp, Failed };
    // Plays the exchange on fd, on the calling thread, until Stop, the exchange's
    // hang-up (once its last bytes are written) or a write the line refused.
    End Run(int fd, LineExchange &exchange);
    // From any thread: Run ends soon. Resume lets it run again (before it is started).
    void Stop();
    void Resume();
    // From any thread: bytes of the exchange's own (unasked frames), written after what
    // it writes now; DropSends forgets those not yet taken.
    void Send(const QByteArray &bytes);
    void DropSends();
    // From any thread: the exchange pauses for ms from now (busy with itself): it takes
    // nothing from the line, what comes waits there, and answers nothing new; then it
    // takes what waited, in order.
    void Pause(int ms);

    // The exchange takes what has arrived by now, and its answers go on the line from
    // the arrival of the question's last byte, or from takenFrom when that is later (the
    // end of a pause: what waited is answered at the line's pace from then); nothing
    // more is taken while the backlog is full. True once the exchange hangs up. (Run's
    // own step, on a test's clock in tests.)
    static bool HandOver(ExchangeLine &line, LineExchange &exchange, qint64 now, qint64 takenFrom = 0);
    // Bytes taken from the line and put on it since the loop was built.
    qint64 BytesIn() const { return m_bytesIn.load(); }
    qint64 BytesOut() const { return m_bytesOut.load(); }
    // Bytes waiting for the other side now, and the most that waited at once since the
    // loop was built (the exchange's own memory for a peer that stopped reading).
    qsizetype Backlog() const { return m_backlog.load(); }
    qsizetype PeakBacklog() const { return m_peakBacklog.load(); }
    // Sees every slice the moment it is written (on Run's thread; set before it runs).
    void SetWriteObserver(std::function<void(const QByteArray &slice, qint64 atMicros)> observer)
    {
        m_observer = std::move(observer);
    }
    // Test seam: the write that puts a slice on the line (default: the system's write,
    // with its errno); set before it runs.
    using WriteCall = std::function<ssize_t(int fd, const char *data, size_t size)>;
    WriteCall SetWriteCall(WriteCall call) { return std::exchange(m_write, std::move(call)); }
    // Test seam: how Run's thread reads its own counters, just before it may sleep and
    // right after it woke (default: the kernel's); set before it runs.
    enum class RunReading { BeforeSleep, AfterWake };
    using RunCounterReader = std::function<bool(RunReading, RunCounters *)>;
    RunCounterReader SetRunCounterReader(RunCounterReader reader)
    {
        return std::exchange(m_counterReader, std::move(reader));
    }
    // How late the exchange read, answered and wrote (benchmarks); off at first, and
    // what was kept is dropped when it is turned on or off.
    void SetRecordingLateness(bool on);
    LineLateness TakeLateness();

private:
    void runRequests(ExchangeLine &line);
    void noteBacklog(const ExchangeLine &line);
    // Writes the slices that are due, unless blocked (the line refused bytes and has
    // not yet said it takes them again); false when the line failed.
    bool writeDue(int fd, ExchangeLine &line, bool *blocked);
    void keepLateness(ExchangeLine &line);

    const int m_baud;
    platform::WakePipe m_wake;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_pausedUntil{0}; // NowMicros

    std::atomic<qint64> m_bytesIn{0};
    std::atomic<qint64> m_bytesOut{0};
    std::atomic<qsizetype> m_backlog{0};
    std::atomic<qsizetype> m_peakBacklog{0};
    std::mutex m_requestLock; // the bytes sent from other threads
    QList<QByteArray> m_sends;
    std::function<void(const QByteArray &, qint64)> m_observer;
    RunCounterReader m_counterReader;
    WriteCall m_write;
    std::atomic<bool> m_recording{false};
    std::mutex m_latenessLock;
    LineLateness m_lateness;
};

} // namespace pabxsim
