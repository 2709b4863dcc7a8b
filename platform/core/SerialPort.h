#pragma once
// A serial port over termios: raw 8N1 at a baud rate, DTR/RTS, modem lines, and
// blocking reads with a time-out that another thread can interrupt.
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
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    int baud() const { return m_baud; }
    QString lastError() const { return m_error; }

    bool setDtr(bool on);
    bool setRts(bool on);
    // The modem lines that are set; false when the device has none (a pseudo-terminal).
    bool modemLines(unsigned *lines) const;

    // Writes all bytes (blocking); false on an error, a closed line, or a line that
    // takes nothing for timeoutMs. *written gets the count that went out.
    bool write(const QByteArray &bytes, int timeoutMs = 5000, qsizetype *written = nullptr);
    bool write(const char *bytes, qsizetype count, int timeoutMs, qsizetype *written);
    // Waits up to timeoutMs for bytes and returns what is there (up to maxBytes).
    // Returns an empty array on time-out or interrupt; sets *closed when the line is gone.
    QByteArray read(int maxBytes, int timeoutMs, bool *closed = nullptr);
    // Wakes a thread blocked in read(); safe from any thread. Close only after the
    // reading thread has left read(): close() is not safe against a concurrent read().
    void interrupt();
    // Discards what is queued in both directions.
    void purge();

private:
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    QString m_path;
    QString m_error;
    int m_baud = 0;
};

} // namespace platform
