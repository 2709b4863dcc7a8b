#pragma once
// What each sender may make the server repeat to the other clients. A sender is a
// peer's address, whatever connections it comes in by: closing and connecting again
// gives it nothing back. Of each kind it has a burst, refilled at a steady pace, for
// each program it runs now (the caller counts them and bounds the count); what it
// spent stays spent when programs leave, and is refilled at the pace of the programs
// it has. Past it the address may be barred for a while (its new connections are
// refused, nothing of its is repeated). The table is bounded: an address whose
// allowances are full again and that is not barred is forgotten, and when the table is
// full the one nearest to that goes first.
#include <QHash>
#include <QString>
#include <array>

class CSenderAllowances
{
public:
    enum Kind : int {
        // Transfer notices and texts relayed to the monitors.
        Records = 0,
        // The client list a connection's identity, hello or leaving sends.
        Lists = 1,
    };
    static constexpr int kKinds = 2;
    struct Rate {
        int burst;
        int perMinute;
    };
    static constexpr int kMaxSenders = 4096;

    enum Result {
        Taken,
        // None was left (and, barring, the sender is barred from now on).
        PastIt,
        // The sender was barred already: nothing taken.
        Barred,
    };

    CSenderAllowances(const std::array<Rate, kKinds> &rates, qint64 barMs);

    // Takes cost of kind for sender at now, its allowance that of programs (at least
    // one). Barring: a barred sender gets none, and one past it is barred; otherwise the
    // bar plays no part.
    Result Take(const QString &sender, int kind, qint64 now, bool barring = true, int programs = 1, int cost = 1);
    // Takes cost of kind for sender only while half its burst is still left after it,
    // never barring: what may be dropped leaves the other half to what may not (the
    // notices a transfer must send).
    bool TakeSpare(const QString &sender, int kind, qint64 now, int programs = 1, int cost = 1);
    // How long until Take of cost of kind, not barring, succeeds for sender (0: now).
    qint64 WaitFor(const QString &sender, int kind, qint64 now, int programs = 1, int cost = 1) const;
    // Bars the sender from now on for the bar's time.
    void Bar(const QString &sender, qint64 now);
    bool IsBarred(const QString &sender, qint64 now) const;
    // When the sender's bar ends (-1: not barred at now).
    qint64 BarredUntil(const QString &sender, qint64 now) const;
    int Count() const { return int(m_entries.size()); }
    qint64 BarMs() const { return m_barMs; }

private:
    struct Entry {
        // What was taken of each and is not refilled yet, in sixty-thousandths, as of at.
        std::array<qint64, kKinds> spent{};
        qint64 at = 0;
        qint64 barredUntil = -1;
        // The programs its allowance was last that of (the pace of its refill since).
        int programs = 1;
    };
    // What is still spent of kind at now, refilled at the pace the entry had since.
    qint64 spentAt(const Entry &entry, int kind, qint64 now) const;
    // Brings the entry's allowances to now.
    void refill(Entry &entry, qint64 now, int programs) const;
    // How long until the entry is full again and not barred (0: it is).
    qint64 untilForgotten(const Entry &entry, qint64 now) const;
    // Forgets the entries that are full again; past the bound, the one nearest to it.
    void makeRoom(qint64 now);
    Entry &entryOf(const QString &sender, qint64 now);

    std::array<Rate, kKinds> m_rates;
    qint64 m_barMs;
    QHash<QString, Entry> m_entries;
};
