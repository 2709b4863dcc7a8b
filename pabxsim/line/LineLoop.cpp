#include "pabxsim/line/LineLoop.h"

#include "pabxsim/line/WakeMargin.h"

#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pabxsim {

namespace {

// Whether the other side's bytes alone ended a wait (ppoll's events for the line and
// for the wake pipe; timedOut: the wake-up, less the wait for a processor after it,
// came at or after the time-out). Only then did they come while the thread slept: after
// a time-out, a request of this process or the line taking bytes again, they may have
// come while it waited for the processor.
bool WokenByBytesAlone(short lineEvents, short wakeEvents, bool timedOut)
{
    return lineEvents == POLLIN && wakeEvents == 0 && !timedOut;
}

} // namespace

LineLoop::LineLoop(int baud) : m_baud(baud > 0 ? baud : 0)
{
    m_wake.open(&m_error);
}

bool LineLoop::Ready(QString *error) const
{
    if (m_wake.isOpen())
        return true;
    if (error)
        *error = m_error;
    return false;
}

void LineLoop::Stop()
{
    m_stop = true;
    m_wake.wake();
}

void LineLoop::Resume()
{
    m_wake.drain();
    m_stop = false;
}

void LineLoop::Send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_sends.append(bytes);
    }
    m_wake.wake();
}

void LineLoop::Pause(int ms)
{
    m_pausedUntil = NowMicros() + qint64(qMax(0, ms)) * 1000;
    m_wake.wake();
}

void LineLoop::DropSends()
{
    std::lock_guard<std::mutex> lock(m_requestLock);
    m_sends.clear();
}

void LineLoop::runRequests(ExchangeLine &line)
{
    // The exchange's own frames wait with it while its output buffer is full.
    std::lock_guard<std::mutex> lock(m_requestLock);
    while (!m_sends.isEmpty() && line.Backlog() < kBacklog)
        line.Send(m_sends.takeFirst(), NowMicros());
}

bool LineLoop::HandOver(ExchangeLine &line, LineExchange &exchange, qint64 now, qint64 takenFrom)
{
    qint64 arrivedAt = 0;
    while (line.Backlog() < kBacklog) {
        const QByteArray got = line.TakeArrived(now, &arrivedAt);
        if (got.isEmpty())
            break;
        line.Answer(exchange.Input(got), qMax(arrivedAt, takenFrom), now);
        if (exchange.HangsUp())
            return true;
    }
    return false;
}

void LineLoop::noteBacklog(const ExchangeLine &line)
{
    m_backlog = line.Backlog();
    if (line.Backlog() > m_peakBacklog.load())
        m_peakBacklog = line.Backlog();
}

void LineLoop::SetRecordingLateness(bool on)
{
    std::lock_guard<std::mutex> lock(m_latenessLock);
    m_recording = on;
    m_lateness = {};
}

LineLateness LineLoop::TakeLateness()
{
    std::lock_guard<std::mutex> lock(m_latenessLock);
    LineLateness taken;
    std::swap(taken, m_lateness);
    return taken;
}

void LineLoop::keepLateness(ExchangeLine &line)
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

bool LineLoop::writeDue(int fd, ExchangeLine &line, bool *blocked)
{
    // Until the line takes bytes again (the other side reads): from then on what waits
    // goes at the line's rate.
    if (*blocked)
        return true;
    for (;;) {
        const qint64 now = NowMicros();
        const QByteArray slice = line.TakeDue(now);
        if (slice.isEmpty())
            return true;
        const ssize_t w = m_write ? m_write(fd, slice.constData(), size_t(slice.size()))
                                  : ::write(fd, slice.constData(), size_t(slice.size()));
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const qsizetype n = qMax<ssize_t>(w, 0);
        if (n > 0) {
            m_bytesOut += n;
            if (m_observer)
                m_observer(slice.left(n), now);
        }
        if (n < slice.size()) {
            // The other side is not reading: the rest waits until the line takes it.
            line.Unsent(slice.mid(n));
            *blocked = true;
            return true;
        }
    }
}

LineLoop::End LineLoop::Run(int fd, LineExchange &exchange)
{
    // The waits are short (a slice is a millisecond of line time): without this the
    // kernel's default 50 us slack would add to every one of them.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A wake-up comes late on a busy machine, and a line is never late: sleep until
    // shortly before a slice is due, by as much as the wake-ups have lately been late,
    // then watch the clock.
    WakeMargin margin;
    constexpr qint64 kIdleMicros = 200'000;
    ExchangeLine line(m_baud);
    // The byte that woke the thread, read after a wait for a processor, was written that
    // much earlier, though never before the exchange began to wait for it; only a wait
    // that certainly lay between the wake-up and the running again counts.
    const RunDelay runDelay;
    auto readCounters = [&](RunReading reading, RunCounters *out) {
        return m_counterReader ? m_counterReader(reading, out) : runDelay.Read(out);
    };
    // No reader on the other side yet (a pseudo-terminal without its slave): wait.
    auto idleIfHungUp = [](short events) {
        if (events & (POLLHUP | POLLERR))
            ::usleep(20'000);
    };
    bool closing = false;
    bool blocked = false;
    char buf[4096];
    while (!m_stop) {
        runRequests(line);
        const qint64 pausedUntil = m_pausedUntil.load();
        const bool paused = NowMicros() < pausedUntil;
        if (!closing && !paused)
            closing = HandOver(line, exchange, NowMicros(), pausedUntil);
        noteBacklog(line);
        if (!writeDue(fd, line, &blocked))
            return End::Failed;
        noteBacklog(line);
        keepLateness(line);
        if (closing && !line.HasPending())
            return End::HungUp;

        qint64 wait = kIdleMicros;
        const qint64 now = NowMicros();
        if (line.HasPending() && !blocked)
            wait = qMin(wait, line.NextDue() - now);
        // A full backlog takes nothing that arrives: only the other side's reading
        // (or a request) can move the loop on.
        const bool full = line.Backlog() >= kBacklog;
        if (paused)
            wait = qMin(wait, pausedUntil - now);
        else if (line.Arriving() > 0 && !full)
            wait = qMin(wait, line.NextArrival() - now);
        wait = wait <= margin.Micros() ? 0 : wait - margin.Micros();
        const qsizetype room = full ? 0 : kReceiveBuffer - line.Arriving();
        pollfd p[2] = {{fd, short(closing || room <= 0 ? 0 : POLLIN), 0}, {m_wake.readFd(), POLLIN, 0}};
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
        if (delay >= 0 && !WokenByBytesAlone(p[0].revents, p[1].revents, wokeAt - delay >= waitFrom + wait))
            delay = -1;
        if (ready == 0 && wait > 0)
            margin.Woke(waitFrom + wait, wokeAt);
        if (ready <= 0)
            continue;
        if (p[1].revents) {
            m_wake.drain();
            if (m_stop)
                break;
        }
        if ((p[0].revents & POLLOUT))
            blocked = false;
        if (!(p[0].revents & POLLIN)) {
            idleIfHungUp(p[0].revents);
            continue;
        }
        const ssize_t n = ::read(fd, buf, size_t(qMin<qsizetype>(room, qsizetype(sizeof buf))));
        if (n <= 0) {
            idleIfHungUp(p[0].revents);
            continue;
        }
        m_bytesIn += n;
        const qint64 readAt = NowMicros();
        // Only the byte that woke the thread was certainly there at the wake-up: the
        // rest may have been written while it waited for a processor, and count from
        // the read.
        line.Received(QByteArray(buf, int(n)), delay >= 0 ? qMax(waitFrom, wokeAt - delay) : readAt, readAt, 1);
    }
    return End::Stopped;
}

} // namespace pabxsim
