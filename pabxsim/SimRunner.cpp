#include "pabxsim/SimRunner.h"

#include "pabxsim/line/RunDelay.h"
#include "pabxsim/line/WakeMargin.h"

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
    return LinePacer(baud).LineMicros(bytes);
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

void SimRunner::runRequests(ExchangeLine &line)
{
    QList<QByteArray> injected;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        injected.swap(m_injected);
    }
    for (const QByteArray &bytes : injected)
        line.Send(bytes, NowMicros());
}

void SimRunner::SetRecordingLateness(bool on)
{
    std::lock_guard<std::mutex> lock(m_latenessLock);
    m_recording = on;
    m_lateness = {};
}

LineLateness SimRunner::TakeLateness()
{
    std::lock_guard<std::mutex> lock(m_latenessLock);
    LineLateness taken;
    std::swap(taken, m_lateness);
    return taken;
}

void SimRunner::SetRecordingInput(bool on)
{
    std::lock_guard<std::mutex> lock(m_inputLock);
    m_recordingInput = on;
    m_input.clear();
}

QByteArray SimRunner::TakeInput()
{
    std::lock_guard<std::mutex> lock(m_inputLock);
    return std::exchange(m_input, {});
}

void SimRunner::keepLateness(ExchangeLine &line)
{
    const bool on = m_recording.load();
    if (on != line.IsRecording())
        line.SetRecording(on);
    if (!on)
        return;
    LineLateness got = line.TakeLateness();
    if (got.readDelays.empty() && got.slicesLate.empty() && got.answersLate.empty())
        return;
    std::lock_guard<std::mutex> lock(m_latenessLock);
    auto append = [](std::vector<qint64> &to, const std::vector<qint64> &from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    append(m_lateness.readDelays, got.readDelays);
    append(m_lateness.slicesLate, got.slicesLate);
    append(m_lateness.answersLate, got.answersLate);
    append(m_lateness.answersAt, got.answersAt);
    append(m_lateness.answerSpans, got.answerSpans);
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

bool SimRunner::writeDue(ExchangeLine &line, bool *blocked)
{
    *blocked = false;
    for (;;) {
        const qint64 now = NowMicros();
        const QByteArray slice = line.TakeDue(now);
        if (slice.isEmpty())
            return true;
        const ssize_t w = ::write(m_line.MasterFd(), slice.constData(), size_t(slice.size()));
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const qsizetype n = qMax<ssize_t>(w, 0);
        if (n > 0) {
            m_bytesOut += n;
            if (m_observer)
                m_observer(slice.left(n), now);
        }
        if (n < slice.size()) {
            // The server is not reading: the rest waits until the line takes it.
            line.Unsent(slice.mid(n));
            *blocked = true;
            return true;
        }
    }
}

void SimRunner::loop()
{
    // The waits are short (a slice is a millisecond of line time): without this the
    // kernel's default 50 us slack would add to every one of them.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A wake-up comes late on a busy machine, and a line is never late: sleep until
    // shortly before a slice is due, by as much as the wake-ups have lately been late,
    // then watch the clock.
    WakeMargin margin;
    constexpr qint64 kIdleMicros = 200'000;
    // Paced, the exchange takes the server's bytes no faster than the line carries
    // them: beyond a receive buffer of this size they wait on the server's side, whose
    // writes then block as on a serial port.
    constexpr qsizetype kReceiveBuffer = 64;
    ExchangeLine line(m_options.baud, m_options.paceInput);
    // Bytes read after a wait for a processor were written that much earlier, though
    // never before the exchange began to wait for them; only a wait that certainly lay
    // between the wake-up and the running again counts.
    const RunDelay runDelay;
    auto readCounters = [&](RunReading reading, RunCounters *out) {
        return m_counterReader ? m_counterReader(reading, out) : runDelay.Read(out);
    };
    bool closing = false;
    bool blocked = false;
    char buf[4096];
    while (!m_stop) {
        // Bytes from the server that have arrived: the exchange answers them.
        qint64 arrivedAt = 0;
        for (QByteArray got = line.TakeArrived(NowMicros(), &arrivedAt); !got.isEmpty() && !closing;
             got = line.TakeArrived(NowMicros(), &arrivedAt)) {
            {
                std::lock_guard<std::mutex> lock(m_inputLock);
                if (m_recordingInput)
                    m_input += got;
            }
            line.Answer(m_sim.Input(got), arrivedAt, NowMicros());
            closing = m_sim.LineClosed();
        }
        if (!writeDue(line, &blocked))
            break;
        keepLateness(line);
        if (closing && !line.HasPending()) {
            // Give the server its last bytes (a hang-up discards what it has not
            // read), then the line is gone.
            m_line.WaitUntilRead(1000);
            m_closed = true;
            m_lineUp = false;
            m_line.Close();
            break;
        }

        qint64 wait = kIdleMicros;
        const qint64 now = NowMicros();
        if (line.HasPending() && !blocked)
            wait = qMin(wait, line.NextDue() - now);
        if (line.Arriving() > 0)
            wait = qMin(wait, line.NextArrival() - now);
        wait = wait <= margin.Micros() ? 0 : wait - margin.Micros();
        const qsizetype room = m_options.paceInput ? kReceiveBuffer - line.Arriving() : qsizetype(sizeof buf);
        pollfd p[2] = {{m_line.MasterFd(), short(closing || room <= 0 ? 0 : POLLIN), 0}, {m_wake[0], POLLIN, 0}};
        if (blocked)
            p[0].events |= POLLOUT;
        const timespec timeout{time_t(wait / 1'000'000), long(wait % 1'000'000) * 1000};
        const qint64 waitFrom = NowMicros();
        // Only a wait that may sleep can end in a wait for a processor worth dating back.
        RunCounters before;
        const bool counted = wait > 0 && readCounters(RunReading::BeforeSleep, &before);
        const int ready = ::ppoll(p, 2, &timeout, nullptr);
        const qint64 wokeAt = NowMicros();
        RunCounters after;
        qint64 delay = -1;
        if (counted && ready > 0 && readCounters(RunReading::AfterWake, &after))
            delay = RunDelay::WaitAfterWakeUp(before, after);
        // Only when the server's bytes were what woke it: not the timeout, not a request
        // of this process (bytes arriving while it then waited for a processor would be
        // dated back to that earlier wake-up).
        if (delay >= 0 && (p[1].revents || wokeAt - delay >= waitFrom + wait))
            delay = -1;
        if (ready == 0 && wait > 0)
            margin.Woke(waitFrom + wait, wokeAt);
        if (ready <= 0)
            continue;
        if (p[1].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            if (m_stop)
                break;
            runRequests(line);
        }
        if ((p[0].revents & POLLOUT))
            blocked = false;
        if (!(p[0].revents & POLLIN))
            continue;
        const ssize_t n = ::read(m_line.MasterFd(), buf, size_t(qMin<qsizetype>(room, qsizetype(sizeof buf))));
        if (n <= 0)
            continue;
        m_bytesIn += n;
        const qint64 readAt = NowMicros();
        const qint64 writtenAt = delay >= 0 ? qMax(waitFrom, wokeAt - delay) : readAt;
        line.Received(QByteArray(buf, int(n)), writtenAt, readAt);
    }
}

} // namespace pabxsim
