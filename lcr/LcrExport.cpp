/*
 * Builds the PABX table in memory and writes it only when it is whole. Build fills a zeroed buffer
 * with header, prefixes and provider numbers, and returns nothing at the first prefix that does
 * not fit. ExportLcrFile takes an empty result as the sign to warn and stop before the file is
 * touched.
 */
#include "lcr/LcrExport.h"

#include "platform/core/DurableFile.h"
#include "lcr/LcrMessages.h"
#include "platform/core/Codec.h"

#include <string_view>

namespace LcrExport {

static_assert(std::string_view(kHeaderText).substr(0, 9) == "VELTO SpA");
static_assert(std::string_view(kHeaderText).substr(36, 8) == "4850 LCR");
// The last table starts at 86 + (3 * 3 + 2) * 48 = 614, and its 48 slots end at 662.
static_assert(TableOffset(kLcrCategories - 1, kLcrDayTypes - 1) + kLcrSlots == kFileSize);

QByteArray Build(const CLcrDocument &doc, const LcrProviderTable &table, int *tooLong)
{
    QByteArray out(kFileSize, '\0');
    // The text goes in without its NUL: 44 bytes, so bytes 44 to 49 of the header keep their
    // zeros.
    std::copy_n(kHeaderText, sizeof(kHeaderText) - 1, out.data());
    for (int p = 0; p < kLcrProviders; ++p) {
        char *field = out.data() + kHeaderSize + p * kPrefixFieldSize;
        if (!platform::toCp1252Field(doc.providers[p].prefix, field, kPrefixFieldSize)) {
            if (tooLong)
                *tooLong = p;
            return {};
        }
    }
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            for (int s = 0; s < kLcrSlots; ++s) {
                const quint8 p = table[c][d][s];
                out[TableOffset(c, d) + s] = char(p < kNoProvider ? p : 0xFF);
            }
    return out;
}

} // namespace LcrExport

bool ExportLcrFile(const QString &path, const CLcrDocument &doc, const CategoryChartSet &table)
{
    int tooLong = -1;
    const QByteArray data = LcrExport::Build(doc, ProviderTable(table), &tooLong);
    if (data.isEmpty()) {
        // Build sets tooLong on its only empty return, so the index is valid here.
        const LcrProvider &p = doc.providers[tooLong];
        LcrMessages::Warn(QStringLiteral("Il prefisso %1 del provider %2 supera le 5 cifre ammesse "
                                         "dalla tabella del PABX: il file non è stato scritto."),
                          {p.prefix, p.name.isEmpty() ? p.prefix : p.name});
        return false;
    }
    const platform::Saved saved = platform::WriteFileSafely(path, data);
    LcrMessages::TellSaved(saved, path);
    return bool(saved);
}
