#pragma once
// Tariff records of the call accounting: providers with their prefix tables and,
// per table and weekday, the time bands with their costs; the known places of
// "Prefissi.csv"; and the call-log row that the costing reads and writes.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

struct TimeBand {
    int bandId = 0;
    // Times of day, minute resolution; the band covers start to end, both included.
    // An end of 23:59 runs to midnight.
    QTime start;
    QTime end;
    int reserved = 0;
    double costPerMinute = 0.0; // euro cents
    double costAtAnswer = 0.0;  // euro cents
};

struct PrefixTable {
    PrefixTable() { nextBandId.fill(1); }
    ~PrefixTable();
    PrefixTable(const PrefixTable &) = delete;
    PrefixTable &operator=(const PrefixTable &) = delete;

    int tableId = 0;
    int nextEntryId = 1;
    std::array<int, 7> nextBandId;
    QString name;
    // One of the two tables every provider is made with (local and national calls):
    // known by this mark, whatever its name or the language it was named in.
    bool standard = false;
    QStringList entries;
    QStringList included;
    QStringList excluded;
    // Monday first, Sunday last; owned.
    std::array<QList<TimeBand *>, 7> bands;
    int expanded = 0;
};

struct ProviderRecord {
    ProviderRecord() = default;
    ~ProviderRecord();
    ProviderRecord(const ProviderRecord &) = delete;
    ProviderRecord &operator=(const ProviderRecord &) = delete;

    int number = 0;
    int nextTableId = 1;
    QString name;         // at most 254 characters
    QString accessPrefix; // at most 12 characters; empty for the default provider
    PrefixTable *currentTable = nullptr;
    QList<PrefixTable *> tables; // owned
};

struct KnownPrefix {
    QString name;
    QString digits;
};

// The fields of a call-log row that the costing uses.
struct CallLogEntry {
    QString type;   // "E" incoming, "U" outgoing, "N" unanswered; "*U" also outgoing
    QString number; // dialled digits, display form
    QString band;   // written by the costing: provider name, a blank, table name
    QDate date;     // day of the call
    QTime start;    // time of day the call started
    QTime duration; // hours, minutes and seconds of conversation
    double cost = 0.0;
    // The call log's fields. A call of a day or longer does not fit `duration`:
    // durationSeconds, when not negative, is the whole length and the costing uses it.
    QString line;      // external line number, "--" when none
    QString extension; // extension number, "--" when none
    int transferred = 0;
    qint64 durationSeconds = -1;
};

// 1 when the number belongs to the expanded table.
int MatchPrefixTable(const QString &number, const PrefixTable *table);
