#pragma once
// How long a thread has waited, in all, ready to run while other threads had the
// processors: the kernel's scheduler statistics for the thread. Bytes the exchange
// reads after such a wait were there that much earlier.
#include <QtGlobal>

namespace pabxsim {

class RunDelay
{
public:
    // Watches the calling thread.
    RunDelay();
    ~RunDelay();
    RunDelay(const RunDelay &) = delete;
    RunDelay &operator=(const RunDelay &) = delete;

    // Microseconds since the thread began; -1 when the system does not say.
    qint64 Micros() const;

private:
    int m_fd = -1;
};

} // namespace pabxsim
