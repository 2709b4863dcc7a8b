/*
 * Decides whether providers and time bands may enter the tariff record, and reports or repairs
 * what a file brought. Bands are compared in minutes of the day after rounding to the half hour,
 * with an end of 00:00 counted as 1440. CheckNewBand tests order and overlap against a list,
 * ValidateBandTimes the form of the band itself; a band has to pass both, and CheckRecord applies
 * both to stored ones. The checks leave the record alone, while InsertBandSorted and
 * MakeNamesUnique change what they are given.
 */
#include "lcr/ProviderRules.h"

#include "platform/core/Locale.h"
#include "platform/core/UniqueName.h"

namespace LcrRules {
namespace {

int minutes(const HalfHour &t)
{
    return t.hour * 60 + t.minute;
}

// A start that rounds past midnight lies at the end of the day, not at its beginning:
// taken as 00:00 it would make a late band cover the whole day.
int startMinutes(qint32 start)
{
    const HalfHour s = RoundToHalfHour(start);
    return s.nextDay ? kEndOfDay : minutes(s);
}

// An end of 00:00 closes the day whether typed or reached by rounding: 23:50 and 00:10 both come
// to 0 here and give 1440.
int endMinutes(qint32 end)
{
    const int e = minutes(RoundToHalfHour(end));
    return e == 0 ? kEndOfDay : e;
}

// Stored bands are already rounded.
int storedEnd(const LcrBand &b)
{
    const int e = LcrTime::MinuteOfDay(b.end);
    return e == 0 ? kEndOfDay : e;
}

} // namespace

HalfHour RoundToHalfHour(qint32 time)
{
    int hour = 0, minute = 0;
    LcrTime::Split(time, &hour, &minute);
    if (minute <= 15)
        return {hour, 0, false};
    if (minute <= 45)
        return {hour, 30, false};
    // The hour is taken from the time one hour later: 14:50 gives 15. From 23:50 it wraps to 0,
    // which is below 23 and so marks the next day.
    int nextHour = 0;
    LcrTime::Split(time + 3600, &nextHour, nullptr);
    return {nextHour, 0, nextHour < hour};
}

BandCheck CheckNewBand(qint32 start, qint32 end, const LcrBandList &list)
{
    const int s = startMinutes(start);
    const int e = endMinutes(end);
    // Equal values pass this test: 10:05 to 10:10 is 600 to 600 after rounding. ValidateBandTimes
    // is the one that answers SameTimes for it.
    if (s > e)
        return BandCheck::StartAfterEnd;
    if (s == kEndOfDay)
        return BandCheck::SameTimes; // start and end both at midnight
    for (const LcrBand &b : list) {
        const int bs = LcrTime::MinuteOfDay(b.start);
        // Bands that only touch do not overlap. Against a stored 08:00-12:00 (480 to 720), a new
        // 12:00-14:00 fails 720 < 720 and is free to go in, while 11:30-14:00 meets both 690 < 720
        // and 480 < 840.
        if (s < storedEnd(b) && bs < e)
            return BandCheck::Overlap;
    }
    return BandCheck::Accepted;
}

BandCheck ValidateBandTimes(qint32 *start, qint32 *end)
{
    const HalfHour s = RoundToHalfHour(*start);
    const HalfHour e = RoundToHalfHour(*end);
    *start = LcrTime::Make(s.hour, s.minute);
    *end = LcrTime::Make(e.hour, e.minute);
    const bool endAtMidnight = e.hour == 0 && e.minute == 0;
    if (s.nextDay)
        return endAtMidnight ? BandCheck::SameTimes : BandCheck::StartAfterEnd;
    if (s.hour == 0 && s.minute == 0) {
        if (e.hour == 0)
            return BandCheck::Accepted; // 00:00-00:00 the whole day, 00:00-00:30 its first half-hour
    } else {
        // Tested before the 00:30 end below, so that 00:30 to 00:30 is reported as equal times and
        // not as a bad band.
        if (s.hour == e.hour && s.minute == e.minute)
            return BandCheck::SameTimes;
        if (e.hour == 0 && e.minute == 30)
            return BandCheck::BadBand;
        // Midnight as an end has to return here: the comparison below would read 22:00 to 00:00 as
        // 22 > 0 and refuse it.
        if (endAtMidnight)
            return BandCheck::Accepted;
    }
    if (s.hour > e.hour || (s.hour == e.hour && s.minute > e.minute))
        return BandCheck::StartAfterEnd;
    return BandCheck::Accepted;
}

QString BandCheckText(BandCheck check)
{
    switch (check) {
    case BandCheck::Accepted: return {};
    case BandCheck::StartAfterEnd:
        return QStringLiteral("L'orario di inizio non deve essere maggiore dell'orario di fine!");
    case BandCheck::Overlap: return QStringLiteral("La nuova fascia si sovrappone ad una fascia esistente!");
    case BandCheck::SameTimes:
        return QStringLiteral("L'orario di inizio e quello di fine non possono essere uguali!");
    case BandCheck::BadBand: return QStringLiteral("La fascia oraria non è corretta!");
    }
    return {};
}

void InsertBandSorted(LcrBandList &list, const LcrBand &band)
{
    // Relies on the band having passed the overlap check, so that one position fits. Putting
    // 10:00-12:00 into 08:00-09:00, 12:00-14:00 gives key 720, and the band goes in at index 1.
    const int key = LcrTime::MinuteOfDay(band.end);
    if (key != 0) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (LcrTime::MinuteOfDay(list.at(i).start) >= key) {
                list.insert(i, band);
                return;
            }
        }
    }
    list.append(band);
}

// Repeated texts are looked for before a free slot, so a full table still reports SameName or
// SamePrefix first. The slot is written on Accepted alone.
ProviderCheck CheckNewProvider(const CLcrDocument &doc, const QString &name, const QString &prefix,
                               int *slot)
{
    if (prefix.isEmpty())
        return ProviderCheck::NoPrefix;
    for (const LcrProvider &p : doc.providers) {
        if (name == p.name)
            return ProviderCheck::SameName;
        if (prefix == p.prefix)
            return ProviderCheck::SamePrefix;
    }
    for (int i = 0; i < kLcrProviders; ++i) {
        if (!doc.providers[i].InUse()) {
            if (slot)
                *slot = i;
            return ProviderCheck::Accepted;
        }
    }
    return ProviderCheck::NoFreeSlot;
}

ProviderCheck CheckUpdatedProvider(const CLcrDocument &doc, int slot, const QString &name, const QString &prefix)
{
    if (prefix.isEmpty())
        return ProviderCheck::NoPrefix;
    for (int i = 0; i < kLcrProviders; ++i) {
        // The slot's own texts are skipped, otherwise saving a provider unchanged would clash with
        // itself.
        if (i == slot)
            continue;
        if (doc.providers[i].name == name)
            return ProviderCheck::SameName;
        if (doc.providers[i].prefix == prefix)
            return ProviderCheck::SamePrefix;
    }
    return ProviderCheck::Accepted;
}

QString ProviderCheckText(ProviderCheck check)
{
    switch (check) {
    case ProviderCheck::Accepted: return {};
    case ProviderCheck::NoPrefix: return QStringLiteral("Non è possibile inserire un provider senza prefisso!");
    case ProviderCheck::SameName:
        return QStringLiteral("Non è possibile inserire due provider con lo stesso nome!");
    case ProviderCheck::SamePrefix:
        return QStringLiteral("Non è possibile inserire due provider con lo stesso prefisso!");
    case ProviderCheck::NoFreeSlot:
        return QStringLiteral("E' stato raggiunto il numero massimo di provider gestiti!");
    }
    return {};
}

float CostFromDigits(const QString &digits)
{
    // A character that is no digit counts as 0 but keeps its place: "01234" gives 0.1234 and "1
    // 234" gives 1.0234. An empty text costs 0.
    qint64 n = 0;
    for (const QChar c : digits)
        n = n * 10 + (c.isDigit() ? c.digitValue() : 0);
    return float(double(n) * 0.0001);
}

// An empty prefix passes, which CheckRecord needs because it calls this for free slots too.
// Comparing with '0' to '9' also refuses the digits of other scripts, which QChar::isDigit would
// take.
bool PrefixIsDigits(const QString &prefix)
{
    for (const QChar c : prefix)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

namespace {

bool onHalfHour(qint32 time)
{
    int minute = -1;
    return LcrTime::Split(time, nullptr, &minute) && (minute == 0 || minute == 30);
}

// The cost range is written as a negated test so that NaN, which fails every comparison, is
// refused as well. Times must lie on the half hour before the band checks run, since those round
// and would hide a time such as 08:10.
RecordCheck checkBand(const LcrBand &b, const LcrBandList &list, qsizetype index)
{
    // A cost kept to the entry's four decimals may sit a hair above 9.9999.
    if (!(b.costPerMinute >= 0.0f && b.costPerMinute <= kMaxCost + 0.00005f))
        return RecordCheck::CostOutOfRange;
    if (!onHalfHour(b.start) || !onHalfHour(b.end))
        return RecordCheck::NotHalfHour;
    qint32 start = b.start, end = b.end;
    if (ValidateBandTimes(&start, &end) != BandCheck::Accepted)
        return RecordCheck::BadBand;
    // The band meets the ones before it in the list; as CheckRecord calls this for each index,
    // every pair is compared once.
    switch (CheckNewBand(b.start, b.end, list.first(index))) {
    case BandCheck::Accepted: return RecordCheck::Accepted;
    case BandCheck::Overlap: return RecordCheck::Overlap;
    default: return RecordCheck::BadBand;
    }
}

} // namespace

RecordBreach CheckRecord(const CLcrDocument &doc)
{
    RecordBreach breach;
    for (int p = 0; p < kLcrProviders; ++p) {
        const LcrProvider &prov = doc.providers[p];
        breach.slot = p;
        if (!PrefixIsDigits(prov.prefix)) {
            breach.check = RecordCheck::PrefixNotDigits;
            return breach;
        }
        for (int q = 0; q < p && prov.InUse(); ++q) {
            if (doc.providers[q].prefix == prov.prefix) {
                breach.check = RecordCheck::SamePrefix;
                breach.otherSlot = q;
                return breach;
            }
        }
        for (int n = 0; n < kLcrDayTypes * kLcrCategories; ++n) {
            const LcrBandList &list = prov.List(n);
            for (qsizetype i = 0; i < list.size(); ++i) {
                breach.check = checkBand(list.at(i), list, i);
                if (breach.check != RecordCheck::Accepted) {
                    breach.list = n;
                    breach.band = list.at(i);
                    return breach;
                }
            }
        }
    }
    // By now the local breach carries the last slot's number, so a fresh one is returned with slot
    // -1.
    return {};
}

QStringList MakeNamesUnique(CLcrDocument &doc, int maxLength)
{
    QStringList told;
    auto &providers = doc.providers;
    for (int p = 0; p < kLcrProviders; ++p) {
        const QString was = providers[p].name;
        if (!providers[p].InUse() || was.isEmpty())
            continue;
        bool repeated = false;
        // Of two providers in use called Tim in slots 0 and 2, slot 0 keeps the name and slot 2 is
        // renamed. Against a free slot with that name the provider in use gives way, wherever the
        // slot is.
        for (int q = 0; q < kLcrProviders; ++q)
            repeated = repeated || (q != p && providers[q].name == was && (q < p || !providers[q].InUse()));
        if (!repeated)
            continue;
        // Names in higher slots count as taken too, so the new name cannot cause another clash
        // further down.
        const QString name = platform::UniqueName(
            was,
            [&](const QString &n) {
                if (n == was)
                    return true;
                for (int q = 0; q < kLcrProviders; ++q)
                    if (q != p && providers[q].name == n)
                        return true;
                return false;
            },
            maxLength);
        providers[p].name = name;
        told << CLocale::Tr(QStringLiteral("il provider \"%1\" è ora \"%2\"")).arg(was, name);
    }
    return told;
}

} // namespace LcrRules
