/*
 * Prices outgoing calls: the dialled number picks a provider, then one of that provider's prefix
 * tables, and the time bands of that table charge the seconds of the call. A table's raw entries
 * may be digits, names of other tables or names of places, with a leading minus to exclude.
 * Matching reads just the included and excluded lists made from them, so the known places must be
 * loaded and ExpandPrefixTables run before a call is costed. Providers own their tables and tables
 * own their bands.
 */
#include "model/ConfigModel.h"
#include "model/ModelLocale.h"
#include "model/TariffRecords.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"

#include <QFile>
#include <QVarLengthArray>
#include <algorithm>

namespace {

// The entry that includes every number and the name of the national table, as a
// file may hold them: in whichever language wrote the file. Their role never
// depends on the language shown now, so a call costs the same in every language.
const QSet<QString> &allWords()
{
    return model::WordInEveryLanguage(QStringLiteral("Tutti"));
}

const QSet<QString> &nationalNames()
{
    return model::WordInEveryLanguage(QStringLiteral("Nazionali"));
}

constexpr int kDaySeconds = 24 * 3600;

// A band's span in seconds of its day; an end of 23:59 stands for the end of the day.
inline void bandSpan(const TimeBand *band, int &from, int &to)
{
    // An invalid time counts as 0, the start of the day.
    from = band->start.isValid() ? band->start.msecsSinceStartOfDay() / 1000 : 0;
    to = band->end.isValid() ? band->end.msecsSinceStartOfDay() / 1000 : 0;
    // 86400 - 60 = 86340 is 23:59:00, so that end becomes 86400. Without this the last minute of
    // the day would go uncharged in a call that runs past midnight.
    if (to >= kDaySeconds - 60)
        to = kDaySeconds;
}

// Exclusions are tested first and win: with "3" included and "39" excluded, 3471 gives 1 and 3901
// gives 0. A table whose included list is empty matches nothing.
int matchPrefixTable(const QString &number, const PrefixTable *table, const QSet<QString> &all)
{
    for (const QString &x : table->excluded)
        if (number.startsWith(x))
            return 0;
    for (const QString &x : table->included)
        if (number.startsWith(x) || all.contains(x))
            return 1;
    return 0;
}

} // namespace

// The bands of the seven weekdays belong to the table, which is why the record cannot be copied.
PrefixTable::~PrefixTable()
{
    for (auto &day : bands) {
        qDeleteAll(day);
        day.clear();
    }
}

// currentTable is not deleted by itself: the tables are freed through the list, and each one frees
// its bands.
ProviderRecord::~ProviderRecord()
{
    currentTable = nullptr;
    qDeleteAll(tables);
    tables.clear();
}

// Reads the expanded lists, not the raw entries, so a table that has not been expanded gives 0, as
// does a null one.
int MatchPrefixTable(const QString &number, const PrefixTable *table)
{
    if (!table)
        return 0;
    return matchPrefixTable(number, table, allWords());
}

// Appends to whatever the list already holds; call ClearKnownPrefixes first when reloading.
// Returns 0 when the file cannot be opened, otherwise 1, even if it held no lines.
int CConfigModel::LoadKnownPrefixes()
{
    QFile file(CUtility::GetToolsFolder() + QStringLiteral("Prefissi.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            continue;
        const QString line = platform::fromCp1252(bytes);
        auto *known = new KnownPrefix;
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon < 0) {
            known->name = line;
        } else {
            known->name = line.left(semicolon);
            // Takes the digits right after the first semicolon and stops at the first other
            // character: "Roma;06;x" gives the name "Roma" and the digits "06".
            qsizetype end = semicolon + 1;
            while (end < line.size() && line[end] >= u'0' && line[end] <= u'9')
                ++end;
            known->digits = line.mid(semicolon + 1, end - semicolon - 1);
        }
        m_knownPrefixes.append(known);
    }
    return 1;
}

void CConfigModel::ClearKnownPrefixes()
{
    qDeleteAll(m_knownPrefixes);
    m_knownPrefixes.clear();
}

void CConfigModel::ClearProviders()
{
    while (!m_providers.isEmpty())
        delete m_providers.takeFirst();
}

// Rebuilds the lists of every table from its entries. They are cleared first, so a second run does
// not double them.
int CConfigModel::ExpandPrefixTables(const QList<ProviderRecord *> &providers)
{
    for (ProviderRecord *provider : providers) {
        if (!provider)
            continue;
        // The flags are reset for the whole provider before any table is expanded, because one
        // table may pull in another that comes later in the list.
        for (PrefixTable *table : provider->tables)
            if (table)
                table->expanded = 0;
        for (PrefixTable *table : provider->tables) {
            if (!table)
                continue;
            table->expanded = 1;
            table->included.clear();
            table->excluded.clear();
            ExpandPrefixTable(provider, table, table->included, table->excluded);
        }
    }
    return 1;
}

// Sorts each entry into one of the two lists it is given. They may be those of another table,
// since a named table is expanded straight into the lists of the one that names it.
int CConfigModel::ExpandPrefixTable(ProviderRecord *provider, PrefixTable *table, QStringList &included,
                                    QStringList &excluded)
{
    if (!provider || !table)
        return 1;
    const QSet<QString> &all = allWords();
    for (const QString &raw : table->entries) {
        if (raw.isEmpty())
            continue;
        const bool negated = raw.startsWith(u'-');
        const QString entry = negated ? raw.mid(1) : raw;
        QStringList &target = negated ? excluded : included;
        if (!entry.isEmpty() && entry[0] >= u'0' && entry[0] <= u'9') {
            target.append(entry);
            continue;
        }
        // The word itself goes into the list; matchPrefixTable recognises it there, as it is not a
        // prefix of any digits.
        if (all.contains(entry)) {
            target.append(entry);
            continue;
        }
        // A table of the same provider not yet expanded in this pass; the flag also ends cycles.
        PrefixTable *named = nullptr;
        for (PrefixTable *t : provider->tables) {
            if (t && !t->expanded && t->name == entry) {
                named = t;
                break;
            }
        }
        if (named) {
            named->expanded = 1;
            // A minus before a table name swaps the two lists for all its entries: if that table
            // holds "3", the "3" lands in the caller's excluded list.
            if (negated)
                ExpandPrefixTable(provider, named, excluded, included);
            else
                ExpandPrefixTable(provider, named, included, excluded);
            continue;
        }
        // Place names come last, so a table not yet expanded hides a place of the same name. The
        // first place that matches is used, and an unknown name adds nothing.
        for (const KnownPrefix *known : m_knownPrefixes) {
            if (known && known->name == entry) {
                target.append(known->digits);
                break;
            }
        }
    }
    return 1;
}

// Returns 0.0 for a call that is not outgoing, has no number, or finds no provider or table.
// Writes the band text into the entry but leaves entry->cost to the caller.
double CConfigModel::ComputeCallCost(CallLogEntry *entry)
{
    if (!entry || entry->number.isEmpty()
        || (entry->type != QLatin1String("U") && entry->type != QLatin1String("*U")))
        return 0.0;

    // The provider: by carrier-selection prefix for numbers beginning "10",
    // otherwise the default provider without one.
    ProviderRecord *provider = nullptr;
    QString number = entry->number;
    if (number.size() >= 2 && number.startsWith(QLatin1String("10"))) {
        for (ProviderRecord *p : m_providers) {
            // The first provider in list order whose prefix fits is taken, and the prefix is cut
            // before tables are matched: with "1055", the number 1055021234 is looked up as
            // 021234. A number in "10" that fits no provider costs nothing.
            if (p && !p->accessPrefix.isEmpty() && p->accessPrefix.size() <= number.size()
                && number.startsWith(p->accessPrefix)) {
                provider = p;
                number = number.mid(p->accessPrefix.size());
                break;
            }
        }
    } else {
        for (ProviderRecord *p : m_providers) {
            if (p && p->accessPrefix.isEmpty()) {
                provider = p;
                break;
            }
        }
    }
    if (!provider)
        return 0.0;

    const QSet<QString> &all = allWords();
    const QSet<QString> &national = nationalNames();
    const PrefixTable *nationalTable = nullptr;
    const PrefixTable *chosen = nullptr;
    for (const PrefixTable *table : provider->tables) {
        if (!table)
            continue;
        // The national table is only set aside here and tried after the others, so a more specific
        // table wins wherever it stands in the list.
        if (national.contains(table->name)) {
            nationalTable = table;
            continue;
        }
        if (matchPrefixTable(number, table, all)) {
            chosen = table;
            break;
        }
    }
    if (!chosen && nationalTable && matchPrefixTable(number, nationalTable, all))
        chosen = nationalTable;
    if (!chosen)
        return 0.0;

    // Both names go in with one arg call, so a "%2" inside the provider's name is not replaced.
    entry->band = QStringLiteral("%1 %2").arg(provider->name, chosen->name);
    const double cost = ComputeBandCost(chosen, entry);
    // Only a positive cost is raised by 0.005; a free call stays exactly 0.0.
    return cost > 0.0 ? cost + 0.005 : cost;
}

double CConfigModel::ComputeBandCost(const PrefixTable *table, const CallLogEntry *entry)
{
    if (!table || !entry || !entry->date.isValid() || !entry->start.isValid())
        return 0.0;
    const int weekday = entry->date.dayOfWeek() - 1; // Monday 0 .. Sunday 6
    const int callStart = entry->start.msecsSinceStartOfDay() / 1000;
    // durationSeconds wins when it is not negative. The cap of 0xFFFFFF keeps callStart + duration
    // within an int.
    const int duration = entry->durationSeconds >= 0
        ? int(std::min<qint64>(entry->durationSeconds, 0xFFFFFF))
        : entry->duration.isValid() ? entry->duration.msecsSinceStartOfDay() / 1000 : 0;
    const int callEnd = callStart + duration; // may run into the next day

    // The answer cost is that of the first band holding the start; a call that
    // starts outside every band pays the answer cost of the first band it reaches.
    const TimeBand *startBand = nullptr;
    for (const TimeBand *band : table->bands[size_t(weekday)]) {
        int bs, be;
        if (!band)
            continue;
        bandSpan(band, bs, be);
        // Both ends count here, so a call starting exactly at a band's end still takes its answer
        // cost if no earlier band in the list holds it.
        if (bs <= callStart && callStart <= be) {
            startBand = band;
            break;
        }
    }
    if (duration == 0)
        return startBand ? startBand->costAtAnswer : 0.0;

    // Each second is charged at the rate of the band that holds it (the first in
    // list order where bands overlap), day by day across midnight; time outside
    // every band is not charged.
    double charge = 0.0;
    const TimeBand *answerBand = startBand;
    // Day 0 is the day of the call. A call at 23:59:30 lasting 60 seconds is charged as 86370 to
    // 86400 on day 0 and 0 to 30 on day 1, with the bands of the next weekday; % 7 takes Sunday on
    // to Monday.
    for (int day = 0; day * kDaySeconds < callEnd; ++day) {
        const int dayBase = day * kDaySeconds;
        const int from = std::max(callStart, dayBase) - dayBase;
        const int to = std::min(callEnd, dayBase + kDaySeconds) - dayBase;
        const QList<TimeBand *> &bands = table->bands[size_t((weekday + day) % 7)];
        QVarLengthArray<int, 32> cuts;
        cuts.append(from);
        cuts.append(to);
        // Cutting at every band edge inside the call leaves pieces that no band covers only in
        // part, so one containment test per piece is enough. The edges come in band order and must
        // be sorted.
        for (const TimeBand *band : bands) {
            int bs, be;
            if (!band)
                continue;
            bandSpan(band, bs, be);
            if (bs > from && bs < to)
                cuts.append(bs);
            if (be > from && be < to)
                cuts.append(be);
        }
        std::sort(cuts.begin(), cuts.end());
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
            const int a = cuts[i];
            const int b = cuts[i + 1];
            if (a == b)
                continue;
            // With 6 cents a minute until 18:00 and 3 after it, a call from 17:59:00 lasting 120
            // seconds is cut at 64800 and costs 60 * 6 / 60 + 60 * 3 / 60 = 9, plus the answer
            // cost. The break keeps overlapping bands from charging a piece twice.
            for (const TimeBand *band : bands) {
                int bs, be;
                if (!band)
                    continue;
                bandSpan(band, bs, be);
                if (bs <= a && b <= be) {
                    if (!answerBand)
                        answerBand = band;
                    charge += double(b - a) * band->costPerMinute / 60.0;
                    break;
                }
            }
        }
    }
    // Without an answer band no piece met a band, so the charge is still 0.
    return answerBand ? charge + answerBand->costAtAnswer : charge;
}
