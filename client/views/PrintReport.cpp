/*
 * Lays a report out into a spool file and later draws it from there, page by page. BeginReport
 * sets the mapping, the page context m_ctx and an emptied spool; the Add methods then place their
 * elements at the current position in m_ctx and append records. PrintPage closes the spool for
 * writing and reads it from the start, and the next Add call reopens it for appending through
 * ensureOpen. Footers have to be added before the content, because they make room only for what is
 * placed after them.
 */
#include "client/views/PrintReport.h"

#include "platform/ui/DeviceContext.h"

#include <QPageLayout>
#include <QPrinter>
#include <cmath>

namespace net {

using namespace platform;

CPrintReport::~CPrintReport()
{
    if (m_spool.isOpen())
        m_spool.close();
    ClearBlocks();
}

void CPrintReport::ClearBlocks()
{
    m_headers.clear();
    m_footers.clear();
}

// Converts inches to layout units, rounded down and not below 0. In MM_TEXT a unit is a pixel;
// otherwise the page width is split into logicalWidth units, so on a page 10 in wide with 1000
// units, 2 in give 2 / 0.01 = 200.
int CPrintReport::logicalInches(double inches) const
{
    double v;
    if (m_mapMode == MM_TEXT) {
        v = std::floor(inches * m_resX);
    } else {
        if (m_pageWidthIn <= 0.0 || m_ctx.logicalWidth <= 0)
            return 0;
        v = std::floor(inches / (m_pageWidthIn / m_ctx.logicalWidth));
    }
    return v <= 0 ? 0 : int(v);
}

bool CPrintReport::BeginReport(int left, int top, int right, int bottom, DeviceContext *dc, int mapMode,
                               const QString &spoolPath, const PrintInfo *info)
{
    // Blocks of an earlier report must go first, or NewPage would repeat its headers in this one.
    ClearBlocks();
    if (m_spool.isOpen())
        m_spool.close();
    m_open = false;

    m_deviceRect.setCoords(left, top, right, bottom);
    m_mapMode = (mapMode == MM_ANISOTROPIC) ? MM_ANISOTROPIC : MM_TEXT;
    m_ctx = PrintPageContext{};
    m_ctx.dc = dc;
    m_ctx.printInfo = info;
    m_ctx.pageNumber = 1;
    m_orientation = 0;
    if (dc) {
        dc->SetMapMode(m_mapMode);
        if (dc->IsPrinting())
            m_orientation = dc->GetOrientation();
    }
    if (m_mapMode == MM_ANISOTROPIC) {
        if (dc) {
            dc->SetWindowOrg(0, 0);
            // The page measures 1000 by 1000 units whatever its real size, so a unit across and a
            // unit down usually differ in length.
            dc->SetWindowExt(1000, 1000);
            dc->SetViewportOrg(left, top);
            dc->SetViewportExt(right, bottom);
        }
        m_ctx.pageLeft = m_ctx.pageTop = 0;
        m_ctx.pageRight = m_ctx.pageBottom = 1000;
        m_ctx.logicalWidth = m_ctx.logicalHeight = 1000;
    } else {
        m_ctx.pageLeft = left;
        m_ctx.pageTop = top;
        m_ctx.pageRight = right;
        m_ctx.pageBottom = bottom;
        m_ctx.logicalWidth = right;
        m_ctx.logicalHeight = bottom;
    }
    m_ctx.usableBottom = m_ctx.pageBottom;
    // The resolution comes before the page size in inches, and both before the margin, because
    // logicalInches works from them. Without a device 96 dots per inch are assumed.
    m_resX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
    m_resY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    m_ctx.resolutionX = m_resX;
    m_ctx.resolutionY = m_resY;

    m_pageWidthIn = double(right) / m_resX;
    m_pageHeightIn = double(bottom) / m_resY;

    // Content keeps to a band 8 in wide (10.5 in in landscape) centred on wider paper.
    if (dc && dc->IsPrinting()) {
        if (m_orientation == 2) {
            // Landscape paper up to 10.9 in wide keeps a margin of 0, although the band itself is
            // 10.5 in.
            if (m_pageWidthIn > 10.9)
                m_ctx.margin = int(std::floor(logicalInches(m_pageWidthIn - 10.5) * 0.5));
        } else if (m_pageWidthIn > 8.0) {
            // Half of the excess width becomes the margin: in MM_TEXT at 100 dots per inch, 850
            // pixels are 8.5 in, the 0.5 in over 8 makes 50 pixels, and the margin is 25.
            m_ctx.margin = int(std::floor(logicalInches(m_pageWidthIn - 8.0) * 0.5));
        }
    }

    m_spoolPath = spoolPath;
    m_spool.setFileName(spoolPath);
    // Truncating drops the records of an earlier layout, which PrintPage would otherwise draw
    // together with the new ones. With an empty path the report stays closed, but the page context
    // is still filled in.
    m_open = !spoolPath.isEmpty() && m_spool.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return m_open;
}

bool CPrintReport::ensureOpen()
{
    if (m_open && m_spool.isOpen() && m_spool.isWritable())
        return true;
    if (m_spool.isOpen())
        m_spool.close();
    // Opening for append would create a missing file, and the report would go on without its
    // earlier records; hence the test that it still exists.
    if (m_spoolPath.isEmpty() || !QFile::exists(m_spoolPath))
        return false;
    m_spool.setFileName(m_spoolPath);
    // Records are only ever added after the ones already spooled.
    m_open = m_spool.open(QIODevice::WriteOnly | QIODevice::Append);
    return m_open;
}

// NextLine sets the top of the text and SameLine its left edge, in the caller's own object; any
// other placement leaves both as given.
bool CPrintReport::AddText(CPrintText &text, uint8_t placement)
{
    if (!ensureOpen())
        return false;
    PrintTextLayout &t = text.GetLayout();
    if (placement == PrintPlacement::NextLine)
        t.top = m_ctx.currentY;
    else if (placement == PrintPlacement::SameLine)
        t.left = m_ctx.currentX;

    PrintSpoolRecord r = text.MeasureRecord(m_ctx);
    r.page = m_ctx.pageNumber;
    const bool placed = !r.text.isEmpty();
    // A text ending below usableBottom moves to the next page: with 950 as the limit, 960 breaks
    // and 950 stays. The second measurement is not tested again, so a text taller than a page is
    // spooled as it is instead of breaking forever. An empty text starts no page.
    if (placed && m_ctx.lastBottom > m_ctx.usableBottom) {
        WriteFooters();
        NewPage();
        t.top = m_ctx.currentY;
        r = text.MeasureRecord(m_ctx);
        r.page = m_ctx.pageNumber;
    }
    return AppendSpoolRecord(m_spool, r);
}

// The table is taken by value, so placing it does not move the caller's columns.
bool CPrintReport::AddTable(CPrintTable table, uint8_t placement)
{
    if (!ensureOpen())
        return false;
    if (placement == PrintPlacement::NextLine)
        table.SetColumnsTop(m_ctx.currentY);
    else if (placement == PrintPlacement::SameLine)
        table.SetFirstColumnLeft(m_ctx.currentX);
    return table.Write(m_spool, m_ctx, *this);
}

// Keeps a copy, so the caller's block may be a local, and writes it on the current page whatever
// its repeatMode. The copy stays in m_headers even when the spool cannot be opened.
bool CPrintReport::AddHeader(const CPrintBlock *block)
{
    if (!block)
        return false;
    m_headers.push_back(std::make_unique<CPrintBlock>(*block));
    if (!ensureOpen())
        return false;
    return m_headers.back()->Write(m_spool, m_ctx);
}

// Only reserves room: with usableBottom at 1000, a footer measuring 40 leaves 960 for content.
// AddText writes the footers only at a page break, so the last page needs its own call of
// WriteFooters.
bool CPrintReport::AddFooter(const CPrintBlock *block)
{
    if (!block)
        return false;
    m_footers.push_back(std::make_unique<CPrintBlock>(*block));
    m_ctx.usableBottom -= m_footers.back()->Measure(m_ctx);
    return true;
}

bool CPrintReport::WriteFooters()
{
    m_ctx.currentY = m_ctx.usableBottom;
    if (!ensureOpen())
        return true;
    for (auto &footer : m_footers)
        footer->Write(m_spool, m_ctx);
    return true;
}

bool CPrintReport::NewPage()
{
    ++m_ctx.pageNumber;
    // The position is reset before the repeated headers are written, since they are placed through
    // the same context.
    m_ctx.currentY = m_ctx.margin;
    if (ensureOpen()) {
        for (auto &header : m_headers)
            if (header->repeatMode == 2)
                header->Write(m_spool, m_ctx);
    }
    return true;
}

void CPrintReport::PrintPage(int page)
{
    PrintPage(page, m_ctx.dc);
}

void CPrintReport::PrintPage(int page, DeviceContext *dc)
{
    // Closing flushes the buffered records to disk; the second QFile below could otherwise miss
    // the latest ones.
    if (m_spool.isOpen())
        m_spool.close();
    m_open = false;
    if (!dc)
        return;
    QFile in(m_spoolPath);
    if (m_spoolPath.isEmpty() || !in.open(QIODevice::ReadOnly))
        return;

    // Drawing uses a copy, so the layout's page number and position survive and content can still
    // be added; only the last drawn rectangle is copied back at the end.
    PrintPageContext ctx = m_ctx;
    ctx.dc = dc;
    // Another device (an image of the page, say) is drawn on with the report's mapping.
    if (dc != m_ctx.dc) {
        dc->SetMapMode(m_mapMode);
        if (m_mapMode == MM_ANISOTROPIC) {
            dc->SetWindowOrg(0, 0);
            dc->SetWindowExt(1000, 1000);
            dc->SetViewportOrg(m_deviceRect.left(), m_deviceRect.top());
            dc->SetViewportExt(m_deviceRect.right(), m_deviceRect.bottom());
        }
    }
    while (true) {
        const QByteArray bytes = in.read(PrintSpoolRecord::kSize);
        // A short read means the end of the file or an incomplete last record.
        if (bytes.size() < PrintSpoolRecord::kSize)
            break;
        const auto record = PrintSpoolRecord::FromBytes(bytes);
        // Unreadable records and those of other pages are skipped; as all have the same size, the
        // next read still begins at a record.
        if (!record || record->page != page)
            continue;
        if (record->kind == CPrintItem::kPicture) {
            CPrintPicture picture = CPrintPicture::FromRecord(*record);
            picture.Draw(ctx);
        } else if (record->kind == CPrintItem::kText) {
            CPrintText text = CPrintText::FromRecord(*record);
            text.Draw(ctx);
        }
    }
    m_ctx.lastLeft = ctx.lastLeft;
    m_ctx.lastTop = ctx.lastTop;
    m_ctx.lastRight = ctx.lastRight;
    m_ctx.lastBottom = ctx.lastBottom;
}

} // namespace net
