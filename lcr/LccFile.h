#pragma once
// The editor file (.lcc): six provider records (magic, colour, name, prefix and
// twelve band lists), then the provider bytes of the best-provider table. No
// header, count or checksum; integers little-endian.
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"

#include <QByteArray>
#include <QString>

namespace LccFile {

constexpr char kMagic[] = "VELTO LIRNA LCR V1";
constexpr int kMagicSize = 21;
constexpr int kNameSize = 21;
constexpr int kPrefixSize = 4;
constexpr int kBandSize = 12;
constexpr int kTableSize = kLcrCategories * kLcrDayTypes * kLcrSlots;
// Far above any file the editor writes (six providers cannot fill it).
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// The bytes of the current layout. Names and prefixes longer than their fields are cut.
QByteArray Encode(const CLcrDocument &doc, const LcrProviderTable &table);
// Parses a whole file (current or older record layout) into a reset record and a
// table; false, with both untouched, when the file is damaged.
bool Decode(const QByteArray &data, CLcrDocument *doc, LcrProviderTable *table);

} // namespace LccFile

// Saves the record and the table's provider bytes to path. A prefix the file cannot
// hold whole is named to the user, who may stop the save. A file that cannot be
// written is reported and an existing file stays as it was. True when written.
bool WriteLccFile(const QString &path, const CLcrDocument &doc, const CategoryChartSet &table);
// Loads path into the record and the table's provider bytes (the table's costs stay).
// A file that cannot be opened or is damaged is reported and changes nothing. A
// provider whose name another has is renamed (LcrRules::MakeNamesUnique), said, and
// *renamed set: the record then differs from the file.
bool ReadLccFile(const QString &path, CLcrDocument &doc, CategoryChartSet &table, bool *renamed = nullptr);
