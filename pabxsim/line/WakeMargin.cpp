#include "pabxsim/line/WakeMargin.h"

namespace pabxsim {

void WakeMargin::Woke(qint64 meant, qint64 woke)
{
    const qint64 wanted = qBound(kLeast, woke - meant + kSpare, kMost);
    // Up at once, so the next slice is on time; down slowly, as one prompt wake-up
    // says little about the next.
    if (wanted >= m_margin)
        m_margin = wanted;
    else
        m_margin -= (m_margin - wanted + 15) / 16;
}

} // namespace pabxsim
