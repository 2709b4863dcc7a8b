#pragma once
// One provider as a semicolon-separated text file a spreadsheet opens: two fixed
// header lines, then one line per row of each table (its entries and, per weekday,
// its bands side by side), 32 fields a line, Windows-1252, CR LF line ends.
// Texts are quoted when they hold the separator or a quote, and a text that a
// spreadsheet would run as a formula is written behind an apostrophe; exclusions
// ("-00", "-Locali") are written as they are.
//
// The import reads what a spreadsheet saves again (platform/core/CsvReader.h): the
// columns are found by their titles, in any order, case or quoting; every value is
// held to the rule of the page's field that edits it, or the file is refused with
// the line and field.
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
// What an entry that is a dial prefix holds (the page's prefix field types these).
extern const char kPrefixCharacters[];

// The file of one provider.
QByteArray Export(const ProviderRecord &provider);

enum class ImportStatus {
    Imported,    // the provider (none when the file had only its header lines)
    NotProvider, // not such a file: *error says so
    Invalid,     // a column, a value or a row that cannot be: *error says where
};
struct ImportResult {
    ImportStatus status = ImportStatus::NotProvider;
    ProviderRecord *provider = nullptr; // owned by the caller when imported
    QString error;                      // translated, when not imported
};
// Reads one provider. Its name is made unique with taken(); it gets number.
ImportResult Import(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken);

// "hh:mm", "h.mm" or "mm" as a time of day; invalid when it is none.
QTime ParseTime(const QString &text);
// "12,50" or "12.50" as a cost; false when it is none.
bool ParseCost(const QString &text, double *out);

} // namespace ProviderCsv

} // namespace net
