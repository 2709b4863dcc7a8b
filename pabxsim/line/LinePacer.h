#pragma once
// The timing of a serial line, in one place for everything the substitute exchange
// writes or takes: a byte handed over becomes readable no earlier than a real line
// would deliver it. At b baud a byte takes 10 / b seconds (start, 8 data and stop
// bit); byte n of a burst (n from 1) is due n x 10 / b seconds after the burst began.
// Bytes handed over while the line would still be carrying the burst before them go
// on with it; bytes handed over later begin a burst of their own then, however many
// of the earlier ones are still to be taken: a line never carries a byte before it
// was handed over. An idle line's burst begins when its bytes are
// handed over, or when the line's last byte is through if that is later (bytes may be
// handed over as of a moment past). Bytes go in slices of at most about 1 ms of line
// time, each once its last byte is due. A line that refused bytes (a reader that
// stalled, with flow control) carries what waits at its rate again from the moment it
// takes bytes again: the next TakeDue after a refusal, not as if it had carried them
// all along. Times are microseconds of one steady clock (NowMicros, or a test's own).
#include <QByteArray>

#include <deque>

namespace pabxsim {

qint64 NowMicros();

class LinePacer
{
public:
    // Line time of one slice at most.
    static constexpr qint64 kSliceMicros = 1000;

    // baud 0: no pacing, everything is due at once.
    explicit LinePacer(int baud = 0);
    int Baud() const { return m_baud; }
    qsizetype SliceBytes() const { return m_slice; }
    // Time the line needs for this many bytes, rounded up.
    qint64 LineMicros(qint64 bytes) const;

    // Bytes for the line, handed over at `at` (now, or a moment past).
    void Queue(const QByteArray &bytes, qint64 at);
    bool HasPending() const { return !m_pending.isEmpty(); }
    qsizetype Pending() const { return m_pending.size(); }
    // When the next slice is due (only while bytes are waiting).
    qint64 NextDue() const;
    // The next slice when it is due at now, else nothing; due: when it was due.
    QByteArray TakeDue(qint64 now, qint64 *due = nullptr);
    // The line took only part of the slice: the rest goes first, once the line takes
    // bytes again (the next TakeDue), at the line's rate from then.
    void Unsent(const QByteArray &rest);
    void Clear();

private:
    struct Burst {
        qint64 start;    // when its first byte went on the line
        qsizetype size;  // its bytes ...
        qsizetype taken; // ... and those taken so far
    };

    int m_baud;
    qsizetype m_slice;
    QByteArray m_pending;
    std::deque<Burst> m_bursts; // of the pending bytes, in order
    Burst m_lastTaken{};        // the burst the last slice ended, for Unsent
    bool m_endedBurst = false;
    bool m_refused = false; // the line refused bytes since the last TakeDue
    qint64 m_lineFree = 0; // when the last slice's last byte was through
};

} // namespace pabxsim
