// How the print elements are measured and placed in the layout pass, and drawn
// in the print pass. Layout works in the logical units of the report's device
// context; records hold device units.
#include "client/views/PrintElements.h"
#include "client/views/PrintReport.h"

#include "platform/ui/DeviceContext.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

namespace net {

using namespace platform;

// Multiplies in 64 bits, so a large a * b does not overflow before the division, and llround takes
// halves away from zero. MulDiv(10, 600, 72) is 83.33 and gives 83; MulDiv(-1, 1, 2) gives -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    return int(std::llround(double(int64_t(a) * b) / c));
}

// Contradicting alignment bits are settled by order: Center beats Right, and Right beats Left,
// which is also the default when none is set. MeasureRecord relies on this when it ORs
// page-dependent bits into a format. Format 0x60 (Left and Right) therefore comes out as DT_RIGHT.
unsigned DrawTextFlags(int format)
{
    // Without DT_NOPREFIX an ampersand in the text would be taken as a mnemonic prefix and not
    // printed as written.
    unsigned f = DT_NOPREFIX;
    if (format & PrintFormat::Center)
        f |= DT_CENTER;
    else if (format & PrintFormat::Right)
        f |= DT_RIGHT;
    else
        f |= DT_LEFT;
    if (format & PrintFormat::VCenter)
        f |= DT_VCENTER;
    if (format & PrintFormat::ExpandTabs)
        f |= DT_EXPANDTABS;
    if (format & PrintFormat::NoClip)
        f |= DT_NOCLIP;
    f |= (format & PrintFormat::SingleLine) ? DT_SINGLELINE : DT_WORDBREAK;
    return f;
}

// The brush follows the first matching bit, while the two flags look at the whole mask, so
// combined codes mix. Shading 6 (LightGrey and DarkGrey) gives the light grey brush, a transparent
// background and white text. Shading 0 keeps NULL_BRUSH, so the box is outlined but not filled.
PrintShadingStyle ResolveShading(int s)
{
    PrintShadingStyle style{NULL_BRUSH, false, false};
    if (s & PrintShading::Grey)
        style.brush = GRAY_BRUSH;
    else if (s & PrintShading::LightGrey)
        style.brush = LTGRAY_BRUSH;
    else if (s & PrintShading::DarkGrey)
        style.brush = DKGRAY_BRUSH;
    else if (s & PrintShading::White)
        style.brush = WHITE_BRUSH;
    else if (s & PrintShading::Black)
        style.brush = BLACK_BRUSH;
    style.transparent = (s & (PrintShading::LightGrey | PrintShading::DarkGrey | PrintShading::Black | PrintShading::White)) != 0;
    style.whiteText = (s & (PrintShading::DarkGrey | PrintShading::Black)) != 0;
    return style;
}

namespace {

// Builds the font from the point size and the device's vertical resolution: 10 points at 600 dpi
// are 83 pixels. The result depends on the mapping mode of dc at the time of the call, so the
// mapping must be set up before a text is measured or drawn.
LogFont printFont(const PrintTextLayout &t, DeviceContext &dc)
{
    LogFont lf;
    const int deviceHeight = MulDiv(t.fontSize, dc.GetDeviceCaps(LOGPIXELSY), 72);
    // The height is meant in device pixels; in a scaled mapping convert it.
    int height = deviceHeight;
    // A rectangle is converted and its height taken, so that the position of the window origin
    // does not enter into the result.
    if (dc.GetMapMode() != MM_TEXT)
        height = dc.DPtoLP(QRect(0, 0, 1, deviceHeight)).height();
    // A negative height asks for the character height rather than the cell height. The minimum of
    // 1 matters because a height of 0 would make the system pick a default size.
    lf.height = -std::max(1, std::abs(height));
    lf.weight = (t.format & PrintFormat::Bold) ? FW_BOLD : FW_NORMAL;
    lf.italic = t.format & PrintFormat::Italic;
    lf.underline = t.format & PrintFormat::Underline;
    lf.strikeOut = t.format & PrintFormat::StrikeOut;
    lf.charSet = ANSI_CHARSET;
    lf.outPrecision = OUT_STROKE_PRECIS;
    lf.clipPrecision = CLIP_STROKE_PRECIS;
    lf.quality = PROOF_QUALITY;
    lf.pitchAndFamily = FF_SWISS | VARIABLE_PITCH;
    lf.faceName = t.fontName;
    return lf;
}

// Logical edges with right and bottom exclusive, so a width is right - left. QRect::right() is one
// less, which is why the code around here rebuilds rectangles from a position and a size.
struct Edges {
    int left, top, right, bottom;
};

// The text extent rules. The page-edge replacements of -1 are stored back into
// the text; systemWrap measures a wrapping text with a right edge by the
// device's own word wrapping.
Edges extentRules(PrintPageContext &ctx, PrintTextLayout &t, DeviceContext &dc, bool systemWrap)
{
    if (t.right == -1)
        t.right = ctx.pageRight;
    if (t.bottom == -1)
        t.bottom = ctx.pageBottom;
    const QSize ext = dc.GetTextExtent(t.text);
    const int cx = ext.width(), cy = ext.height();
    Edges e{t.left, t.top, t.right, t.bottom};
    if (t.format & PrintFormat::SingleLine) {
        if (t.right == 0)
            e.right = std::min(t.left + cx, ctx.pageRight);
        if (t.bottom == 0)
            e.bottom = t.top + cy;
        return e;
    }
    // The given width is fixed and DT_CALCRECT lets the device find the height, which replaces
    // even a bottom that was set. CalcRect takes this path; MeasureRecord and Draw pass false and
    // keep a bottom they were given.
    if (systemWrap && t.right != 0) {
        QRect r(QPoint(t.left, t.top), QSize(std::max(0, t.right - t.left), 0));
        dc.DrawText(t.text, r, DrawTextFlags(t.format) | DT_CALCRECT);
        e.bottom = t.top + r.height();
        return e;
    }
    if (t.bottom == 0)
        e.bottom = t.top + cy;
    if (t.right == 0) {
        e.right = t.left + cx;
        if (e.right > ctx.pageRight) {
            e.right = ctx.pageRight;
            // Estimated lines; a text that starts at or past the right edge has
            // no room to wrap into and keeps one line.
            const int room = ctx.pageRight - t.left;
            // Rounds the line count up, in 64 bits. With left 100, pageRight 1100 and an extent of
            // 2500, room is 1000 and lines is 3499 / 1000 = 3, so the text becomes three extents
            // high.
            const int lines = room > 0 ? int((int64_t(cx) + room - 1) / room) : 1;
            e.bottom = t.top + cy * std::max(1, lines);
        }
    }
    return e;
}

// Wording and format are passed separately because a page-number caption differs from what the
// layout holds. Page and rectangle stay 0 for the callers to fill in.
PrintSpoolRecord textRecordFields(const CPrintText &text, const QString &wording, int format)
{
    const PrintTextLayout &t = text.GetLayout();
    PrintSpoolRecord r;
    r.kind = CPrintItem::kText;
    r.fontSize = t.fontSize;
    r.format = format;
    r.shading = t.shading;
    r.reserved = t.reserved;
    r.fontName = t.fontName;
    r.text = wording;
    r.scale = t.scale;
    return r;
}

} // namespace

// ---- text ----

PrintSpoolRecord CPrintText::MeasureRecord(PrintPageContext &ctx)
{
    QString wording = m_layout.text;
    int format = m_layout.format;
    if (pageNumberFlag) {
        wording = QStringLiteral("%1 %2").arg(m_layout.text).arg(ctx.pageNumber);
        // The page's bits are added to the base format, not put in its place. A Left base with
        // Right for odd pages becomes 0x60 on page 3 and prints at the right; a base with Center
        // stays centered.
        format |= (ctx.pageNumber % 2) ? m_layout.oddPageFormat : m_layout.evenPageFormat;
    }
    PrintSpoolRecord r = textRecordFields(*this, wording, format);
    if (wording.isEmpty() || !ctx.dc)
        return r;

    DeviceContext &dc = *ctx.dc;
    dc.SaveDC();
    dc.SelectFont(printFont(m_layout, dc));
    // Measured on a copy so that the number and the page's alignment do not stick to the text,
    // which may be measured again on another page.
    PrintTextLayout measured = m_layout;
    measured.text = wording;
    measured.format = format;
    const Edges e = extentRules(ctx, measured, dc, false);
    m_layout.right = measured.right; // page-edge replacements stay with the text
    m_layout.bottom = measured.bottom;
    // Must run before RestoreDC, while the mapping that the edges were measured in is certainly
    // still in force.
    const QRect device = dc.LPtoDP(QRect(QPoint(e.left, e.top), QSize(e.right - e.left, e.bottom - e.top)));
    dc.RestoreDC(-1);

    r.left = device.left();
    r.top = device.top();
    // left + width gives the exclusive edge; device.right() would make the record one pixel
    // narrower.
    r.right = device.left() + device.width();
    r.bottom = device.top() + device.height();
    ctx.lastLeft = e.left;
    ctx.lastTop = e.top;
    ctx.lastRight = e.right;
    ctx.lastBottom = e.bottom;
    ctx.currentX = e.right;
    ctx.currentY = e.bottom;
    return r;
}

// Measures with the device's word wrapping when a wrapping text has a right edge. An empty text
// gives a null rectangle of height 0. A -1 edge is replaced in the text itself, but neither the
// record nor the current position is touched.
QRect CPrintText::CalcRect(PrintPageContext &ctx)
{
    if (m_layout.text.isEmpty() || !ctx.dc)
        return QRect();
    DeviceContext &dc = *ctx.dc;
    dc.SaveDC();
    dc.SelectFont(printFont(m_layout, dc));
    const Edges e = extentRules(ctx, m_layout, dc, true);
    dc.RestoreDC(-1);
    return QRect(QPoint(e.left, e.top), QSize(e.right - e.left, e.bottom - e.top));
}

// Converts the recorded rectangle back to logical units, because the font and the page limits are
// logical, then paints the box first and the text over it.
void CPrintText::Draw(PrintPageContext &ctx)
{
    if (m_layout.text.isEmpty() || !ctx.dc)
        return;
    DeviceContext &dc = *ctx.dc;
    // The record holds device units; the page limits are logical.
    const QRect logical = dc.DPtoLP(QRect(QPoint(m_layout.left, m_layout.top),
                                          QSize(m_layout.right - m_layout.left, m_layout.bottom - m_layout.top)));
    PrintTextLayout t = m_layout;
    t.left = logical.left();
    t.top = logical.top();
    t.right = logical.left() + logical.width();
    t.bottom = logical.top() + logical.height();
    // Both tests are strict: a text ending exactly at pageRight or starting exactly at pageBottom
    // is still drawn, while one beyond either limit is skipped whole.
    if (t.right > ctx.pageRight || t.top > ctx.pageBottom)
        return;
    t.right = std::min(t.right, ctx.logicalWidth);

    dc.SaveDC();
    dc.SelectFont(printFont(t, dc));
    const Edges e = extentRules(ctx, t, dc, false);
    QRect box(QPoint(e.left, e.top), QSize(e.right - e.left, e.bottom - e.top));

    if (t.format & PrintFormat::Box) {
        const PrintShadingStyle style = ResolveShading(t.shading);
        if (style.transparent)
            dc.SetBkMode(TRANSPARENT);
        if (style.whiteText)
            dc.SetTextColor(Qt::white);
        dc.SelectStockBrush(style.brush);
        dc.Rectangle(box);
    }
    const unsigned flags = DrawTextFlags(t.format);
    QRect textRect = box;
    dc.DrawText(t.text, textRect, flags);

    // Starts again from the box, since DrawText may have changed textRect. DT_CALCRECT draws
    // nothing and yields the extent of the text, so the last edges describe the wording and not
    // the box around it.
    QRect drawn = box;
    dc.DrawText(t.text, drawn, flags | DT_CALCRECT);
    ctx.lastLeft = drawn.left();
    ctx.lastTop = drawn.top();
    ctx.lastRight = drawn.left() + drawn.width();
    ctx.lastBottom = drawn.top() + drawn.height();
    // Undoes the font, brush, background mode and text color together, so a white-on-dark text
    // does not affect the next one.
    dc.RestoreDC(-1);
}

// ---- picture ----

bool CPrintPicture::LayoutRecord(QIODevice &spool, PrintPageContext &ctx)
{
    // A path the record cannot hold whole would never find its picture again.
    if (!HasImage() || !ctx.dc || PrintSpoolRecord::PictureBytes(m_path).size() >= PrintSpoolRecord::kTextSize)
        return false;
    // Pictures are placed and drawn in the pixels of the job's own device, so a
    // printout lays out as its preview does, whatever the printer's quality.
    const int64_t W = ctx.pageRight - ctx.pageLeft - 2 * ctx.margin;
    const int64_t H = ctx.pageBottom - ctx.pageTop - 2 * ctx.margin;
    const int64_t w = m_image.width(), h = m_image.height();
    // At least 1, because both resolutions are used as divisors in size mode 4. The image's width
    // and height are above 0 by HasImage.
    const int64_t hres = std::max(1, ctx.resolutionX), vres = std::max(1, ctx.resolutionY);

    const int L = m_left;
    // The picture starts at the running position; m_top is used in size mode 3 only.
    const int T = ctx.currentY;
    const int R = m_right != 0 ? m_right : ctx.pageRight - ctx.margin;
    const int B = m_bottom != 0 ? m_bottom : (ctx.pageBottom - ctx.pageTop) / 2;

    int left = L, top = T, right = 0, bottom = 0;
    // One image pixel counts as one unit, cut at the limit for each axis on its own. With L 100
    // and R 1100, a 400 wide image ends at 500 and a 3000 wide one at 1100.
    auto naturalRight = [&] { return w > R - L ? R : int(L + w); };
    auto naturalBottom = [&] { return h > B - T ? B : int(T + h); };
    switch (m_sizeMode) {
    case 0:
        right = naturalRight();
        bottom = naturalBottom();
        break;
    case 1:
        right = naturalRight();
        bottom = B;
        break;
    case 2:
        right = R;
        bottom = naturalBottom();
        break;
    case 3:
        left = m_left;
        top = m_top;
        right = m_right;
        bottom = m_bottom;
        break;
    case 4: {
        // Scales to the usable width and keeps the proportions, with vres / hres correcting for
        // pixels that are not square. A 1000 x 500 image with W 2000 and equal resolutions gets
        // height 1000. If H is 1600 the cap is 800, and the width computed back from it is 1600.
        int64_t height = std::max<int64_t>(0, W) * h * vres / (w * hres);
        height = std::min<int64_t>(height, std::max<int64_t>(0, H) / 2);
        bottom = int(T + height);
        right = int(L + int64_t(bottom - T) * w * hres / (h * vres));
        break;
    }
    default:
        break;
    }

    const int width = right - left;
    // The band runs to the explicit right edge, so centering and right alignment need m_right to
    // be set. With L 100, m_right 1100 and width 400, centering gives 400 to 800 and right
    // alignment 700 to 1100. A picture as wide as the band stays where it is.
    const int band = m_right - L;
    if (m_alignment == 1) {
        if (width < band) {
            left = L + (band - width) / 2;
            right = left + width;
        }
    } else if (m_alignment == 2) {
        if (width < band) {
            right = m_right;
            left = right - width;
        }
    } else {
        left = L;
        right = L + width;
    }

    // What follows continues below the picture; currentX is left as it was.
    ctx.currentY = bottom;
    PrintSpoolRecord r;
    r.kind = CPrintItem::kPicture;
    r.page = ctx.pageNumber;
    r.text = m_path;
    const QRect device = ctx.dc->LPtoDP(QRect(QPoint(left, top), QSize(right - left, bottom - top)));
    r.left = device.left();
    r.top = device.top();
    r.right = device.left() + device.width();
    r.bottom = device.top() + device.height();
    return AppendSpoolRecord(spool, r);
}

bool CPrintPicture::Draw(PrintPageContext &ctx)
{
    if (!HasImage() || !ctx.dc)
        return false;
    // The record's rectangle is in device pixels already; draw it unmapped.
    DeviceContext &dc = *ctx.dc;
    // The mapping is reset inside SaveDC and RestoreDC because the texts on the same page need the
    // logical mapping back.
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    const bool done = dc.DrawImage(m_image, QRect(QPoint(m_left, m_top), QSize(m_right - m_left, m_bottom - m_top)));
    dc.RestoreDC(-1);
    return done;
}

// ---- block ----

CPrintText CPrintBlock::placeText(const CPrintText &text) const
{
    CPrintText copy = text;
    PrintTextLayout &t = copy.GetLayout();
    t.left = std::min(t.left + left, right);
    t.top = std::min(t.top + top, bottom);
    if (t.right == -1 || t.right == 0 || t.right > right)
        t.right = right;
    if (t.bottom != 0)
        t.bottom += top;
    return copy;
}

// Elements are written in the order they were added, and that order matters: each text or picture
// placed moves the position that later NextLine and SameLine texts and pictures start from.
bool CPrintBlock::Write(QIODevice &spool, PrintPageContext &ctx)
{
    if (right == 0)
        right = ctx.pageRight;
    for (const auto &item : m_elements) {
        if (item->GetKind() == CPrintItem::kText) {
            CPrintText text = placeText(static_cast<const CPrintText &>(*item));
            PrintTextLayout &t = text.GetLayout();
            // Comes after placeText so that the running position overrides the text's own offset.
            // NextLine keeps the text's left and SameLine keeps its top.
            if (t.placement == PrintPlacement::NextLine)
                t.top = ctx.currentY;
            else if (t.placement == PrintPlacement::SameLine)
                t.left = ctx.currentX;
            PrintSpoolRecord r = text.MeasureRecord(ctx);
            r.page = ctx.pageNumber;
            AppendSpoolRecord(spool, r);
        } else if (item->GetKind() == CPrintItem::kPicture) {
            const auto &picture = static_cast<const CPrintPicture &>(*item);
            CPrintPicture placed = picture;
            // Resolving 0 here gives LayoutRecord an explicit right edge, and so a band to align
            // in. With pageTop 0, pageBottom 3000 and margin 100, the default bottom is (3000 -
            // 200 - 0) / 2 = 1400.
            int b = picture.Bottom(), r = picture.Right();
            if (b == 0)
                b = (ctx.pageBottom - 2 * ctx.margin - ctx.pageTop) / 2;
            if (r == 0)
                r = ctx.pageRight - 2 * ctx.margin;
            placed.SetRect(picture.Left(), picture.Top(), r, b);
            placed.LayoutRecord(spool, ctx);
        }
    }
    return true;
}

int CPrintBlock::Measure(PrintPageContext &ctx)
{
    // Saved and put back so that measuring does not fix the block to this page's width.
    const int savedRight = right;
    if (right == 0)
        right = ctx.pageRight;
    int height = 0;
    for (const auto &item : m_elements) {
        if (item->GetKind() != CPrintItem::kText)
            continue;
        CPrintText text = placeText(static_cast<const CPrintText &>(*item));
        const QRect r = text.CalcRect(ctx);
        height += r.height();
    }
    right = savedRight;
    return height;
}

// ---- table ----

int CPrintTable::MeasureRow(PrintPageContext &ctx, std::vector<PrintTableCell> &cells)
{
    int y = 0;
    for (auto &cell : cells) {
        CPrintText text = cell.ToText();
        const QRect r = text.CalcRect(ctx);
        cell.left = r.left();
        cell.top = r.top();
        cell.right = r.left() + r.width();
        cell.bottom = r.top() + r.height();
        y = std::max(y, cell.bottom);
    }
    return y;
}

namespace {

// With nonzero right and bottom edges the text rules leave the rectangle as given, so the cell is
// recorded at exactly these edges. It also leaves currentY at the cell's bottom, where whatever
// follows the table can continue.
void writeCell(QIODevice &spool, PrintPageContext &ctx, const PrintTableCell &cell, int left, int top, int right,
               int bottom)
{
    PrintTableCell placed = cell;
    placed.left = left;
    placed.top = top;
    placed.right = right;
    placed.bottom = bottom;
    CPrintText text = placed.ToText();
    PrintSpoolRecord r = text.MeasureRecord(ctx);
    r.page = ctx.pageNumber;
    AppendSpoolRecord(spool, r);
}

void restoreRects(std::vector<PrintTableCell> &cells, const std::vector<QRect> &saved)
{
    for (size_t i = 0; i < cells.size() && i < saved.size(); ++i) {
        cells[i].left = saved[i].left();
        cells[i].top = saved[i].top();
        cells[i].right = saved[i].right();
        cells[i].bottom = saved[i].bottom();
    }
}

// Rectangles kept as four plain edges (QRect's right() is not an edge).
std::vector<QRect> saveRects(const std::vector<PrintTableCell> &cells)
{
    std::vector<QRect> saved;
    saved.reserve(cells.size());
    for (const auto &c : cells) {
        QRect r;
        r.setCoords(c.left, c.top, c.right, c.bottom);
        saved.push_back(r);
    }
    return saved;
}

} // namespace

// Returns the y at which the first row starts. When the header does not fit, it starts a new page
// and calls itself once with afterBreak set, which rules out a second break.
int CPrintTable::LayoutHeader(PrintPageContext &ctx, QIODevice &spool, CPrintReport &report,
                              const std::vector<QRect> &savedHeader, bool afterBreak)
{
    if (m_columns.empty())
        return ctx.currentY;
    // Replaces each percentage by an absolute edge. For 100 to 2150 the unit is 2050 / 100 = 20,
    // so columns of 30, 50 and 20 percent starting at 100 end at 700, 1700 and 2150; the last
    // takes what the division dropped.
    if (m_percentWidths) {
        const int width = m_right - m_left;
        const int unit = width / 100;
        for (size_t j = 0; j < m_columns.size(); ++j) {
            if (j > 0)
                m_columns[j].left = m_columns[j - 1].right;
            if (j + 1 == m_columns.size())
                m_columns[j].right = m_right;
            else
                m_columns[j].right = m_columns[j].left + unit * m_columns[j].right;
        }
    }
    int y = MeasureRow(ctx, m_columns);
    if (y >= ctx.usableBottom) {
        int top = y;
        for (const auto &cell : m_columns)
            top = std::min(top, cell.top);
        // A header that a page could hold moves to the next page; so does one that
        // no page can hold when something stands above it on this page.
        const bool pageCouldHold = y - top < ctx.usableBottom - ctx.margin;
        if (!afterBreak && (pageCouldHold || top > ctx.margin)) {
            // Footers come before NewPage because they belong to the page being left.
            report.WriteFooters();
            report.NewPage();
            // Needed before the second pass because the percentages are already edges by now: a 30
            // turned into 600 would be multiplied by the unit again. The new top is set
            // afterwards, since the restore brings back the old one.
            restoreRects(m_columns, savedHeader);
            SetColumnsTop(ctx.currentY);
            return LayoutHeader(ctx, spool, report, savedHeader, true);
        }
        // Too tall for any page: printed once, clipped to this one; the rows follow
        // on the next pages without it.
        y = ctx.usableBottom;
        m_headerClipped = true;
    }
    for (auto &cell : m_columns) {
        // A common bottom makes the boxes of the row equally high, whatever the length of each
        // text.
        cell.bottom = y;
        writeCell(spool, ctx, cell, cell.left, cell.top, cell.right, cell.bottom);
    }
    return y;
}

bool CPrintTable::Write(QIODevice &spool, PrintPageContext &ctx, CPrintReport &report)
{
    if (m_right == -1)
        m_right = ctx.pageRight;
    // Taken before LayoutHeader overwrites the columns, so that each repeated header starts from
    // the original percentages and edges.
    const std::vector<QRect> savedHeader = saveRects(m_columns);
    m_headerClipped = false;
    int y = LayoutHeader(ctx, spool, report, savedHeader);
    if (m_columns.empty())
        return true;

    for (const auto &source : m_rows) {
        // Rows keep the size they were added with; a row shorter than the
        // header prints blank cells for the missing columns.
        std::vector<PrintTableCell> row(m_columns.size());
        for (size_t j = 0; j < row.size() && j < source.size(); ++j)
            row[j] = source[j];
        // An empty text would measure as nothing and be skipped when drawn, leaving a gap in the
        // grid; a blank keeps the cell's box.
        for (auto &cell : row)
            if (cell.text.isEmpty())
                cell.text = QStringLiteral(" ");
        const std::vector<QRect> savedRow = saveRects(row);
        // Takes the horizontal edges from the header as laid out, so the header must be placed
        // before the rows, and again after a page break.
        auto placeRow = [&](int top) {
            for (size_t j = 0; j < row.size(); ++j) {
                row[j].left = m_columns[j].left;
                row[j].right = m_columns[j].right;
                row[j].top = top;
            }
        };
        placeRow(y);
        int bottom = MeasureRow(ctx, row);
        // The row is measured before anything of it is written, so it moves to the next page
        // whole. A bottom exactly at usableBottom already counts as too low.
        if (bottom >= ctx.usableBottom) {
            report.WriteFooters();
            report.NewPage();
            if (m_headerClipped) {
                y = ctx.currentY;
            } else {
                restoreRects(m_columns, savedHeader);
                SetColumnsTop(ctx.currentY);
                // On the page just begun a further break would gain nothing.
                y = LayoutHeader(ctx, spool, report, savedHeader, true);
            }
            // The first measurement stored a bottom edge in each cell. A single-line cell that
            // ended at 2950 on the old page would keep that bottom and stretch the row down the
            // new one.
            restoreRects(row, savedRow);
            placeRow(y);
            bottom = MeasureRow(ctx, row);
        }
        for (size_t j = 0; j < row.size(); ++j)
            writeCell(spool, ctx, row[j], m_columns[j].left, y, m_columns[j].right, bottom);
        y = bottom;
    }
    return true;
}

} // namespace net
