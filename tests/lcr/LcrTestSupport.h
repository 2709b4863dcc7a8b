#pragma once
// Small builders the LCR tests share.
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"

#include <QList>

namespace lcrtest {

inline LcrBand band(int h1, int m1, int h2, int m2, float cost)
{
    return {LcrTime::Make(h1, m1), LcrTime::Make(h2, m2), cost};
}

inline void setProvider(CLcrDocument &doc, int slot, const QString &name, const QString &prefix)
{
    doc.providers[slot].name = name;
    doc.providers[slot].prefix = prefix;
}

// Providers of one day row of a chart, slot by slot.
inline QList<int> rowProviders(const CategoryChart &chart, int dayType)
{
    QList<int> out;
    for (const BestProviderSlot &s : chart.Row(dayType).halfHours)
        out.append(s.provider);
    return out;
}

// 48 values: `inside` for slots first..last, `outside` elsewhere.
inline QList<int> span(int first, int last, int inside, int outside)
{
    QList<int> out;
    for (int s = 0; s < kLcrSlots; ++s)
        out.append(s >= first && s <= last ? inside : outside);
    return out;
}

} // namespace lcrtest
