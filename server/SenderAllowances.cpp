#include "server/SenderAllowances.h"

#include <QtGlobal>

namespace {
constexpr qint64 kOne = 60000;
}

CSenderAllowances::CSenderAllowances(const std::array<Rate, kKinds> &rates, qint64 barMs)
    : m_rates(rates), m_barMs(barMs)
{}

void CSenderAllowances::refill(Entry &entry, qint64 now) const
{
    if (now <= entry.at)
        return;
    for (int k = 0; k < kKinds; ++k) {
        const qint64 full = m_rates[size_t(k)].burst * kOne;
        entry.left[size_t(k)] = qMin(full, entry.left[size_t(k)] + (now - entry.at) * m_rates[size_t(k)].perMinute);
    }
    entry.at = now;
}

qint64 CSenderAllowances::untilForgotten(const Entry &entry, qint64 now) const
{
    qint64 until = entry.barredUntil > now ? entry.barredUntil - now : 0;
    for (int k = 0; k < kKinds; ++k) {
        const Rate &rate = m_rates[size_t(k)];
        const qint64 missing = rate.burst * kOne - entry.left[size_t(k)] - (now - entry.at) * rate.perMinute;
        if (missing > 0)
            until = qMax(until, rate.perMinute > 0 ? (missing + rate.perMinute - 1) / rate.perMinute : m_barMs);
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
        for (int k = 0; k < kKinds; ++k)
            fresh.left[size_t(k)] = m_rates[size_t(k)].burst * kOne;
        fresh.at = now;
        it = m_entries.insert(sender, fresh);
    }
    return it.value();
}

void CSenderAllowances::Bar(const QString &sender, qint64 now)
{
    entryOf(sender, now).barredUntil = now + m_barMs;
}

CSenderAllowances::Result CSenderAllowances::Take(const QString &sender, int kind, qint64 now, bool barring)
{
    Entry &entry = entryOf(sender, now);
    if (barring && entry.barredUntil > now)
        return Barred;
    refill(entry, now);
    qint64 &left = entry.left[size_t(kind)];
    if (left >= kOne) {
        left -= kOne;
        return Taken;
    }
    if (barring)
        entry.barredUntil = now + m_barMs;
    return PastIt;
}

qint64 CSenderAllowances::WaitFor(const QString &sender, int kind, qint64 now) const
{
    const auto it = m_entries.constFind(sender);
    if (it == m_entries.cend())
        return 0;
    const Rate &rate = m_rates[size_t(kind)];
    const qint64 left =
        qMin(rate.burst * kOne, it->left[size_t(kind)] + qMax<qint64>(0, now - it->at) * rate.perMinute);
    if (left >= kOne)
        return 0;
    return rate.perMinute > 0 ? (kOne - left + rate.perMinute - 1) / rate.perMinute : m_barMs;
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
