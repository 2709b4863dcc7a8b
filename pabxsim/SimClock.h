#pragma once
// The exchange's clock: read and set by the programming texts "*370#" (date,
// answered "*370*DDMMYY#"), "*360#" (time, answered "*360*HHMM#") and their write
// forms, which are answered by their own echo. It runs on from the PC's clock with
// whatever offset the last write gave it.
#include <QByteArray>
#include <QDateTime>
#include <functional>

namespace pabxsim {

class SimClock
{
public:
    // The PC's clock it runs from (tests put their own in).
    void SetBase(std::function<QDateTime()> base) { m_base = std::move(base); }
    QDateTime Now() const;
    void Set(const QDateTime &when);

    // Answers a clock text of a login with the access (Access of SimStore.h): true
    // when the text was the clock's, with *answer set. Setting needs the main password.
    bool Answer(int access, const QByteArray &text, QByteArray *answer);

private:
    QDateTime base() const;

    std::function<QDateTime()> m_base;
    qint64 m_offsetSecs = 0;
};

} // namespace pabxsim
