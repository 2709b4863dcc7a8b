/*
 * Fills the best-provider table from the providers' bands, lays out its slots and applies mouse
 * edits to them. CategoryChartSet passes layout, painting and clicks down to its charts; a chart's
 * repaint goes back up through the set to the owner page. Computations and accepted edits end with
 * LcrChanges().Tell(), after the slots have been changed. A chart needs its label and hour widths
 * before Layout(), and its slot rectangles before it can be painted or edited. One set at a time
 * can be published for the lookup functions at the end.
 */
#include "lcr/CategoryChart.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

#include <cmath>

namespace {
// Not owned: Publish() sets it, and the destructor of the published set clears it.
CategoryChartSet *g_published = nullptr;

const char *const kCategoryNames[kLcrCategories] = {"Locali", "Nazionali", "Internazionali",
                                                     "Cellulari"};
const char *const kDayLabels[kLcrDayTypes] = {"Feriale", "Sab.", "Dom."};

int truncated(double v)
{
    return int(std::trunc(v));
}
} // namespace

// ---- CategoryChart ----

CategoryChart::CategoryChart(CLcrDocument *doc)
    : m_doc(doc)
{
    retranslate();
}

// Paint() calls this again each time, so the labels hold whatever CLocale::Tr gives at that
// moment.
void CategoryChart::retranslate()
{
    for (int d = 0; d < kLcrDayTypes; ++d)
        m_dayLabels[d] = CLocale::Tr(QString::fromLatin1(kDayLabels[d]));
}

// The old costs can stay because ApplyBand ignores the cost of a slot without a provider.
void CategoryChart::ResetSlots()
{
    for (auto &row : m_rows)
        for (auto &slot : row.halfHours)
            slot.provider = kNoProvider;
}

// The end is exclusive: 08:00 to 13:00 gives slots 480 / 30 = 16 to 780 / 30 - 1 = 25, and slot 25
// ends at 12:59.
void CategoryChart::ApplyBand(const LcrBand &band, int /*category*/, int dayType, int provider)
{
    if (dayType < 0 || dayType >= kLcrDayTypes)
        return;
    const int startSlot = LcrTime::MinuteOfDay(band.start) / 30;
    int endSlot = LcrTime::MinuteOfDay(band.end) / 30 - 1;
    if (endSlot == -1)
        endSlot = kLcrSlots - 1; // an end from 00:00 to 00:29 reaches the end of the day
    auto &halfHours = m_rows[dayType].halfHours;
    for (int s = startSlot; s <= endSlot; ++s) {
        BestProviderSlot &slot = halfHours[s];
        // The first test lets any band take an empty slot, whatever cost was left in it. The
        // second is strict, so at equal cost the provider applied first stays; Compute goes
        // through them in ascending order, so the lower index wins.
        if (slot.provider >= kNoProvider || band.costPerMinute < slot.cost) {
            slot.provider = quint8(provider);
            slot.cost = band.costPerMinute;
        }
    }
}

// Starts from empty slots, so edits made by hand are lost. It repaints but does not call
// LcrChanges().Tell(); ComputeAll does that once for the four charts.
void CategoryChart::Compute(int category)
{
    ResetSlots();
    for (int p = 0; p < kLcrProviders; ++p) {
        if (!m_doc->providers[p].InUse())
            continue;
        for (int d = 0; d < kLcrDayTypes; ++d) {
            const LcrBandList *list = GetBandListHead(GetProviderDayLists(*m_doc, d, p), category);
            if (!list)
                continue;
            for (const LcrBand &band : *list)
                ApplyBand(band, category, d, p);
        }
    }
    repaintAndInvalidate();
}

// With top 30 and bottom 215 the margin is 9.25, the rows start at 39 + 15 = 54 and must end by
// 205, and each is 151 / 3 = 50 high. The remaining pixel is left under the last row.
void CategoryChart::Layout(int left, int top, int right, int bottom)
{
    m_area = {left, top, right, bottom};
    const double m = (bottom - top) * 0.05;
    int rowTop = truncated(top + m) + 15; // below the 15-pixel title strip
    const int rowsBottom = truncated(bottom - m);
    const int rowHeight = (rowsBottom - rowTop) / 3;
    const int half = truncated(m_hourWidth * 0.5);
    for (auto &row : m_rows) {
        double x = left + m_labelWidth;
        const int rowBottom = rowTop + rowHeight;
        for (int h = 0; h < 24; ++h) {
            // Neighbouring rectangles share an edge, which Contains() counts as part of both. The
            // half width is truncated, so the second half-hour takes the rest: with an hour of
            // 35.56 pixels from 170.67, the slots are 170 to 187 and 187 to 206.
            row.halfHours[2 * h].rect = {truncated(x), rowTop, truncated(x + half), rowBottom};
            row.halfHours[2 * h + 1].rect = {truncated(x + half), rowTop, truncated(x + m_hourWidth), rowBottom};
            x += m_hourWidth;
        }
        rowTop = rowBottom;
    }
}

void CategoryChart::Paint()
{
    retranslate();
    if (m_ownerSet && m_ownerSet->Owner())
        m_ownerSet->Owner()->PaintChart(*this);
}

void CategoryChart::repaintAndInvalidate()
{
    Paint();
    if (m_ownerSet)
        m_ownerSet->Invalidate();
}

// The search goes on after a hit because a click on a shared edge belongs to two slots, and both
// are changed. Costs are left as they were.
void CategoryChart::EditSlot(unsigned /*flags*/, int x, int y, bool clear)
{
    bool warned = false;
    for (auto &row : m_rows) {
        for (auto &slot : row.halfHours) {
            if (!slot.rect.Contains(x, y))
                continue;
            if (clear) {
                slot.provider = kNoProvider;
                m_changed = false;
                continue;
            }
            const int p = m_doc->legendProvider;
            if (p < kLcrProviders && m_doc->providers[p].InUse()) {
                slot.provider = quint8(p);
                m_changed = true;
            } else {
                m_changed = false;
                // One box per click, even on the border between two halfHours.
                if (!warned)
                    platform::MessageBox(CLocale::Tr(QStringLiteral("Nessun provider selezionato!")),
                                         QStringLiteral("Veldmark2LCR"), platform::MB_ICONEXCLAMATION);
                warned = true;
            }
        }
    }
}

void CategoryChart::OnLeftButton(unsigned flags, int x, int y)
{
    EditSlot(flags, x, y, false);
    if (m_changed) {
        repaintAndInvalidate();
        LcrChanges().Tell();
    }
}

// Clearing leaves m_changed false, so unlike the left button this repaints and tells without
// looking at it.
void CategoryChart::OnRightButton(unsigned flags, int x, int y)
{
    EditSlot(flags, x, y, true);
    repaintAndInvalidate();
    LcrChanges().Tell();
}

// ---- CategoryChartSet ----

CategoryChartSet::CategoryChartSet(CLcrDocument *doc)
    : m_charts{CategoryChart(doc), CategoryChart(doc), CategoryChart(doc), CategoryChart(doc)}
{
    retranslate();
}

CategoryChartSet::~CategoryChartSet()
{
    // Another set may have been published in the meantime, and that one must stay.
    if (g_published == this)
        g_published = nullptr;
}

void CategoryChartSet::retranslate()
{
    for (int c = 0; c < kLcrCategories; ++c)
        m_categoryNames[c] = CLocale::Tr(QString::fromLatin1(kCategoryNames[c]));
}

// The listeners are told once, after the last chart, so they never read a table that is only
// partly recomputed.
void CategoryChartSet::ComputeAll()
{
    for (int c = 0; c < kLcrCategories; ++c)
        m_charts[c].Compute(c);
    LcrChanges().Tell();
}

void CategoryChartSet::SetOwner(ChartSetOwner *page)
{
    m_owner = page;
    for (int c = 0; c < kLcrCategories; ++c) {
        m_charts[c].SetOwner(this);
        m_charts[c].SetTitle(m_categoryNames[c]);
    }
}

// The header takes 4 % of the height and the charts a quarter each of the rest. The position stays
// a double, so truncation does not add up: from 0 to 768 the charts start at 30, 215, 399 and 583.
// Each chart's bottom is the next one's top.
void CategoryChartSet::Layout(int left, int top, int right, int bottom)
{
    m_area = {left, top, right, bottom};
    const double w = right - left;
    const double h = bottom - top;
    m_labelWidth = w / 6;
    m_hourWidth = (w - m_labelWidth) / 24;
    m_headerHeight = h * 0.04;
    double y = top + m_headerHeight;
    for (auto &chart : m_charts) {
        const double next = y + (h - m_headerHeight) * 0.25;
        // Both widths go in first because the chart's Layout() places its slots with them.
        chart.SetLabelWidth(m_labelWidth);
        chart.SetHourWidth(m_hourWidth);
        chart.Layout(left, truncated(y), right, truncated(next));
        y = next;
    }
}

void CategoryChartSet::Paint()
{
    retranslate();
    if (m_owner)
        m_owner->PaintHeaderSeparator(truncated(m_area.top + m_headerHeight), m_area.left, m_area.right);
    for (int c = 0; c < kLcrCategories; ++c) {
        m_charts[c].SetTitle(m_categoryNames[c]);
        m_charts[c].Paint();
    }
}

// Bounds are inclusive, so a point on the border of two charts goes to the upper one.
CategoryChart *CategoryChartSet::chartAt(int x, int y)
{
    for (auto &chart : m_charts)
        if (chart.HitTest(x, y))
            return &chart;
    return nullptr;
}

void CategoryChartSet::OnLeftButton(unsigned flags, int x, int y)
{
    if (CategoryChart *chart = chartAt(x, y))
        chart->OnLeftButton(flags, x, y);
}

void CategoryChartSet::OnRightButton(unsigned flags, int x, int y)
{
    if (CategoryChart *chart = chartAt(x, y))
        chart->OnRightButton(flags, x, y);
}

void CategoryChartSet::Invalidate()
{
    if (m_owner)
        m_owner->InvalidatePage();
}

void CategoryChartSet::Publish(CategoryChartSet *set)
{
    g_published = set;
}

CategoryChart *GetCategoryChart(int category)
{
    if (!g_published || category < 0 || category >= kLcrCategories)
        return nullptr;
    return &g_published->GetChart(category);
}

LcrDayRow *GetDayRow(int dayType, CategoryChart *chart)
{
    if (!chart || dayType < 0 || dayType >= kLcrDayTypes)
        return nullptr;
    return &chart->Row(dayType);
}

const LcrDayRow *GetDayRow(int dayType, const CategoryChart *chart)
{
    // The cast only reuses the lookup above; the result is const again and nothing is written
    // through it.
    return GetDayRow(dayType, const_cast<CategoryChart *>(chart));
}

LcrProviderTable ProviderTable(const CategoryChartSet &set)
{
    LcrProviderTable t;
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            for (int s = 0; s < kLcrSlots; ++s)
                t[c][d][s] = set.GetChart(c).Row(d).halfHours[s].provider;
    return t;
}

// Only the bytes change: nothing is repainted and no listener is told, which is left to the
// caller.
void SetProviderTable(CategoryChartSet &set, const LcrProviderTable &table)
{
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            for (int s = 0; s < kLcrSlots; ++s)
                set.GetChart(c).Row(d).halfHours[s].provider = table[c][d][s];
}
