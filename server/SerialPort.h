#pragma once
// The server's serial port: settings, open/close, reads that never block, writes with
// a bounded number of attempts, and an event thread that calls the handlers below.
#include "platform/core/SerialPort.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CSerialPort
{
public:
    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort &) = delete;
    CSerialPort &operator=(const CSerialPort &) = delete;

    // Only the framing the port can do is accepted: 8 data bits, no parity, 1 stop bit.
    // When the port is open the new settings are applied at once (reopening it); false
    // leaves the old settings.
    bool Configure(int port, int baud, char parity, int dataBits, int stopBits, int lineControl);
    virtual bool Open();
    virtual void Close();
    bool IsOpen() const { return m_open.load(); }
    // The other end hung up (a pulled cable, a pseudo-terminal closed): nothing more
    // arrives until the port is opened again.
    bool IsLineLost() const { return m_lineLost.load(); }
    // The port is a pseudo-terminal whose other end is gone: its path is never opened
    // again (the next pseudo-terminal to get its number is another program's).
    bool IsLineEnded() const;
    void Purge();
    // Discards what was received and not yet read; what is being sent goes on.
    void PurgeInput();
    // What the port holds now, up to size bytes; never waits. *closed: the line is gone.
    int Read(unsigned char *buffer, int size, bool *closed = nullptr);
    // Up to six attempts for the bytes still unwritten; returns the bytes written.
    int Write(const unsigned char *bytes, int count);
    // What the line takes at once, without waiting; returns the bytes written.
    int WriteNow(const unsigned char *bytes, int count);

    int GetPortNumber() const { return m_portNumber; }
    int GetBaudRate() const { return m_baud; }
    QString GetPortPath() const { return m_path; }
    QString GetLastError() const { return m_error; }

    // The modem lines (platform::SerialPort::ModemLine bits); false when the device has
    // none. Tests replace it, since a pseudo-terminal has no modem lines.
    using ModemLineReader = std::function<bool(unsigned *lines)>;
    void SetModemLineReader(ModemLineReader reader);
    // How often the event thread looks at the modem lines when nothing arrives.
    static constexpr int kEventPollMs = 50;

protected:
    // Called on the event thread.
    virtual void OnRxChar() {}
    virtual void OnTxEmpty() {}
    virtual void OnBreak() {}
    virtual void OnError() {}
    virtual void OnCts() {}
    virtual void OnDsr() {}
    virtual bool ApplySettings();

    bool ReadModemLines(unsigned *lines);
    // Whether the event thread reads what arrives (and calls OnRxChar for it), or only
    // watches the modem lines and the line's end while another thread reads; set
    // before Open.
    void SetEventThreadReads(bool reads) { m_eventThreadReads = reads; }
    // The open port's descriptor, for an event loop to watch (-1 when closed).
    int PortHandle() const { return m_port.handle(); }
    // Makes the event thread call OnRxChar once more, even when nothing arrived.
    void WakeEventThread();
    // Ends a write in progress at once, and every later one until the port is opened again.
    void InterruptWrites() { m_port.interruptWrite(); }
    bool OnEventThread() const { return std::this_thread::get_id() == m_eventThreadId.load(); }

private:
    void eventLoop();
    void stopEventThread();

    int m_portNumber = 1;
    int m_baud = 9600;
    char m_parity = 'N';
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_lineControl = 3;
    int m_readTimeout = 0;
    int m_writeTimeout = 0;
    QString m_path;
    QString m_error;

    platform::SerialPort m_port;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lineLost{false};
    std::atomic<bool> m_stopEvents{false};
    std::atomic<bool> m_wakeRequested{false};
    std::atomic<bool> m_eventThreadReads{true};
    std::atomic<std::thread::id> m_eventThreadId{};
    std::thread m_eventThread;
    std::mutex m_readLock;
    std::mutex m_writeLock;
    std::mutex m_modemLock;
    QByteArray m_pending; // bytes the event thread took while it waited; Read serves them first
    // Whether the open port is a pseudo-terminal; the ones whose other end went.
    bool m_pseudoTerminal = false;
    QStringList m_ended;
    mutable std::mutex m_endedLock;
    ModemLineReader m_modemReader;
};
