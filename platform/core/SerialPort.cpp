/*
 * Lists serial devices and drives one as a raw, non-blocking line with eight data bits, no parity
 * and one stop bit. open() locks the port, configures it and readies two wake channels; read(),
 * write() and waitForHangup() then wait in poll() on the port together with one of those channels,
 * so a wait can be ended early. interrupt() wakes the reading side and leaves the port usable,
 * while interruptWrite() refuses further writes until the next successful open(). A failed open()
 * leaves the object closed.
 */
#include "platform/core/SerialPort.h"

#include <QDir>
#include <algorithm>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

QStringList serialPortPaths()
{
    // A colon-separated list in the environment replaces the scan of /dev entirely, and its order
    // is kept.
    const QString env = qEnvironmentVariable("VELDMARK_SERIAL_PORTS");
    if (!env.isEmpty())
        return env.split(':', Qt::SkipEmptyParts);
    QStringList out;
    const QDir dev(QStringLiteral("/dev"));
    for (const char *pattern : {"ttyS*", "ttyUSB*", "ttyACM*"}) {
        // Device nodes are listed by QDir only with the System filter.
        QStringList names = dev.entryList({QString::fromLatin1(pattern)}, QDir::System);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            if (a.size() != b.size())
                return a.size() < b.size(); // ttyS2 before ttyS10
            return a < b;
        });
        for (const QString &n : names)
            out.append("/dev/" + n);
    }
    return out;
}

QString serialPortPath(int comNumber)
{
    // The number is a 1-based position in the present list, not the digits of a device name: with
    // only ttyS0 and ttyUSB0 there, 2 gives /dev/ttyUSB0. A device that comes or goes can
    // therefore shift the numbers after it.
    const QStringList all = serialPortPaths();
    if (comNumber < 1 || comNumber > all.size())
        return {};
    return all.at(comNumber - 1);
}

namespace {
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // Zero marks an unsupported rate, which open() refuses before it touches the device.
    default: return 0;
    }
}
} // namespace

bool SerialPort::isPseudoTerminal(const QString &path)
{
    struct stat st {};
    // lstat() does not follow links, so a symbolic link to a pseudo-terminal answers false.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // The pseudo-terminals' far ends (Unix 98: majors 136 to 143).
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const QString &path, int baud)
{
    close();
    const speed_t speed = speedOf(baud);
    if (!speed) {
        m_error = QStringLiteral("unsupported baud rate %1").arg(baud);
        return false;
    }
    const QByteArray p = QFile::encodeName(path);
    // Non-blocking mode keeps open() from waiting for a carrier and lets write() get EAGAIN
    // instead of hanging; O_NOCTTY keeps the port from becoming the program's controlling
    // terminal.
    m_fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno == EBUSY ? busyText() : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // One program on the line at a time: the advisory lock that careful openers ask
    // for, and the terminal's exclusive mode, which refuses any further open.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno == EWOULDBLOCK ? busyText() : QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    // CLOCAL ignores the modem's carrier line, so a cable without it still works; CREAD turns the
    // receiver on.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once with whatever has arrived; the waiting is left to
    // poll().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    if (!m_wake.open(&m_error) || !m_writeWake.open(&m_error)) {
        close();
        return false;
    }
    // Taken last, so no failure above has to undo it. Its own failure is tolerated, as the lock is
    // already held; the flag tells close() whether there is a mode to give up.
    m_exclusive = ::ioctl(m_fd, TIOCEXCL) == 0;
    m_writeStopped = false;
    m_path = path;
    m_baud = baud;
    m_error.clear();
    return true;
}

void SerialPort::close()
{
    if (m_fd >= 0) {
        // The exclusive mode outlives this descriptor while others hold the terminal
        // open (the far end of a pseudo-terminal does): give it up first.
        if (m_exclusive)
            ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_wake.close();
    m_writeWake.close();
    m_fd = -1;
    m_exclusive = false;
}

QString SerialPort::busyText()
{
    return QStringLiteral("port busy");
}

// Tries to open and lock the port, then closes it, which drops the lock again. The lock belongs to
// one opening, so a port held by another SerialPort in this same process counts as held too.
// Failures other than a busy port, such as a missing device, answer false.
bool SerialPort::isHeldElsewhere(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

static bool setModemBit(int fd, int bit, bool on)
{
    if (fd < 0)
        return false;
    // These requests set or clear just the given bit, so changing DTR leaves RTS as it was.
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool SerialPort::setDtr(bool on)
{
    return setModemBit(m_fd, TIOCM_DTR, on);
}

bool SerialPort::setRts(bool on)
{
    return setModemBit(m_fd, TIOCM_RTS, on);
}

bool SerialPort::modemLines(unsigned *lines) const
{
    int bits = 0;
    if (m_fd < 0 || ::ioctl(m_fd, TIOCMGET, &bits) != 0)
        return false;
    unsigned out = 0;
    if (bits & TIOCM_CTS) out |= CTS;
    if (bits & TIOCM_DSR) out |= DSR;
    if (bits & TIOCM_RNG) out |= RING;
    if (bits & TIOCM_CAR) out |= DCD;
    if (lines)
        *lines = out;
    return true;
}

bool SerialPort::write(const QByteArray &bytes, int timeoutMs, qsizetype *written)
{
    return write(bytes.constData(), bytes.size(), timeoutMs, written);
}

// Loops until all bytes are accepted, as the driver may take only part of them: of 100 bytes it
// may take 60, and the next turn offers the other 40. On failure *written tells how many went out.
// The timeout limits each wait for room, not the whole call, so a slow line that keeps moving may
// take longer in total.
bool SerialPort::write(const char *bytes, qsizetype count, int timeoutMs, qsizetype *written)
{
    qsizetype done = 0;
    bool ok = true;
    while (done < count) {
        if (m_fd < 0 || m_writeStopped) {
            m_error = m_fd < 0 ? QStringLiteral("port closed") : QStringLiteral("write interrupted");
            ok = false;
            break;
        }
        const ssize_t n = ::write(m_fd, bytes + done, size_t(count - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // A line that takes nothing (a peer that stopped reading) must not hold
            // the writer for ever.
            pollfd pfd[2] = {{m_fd, POLLOUT, 0}, {m_writeWake.readFd(), POLLIN, 0}};
            const int rc = ::poll(pfd, 2, timeoutMs);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc <= 0) {
                m_error = rc == 0 ? QStringLiteral("write timed out") : QString::fromLocal8Bit(std::strerror(errno));
                ok = false;
                break;
            }
            if (m_writeStopped)
                continue; // reported at the top of the loop
            if (pfd[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                ok = false;
                break;
            }
            continue;
        }
        m_error = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing written");
        ok = false;
        break;
    }
    if (written)
        *written = done;
    return ok;
}

// An empty result can mean a timeout, an interrupt() or a lost line; only *closed tells the last
// one apart.
QByteArray SerialPort::read(int maxBytes, int timeoutMs, bool *closed)
{
    if (closed)
        *closed = false;
    if (m_fd < 0) {
        if (closed)
            *closed = true;
        return {};
    }
    if (maxBytes <= 0)
        return {};
    pollfd pfd[2] = {{m_fd, POLLIN, 0}, {m_wake.readFd(), POLLIN, 0}};
    const int rc = ::poll(pfd, 2, timeoutMs);
    if (rc <= 0)
        return {};
    // Emptied here, or the wake-up would end the next wait as well.
    if (pfd[1].revents & POLLIN)
        m_wake.drain();
    // Input is tried before the hangup flags, so bytes that arrived before the far end closed are
    // still delivered.
    if (pfd[0].revents & POLLIN) {
        QByteArray buf(maxBytes, Qt::Uninitialized);
        const ssize_t n = ::read(m_fd, buf.data(), size_t(maxBytes));
        if (n > 0) {
            buf.truncate(n);
            return buf;
        }
        // After poll() reported input, zero bytes mean the end of the line; EAGAIN and EINTR are
        // passing conditions and leave it open.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (closed)
                *closed = true;
        }
        return {};
    }
    // A pseudo-terminal whose other side closed reports POLLHUP (Linux: EIO on read).
    if (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        if (closed)
            *closed = true;
        if (timeoutMs > 0)
            ::usleep(1000); // a hung-up pty polls ready at once; don't spin
    }
    return {};
}

bool SerialPort::waitForHangup(int timeoutMs)
{
    if (m_fd < 0)
        return true;
    // No POLLIN: bytes that arrive are left for whoever reads them.
    pollfd pfd[2] = {{m_fd, 0, 0}, {m_wake.readFd(), POLLIN, 0}};
    if (::poll(pfd, 2, timeoutMs) <= 0)
        return false;
    if (pfd[1].revents & POLLIN)
        m_wake.drain();
    return (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::interrupt()
{
    m_wake.wake();
}

void SerialPort::interruptWrite()
{
    // The flag is set before the wake-up, so a writer roused from poll() finds it and stops.
    m_writeStopped = true;
    m_writeWake.wake();
}

void SerialPort::purge()
{
    // Discards both input not yet read and output not yet sent.
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
}

void SerialPort::purgeInput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

} // namespace platform
