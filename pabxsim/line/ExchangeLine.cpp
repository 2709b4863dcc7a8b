#include "pabxsim/line/ExchangeLine.h"

namespace pabxsim {

ExchangeLine::ExchangeLine(int baud) : m_in(baud), m_out(baud) {}

void ExchangeLine::Received(const QByteArray &bytes, qint64 writtenAt, qint64 readAt, qsizetype dated)
{
    if (bytes.isEmpty())
        return;
    // The server writes a question once it has the answer before it: no estimate dates
    // one back past that answer's end.
    writtenAt = qMin(qMax(writtenAt, m_answerEnd), readAt);
    if (m_recording)
        m_lateness.readDelays.push_back(readAt - writtenAt);
    if (!m_in.HasPending())
        m_questionAt = qMin(writtenAt, readAt);
    // On the line from the server's write: the exchange's own wake-up costs nothing
    // while the line would still be carrying the bytes.
    const qsizetype n = dated < 0 ? bytes.size() : qMin(dated, bytes.size());
    m_in.Queue(bytes.left(n), qMin(writtenAt, readAt));
    m_in.Queue(bytes.mid(n), readAt);
}

QByteArray ExchangeLine::TakeArrived(qint64 now, qint64 *arrivedAt)
{
    return m_in.TakeDue(now, arrivedAt);
}

void ExchangeLine::Answer(const QByteArray &bytes, qint64 arrivedAt, qint64 now)
{
    // The answer starts when the question's last byte arrived, however late the
    // exchange took it: lateness of one step does not add to the next.
    if (!bytes.isEmpty() && !m_out.HasPending())
        m_answerQuestionAt = m_questionAt;
    if (!bytes.isEmpty())
        m_answering = true;
    m_out.Queue(bytes, qMin(arrivedAt, now));
}

void ExchangeLine::Send(const QByteArray &bytes, qint64 now)
{
    if (!bytes.isEmpty() && !m_out.HasPending())
        m_answerQuestionAt = now;
    m_out.Queue(bytes, now);
}

QByteArray ExchangeLine::TakeDue(qint64 now)
{
    qint64 due = 0;
    const QByteArray slice = m_out.TakeDue(now, &due);
    m_answerRecorded = false;
    m_answerEnded = false;
    if (!slice.isEmpty() && m_answering && !m_out.HasPending()) {
        m_answerEnd = now;
        m_answering = false;
        m_answerEnded = true;
    }
    if (slice.isEmpty() || !m_recording)
        return slice;
    m_lateness.slicesLate.push_back(now - due);
    if (!m_out.HasPending()) {
        // Every due time counts from the server's write: the last slice's lateness is
        // the exchange's whole share of the round trip.
        m_lateness.answersLate.push_back(now - due);
        m_lateness.answersAt.push_back(now);
        m_lateness.answerSpans.push_back(now - m_answerQuestionAt);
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
    if (m_answerEnded)
        m_answering = true;
    m_answerEnded = false;
    if (m_answerRecorded && !m_lateness.answersLate.empty()) {
        m_lateness.answersLate.pop_back();
        m_lateness.answersAt.pop_back();
        m_lateness.answerSpans.pop_back();
    }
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
