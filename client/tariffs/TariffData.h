#pragma once
// Operations on provider lists that the tariff page, the tariff file, the CSV
// exchange and the printout share: deep copies, the standard tables of a new
// provider, unique names, adding prefixes to a table, the band insertion rule and
// the expansion of tables over any list. No widgets; the lists hold heap records
// owned by the list, as the configuration model's own list does.
#include "model/TariffRecords.h"
#include "platform/core/UniqueName.h"

#include <QList>
#include <QString>
#include <functional>

namespace net {

namespace tariffs {

using ProviderList = QList<ProviderRecord *>;
using BandList = QList<TimeBand *>;

constexpr int kDays = 7;

// Frees every provider with its tables and bands; the list is empty afterwards.
void FreeProviders(ProviderList &list);

// Deep copies. Bands keep number, times and costs; tables keep their entries; the
// expanded lists and marks are not copied.
TimeBand *CloneBand(const TimeBand &band);
// dst's bands are freed and replaced by copies of src's.
void CopyBands(const BandList &src, BandList &dst);
// The table with its number, name, counters, entries and bands.
PrefixTable *CloneTable(const PrefixTable &table);
// The provider with its name and access prefix, its tables renumbered from 1 in
// order (table counter after them), no current table.
ProviderRecord *CloneProvider(const ProviderRecord &provider);

// Empties dst (freeing it) and appends a copy of every provider of src, numbered 1,
// 2, 3 ...; returns the next provider number for dst.
int CopyProviders(const ProviderList &src, ProviderList &dst);

// The translated names of the two standard tables every new provider gets.
QString LocalTableName();
QString NationalTableName();
// One of the two a provider was made with (PrefixTable::standard): a table of
// another name, or of the same name in another language added later, is not.
bool IsStandardTable(const PrefixTable *table);
// Marks the standard tables of a provider read from a file, which keeps no mark:
// its first table when named "Locali" and its second when named "Nazionali", in
// any language of the program (a provider is made with them in this order, and
// they can be neither deleted nor moved).
void MarkStandardTables(ProviderRecord *provider);

// A new provider with the two standard tables: "Locali" holding the district
// prefix and "Nazionali" holding 0, -00 and -Locali; "Locali" is current.
ProviderRecord *NewProvider(int number, const QString &name, const QString &accessPrefix,
                            const QString &districtPrefix);
// A new empty table numbered from the provider's counter, appended to its tables.
PrefixTable *AddTable(ProviderRecord *provider, const QString &name);

// The naming rule every list a file brings holds (the LCR editor's too).
using platform::UniqueName;
ProviderRecord *FindProvider(const ProviderList &list, const QString &name);
PrefixTable *FindTable(const ProviderRecord *provider, const QString &name);
ProviderRecord *ProviderByNumber(const ProviderList &list, int number);
PrefixTable *TableByNumber(const ProviderRecord *provider, int number);

// The one rule every road that names a provider or a table holds (insert, update,
// rename in its list, import, a file opened or received, a paste): a name is kept
// without blanks around it (NameOf), it is not empty, and no other entry of the
// same list has it so. self: the entry being renamed, which may keep its own.
enum class NameCheck { Ok, Empty, Taken };
inline QString NameOf(const QString &typed)
{
    return typed.trimmed();
}
NameCheck CheckProviderName(const ProviderList &list, const QString &name, const ProviderRecord *self = nullptr);
NameCheck CheckTableName(const ProviderRecord *provider, const QString &name, const PrefixTable *self = nullptr);

// A list a file brought made to hold the rule: names trimmed, an empty or repeated
// name of a provider, or of a table within its provider, made unique ("Tim_1"),
// within the lengths given; standard tables marked. Returns a line for each name
// changed (translated), empty when none was.
QStringList MakeNamesHold(ProviderList &list, int providerLength, int tableLength);

// Adds the prefixes of a typed text to the table: ' ', ',' and ';' end a token;
// each token (with a leading '-' when excluding) is appended unless the table
// already holds it. Returns the entries added, in order.
QStringList AddTextToTable(PrefixTable *table, const QString &text, bool exclude);

// A table renamed: every "-old" entry of the provider's tables (the first in each)
// follows the new name. A name CheckTableName refuses changes nothing: its answer.
NameCheck RenameTable(ProviderRecord *provider, PrefixTable *table, const QString &newName);

enum class BandCheck { Ok, EndBeforeStart, Overlap };
// Whether a band for [start, end] may join the day's list: the end may not come
// before the start, and it may not share a minute with a band of the list
// (limits included, a band that encloses another too).
BandCheck CheckBand(const BandList &day, const QTime &start, const QTime &end);
// Inserts a band the check accepted: numbered from the table's counter of that
// day, placed before the first band that starts after its end. Takes ownership.
void InsertBand(PrefixTable *table, int day, TimeBand *band);
// Renumbers the day's bands 1, 2 ... in list order.
void RenumberBands(BandList &day);
// Copies the bands of day `from` onto every day of [first, last] other than it.
void ApplyDay(PrefixTable *table, int from, int first, int last);

// Hour and minute of a band limit in seconds after midnight (seconds dropped).
int MinuteSeconds(const QTime &time);

} // namespace tariffs

} // namespace net
