#pragma once
// One provider as a semicolon-separated text file a spreadsheet opens: two fixed
// header lines, then one line per row of each table (its entries and, per weekday,
// its bands side by side), 32 fields a line, CR LF line ends; ASCII, or UTF-8 with its
// mark when a text holds a character beyond it.
// Texts are quoted when they hold the separator or a quote, and a text that a
// spreadsheet would run as a formula is written behind an apostrophe; exclusions
// ("-00", "-Locali") are written as they are.
//
// The import reads what a spreadsheet saves again (platform/core/CsvReader.h): the
// columns are found by their titles, in any order, case or quoting (a column of
// another title is left out, and said); every value is held to the rule of the
// page's field that edits it, or the file is refused with the line and field.
#include "client/tariffs/TariffData.h"
#include "platform/core/DurableFile.h"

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

// The file of one provider. A provider without tables is one line of its name and
// access prefix.
QByteArray Export(const ProviderRecord &provider);
// The export written to path through the safe write, and remembered as the program's
// own (model/OwnFiles.h): read back untouched, nothing of it is a guess.
platform::Saved Save(const QString &path, const ProviderRecord &provider);

enum class ImportStatus {
    Imported,    // one provider or more
    NotProvider, // not such a file: *error says so
    Invalid,     // a column, a value or a row that cannot be: *error says where
    Nothing,     // the title lines alone: *error says so
};
struct ImportResult {
    ImportStatus status = ImportStatus::NotProvider;
    QList<ProviderRecord *> providers; // owned by the caller when imported
    QString error;                     // translated, when not imported
    QString notice;                    // translated: what was left out, when imported
};
// Reads the providers of a file: one, or several one after the other (a line with a
// provider's name, or the title lines again, begins the next). Their names are made
// unique with taken() and among themselves; they get number, number + 1 ...
// held: the providers the page holds. A provider of the file named as one of them is
// its export coming back: a prefix of a table of the same name that is a held one
// without its leading zeros ("522" for "0522", "0" for "-00") refuses the file. Every
// other prefix is judged by what it can be on the numbering plan
// (model/LeadingZeros.h): one that lost its zero refuses the file, one that may have
// is named in the notice. A file the program exported and nobody changed (Save) is read
// as written, with no notice of zeros.
ImportResult Import(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken,
                    const QList<ProviderRecord *> &held = {});

// "hh:mm" or "h.mm" as a time of day, digits alone as minutes ("45" is 00:45);
// invalid when it is none. (Digits alone on a line that shows a cost cut at its
// decimal comma are what the cut left: the import refuses them.)
QTime ParseTime(const QString &text);

} // namespace ProviderCsv

} // namespace net
