/*
 * Builds, copies, checks and edits a tree of raw pointers: a provider owns its tables, and a table
 * owns seven lists of bands, one per day. Copies run down the tree from CopyProviders through
 * CloneProvider and CloneTable to CopyBands, and null slots are dropped on the way. New ids come
 * from counters kept in the records, so a copy has to carry or restart those counters with its
 * items. Names are judged by the two Check functions, which RenameTable and MakeNamesHold consult
 * before they store anything. A band goes through CheckBand first and InsertBand second, since the
 * insertion does not test for overlaps itself.
 */
#include "client/tariffs/TariffData.h"

#include "model/ModelLocale.h"

#include <algorithm>

namespace net {

namespace tariffs {

void FreeProviders(ProviderList &list)
{
    // The pointer leaves the list before its record is deleted, so the list never holds a freed
    // provider. A null slot is harmless to delete.
    while (!list.isEmpty())
        delete list.takeFirst();
}

TimeBand *CloneBand(const TimeBand &band)
{
    return new TimeBand(band);
}

void CopyBands(const BandList &src, BandList &dst)
{
    // dst is emptied before src is read, so the two must be different lists: given the same one,
    // the bands would be gone before they could be copied.
    qDeleteAll(dst);
    dst.clear();
    for (const TimeBand *band : src)
        if (band)
            dst.append(CloneBand(*band));
}

PrefixTable *CloneTable(const PrefixTable &table)
{
    auto *copy = new PrefixTable;
    copy->tableId = table.tableId;
    // The counters come along with the items, so ids handed out later in the copy go on from where
    // the source had got to.
    copy->nextEntryId = table.nextEntryId;
    copy->nextBandId = table.nextBandId;
    copy->name = table.name;
    copy->standard = table.standard;
    copy->entries = table.entries;
    for (int d = 0; d < kDays; ++d)
        CopyBands(table.bands[size_t(d)], copy->bands[size_t(d)]);
    return copy;
}

ProviderRecord *CloneProvider(const ProviderRecord &provider)
{
    auto *copy = new ProviderRecord;
    copy->number = provider.number;
    copy->name = provider.name;
    copy->accessPrefix = provider.accessPrefix;
    // Ids restart here and replace those CloneTable carried over: tables 1, 4 and 7 become 1, 2
    // and 3, and the counter ends at 4. currentTable is not copied, because the source's pointer
    // leads to a table the source owns.
    copy->nextTableId = 1;
    for (const PrefixTable *table : provider.tables) {
        if (!table)
            continue;
        PrefixTable *t = CloneTable(*table);
        t->tableId = copy->nextTableId++;
        copy->tables.append(t);
    }
    return copy;
}

int CopyProviders(const ProviderList &src, ProviderList &dst)
{
    // src must not be dst, whose records are freed here first. Numbers count copied providers, not
    // slots: with one null among three slots the copies are 1 and 2, and 3 is returned.
    FreeProviders(dst);
    int number = 1;
    for (const ProviderRecord *provider : src) {
        if (!provider)
            continue;
        ProviderRecord *copy = CloneProvider(*provider);
        copy->number = number++;
        dst.append(copy);
    }
    return number;
}

QString LocalTableName()
{
    return model::Translate(QStringLiteral("Locali"));
}

QString NationalTableName()
{
    return model::Translate(QStringLiteral("Nazionali"));
}

bool IsStandardTable(const PrefixTable *table)
{
    return table && table->standard;
}

// Sets or clears the mark on each table, so it can be run again after names have changed. Position
// counts as well as name: "Nazionali" in the first slot is not marked. The k < 2 test comes first
// and keeps names[k] within its two elements.
void MarkStandardTables(ProviderRecord *provider)
{
    if (!provider)
        return;
    const char *const names[2] = {"Locali", "Nazionali"};
    for (qsizetype k = 0; k < provider->tables.size(); ++k)
        if (PrefixTable *t = provider->tables[k])
            // Whichever language named it when the provider was made.
            t->standard = k < 2 && model::WordInEveryLanguage(QString::fromLatin1(names[k])).contains(NameOf(t->name));
}

PrefixTable *AddTable(ProviderRecord *provider, const QString &name)
{
    // The provider must not be null. It owns the new table as soon as it is appended, and the
    // returned pointer is for filling it in.
    auto *table = new PrefixTable;
    table->tableId = provider->nextTableId++;
    table->name = name;
    provider->tables.append(table);
    return table;
}

ProviderRecord *NewProvider(int number, const QString &name, const QString &accessPrefix, const QString &districtPrefix)
{
    auto *provider = new ProviderRecord;
    provider->number = number;
    provider->name = name;
    provider->accessPrefix = accessPrefix;
    // One translated text serves both as the table's name and in the exclusion entry below, so the
    // two match exactly.
    const QString local = LocalTableName();
    PrefixTable *locals = AddTable(provider, local);
    locals->standard = true;
    locals->entries.append(districtPrefix);
    PrefixTable *national = AddTable(provider, NationalTableName());
    national->standard = true;
    // The + binds tighter than <<, so "-" and the name become a single third entry. RenameTable
    // looks for this form when the local table gets another name.
    national->entries << QStringLiteral("0") << QStringLiteral("-00") << QStringLiteral("-") + local;
    provider->currentTable = locals;
    return provider;
}

ProviderRecord *FindProvider(const ProviderList &list, const QString &name)
{
    // Compares the name exactly as given, with case and blanks, unlike CheckProviderName, which
    // trims both sides.
    for (ProviderRecord *p : list)
        if (p && p->name == name)
            return p;
    return nullptr;
}

PrefixTable *FindTable(const ProviderRecord *provider, const QString &name)
{
    if (!provider)
        return nullptr;
    for (PrefixTable *t : provider->tables)
        if (t && t->name == name)
            return t;
    return nullptr;
}

ProviderRecord *ProviderByNumber(const ProviderList &list, int number)
{
    for (ProviderRecord *p : list)
        if (p && p->number == number)
            return p;
    return nullptr;
}

PrefixTable *TableByNumber(const ProviderRecord *provider, int number)
{
    if (!provider)
        return nullptr;
    for (PrefixTable *t : provider->tables)
        if (t && t->tableId == number)
            return t;
    return nullptr;
}

// Example with exclude set: "02, 06;02" adds "-02" and "-06". The blank after the comma ends a
// token that is still just the lead, so it is skipped, and the second "-02" is already in the
// table.
QStringList AddTextToTable(PrefixTable *table, const QString &text, bool exclude)
{
    QStringList added;
    if (!table)
        return added;
    const QString lead = exclude ? QStringLiteral("-") : QString();
    QString token = lead;
    auto flush = [&] {
        if (!token.isEmpty() && token != lead && !table->entries.contains(token)) {
            table->entries.append(token);
            ++table->nextEntryId;
            added.append(token);
        }
        token = lead;
    };
    for (const QChar c : text) {
        if (c == u' ' || c == u',' || c == u';')
            flush();
        else
            token.append(c);
    }
    // The last token has no separator after it and would be lost without this call.
    flush();
    return added;
}

NameCheck CheckProviderName(const ProviderList &list, const QString &name, const ProviderRecord *self)
{
    const QString n = NameOf(name);
    if (n.isEmpty())
        return NameCheck::Empty;
    // self is recognised by its address, so a provider may keep its own name while another record
    // with the same name still counts as taken. Case matters: "Tim" and "TIM" are two names.
    for (const ProviderRecord *p : list)
        if (p && p != self && NameOf(p->name) == n)
            return NameCheck::Taken;
    return NameCheck::Ok;
}

NameCheck CheckTableName(const ProviderRecord *provider, const QString &name, const PrefixTable *self)
{
    const QString n = NameOf(name);
    if (n.isEmpty())
        return NameCheck::Empty;
    if (provider)
        for (const PrefixTable *t : provider->tables)
            if (t && t != self && NameOf(t->name) == n)
                return NameCheck::Taken;
    return NameCheck::Ok;
}

QStringList MakeNamesHold(ProviderList &list, int providerLength, int tableLength)
{
    QStringList told;
    // An empty name is given the word of its kind, then made unique like any other.
    ProviderList seen;
    // Each name is compared with the providers already passed, so the first holder keeps its name
    // and later ones change. With "Tim" and "Tim " the second is trimmed, found taken and given a
    // new name.
    for (ProviderRecord *p : list) {
        if (!p)
            continue;
        const QString was = p->name;
        QString name = NameOf(was);
        if (name.isEmpty())
            name = model::Translate(QStringLiteral("Provider"));
        name = UniqueName(
            name, [&](const QString &n) { return CheckProviderName(seen, n) == NameCheck::Taken; }, providerLength);
        // Both names go in with one arg call, so a "%2" inside a name is not taken for a
        // placeholder.
        if (name != was)
            told << model::Translate(QStringLiteral("il provider \"%1\" è ora \"%2\"")).arg(was, name);
        p->name = name;
        seen.append(p);
        ProviderRecord named; // the provider's tables checked so far, not owned
        for (PrefixTable *t : p->tables) {
            if (!t)
                continue;
            const QString tableWas = t->name;
            QString tableName = NameOf(tableWas);
            if (tableName.isEmpty())
                tableName = model::Translate(QStringLiteral("Tabella"));
            tableName = UniqueName(
                tableName, [&](const QString &n) { return CheckTableName(&named, n) == NameCheck::Taken; },
                tableLength);
            if (tableName != tableWas)
                told << model::Translate(QStringLiteral("la tabella \"%1\" del provider \"%2\" è ora \"%3\""))
                            .arg(tableWas, name, tableName);
            t->name = tableName;
            named.tables.append(t);
        }
        // The tables belong to p. They must be taken out before named is destroyed, or it would
        // free them along with itself.
        named.tables.clear();
        // Marking depends on the names, so it waits until they are settled.
        MarkStandardTables(p);
    }
    return told;
}

NameCheck RenameTable(ProviderRecord *provider, PrefixTable *table, const QString &newName)
{
    if (!provider || !table)
        return NameCheck::Ok;
    if (const NameCheck check = CheckTableName(provider, newName, table); check != NameCheck::Ok)
        return check;
    // Both entry texts are made before the table's name is overwritten, as the old one could not
    // be built afterwards. Renaming "Locali" to "Urbani" turns "-Locali" into "-Urbani" at the
    // same place in the list.
    const QString oldEntry = QStringLiteral("-") + table->name;
    const QString newEntry = QStringLiteral("-") + NameOf(newName);
    table->name = NameOf(newName);
    for (PrefixTable *t : provider->tables) {
        if (!t)
            continue;
        const qsizetype at = t->entries.indexOf(oldEntry);
        if (at >= 0)
            t->entries[at] = newEntry;
    }
    return NameCheck::Ok;
}

int MinuteSeconds(const QTime &time)
{
    // Example: 08:30:45 gives 8 * 3600 + 30 * 60 = 30600. An invalid time counts as midnight.
    return time.isValid() ? time.hour() * 3600 + time.minute() * 60 : 0;
}

BandCheck CheckBand(const BandList &day, const QTime &start, const QTime &end)
{
    // Example: against a band from 08:00 to 12:00 (28800 to 43200), a start at 12:00 overlaps
    // because 43200 <= 43200, while a start at 12:01 (43260) is free. Equal start and end pass as
    // a band of one minute.
    const int s = MinuteSeconds(start);
    const int e = MinuteSeconds(end);
    if (e < s)
        return BandCheck::EndBeforeStart;
    for (const TimeBand *band : day) {
        if (!band)
            continue;
        // Closed ranges share a minute unless one ends before the other starts.
        if (s <= MinuteSeconds(band->end) && e >= MinuteSeconds(band->start))
            return BandCheck::Overlap;
    }
    return BandCheck::Ok;
}

void InsertBand(PrefixTable *table, int day, TimeBand *band)
{
    if (!table || !band || day < 0 || day >= kDays) {
        // The band is already ours, so a refused one is freed here and the caller must not use it
        // again.
        delete band;
        return;
    }
    BandList &list = table->bands[size_t(day)];
    band->bandId = table->nextBandId[size_t(day)]++;
    const int end = MinuteSeconds(band->end);
    // Relies on the list being in order of time. With bands starting at 08:00 and 18:00, one
    // ending at 13:00 (46800) goes before the second, as 64800 is the first greater start. The id
    // follows the order of insertion, not this position.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] && MinuteSeconds(list[i]->start) > end) {
            list.insert(i, band);
            return;
        }
    }
    list.append(band);
}

void RenumberBands(BandList &day)
{
    int n = 1;
    for (TimeBand *band : day)
        if (band)
            band->bandId = n++;
}

void ApplyDay(PrefixTable *table, int from, int first, int last)
{
    if (!table || from < 0 || from >= kDays)
        return;
    // Limits outside the week are clipped: -1 to 9 becomes 0 to 6. The source day has to be
    // skipped, because CopyBands frees its target first and would wipe the bands it is about to
    // read.
    for (int d = std::max(first, 0); d <= std::min(last, kDays - 1); ++d)
        if (d != from)
            CopyBands(table->bands[size_t(from)], table->bands[size_t(d)]);
}

} // namespace tariffs

} // namespace net
