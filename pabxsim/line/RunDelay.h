#pragma once
// What the kernel counts for a thread: how long it has waited, in all, ready to run
// while other threads had the processors, how often it was switched in, and how often
// it gave a processor up to sleep or had it taken away. Bytes the exchange reads after
// such a wait were there earlier, but only a wait between its wake-up and its running
// again says by how much.
#include <QtGlobal>

namespace pabxsim {

struct RunCounters {
    qint64 waitedMicros = 0;
    qint64 switchesIn = 0;
    qint64 sleeps = 0;      // the thread gave the processor up
    qint64 preemptions = 0; // the processor was taken from it
};

class RunDelay
{
public:
    // Watches the calling thread.
    RunDelay();
    ~RunDelay();
    RunDelay(const RunDelay &) = delete;
    RunDelay &operator=(const RunDelay &) = delete;

    // The thread's counters since it began; false when the system does not say.
    bool Read(RunCounters *out) const;

    // The wait for a processor between two readings, one just before the thread went to
    // sleep and one right after it woke, when that wait certainly lay between the wake-up
    // and the running again: the thread slept once, was switched in once and never lost
    // a processor meanwhile. Otherwise -1 (a wait before the sleep would count too).
    static qint64 WaitAfterWakeUp(const RunCounters &before, const RunCounters &after);

private:
    int m_fd = -1;
};

} // namespace pabxsim
