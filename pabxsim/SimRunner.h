#pragma once
// Puts the substitute exchange on a pseudo-terminal: a thread reads what the server
// writes, lets the simulator answer and writes the answer back, paced at the line rate
// and reading on while it writes, as a full-duplex line does.
#include "pabxsim/line/ExchangeLine.h"
#include "pabxsim/line/LinePacer.h"
#include "pabxsim/line/RunDelay.h"
#include "pabxsim/PabxSimulator.h"
#include "pabxsim/ir/IrExchange.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <QList>
#include <thread>
#include <utility>

namespace pabxsim {

// Time the line needs for bytes at baud (start, 8 data and stop bit each).
qint64 PacingMicros(qsizetype bytes, int baud);

// The exchange's end of the cable: a pseudo-terminal whose other side (the slave path)
// the server opens like a serial port. The slave is held open too, so the line stays
// up while the server closes and reopens its side.
class PtyLine
{
public:
    ~PtyLine();
    bool Open(QString *error);
    void Close();
    bool IsOpen() const { return m_master >= 0; }
    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_slavePath; }
    // Makes path a symbolic link to the slave. An existing symbolic link is replaced;
    // any other file at path is left alone (false).
    bool MakeLink(const QString &path, QString *error);
    void RemoveLink();
    // Closes the line but leaves the link in place (dangling).
    void CloseKeepingLink();
    // Waits until the other side has read what was written to it.
    bool WaitUntilRead(int timeoutMs);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_link;
};

class SimRunner
{
public:
    explicit SimRunner(const SimOptions &options = {});
    ~SimRunner();

    bool Start(QString *error = nullptr);
    void Stop();
    QString SlavePath() const { return m_line.SlavePath(); }
    PabxSimulator &Simulator() { return m_sim; }
    // The line was closed by the close-after fault.
    bool LineClosed() const { return m_closed.load(); }
    // Writes bytes to the line from the runner's thread, after what it is writing now
    // (unasked frames: broadcasts of call records).
    void Inject(const QByteArray &bytes);
    // A call record broadcast to all configuration clients (and kept in the log).
    void BroadcastCallRecord(const SimCallRecord &record);
    // The cable is pulled: the pseudo-terminal is closed (the server's side hangs up).
    // The link path, when there is one, stays and dangles until the line returns.
    void DropLine();
    // The line returns as a new pseudo-terminal (the link path is pointed at it) and
    // the exchange starts again in the text phase. False when no line could be opened.
    bool ReturnLine(QString *error = nullptr);
    bool IsLineUp() const { return m_lineUp.load(); }
    // Bytes taken from the line and put on it since the start (what the wire carried).
    qint64 BytesIn() const { return m_bytesIn.load(); }
    qint64 BytesOut() const { return m_bytesOut.load(); }
    // Sees every slice the moment it is written to the line (tests check the timing;
    // on the runner's thread).
    void SetWriteObserver(std::function<void(const QByteArray &slice, qint64 atMicros)> observer)
    {
        m_observer = std::move(observer);
    }

    // Test seam: how the runner's thread reads its own counters, just before it may sleep
    // and right after it woke (default: the kernel's); set before Start.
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
    // What the exchange took from the line, as it took it (tests look for frames where
    // none belong); off at first, and what was kept is dropped when it is turned on.
    void SetRecordingInput(bool on);
    QByteArray TakeInput();

private:
    void loop();
    void runRequests(ExchangeLine &line);
    void wake();
    // Writes the slices that are due; false when the line failed.
    bool writeDue(ExchangeLine &line, bool *blocked);
    void keepLateness(ExchangeLine &line);

    SimOptions m_options;
    PabxSimulator m_sim;
    PtyLine m_line;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_lineUp{false};
    std::atomic<qint64> m_bytesIn{0};
    std::atomic<qint64> m_bytesOut{0};
    std::mutex m_requestLock; // the injected bytes
    std::mutex m_lineLock;    // dropping and returning the line
    QList<QByteArray> m_injected;
    std::thread m_thread;
    std::function<void(const QByteArray &, qint64)> m_observer;
    RunCounterReader m_counterReader;
    std::unique_ptr<ir::IrExchange> m_ir; // the infrared mode's exchange
    std::atomic<bool> m_recording{false};
    std::mutex m_latenessLock;
    LineLateness m_lateness;
    std::mutex m_inputLock;
    bool m_recordingInput = false;
    QByteArray m_input;
};

} // namespace pabxsim
