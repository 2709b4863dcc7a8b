#include "pabxsim/line/LinePacer.h"

#include <chrono>

namespace pabxsim {

qint64 NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

LinePacer::LinePacer(int baud) : m_baud(baud > 0 ? baud : 0)
{
    // Whole bytes within a millisecond of line time, at least one.
    m_slice = m_baud > 0 ? qMax<qsizetype>(1, qsizetype(qint64(m_baud) * kSliceMicros / 10'000'000)) : 0;
}

qint64 LinePacer::LineMicros(qint64 bytes) const
{
    if (m_baud <= 0 || bytes <= 0)
        return 0;
    return (bytes * 10'000'000 + m_baud - 1) / m_baud;
}

void LinePacer::Queue(const QByteArray &bytes, qint64 at)
{
    if (bytes.isEmpty())
        return;
    const qint64 lineEnd = m_bursts.empty() ? m_lineFree : m_bursts.back().start + LineMicros(m_bursts.back().size);
    // Unpaced, everything waiting goes at once.
    if (!m_bursts.empty() && (at <= lineEnd || m_baud <= 0))
        m_bursts.back().size += bytes.size();
    else
        m_bursts.push_back({qMax(at, lineEnd), bytes.size(), 0});
    m_pending += bytes;
}

qint64 LinePacer::NextDue() const
{
    if (m_bursts.empty())
        return m_lineFree;
    const Burst &b = m_bursts.front();
    const qsizetype left = b.size - b.taken;
    return b.start + LineMicros(b.taken + (m_baud > 0 ? qMin(m_slice, left) : left));
}

QByteArray LinePacer::TakeDue(qint64 now, qint64 *due)
{
    if (m_bursts.empty())
        return {};
    if (m_refused) {
        // Everything waiting was handed over by now: it goes on the line back to back
        // from now, the first slice a slice's line time later.
        m_refused = false;
        m_bursts.assign(1, Burst{now, m_pending.size(), 0});
    }
    const qint64 when = NextDue();
    if (now < when)
        return {};
    // A slice never spans two bursts: the first one's last bytes would wait for the next.
    Burst &b = m_bursts.front();
    const qsizetype n = m_baud > 0 ? qMin(m_slice, b.size - b.taken) : b.size - b.taken;
    const QByteArray slice = m_pending.left(n);
    m_pending.remove(0, n);
    b.taken += n;
    m_endedBurst = b.taken == b.size;
    if (m_endedBurst) {
        m_lastTaken = b;
        m_bursts.pop_front();
    }
    m_lineFree = qMax(m_lineFree, when);
    if (due)
        *due = when;
    return slice;
}

void LinePacer::Unsent(const QByteArray &rest)
{
    if (rest.isEmpty())
        return;
    if (m_endedBurst)
        m_bursts.push_front(m_lastTaken);
    m_endedBurst = false;
    m_pending.prepend(rest);
    m_bursts.front().taken -= rest.size();
    m_refused = true;
}

void LinePacer::Clear()
{
    m_pending.clear();
    m_bursts.clear();
    m_endedBurst = false;
    m_refused = false;
}

} // namespace pabxsim
