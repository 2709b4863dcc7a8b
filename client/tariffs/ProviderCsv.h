#pragma once
// One provider as a semicolon-separated text file a spreadsheet opens: two fixed
// header lines, then one line per row of each table (its entries and, per weekday,
// its bands side by side), 32 fields a line, Windows-1252, CR LF line ends.
// Texts are quoted when they hold the separator or a quote, and a text that a
// spreadsheet would run as a formula is written behind an apostrophe; exclusions
// ("-00", "-Locali") are written as they are.
#include "client/tariffs/TariffData.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace net {

namespace ProviderCsv {

constexpr int kFields = 32;
// No provider file a person writes comes near this size.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
extern const char kHeaderLine1[];
extern const char kHeaderLine2[];

// The file of one provider.
QByteArray Export(const ProviderRecord &provider);

enum class ImportStatus {
    Imported,   // the provider (none when the file had only its header lines)
    NotProvider, // not such a file: nothing happens, nothing is said
    NoTable,     // an entry or band before any table: nothing happens, nothing is said
    Invalid,     // a time, cost or band that cannot be: *error says where
};
struct ImportResult {
    ImportStatus status = ImportStatus::NotProvider;
    ProviderRecord *provider = nullptr; // owned by the caller when imported
    QString error;                      // translated, for Invalid
};
// Reads one provider. Its name is made unique with taken(); it gets number.
ImportResult Import(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken);

// Where a quoted field opened that the text never closes: its line and field
// (from 0); line -1 when every quote is closed.
struct Unclosed {
    int line = -1;
    int field = -1;
};
// The records of a text as the export writes them, one list of fields each
// (quotes and guards undone; a quoted field may hold line ends).
QList<QStringList> SplitRecords(const QString &text, Unclosed *unclosed = nullptr);
// A text field as the export writes it (the call-log export writes its fields so too).
QString QuoteField(const QString &text);
// "hh:mm", "h.mm" or "mm" as a time of day; invalid when it is none.
QTime ParseTime(const QString &text);
// "12,50" or "12.50" as a cost; false when it is none.
bool ParseCost(const QString &text, double *out);

} // namespace ProviderCsv

} // namespace net
