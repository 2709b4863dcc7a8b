#pragma once
// Both directions of the exchange's serial line, on a clock the caller gives: the
// server's bytes arrive at the line rate, the exchange's bytes leave at the line rate.
// No input or output of its own, so its timing can be checked on a test's clock.
// How late the caller took and wrote what was due is kept while recording is on.
#include "pabxsim/line/LinePacer.h"

#include <QByteArray>
#include <vector>

namespace pabxsim {

// Microseconds, one entry per event, in the order they happened.
struct LineLateness
{
    // Per read: when the exchange read the server's bytes, less when the server wrote
    // them (as far as the exchange can tell).
    std::vector<qint64> readDelays;
    // Per slice written to the server: when, less when the line would have delivered
    // its last byte.
    std::vector<qint64> slicesLate;
    // Per answer: its last byte written, less when an ideal line would have delivered
    // it, counting from the server's write of the question. The exchange's whole share
    // of a round trip.
    std::vector<qint64> answersLate;
    // Per answer: when its last byte was written, and how long before that the server
    // wrote the question (the line's time and the exchange's own).
    std::vector<qint64> answersAt;
    std::vector<qint64> answerSpans;
};

class ExchangeLine
{
public:
    // baud 0: neither direction is paced.
    explicit ExchangeLine(int baud = 0);
    int Baud() const { return m_out.Baud(); }

    // From the server: bytes the exchange read at readAt. The first `dated` of them (all
    // when -1) were written by the server at writtenAt as far as it can tell (taken no
    // earlier than the last answer's end, never later than readAt) and arrive as of the
    // write; the rest may have been written at any time up to the read and arrive as of it.
    void Received(const QByteArray &bytes, qint64 writtenAt, qint64 readAt, qsizetype dated = -1);
    // Bytes still on their way in (read, but not yet delivered by the line).
    qsizetype Arriving() const { return m_in.Pending(); }
    // When the next slice of them has arrived (only while bytes are arriving).
    qint64 NextArrival() const { return m_in.NextDue(); }
    // The next slice that has arrived by now, with when its last byte arrived; empty
    // when none has.
    QByteArray TakeArrived(qint64 now, qint64 *arrivedAt);

    // To the server: the exchange's answer to bytes that arrived at arrivedAt, handed
    // over at now; it leaves as of their arrival.
    void Answer(const QByteArray &bytes, qint64 arrivedAt, qint64 now);
    // Bytes of the exchange's own (broadcasts), handed over at now.
    void Send(const QByteArray &bytes, qint64 now);
    bool HasPending() const { return m_out.HasPending(); }
    // Bytes for the server not yet taken by it (due or not).
    qsizetype Backlog() const { return m_out.Pending(); }
    qint64 NextDue() const { return m_out.NextDue(); }
    // The next slice for the server when it is due at now (written at once by the
    // caller), else nothing.
    QByteArray TakeDue(qint64 now);
    // The server took only part of the slice: the rest goes first, as soon as it can.
    void Unsent(const QByteArray &rest);

    void SetRecording(bool on);
    bool IsRecording() const { return m_recording; }
    // What was recorded since the last call.
    LineLateness TakeLateness();

private:
    LinePacer m_in;
    LinePacer m_out;
    bool m_recording = false;
    LineLateness m_lateness;
    bool m_answerRecorded = false;
    qint64 m_questionAt = 0;       // the server's write of the question arriving now
    qint64 m_answerQuestionAt = 0; // ... and of the question the answer going out is for
    bool m_answering = false;      // an answer is among the bytes going out
    bool m_answerEnded = false;    // the last slice taken ended it
    qint64 m_answerEnd = 0;        // when the last answer's last byte was written
};

} // namespace pabxsim
