#include "pabxsim/line/ExchangeLine.h"

namespace pabxsim {

ExchangeLine::ExchangeLine(int baud, bool paceInput) : m_in(paceInput ? baud : 0), m_out(baud)
{
}

void ExchangeLine::Received(const QByteArray &bytes, qint64 writtenAt, qint64 readAt)
{
    if (bytes.isEmpty())
        return;
    if (m_recording)
        m_lateness.readDelays.push_back(readAt - writtenAt);
    if (!m_in.HasPending()) {
        m_idealInStart = qMax(writtenAt, m_idealInEnd);
        m_idealInBytes = 0;
    }
    m_idealInEnd = qMax(writtenAt, m_idealInEnd) + m_in.LineMicros(bytes.size());
    m_in.Queue(bytes, readAt);
}

QByteArray ExchangeLine::TakeArrived(qint64 now, qint64 *arrivedAt)
{
    const qint64 due = m_in.HasPending() ? m_in.NextDue() : now;
    const QByteArray slice = m_in.TakeDue(now);
    if (slice.isEmpty())
        return slice;
    m_idealInBytes += slice.size();
    if (arrivedAt)
        *arrivedAt = due;
    return slice;
}

void ExchangeLine::queueOut(const QByteArray &bytes, qint64 from, qint64 idealFrom)
{
    if (bytes.isEmpty())
        return;
    m_idealOutEnd = qMax(idealFrom, m_out.HasPending() ? m_idealOutEnd : idealFrom) + m_out.LineMicros(bytes.size());
    m_out.Queue(bytes, from);
}

void ExchangeLine::Answer(const QByteArray &bytes, qint64 arrivedAt, qint64 now)
{
    Q_UNUSED(arrivedAt);
    queueOut(bytes, now, m_idealInStart + m_in.LineMicros(m_idealInBytes));
}

void ExchangeLine::Send(const QByteArray &bytes, qint64 now)
{
    queueOut(bytes, now, now);
}

QByteArray ExchangeLine::TakeDue(qint64 now)
{
    if (!m_out.HasPending())
        return {};
    const qint64 due = m_out.NextDue();
    const QByteArray slice = m_out.TakeDue(now);
    m_answerRecorded = false;
    if (slice.isEmpty() || !m_recording)
        return slice;
    m_lateness.slicesLate.push_back(now - due);
    if (!m_out.HasPending()) {
        m_lateness.answersLate.push_back(now - m_idealOutEnd);
        m_answerRecorded = true;
    }
    return slice;
}

void ExchangeLine::Unsent(const QByteArray &rest)
{
    if (rest.isEmpty())
        return;
    m_out.Unsent(rest);
    // The answer is not out yet after all: its last byte is judged when it goes.
    if (m_answerRecorded && !m_lateness.answersLate.empty())
        m_lateness.answersLate.pop_back();
    m_answerRecorded = false;
}

void ExchangeLine::SetRecording(bool on)
{
    m_recording = on;
    if (!on)
        m_lateness = {};
}

LineLateness ExchangeLine::TakeLateness()
{
    LineLateness taken;
    std::swap(taken, m_lateness);
    return taken;
}

} // namespace pabxsim
