#include "pabxsim/SimRunner.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace pabxsim {

qint64 PacingMicros(qsizetype bytes, int baud)
{
    if (baud <= 0 || bytes <= 0)
        return 0;
    return qint64(bytes) * 10 * 1000000 / baud;
}

PtyLine::~PtyLine()
{
    Close();
}

bool PtyLine::Open(QString *error)
{
    Close();
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        Close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    // Raw from the start: no echo or line editing by the terminal layer before the
    // server has set the line up.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    return true;
}

bool PtyLine::WaitUntilRead(int timeoutMs)
{
    // Written bytes reach the other side's queue a moment later: first see them arrive
    // (or give them a short while), then wait until they were read.
    auto pending = [this] {
        int n = 0;
        return ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : 0;
    };
    int waited = 0;
    for (; m_slave >= 0 && waited < 200 && pending() == 0; waited += 5)
        ::usleep(5000);
    for (; m_slave >= 0 && waited < timeoutMs; waited += 5) {
        if (pending() == 0)
            return true;
        ::usleep(5000);
    }
    return false;
}

void PtyLine::Close()
{
    RemoveLink();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

bool PtyLine::MakeLink(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            if (error)
                *error = QStringLiteral("%1 exists and is not a symbolic link").arg(path);
            return false;
        }
        QFile::remove(path);
    }
    if (::symlink(QFile::encodeName(m_slavePath).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_link = path;
    return true;
}

void PtyLine::CloseKeepingLink()
{
    const QString link = m_link;
    m_link.clear();
    Close();
    m_link = link; // removed by the next Close, replaced by the next MakeLink
}

void PtyLine::RemoveLink()
{
    if (!m_link.isEmpty() && QFileInfo(m_link).isSymLink())
        QFile::remove(m_link);
    m_link.clear();
}

SimRunner::SimRunner(const SimOptions &options) : m_options(options), m_sim(options)
{
}

SimRunner::~SimRunner()
{
    Stop();
}

bool SimRunner::Start(QString *error)
{
    Stop();
    if (!m_line.Open(error))
        return false;
    if (!m_options.linkPath.isEmpty() && !m_line.MakeLink(m_options.linkPath, error)) {
        m_line.Close();
        return false;
    }
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        m_line.Close();
        return false;
    }
    m_stop = false;
    m_closed = false;
    m_lineUp = true;
    if (m_options.mode == QLatin1String("ir")) {
        ir::IrOptions irOptions;
        irOptions.password = m_options.irPassword;
        irOptions.pacedBaud = m_options.baud;
        m_ir = std::make_unique<ir::IrExchange>(m_line.MasterFd(), irOptions);
        m_ir->start();
        return true;
    }
    m_thread = std::thread([this] { loop(); });
    return true;
}

void SimRunner::wake()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void SimRunner::Inject(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_injected.append(bytes);
    }
    wake();
}

void SimRunner::BroadcastCallRecord(const SimCallRecord &record)
{
    Inject(m_sim.BroadcastCallRecord(record));
}

void SimRunner::DropLine()
{
    // The runner's thread may be writing: stop it, close, and start it again.
    std::lock_guard<std::mutex> lineLock(m_lineLock);
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    // The link stays, pointing nowhere, as the device name of a pulled adapter would.
    m_line.CloseKeepingLink();
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_injected.clear();
    }
    m_lineUp = false;
}

bool SimRunner::ReturnLine(QString *error)
{
    std::lock_guard<std::mutex> lineLock(m_lineLock);
    if (m_lineUp)
        return true;
    if (m_thread.joinable())
        m_thread.join();
    if (!m_line.Open(error))
        return false;
    if (!m_options.linkPath.isEmpty() && !m_line.MakeLink(m_options.linkPath, error)) {
        m_line.Close();
        return false;
    }
    m_sim.Restart();
    char drain[64];
    while (m_wake[0] >= 0 && ::read(m_wake[0], drain, sizeof drain) > 0) {
    }
    m_stop = false;
    m_closed = false;
    m_lineUp = true;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void SimRunner::runRequests()
{
    QList<QByteArray> out;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        out.swap(m_injected);
    }
    for (const QByteArray &bytes : out)
        writeOut(bytes);
}

void SimRunner::Stop()
{
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ir) {
        m_ir->stop();
        m_ir.reset();
    }
    for (int &w : m_wake) {
        if (w >= 0)
            ::close(w);
        w = -1;
    }
    m_line.Close();
}

bool SimRunner::writeOut(const QByteArray &bytes)
{
    // Paced in slices of about 10 ms of line time.
    const qsizetype slice = m_options.baud > 0 ? qMax<qsizetype>(1, m_options.baud / 1000) : bytes.size();
    for (qsizetype at = 0; at < bytes.size() && !m_stop;) {
        const qsizetype n = qMin(slice, bytes.size() - at);
        qsizetype done = 0;
        while (done < n && !m_stop) {
            const ssize_t w = ::write(m_line.MasterFd(), bytes.constData() + at + done, size_t(n - done));
            if (w > 0) {
                done += w;
                m_bytesOut += w;
            } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{m_line.MasterFd(), POLLOUT, 0};
                if (::poll(&p, 1, 1000) == 0)
                    return false; // the server stopped reading
            } else {
                return false;
            }
        }
        at += n;
        pace(PacingMicros(n, m_options.baud));
    }
    return true;
}

void SimRunner::pace(qint64 micros)
{
    if (micros <= 0)
        return;
    if (m_sleeper) {
        m_sleeper(micros);
        return;
    }
    // A sleep on a busy machine wakes tens of microseconds late, and a line is never
    // late: sleep most of the line time, wait out the last stretch.
    using Clock = std::chrono::steady_clock;
    constexpr qint64 kWaitOutMicros = 200;
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(micros);
    if (micros > kWaitOutMicros)
        std::this_thread::sleep_until(until - std::chrono::microseconds(kWaitOutMicros));
    while (Clock::now() < until && !m_stop)
        std::this_thread::yield();
}

void SimRunner::loop()
{
    // Pacing sleeps are short (a frame is about a millisecond of line time): without
    // this the kernel's default 50 us slack would add to every one of them.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    char buf[4096];
    while (!m_stop) {
        pollfd p[2] = {{m_line.MasterFd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, 200) <= 0)
            continue;
        if (p[1].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            if (m_stop)
                break;
            runRequests();
            continue;
        }
        if (!(p[0].revents & POLLIN))
            continue;
        const ssize_t n = ::read(m_line.MasterFd(), buf, sizeof buf);
        if (n <= 0)
            continue;
        m_bytesIn += n;
        if (m_options.paceInput) {
            // A real line delivers these bytes over their wire time.
            pace(PacingMicros(n, m_options.baud));
        }
        const QByteArray out = m_sim.Input(QByteArray(buf, int(n)));
        if (!out.isEmpty())
            writeOut(out);
        if (m_sim.LineClosed()) {
            // Give the server its last bytes (a hang-up discards what it has not
            // read), then the line is gone.
            m_line.WaitUntilRead(1000);
            m_closed = true;
            m_lineUp = false;
            m_line.Close();
            break;
        }
    }
}

} // namespace pabxsim
