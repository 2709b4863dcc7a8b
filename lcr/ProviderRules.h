#pragma once
// What the provider page checks before it changes the tariff record: new and
// updated providers, new bands rounded to the half hour and kept in time order.
#include "lcr/LcrDocument.h"

#include <QString>
#include <QStringList>

namespace LcrRules {

// Minutes of a day; an end of 00:00 stands for this value (the end of the day).
constexpr int kEndOfDay = 24 * 60;

struct HalfHour {
    int hour = 0;
    int minute = 0;
    // Rounding went past midnight (23:46 and later give 00:00 of the next day).
    bool nextDay = false;
};
// Minutes 0-15 round down to the hour, 16-45 to the half hour, 46-59 up to the next hour.
HalfHour RoundToHalfHour(qint32 time);

enum class BandCheck { Accepted, StartAfterEnd, Overlap, SameTimes, BadBand };
// Order and overlap of a new band against the bands of its list (times as entered).
BandCheck CheckNewBand(qint32 start, qint32 end, const LcrBandList &list);
// Rounds both times to the half hour (written back) and checks the band they make.
BandCheck ValidateBandTimes(qint32 *start, qint32 *end);
// The Italian message of a refusal; empty for Accepted.
QString BandCheckText(BandCheck check);

// Before the first band that starts at or after the new band's end; a band ending
// at midnight goes last.
void InsertBandSorted(LcrBandList &list, const LcrBand &band);

enum class ProviderCheck { Accepted, NoPrefix, SameName, SamePrefix, NoFreeSlot };
// A new provider: prefix given, name and prefix not used by any slot (free slots
// take part with their empty name), a free slot left; *slot receives it.
ProviderCheck CheckNewProvider(const CLcrDocument &doc, const QString &name, const QString &prefix,
                               int *slot);
// New texts for the provider of a slot: its name and its prefix must not be another
// slot's, as for a new provider (free slots take part with their empty name).
ProviderCheck CheckUpdatedProvider(const CLcrDocument &doc, int slot, const QString &name, const QString &prefix);
QString ProviderCheckText(ProviderCheck check);

// The cost of the masked entry's digits: n x 0.0001 per minute.
float CostFromDigits(const QString &digits);
// The highest cost the entry takes (digits 99999).
constexpr float kMaxCost = 9.9999f;

// A prefix as the page takes it: digits only.
bool PrefixIsDigits(const QString &prefix);

enum class RecordCheck { Accepted, PrefixNotDigits, SamePrefix, CostOutOfRange, NotHalfHour, BadBand, Overlap };
struct RecordBreach {
    RecordCheck check = RecordCheck::Accepted;
    int slot = -1;      // the provider
    int otherSlot = -1; // SamePrefix: the lower slot with that prefix
    int list = -1;      // list number (day type x 4 + category)
    LcrBand band;
};
// A record as a file brings it, held to what the page lets the user enter: prefixes
// of digits, no two providers in use on one prefix, costs from 0 to kMaxCost, and in
// every slot's lists bands that start and end on the hour or half hour, pass the
// page's band checks and overlap no other band of their list. The first breach.
RecordBreach CheckRecord(const CLcrDocument &doc);

// A record a file brought made to hold the page's naming rule: a provider in use
// whose name a free slot or a lower one has is renamed as every list a file brings
// is (platform::UniqueName: "Tim_1"), within maxLength characters. A line for each
// provider renamed (translated), empty when none was.
QStringList MakeNamesUnique(CLcrDocument &doc, int maxLength);

} // namespace LcrRules
