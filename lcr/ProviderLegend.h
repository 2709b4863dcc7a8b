#pragma once
// The legend below the band grid: one row per provider in use with its colour,
// the provider picked for hand edits marked with a ring, and a "?" box for help.
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"

#include <QString>
#include <array>

class CProviderLegend;

// What the band grid page does for the legend: draw it and repaint its window.
class LegendOwner
{
public:
    virtual ~LegendOwner() = default;
    virtual void PaintLegend(const CProviderLegend &legend) = 0;
    virtual void InvalidatePage() = 0;
};

class CProviderLegend
{
public:
    struct Entry {
        int index = -1; // the provider slot when in use, else -1 (no rectangle)
        LcrRect rect;
    };

    explicit CProviderLegend(CLcrDocument *doc = &LcrDocument());

    void SetOwner(LegendOwner *page) { m_owner = page; }
    // The legend's area; the help box sits 100 x 20 pixels below its right end.
    void SetRect(int left, int top, int right, int bottom);
    // One row of equal height per provider in use, in slot order.
    void Layout();
    // Lays out again and lets the owner draw; the page is repainted when the ring shows.
    void Paint();
    // Inside the area or the help box, bounds included.
    bool HitTest(int x, int y) const { return m_area.Contains(x, y) || m_helpBox.Contains(x, y); }
    // The help box opens the help page; a row picks its provider for hand edits.
    void OnClick(unsigned flags, int x, int y);

    int Count() const { return m_count; }
    LcrRect Area() const { return m_area; }
    LcrRect HelpBox() const { return m_helpBox; }
    const Entry &GetEntry(int slot) const { return m_entries[slot]; }
    const CLcrDocument &Document() const { return *m_doc; }

    // A name longer than 10 characters shows its first 7 and "...".
    static QString ShortName(const QString &name);

    static constexpr const char *kHelpPage = "ProgrammazioneFasceOrarie.html";

private:
    CLcrDocument *m_doc;
    LegendOwner *m_owner = nullptr;
    int m_count = 0;
    LcrRect m_area{0, 0, 100, 100};
    LcrRect m_helpBox;
    std::array<Entry, kLcrProviders> m_entries;
};
