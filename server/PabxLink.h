#pragma once
// The PABX protocol on the serial port: a receiver with three modes, a transmit
// queue drained by its own thread, framing with CRC, and calls into the owner.
// Opened on a thread that runs an event loop, the port is read on that thread when it
// has bytes, so a frame reaches the owner in the same wake-up; the port's event thread
// then only watches the modem lines and the line's end, and keeps the pause after a
// frame with "700".
#include "server/PabxReceiver.h"
#include "server/SerialPacket.h"
#include "server/SerialPort.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <memory>

// What the link calls, always on the thread that owns the link (the UI thread), in the
// order the units were received.
class CPabxLinkOwner
{
public:
    virtual ~CPabxLinkOwner() = default;
    // One text line, one frame (kind, identity, payload) or one raw chunk; bytes[count] is 0.
    virtual void OnLinkData(const unsigned char *bytes, int count) = 0;
    // A frame that came while the exchange was asked into frames (RX_SWITCH).
    virtual void OnLinkFrame(const unsigned char *bytes, int count) { OnLinkData(bytes, count); }
    // line 0 CTS, 1 DSR; state 1 on, 0 off.
    virtual void OnModemLine(int line, int state) = 0;
    // The PABX lamps: a line or frame handed over, a frame or raw bytes queued.
    virtual void FlashPabxRxLamp() {}
    virtual void FlashPabxTxLamp() {}
};

class QSocketNotifier;

class CPabxLink : public QObject, public CSerialPort
{
    Q_OBJECT
public:
    enum ReceiveMode : int {
        RX_TEXT = CPabxReceiver::ModeText,
        RX_FRAMED = CPabxReceiver::ModeFramed,
        RX_RAW = CPabxReceiver::ModeRaw,
        RX_SWITCH = CPabxReceiver::ModeSwitch,
    };
    enum ModemLineId : int { LINE_CTS = 0, LINE_DSR = 1 };

    explicit CPabxLink(QObject *parent = nullptr);
    ~CPabxLink() override;

    void SetOwner(CPabxLinkOwner *owner) { m_owner = owner; }
    CPabxLinkOwner *GetOwner() const { return m_owner; }
    int SetMode(int mode);
    int GetMode() const;

    // Opens the port; when open, empties the queue and runs the send thread.
    bool Start();
    // Closes the port at once: a write in progress is cut short and what is still
    // queued is dropped, never written.
    void Stop();
    // Starts the line afresh without letting go of it: a line still up stays open and
    // what it received so far (in the driver, the receiver, or on its way to the owner)
    // is dropped; what is queued to send goes on. A line that hung up is opened again.
    bool Renew();
    // Waits up to ms until everything queued is on the line; false when time ran out.
    bool WaitUntilSent(int ms);

    // Frames contents (kind, identity, payload) and queues them; returns count, or 0
    // when the port is closed, the queue is full or the contents are refused (under
    // kind and identity, or 2048 bytes and more).
    int SendFrame(const unsigned char *bytes, int count);
    int SendFrame(const QByteArray &contents);
    // Queues raw bytes unframed; returns count, or 0 when the port is closed or the
    // queue is full.
    int SendRaw(const unsigned char *bytes, int count);
    int SendRaw(const QByteArray &bytes);
    // Drops what is queued, but the rest of a packet begun on the line: a frame is never
    // cut there.
    void FlushQueue();
    int QueuedPackets() const;
    // Every frame or raw packet queued is numbered, in order, from 1: the last one's
    // number (0: none yet).
    quint64 LastQueued() const;
    // Whether packet n was dropped before any byte of it was written (flushed from the
    // queue, or its write failed at once, as on a line that hung up): it never reached
    // the other end. One being written as the queue was flushed did, in part at least.
    // Known for the last kNeverWrittenRuns runs of such packets.
    bool NeverWritten(quint64 n) const;
    static constexpr int kNeverWrittenRuns = 64;

    // The queue holds at most a few seconds of line time; while it holds that much,
    // nothing more is queued.
    static constexpr int kQueueSeconds = 3;
    int QueueLimitBytes() const;
    int QueuedBytes() const;
    bool IsQueueFull() const;
    // Bytes the send thread handed to the port since the link was built.
    qint64 BytesWritten() const { return m_bytesWritten.load(); }

    // Test seam: how the receiver waits after a frame with "700" (default: a sleep
    // that a stop cuts short).
    using Sleeper = std::function<void(int ms)>;
    void SetSleeper(Sleeper sleeper);
    // Test seam: while held, the send thread takes nothing more from the queue, as when
    // it is slow to be scheduled (what the idle line takes at once still goes).
    void HoldSending(bool held);

    bool Open() override;
    void Close() override;

protected:
    void OnRxChar() override;
    void OnCts() override;
    void OnDsr() override;

private:
    struct Unit
    {
        QByteArray bytes;
        int mode = 0;
        unsigned generation = 0;
        bool switchFrame = false; // a frame received in RX_SWITCH (OnLinkFrame)
    };
    struct Queued {
        std::unique_ptr<CSerialPacket> packet;
        quint64 number = 0;
        bool started = false; // part of it is on the line already
    };
    void deliver(const unsigned char *data, int count);
    void handOver(const Unit &unit);
    // On the owner's thread: reads what the port holds and hands it over.
    void readOnOwner();
    void resumeAfterPause();
    void stopOwnerReading();
    void modemChanged(int line, int state);
    void sendLoop();
    void stopSendThread();
    bool queue(std::unique_ptr<CSerialPacket> packet);
    // Packets first..last were dropped unwritten (m_queueLock held).
    void neverWritten(quint64 first, quint64 last);
    // Empties the queue; keepStarted: but for the rest of a packet begun on the line.
    void dropQueue(bool keepStarted);
    void sleepFor(int ms);

    CPabxLinkOwner *m_owner = nullptr;

    mutable std::mutex m_rxLock; // receiver and its unread bytes
    CPabxReceiver m_receiver;
    QByteArray m_unread;
    std::atomic<bool> m_awaitingOwner{false}; // a text line is with the owner
    std::atomic<unsigned> m_generation{0};    // units of an earlier run are not delivered
    // Reading on the owner's thread: its watch on the port, the units read and not yet
    // handed over, and the pause after a frame with "700".
    std::atomic<bool> m_ownerReads{false};
    QPointer<QSocketNotifier> m_notifier;
    bool m_collecting = false;
    QList<Unit> m_handing;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_pauseRequested{false};
    int m_cts = 0;
    int m_dsr = 0;

    mutable std::mutex m_queueLock;
    std::condition_variable m_queueEvent;
    std::deque<Queued> m_queue;
    int m_queuedBytes = 0;
    quint64 m_lastQueued = 0;
    // Runs of packets dropped unwritten (first, last), oldest first.
    std::deque<std::pair<quint64, quint64>> m_neverWritten;
    bool m_writing = false; // a packet is being written (by the send thread or at once)
    bool m_stopSend = false;
    bool m_sendHeld = false; // HoldSending
    std::thread m_sendThread;
    std::atomic<qint64> m_bytesWritten{0};

    std::mutex m_sleepLock;
    std::condition_variable m_sleepCv;
    std::atomic<bool> m_stopping{false};
    Sleeper m_sleeper;
};
