/*
 * Lays out the legend's rows, leaves the drawing to the owner page and turns a click into either
 * the help page or a newly picked provider. Rows are derived from the document again at each
 * Paint, so click areas match the providers in use once Paint or Layout has run. The pick lives in
 * the document's legendProvider: OnClick writes it, Paint reads it.
 */
#include "lcr/ProviderLegend.h"

#include "lcr/LcrHelp.h"

CProviderLegend::CProviderLegend(CLcrDocument *doc)
    : m_doc(doc)
{
}

void CProviderLegend::SetRect(int left, int top, int right, int bottom)
{
    m_area = {left, top, right, bottom};
    m_helpBox = {right - 100, bottom + 5, right, bottom + 25};
    Layout();
}

void CProviderLegend::Layout()
{
    m_count = 0;
    for (int i = 0; i < kLcrProviders; ++i) {
        m_entries[i].index = m_doc->providers[i].InUse() ? i : -1;
        m_entries[i].rect = {};
        if (m_entries[i].index >= 0)
            ++m_count;
    }
    if (m_count == 0)
        return;
    // Integer division: an area 100 high with 3 providers gives rows of 33 and leaves 1 pixel over
    // at the bottom.
    const int rowHeight = (m_area.bottom - m_area.top) / m_count;
    int y = m_area.top;
    for (Entry &e : m_entries) {
        if (e.index < 0)
            continue;
        e.rect = {m_area.left, y, m_area.right, y + rowHeight};
        y += rowHeight;
    }
}

void CProviderLegend::Paint()
{
    Layout();
    if (!m_owner)
        return;
    m_owner->PaintLegend(*this);
    const int picked = m_doc->legendProvider;
    // The range test comes first because the pick is used as an index into m_entries.
    if (picked < kLcrProviders && m_entries[picked].index >= 0)
        m_owner->InvalidatePage();
}

void CProviderLegend::OnClick(unsigned /*flags*/, int x, int y)
{
    if (m_helpBox.Contains(x, y)) {
        LcrHelp::ShowHelp(QString::fromLatin1(kHelpPage));
        return;
    }
    for (const Entry &e : m_entries) {
        if (e.index >= 0 && e.rect.Contains(x, y)) {
            m_doc->legendProvider = quint8(e.index);
            break;
        }
    }
    Paint();
}

QString CProviderLegend::ShortName(const QString &name)
{
    return name.size() > 10 ? QStringLiteral("%1...").arg(name.left(7)) : name;
}
