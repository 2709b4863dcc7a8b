#include "server/SenderAllowances.h"

#include <QtGlobal>

namespace {
constexpr qint64 kOne = 60000;
}

CSenderAllowances::CSenderAllowances(const std::array<Rate, kKinds> &rates, qint64 barMs)
    : m_rates(rates), m_barMs(barMs)
{}

qint64 CSenderAllowances::spentAt(const Entry &entry, int kind, qint64 now) const
{
    const qint64 refilled = qMax<qint64>(0, now - entry.at) * m_rates[size_t(kind)].perMinute * entry.programs;
    return qMax<qint64>(0, entry.spent[size_t(kind)] - refilled);
}

void CSenderAllowances::refill(Entry &entry, qint64 now, int programs) const
{
    for (int k = 0; k < kKinds; ++k) {
        if (now > entry.at)
            entry.spent[size_t(k)] = spentAt(entry, k, now);
    }
    entry.at = qMax(entry.at, now);
    // From now on the allowance is that of the programs it has now: those that left
    // take their part away at once, and what was spent stays spent. A peer that keeps
    // spending never keeps a count it once showed.
    entry.programs = programs;
}

qint64 CSenderAllowances::untilForgotten(const Entry &entry, qint64 now) const
{
    qint64 until = entry.barredUntil > now ? entry.barredUntil - now : 0;
    for (int k = 0; k < kKinds; ++k) {
        const qint64 pace = qint64(m_rates[size_t(k)].perMinute) * entry.programs;
        const qint64 spent = spentAt(entry, k, now);
        if (spent > 0)
            until = qMax(until, pace > 0 ? (spent + pace - 1) / pace : m_barMs);
    }
    return until;
}

void CSenderAllowances::makeRoom(qint64 now)
{
    QString nearest;
    qint64 nearestIn = -1;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const qint64 in = untilForgotten(it.value(), now);
        if (in == 0) {
            it = m_entries.erase(it);
            continue;
        }
        if (nearestIn < 0 || in < nearestIn) {
            nearestIn = in;
            nearest = it.key();
        }
        ++it;
    }
    if (m_entries.size() >= kMaxSenders && nearestIn >= 0)
        m_entries.remove(nearest);
}

CSenderAllowances::Entry &CSenderAllowances::entryOf(const QString &sender, qint64 now)
{
    auto it = m_entries.find(sender);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxSenders)
            makeRoom(now);
        Entry fresh;
        fresh.at = now;
        it = m_entries.insert(sender, fresh);
    }
    return it.value();
}

void CSenderAllowances::Bar(const QString &sender, qint64 now)
{
    entryOf(sender, now).barredUntil = now + m_barMs;
}

CSenderAllowances::Result CSenderAllowances::Take(const QString &sender, int kind, qint64 now, bool barring,
                                                  int programs, int cost)
{
    programs = qMax(1, programs);
    Entry &entry = entryOf(sender, now);
    if (barring && entry.barredUntil > now)
        return Barred;
    refill(entry, now, programs);
    qint64 &spent = entry.spent[size_t(kind)];
    const qint64 full = qint64(m_rates[size_t(kind)].burst) * kOne * entry.programs;
    // A cost beyond the whole burst takes the whole burst: it must go some time.
    const qint64 taken = qMin(qMax(1, cost) * kOne, full);
    if (spent + taken <= full) {
        spent += taken;
        return Taken;
    }
    if (barring)
        entry.barredUntil = now + m_barMs;
    return PastIt;
}

bool CSenderAllowances::TakeSpare(const QString &sender, int kind, qint64 now, int programs, int cost)
{
    programs = qMax(1, programs);
    Entry &entry = entryOf(sender, now);
    if (entry.barredUntil > now)
        return false;
    refill(entry, now, programs);
    qint64 &spent = entry.spent[size_t(kind)];
    const qint64 full = qint64(m_rates[size_t(kind)].burst) * kOne * entry.programs;
    const qint64 taken = qMax(1, cost) * kOne;
    if (spent + taken > full / 2)
        return false;
    spent += taken;
    return true;
}

qint64 CSenderAllowances::WaitFor(const QString &sender, int kind, qint64 now, int programs, int cost) const
{
    const auto it = m_entries.constFind(sender);
    if (it == m_entries.cend())
        return 0;
    const Rate &rate = m_rates[size_t(kind)];
    // Refilled at the pace it had until now, from now on at that of its programs now.
    const qint64 spent = spentAt(*it, kind, now);
    programs = qMax(1, programs);
    const qint64 full = qint64(rate.burst) * kOne * programs;
    const qint64 over = spent + qMin(qMax(1, cost) * kOne, full) - full;
    if (over <= 0)
        return 0;
    const qint64 pace = qint64(rate.perMinute) * programs;
    return pace > 0 ? (over + pace - 1) / pace : m_barMs;
}

bool CSenderAllowances::IsBarred(const QString &sender, qint64 now) const
{
    return BarredUntil(sender, now) >= 0;
}

qint64 CSenderAllowances::BarredUntil(const QString &sender, qint64 now) const
{
    const auto it = m_entries.constFind(sender);
    return it != m_entries.cend() && it->barredUntil > now ? it->barredUntil : -1;
}
