#pragma once
// Puts the substitute exchange on a pseudo-terminal: a thread reads what the server
// writes, lets the simulator answer and writes the answer back, paced at the line rate
// both ways and reading on while it writes, as a full-duplex line does (LineLoop).
#include "pabxsim/line/LineLoop.h"
#include "pabxsim/line/LinePacer.h"
#include "pabxsim/PabxSimulator.h"
#include "pabxsim/ir/IrExchange.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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

class SimRunner final : private LineExchange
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
    // The exchange is busy with itself for ms: it takes nothing from the line and
    // answers nothing new meanwhile, then takes what waited (LineLoop::Pause).
    void Pause(int ms) { m_loop.Pause(ms); }
    // Bytes taken from the line and put on it since the start (what the wire carried).
    qint64 BytesIn() const { return m_loop.BytesIn(); }
    qint64 BytesOut() const { return m_loop.BytesOut(); }
    // Bytes of answers waiting for the server now, and the most at once (the line's
    // backlog: bounded by LineLoop::kBacklog and the answers to what was taken last).
    qsizetype Backlog() const { return m_loop.Backlog(); }
    qsizetype PeakBacklog() const { return m_loop.PeakBacklog(); }
    // Sees every slice the moment it is written to the line (tests check the timing;
    // on the runner's thread).
    void SetWriteObserver(std::function<void(const QByteArray &slice, qint64 atMicros)> observer)
    {
        m_loop.SetWriteObserver(std::move(observer));
    }

    // Test seam: the write that puts the exchange's slices on the line; set before Start.
    LineLoop::WriteCall SetLineWriteCall(LineLoop::WriteCall call) { return m_loop.SetWriteCall(std::move(call)); }

    // Test seam: how the runner's thread reads its own counters, just before it may sleep
    // and right after it woke (default: the kernel's); set before Start.
    using RunReading = LineLoop::RunReading;
    using RunCounterReader = LineLoop::RunCounterReader;
    RunCounterReader SetRunCounterReader(RunCounterReader reader)
    {
        return m_loop.SetRunCounterReader(std::move(reader));
    }

    // How late the exchange read, answered and wrote (benchmarks); off at first, and
    // what was kept is dropped when it is turned on or off.
    void SetRecordingLateness(bool on) { m_loop.SetRecordingLateness(on); }
    LineLateness TakeLateness() { return m_loop.TakeLateness(); }
    // What the exchange took from the line, as it took it (tests look for frames where
    // none belong); off at first, and what was kept is dropped when it is turned on.
    void SetRecordingInput(bool on);
    QByteArray TakeInput();
    // The same, each piece with when the exchange took it (milliseconds of a steady clock).
    struct TakenPiece {
        qint64 atMs = 0;
        QByteArray bytes;
    };
    QList<TakenPiece> TakeInputPieces();

private:
    void run();
    // The framed mode's exchange on the line.
    QByteArray Input(const QByteArray &bytes) override;
    bool HangsUp() const override { return m_sim.LineClosed(); }

    SimOptions m_options;
    PabxSimulator m_sim;
    PtyLine m_line;
    LineLoop m_loop;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_lineUp{false};
    std::mutex m_lineLock; // dropping and returning the line
    std::thread m_thread;
    std::unique_ptr<ir::IrExchange> m_ir; // the infrared mode's exchange
    std::mutex m_inputLock;
    bool m_recordingInput = false;
    QList<TakenPiece> m_input;
};

} // namespace pabxsim
