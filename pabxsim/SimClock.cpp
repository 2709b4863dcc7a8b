#include "pabxsim/SimClock.h"

#include "pabxsim/SimStore.h"

namespace pabxsim {

namespace {
const QByteArray kErrUnknown = "*ER*01#";
const QByteArray kErrAccess = "*ER*03#";

// Two decimal digits at pos, -1 when they are not digits.
int twoDigits(const QByteArray &text, int pos)
{
    const char a = text.at(pos), b = text.at(pos + 1);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}
} // namespace

QDateTime SimClock::base() const
{
    return m_base ? m_base() : QDateTime::currentDateTime();
}

QDateTime SimClock::Now() const
{
    return base().addSecs(m_offsetSecs);
}

void SimClock::Set(const QDateTime &when)
{
    m_offsetSecs = base().secsTo(when);
}

bool SimClock::Answer(int access, const QByteArray &text, QByteArray *answer)
{
    const bool date = text.startsWith("*370");
    if (!date && !text.startsWith("*360"))
        return false;
    const QDateTime now = Now();
    if (text == "*370#") {
        *answer = QString::asprintf("*370*%02d%02d%02d#", now.date().day(), now.date().month(),
                                       now.date().year() % 100).toLatin1();
        return true;
    }
    if (text == "*360#") {
        *answer = QString::asprintf("*360*%02d%02d#", now.time().hour(), now.time().minute()).toLatin1();
        return true;
    }
    // A write: "*370*DDMMYY#" or "*360*HHMM#".
    const int digits = date ? 6 : 4;
    if (text.size() != 6 + digits || text.at(4) != '*' || !text.endsWith('#')) {
        *answer = kErrUnknown;
        return true;
    }
    if (access != AccessPrimary) {
        *answer = kErrAccess;
        return true;
    }
    QDateTime when = now;
    if (date) {
        const int day = twoDigits(text, 5), month = twoDigits(text, 7), year = twoDigits(text, 9);
        const QDate d(now.date().year() / 100 * 100 + year, month, day);
        if (year < 0 || !d.isValid()) {
            *answer = kErrUnknown;
            return true;
        }
        when.setDate(d);
    } else {
        const QTime t(twoDigits(text, 5), twoDigits(text, 7));
        if (!t.isValid()) {
            *answer = kErrUnknown;
            return true;
        }
        when.setTime(t);
    }
    Set(when);
    *answer = text;
    return true;
}

} // namespace pabxsim
