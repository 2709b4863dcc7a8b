#pragma once
// The best-provider table: for each call category, day type and half-hour the
// provider with the cheapest band, held by one chart per category together with
// the geometry the band grid draws it with and routes mouse input by.
#include "lcr/LcrDocument.h"

#include <QString>
#include <array>

constexpr int kLcrSlots = 48; // half-hours of a day; slot s covers minutes 30s .. 30s + 29
constexpr quint8 kNoProvider = 6;       // set by a computation for a slot no band covers
constexpr quint8 kNeverComputed = 255;  // from start until the first computation or load

struct LcrRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Bounds included.
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const LcrRect &) const = default;
};

struct BestProviderSlot {
    LcrRect rect;       // filled by the layout
    float cost = 0.0f;  // meaningful only while provider is 0-5
    quint8 provider = kNeverComputed;
};

struct LcrDayRow {
    QString label;
    std::array<BestProviderSlot, kLcrSlots> halfHours; // the 48 slots of the row
};

class CategoryChartSet;
class CategoryChart;

// What the band grid page does for the charts: draw into its off-screen image and
// repaint its window.
class ChartSetOwner
{
public:
    virtual ~ChartSetOwner() = default;
    virtual void PaintChart(const CategoryChart &chart) = 0;
    // The header strip's separator: a grey line at y from left + 1 to right, a white one below.
    virtual void PaintHeaderSeparator(int y, int left, int right) = 0;
    virtual void InvalidatePage() = 0;
};

class CategoryChart
{
public:
    explicit CategoryChart(CLcrDocument *doc = &LcrDocument());

    // Recomputes the three day rows of this category from the providers' bands.
    void Compute(int category);
    // Every slot of the three rows gets provider 6; costs stay.
    void ResetSlots();
    void ApplyBand(const LcrBand &band, int category, int dayType, int provider);

    void SetOwner(CategoryChartSet *set) { m_ownerSet = set; }
    CategoryChartSet *Owner() const { return m_ownerSet; }
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }
    void SetHourWidth(double w) { m_hourWidth = w; }
    void SetLabelWidth(double w) { m_labelWidth = w; }
    double HourWidth() const { return m_hourWidth; }
    double LabelWidth() const { return m_labelWidth; }
    void Layout(int left, int top, int right, int bottom);
    LcrRect Area() const { return m_area; }
    // Translates the day labels again and lets the owner draw the chart.
    void Paint();
    bool HitTest(int x, int y) const { return m_area.Contains(x, y); }
    // Left button: assign the legend's provider; right button: clear.
    void OnLeftButton(unsigned flags, int x, int y);
    void OnRightButton(unsigned flags, int x, int y);
    void EditSlot(unsigned flags, int x, int y, bool clear);
    bool Changed() const { return m_changed; }

    const QString &DayLabel(int dayType) const { return m_dayLabels[dayType]; }
    LcrDayRow &Row(int dayType) { return m_rows[dayType]; }
    const LcrDayRow &Row(int dayType) const { return m_rows[dayType]; }

private:
    void retranslate();
    void repaintAndInvalidate();

    CLcrDocument *m_doc;
    std::array<LcrDayRow, kLcrDayTypes> m_rows;
    bool m_changed = false;
    QString m_title;
    CategoryChartSet *m_ownerSet = nullptr;
    std::array<QString, kLcrDayTypes> m_dayLabels;
    double m_hourWidth = 0;
    double m_labelWidth = 0;
    LcrRect m_area{0, 0, 100, 100};
};

class CategoryChartSet
{
public:
    explicit CategoryChartSet(CLcrDocument *doc = &LcrDocument());
    virtual ~CategoryChartSet();
    CategoryChartSet(const CategoryChartSet &) = delete;
    CategoryChartSet &operator=(const CategoryChartSet &) = delete;

    void ComputeAll();
    CategoryChart &GetChart(int category) { return m_charts[category]; }
    const CategoryChart &GetChart(int category) const { return m_charts[category]; }

    void SetOwner(ChartSetOwner *page);
    ChartSetOwner *Owner() const { return m_owner; }
    void Layout(int left, int top, int right, int bottom);
    void Paint();
    bool HitTest(int x, int y) const { return m_area.Contains(x, y); }
    void OnLeftButton(unsigned flags, int x, int y);
    void OnRightButton(unsigned flags, int x, int y);
    void Invalidate();

    LcrRect Area() const { return m_area; }
    double HeaderHeight() const { return m_headerHeight; }
    double HourWidth() const { return m_hourWidth; }
    double LabelWidth() const { return m_labelWidth; }
    const QString &CategoryName(int category) const { return m_categoryNames[category]; }

    // Makes this set the one GetCategoryChart() answers from (null withdraws it).
    static void Publish(CategoryChartSet *set);

private:
    void retranslate();
    CategoryChart *chartAt(int x, int y);

    std::array<QString, kLcrCategories> m_categoryNames;
    ChartSetOwner *m_owner = nullptr;
    std::array<CategoryChart, kLcrCategories> m_charts;
    double m_headerHeight = 0;
    double m_hourWidth = 0;
    double m_labelWidth = 0;
    LcrRect m_area{0, 0, 100, 100};
};

// The provider bytes of the whole table, [category][dayType][slot].
using LcrProviderTable =
    std::array<std::array<std::array<quint8, kLcrSlots>, kLcrDayTypes>, kLcrCategories>;
LcrProviderTable ProviderTable(const CategoryChartSet &set);
// Replaces the provider bytes of every slot; costs and geometry stay.
void SetProviderTable(CategoryChartSet &set, const LcrProviderTable &table);

// The published set's chart of a category; null before the band grid published
// its set or for a category outside 0-3.
CategoryChart *GetCategoryChart(int category);
// The 48 halfHours of day type 0-2 of a chart; null otherwise.
LcrDayRow *GetDayRow(int dayType, CategoryChart *chart);
const LcrDayRow *GetDayRow(int dayType, const CategoryChart *chart);
