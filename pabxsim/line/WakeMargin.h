#pragma once
// How long before a slice is due the exchange stops sleeping and watches the clock: a
// little more than its recent wake-ups came late, so the slices go on time on a busy
// machine, and little more than that, so it holds no processor it does not need on a
// quiet one. Microseconds.
#include <QtGlobal>

namespace pabxsim {

class WakeMargin
{
public:
    static constexpr qint64 kLeast = 80;
    static constexpr qint64 kMost = 400;
    // Kept above the latest late wake-up by this much.
    static constexpr qint64 kSpare = 20;

    qint64 Micros() const { return m_margin; }
    // A sleep meant to end at `meant` ended at `woke`.
    void Woke(qint64 meant, qint64 woke);

private:
    qint64 m_margin = kLeast;
};

} // namespace pabxsim
