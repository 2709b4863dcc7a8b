#pragma once
// The infrared port (COM3 at 9600 baud 8N1) with its receive and transmit threads.
// Threads stop cooperatively: a flag, then a wake-up, then a join; never a kill.
// Whatever the user must see of a closing link is shown on the UI thread.
#include "handheld/IrFrame.h"
#include "handheld/PabxImage.h"
#include "platform/core/SerialPort.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CIrdaPort : public IrLink
{
public:
    static constexpr int kBaud = 9600;
    static constexpr int kHandheldPort = 3;

    // Constructed on the UI thread; registers itself as the engine's link.
    explicit CIrdaPort(PabxImage &engine);
    ~CIrdaPort() override;
    CIrdaPort(const CIrdaPort &) = delete;
    CIrdaPort &operator=(const CIrdaPort &) = delete;

    // COM port n through the platform's port list; false (port closed) on failure.
    bool Open(int port);
    bool OpenPath(const QString &devicePath);
    // Closes the device; true when there was nothing to close. The threads must be stopped.
    bool ClosePort();
    // Creates the transmit thread, then the receive thread, each only if it is not running.
    void StartThreads();
    void StopReceiveThread();
    void StopTransmitThread();
    // Stops both threads and closes the port (UI thread).
    void CloseLink();
    QString lastError() const { return m_error; }
    // Link threads still running (a thread that closed the link has posted its notice
    // to the UI thread before it leaves).
    int runningThreads() const { return m_running; }

    // IrLink
    bool isOpen() const override { return m_open; }
    bool txReady() const override { return m_txReady; }
    void signalTransmit() override;
    void closeFromPabx() override;

private:
    enum class CloseReason { LineError, ShortWrite, Disconnect, PabxClosed };

    void receiveMain();
    void transmitMain();
    void closeFromThread(CloseReason reason);
    void finishClose(CloseReason reason, int rxType, int rxReason, unsigned generation);
    void stopThread(std::thread &t, std::atomic<bool> &stop);

    PabxImage &m_engine;
    platform::SerialPort m_serial;
    ir::Deframer m_deframer; // receive thread
    std::thread m_rxThread;
    std::thread m_txThread;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_txReady{false};
    std::atomic<bool> m_stopRx{false};
    std::atomic<bool> m_stopTx{false};
    std::atomic<bool> m_closing{false};
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_running{0};
    std::mutex m_txMutex;
    std::condition_variable m_txWake;
    int m_txSignals = 0; // guarded by m_txMutex: a wake-up given early is never lost
    QObject m_ui;        // lives on the UI thread; closing work is queued to it
    QString m_error;
};
