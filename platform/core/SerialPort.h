#pragma once
// A serial port over termios: raw 8N1 at a baud rate, DTR/RTS, modem lines, and
// blocking reads and writes with time-outs that another thread can interrupt. A port
// is held exclusively while open: a second opener, in this program or another, is
// refused with "port busy".
#include "platform/core/WakePipe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace platform {

// Device path of COM port n (1-based): the n-th entry of VELDMARK_SERIAL_PORTS
// (colon-separated), or else of the serial devices present (/dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM*). Empty when there is no such port.
QString serialPortPath(int comNumber);
// All candidate ports in COM order.
QStringList serialPortPaths();

class SerialPort
{
public:
    enum ModemLine : unsigned { CTS = 1, DSR = 2, RING = 4, DCD = 8 };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    bool open(const QString &path, int baud);
    void close();
    // The text of the error a busy port gives (lastError()).
    static QString busyText();
    // Whether another opener holds the port at path (false when it is free or missing).
    static bool isHeldElsewhere(const QString &path);
    // Whether path itself (not a link to it) is a pseudo-terminal's far end: a number
    // the system gives the next pseudo-terminal once this one's other end is gone, so
    // it names no device.
    static bool isPseudoTerminal(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    int baud() const { return m_baud; }
    QString lastError() const { return m_error; }

    bool setDtr(bool on);
    bool setRts(bool on);
    // The modem lines that are set; false when the device has none (a pseudo-terminal).
    bool modemLines(unsigned *lines) const;

    // Writes all bytes (blocking); false on an error, a closed line, a line that takes
    // nothing for timeoutMs, or interruptWrite(). *written gets the count that went out.
    bool write(const QByteArray &bytes, int timeoutMs = 5000, qsizetype *written = nullptr);
    bool write(const char *bytes, qsizetype count, int timeoutMs, qsizetype *written);
    // Waits up to timeoutMs for bytes and returns what is there (up to maxBytes).
    // Returns an empty array on time-out or interrupt; sets *closed when the line is gone.
    QByteArray read(int maxBytes, int timeoutMs, bool *closed = nullptr);
    // Waits up to timeoutMs, taking nothing the line brings, for the line to go (true)
    // or for interrupt().
    bool waitForHangup(int timeoutMs);
    // Wakes a thread blocked in read() or waitForHangup(); safe from any thread. Close
    // only after that thread has left: close() is not safe against a concurrent read().
    void interrupt();
    // The open device's descriptor (-1 when closed), for an event loop to watch.
    int handle() const { return m_fd; }
    // Ends a write in progress, and every later one until the port is opened again.
    void interruptWrite();
    // Discards what is queued in both directions.
    void purge();
    // Discards what was received and not yet read.
    void purgeInput();

private:
    int m_fd = -1;
    WakePipe m_wake;
    WakePipe m_writeWake;
    std::atomic<bool> m_writeStopped{false};
    bool m_exclusive = false;
    QString m_path;
    QString m_error;
    int m_baud = 0;
};

} // namespace platform
