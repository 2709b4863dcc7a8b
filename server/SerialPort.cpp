#include "server/SerialPort.h"

#include <QChar>

#include <cstring>

namespace {
constexpr int kChunk = 2048;
constexpr int kWriteAttempts = 6;
constexpr int kWriteAttemptMs = 1000;

bool baudSupported(int baud)
{
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
        if (b == baud)
            return true;
    return false;
}
} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    CSerialPort::Close();
}

bool CSerialPort::Configure(int port, int baud, char parity, int dataBits, int stopBits, int lineControl)
{
    if (port < 1 || !baudSupported(baud) || QChar::toUpper(char16_t(parity)) != u'N' || dataBits != 8
        || stopBits != 1)
        return false;
    if (!IsOpen()) {
        m_portNumber = port;
        m_baud = baud;
        m_parity = 'N';
        m_dataBits = dataBits;
        m_stopBits = stopBits;
        m_lineControl = lineControl;
        return true;
    }
    const int oldPort = m_portNumber, oldBaud = m_baud, oldLine = m_lineControl;
    m_portNumber = port;
    m_baud = baud;
    m_lineControl = lineControl;
    if (Open())
        return true;
    m_portNumber = oldPort;
    m_baud = oldBaud;
    m_lineControl = oldLine;
    Open();
    return false;
}

bool CSerialPort::ApplySettings()
{
    // DTR and RTS always end up on; a pseudo-terminal has neither, which is no fault.
    m_port.setDtr(true);
    m_port.setRts(true);
    return true;
}

bool CSerialPort::Open()
{
    // This class's own close: a derived class closes its part before it opens.
    CSerialPort::Close();
    m_path = platform::serialPortPath(m_portNumber);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("COM%1 does not exist").arg(m_portNumber);
        return false;
    }
    if (IsLineEnded()) {
        m_error = QStringLiteral("%1 was a pseudo-terminal whose other end is gone").arg(m_path);
        return false;
    }
    if (!m_port.open(m_path, m_baud)) {
        m_error = m_port.lastError();
        return false;
    }
    if (!ApplySettings()) {
        m_port.close();
        return false;
    }
    m_port.purge();
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        m_pending.clear();
    }
    m_error.clear();
    m_pseudoTerminal = platform::SerialPort::isPseudoTerminal(m_path);
    m_lineLost = false;
    m_open = true;
    m_stopEvents = false;
    m_eventThread = std::thread([this] { eventLoop(); });
    return true;
}

void CSerialPort::stopEventThread()
{
    m_stopEvents = true;
    m_port.interrupt();
    if (m_eventThread.joinable()) {
        if (m_eventThread.get_id() == std::this_thread::get_id())
            m_eventThread.detach(); // closed from its own handler: it ends by itself
        else
            m_eventThread.join();
    }
}

void CSerialPort::Close()
{
    m_open = false;
    // A writer waiting for a line that takes nothing lets go before the port closes.
    m_port.interruptWrite();
    stopEventThread();
    std::lock_guard<std::mutex> w(m_writeLock);
    std::lock_guard<std::mutex> r(m_readLock);
    if (m_port.isOpen() && m_pseudoTerminal && m_lineLost) {
        std::lock_guard<std::mutex> lock(m_endedLock);
        if (!m_ended.contains(m_port.path()))
            m_ended.append(m_port.path());
    }
    m_port.close();
    m_pending.clear();
}

bool CSerialPort::IsLineEnded() const
{
    const QString path = m_port.isOpen() ? m_port.path() : platform::serialPortPath(m_portNumber);
    if (m_port.isOpen() && m_pseudoTerminal && m_lineLost)
        return true;
    std::lock_guard<std::mutex> lock(m_endedLock);
    return m_ended.contains(path);
}

void CSerialPort::Purge()
{
    std::lock_guard<std::mutex> r(m_readLock);
    m_pending.clear();
    if (IsOpen())
        m_port.purge();
}

void CSerialPort::PurgeInput()
{
    std::lock_guard<std::mutex> r(m_readLock);
    m_pending.clear();
    if (IsOpen())
        m_port.purgeInput();
}

int CSerialPort::Read(unsigned char *buffer, int size, bool *closed)
{
    if (closed)
        *closed = false;
    if (!buffer || size <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_readLock);
    if (!m_pending.isEmpty()) {
        const int n = int(qMin<qsizetype>(size, m_pending.size()));
        std::memcpy(buffer, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    if (!IsOpen())
        return 0;
    const QByteArray got = m_port.read(size, 0, closed);
    std::memcpy(buffer, got.constData(), size_t(got.size()));
    return int(got.size());
}

int CSerialPort::Write(const unsigned char *bytes, int count)
{
    if (!bytes || count <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_writeLock);
    int done = 0;
    for (int attempt = 0; attempt < kWriteAttempts && done < count && IsOpen(); ++attempt) {
        qsizetype n = 0;
        m_port.write(reinterpret_cast<const char *>(bytes) + done, count - done, kWriteAttemptMs, &n);
        done += int(n);
    }
    return done;
}

int CSerialPort::WriteNow(const unsigned char *bytes, int count)
{
    if (!bytes || count <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (!IsOpen())
        return 0;
    qsizetype n = 0;
    m_port.write(reinterpret_cast<const char *>(bytes), count, 0, &n);
    return int(n);
}

void CSerialPort::SetModemLineReader(ModemLineReader reader)
{
    std::lock_guard<std::mutex> lock(m_modemLock);
    m_modemReader = std::move(reader);
}

bool CSerialPort::ReadModemLines(unsigned *lines)
{
    {
        std::lock_guard<std::mutex> lock(m_modemLock);
        if (m_modemReader)
            return m_modemReader(lines);
    }
    return IsOpen() && m_port.modemLines(lines);
}

void CSerialPort::WakeEventThread()
{
    m_wakeRequested = true;
    m_port.interrupt();
}

void CSerialPort::eventLoop()
{
    m_eventThreadId = std::this_thread::get_id();
    unsigned lines = 0; // the handlers keep their own state, off at first
    while (!m_stopEvents) {
        bool closed = false;
        QByteArray chunk;
        if (m_eventThreadReads)
            chunk = m_port.read(kChunk, kEventPollMs, &closed);
        else
            closed = m_port.waitForHangup(kEventPollMs);
        if (m_stopEvents)
            break;
        if (!chunk.isEmpty()) {
            std::lock_guard<std::mutex> lock(m_readLock);
            m_pending.append(chunk);
        }
        const bool woken = m_wakeRequested.exchange(false);
        if (!chunk.isEmpty() || woken)
            OnRxChar();

        unsigned now = 0;
        if (ReadModemLines(&now)) {
            const unsigned changed = now ^ lines;
            lines = now;
            if (changed & platform::SerialPort::CTS)
                OnCts();
            if (changed & platform::SerialPort::DSR)
                OnDsr();
        }
        if (closed) {
            // The line is gone: no more input until the port is opened again.
            m_lineLost = true;
            OnError();
            break;
        }
    }
    m_eventThreadId = std::thread::id();
}
