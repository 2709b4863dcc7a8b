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
    // An idle line starts a new burst; a busy one carries the bytes on after the others.
    if (m_pending.isEmpty()) {
        m_burstStart = qMax(at, m_lineFree);
        m_burstBytes = 0;
    }
    m_pending += bytes;
}

qint64 LinePacer::NextDue() const
{
    if (m_baud <= 0)
        return m_burstStart;
    const qint64 n = qMin<qint64>(m_slice, m_pending.size());
    return m_burstStart + LineMicros(m_burstBytes + n);
}

QByteArray LinePacer::TakeDue(qint64 now, qint64 *due)
{
    const qint64 when = m_pending.isEmpty() ? 0 : NextDue();
    if (m_pending.isEmpty() || now < when)
        return {};
    const qsizetype n = m_baud > 0 ? qMin(m_slice, m_pending.size()) : m_pending.size();
    const QByteArray slice = m_pending.left(n);
    m_pending.remove(0, n);
    m_burstBytes += n;
    m_lineFree = qMax(m_lineFree, when);
    if (due)
        *due = when;
    return slice;
}

void LinePacer::Unsent(const QByteArray &rest)
{
    if (rest.isEmpty())
        return;
    m_pending.prepend(rest);
    m_burstBytes -= rest.size();
}

void LinePacer::Clear()
{
    m_pending.clear();
    m_burstBytes = 0;
}

} // namespace pabxsim
