#pragma once
// The PABX's least-cost-routing table (.lcr): a 50-byte header text, six 6-byte
// prefix fields and twelve 48-byte provider tables, 662 bytes in all.
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"

#include <QByteArray>
#include <QString>

namespace LcrExport {

constexpr int kFileSize = 662;
constexpr int kHeaderSize = 50;
constexpr int kPrefixFieldSize = 6;
constexpr int kTablesOffset = kHeaderSize + kLcrProviders * kPrefixFieldSize; // 86
constexpr int kMaxPrefix = kPrefixFieldSize - 1;
// Maker text first and the table tag at offset 36: what the configuration client's
// download check looks for.
constexpr char kHeaderText[] = "VELTO SpA - Tabella LCR Lirna Ketra 4850 LCR";
static_assert(sizeof(kHeaderText) - 1 == 44);

// Offset of the table of a category and day type.
constexpr int TableOffset(int category, int dayType)
{
    return kTablesOffset + (category * kLcrDayTypes + dayType) * kLcrSlots;
}

// The 662 bytes; empty, with *tooLong set to the first slot whose prefix has more
// than five characters, when a prefix cannot be written whole.
QByteArray Build(const CLcrDocument &doc, const LcrProviderTable &table, int *tooLong = nullptr);

} // namespace LcrExport

// Writes the table to path; a prefix too long for its field or a file that cannot
// be written is reported and nothing is written. True when written.
bool ExportLcrFile(const QString &path, const CLcrDocument &doc, const CategoryChartSet &table);
