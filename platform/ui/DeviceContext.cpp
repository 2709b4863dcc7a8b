/*
 * Gives GDI-style drawing calls on top of a QPainter. The setters record mapping, font, brush and
 * colours in m_state and most return the previous value, so a caller can put it back; the drawing
 * calls turn that state into painter settings between save and restore. Only the mapping lives on
 * in the painter, as its world transform, and is set again after each change. An information
 * context has no painter: measuring and coordinate conversion work there, while drawing text,
 * shapes or images returns false or 0. The printer or image is not owned and must outlive the
 * painting, which End or the destructor finishes.
 */
#include "platform/ui/DeviceContext.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

// Heights 16 and -16 both give 16 pixels, and 0 gives 12. The width, escapement, orientation,
// character set and the two precision fields have no effect on the result.
QFont FontFromLogFont(const LogFont &lf)
{
    QFont font(lf.faceName);
    // A negative height is the character (em) height, a positive one the cell
    // height; both stand for the pixel size of the font here.
    font.setPixelSize(std::max(1, std::abs(lf.height == 0 ? 12 : lf.height)));
    // Weight 0 means normal, 400; other values are held within 100 to 900, so 1000 becomes 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? FW_NORMAL : lf.weight, 100, 900)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    // The high four bits hold the family and the low two the pitch: 0x31 is FF_MODERN with
    // FIXED_PITCH and gives the monospace hint and a fixed pitch. The hint only guides Qt when the
    // named face is not found.
    switch (lf.pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        font.setStyleHint(QFont::Serif);
        break;
    case FF_SWISS:
        font.setStyleHint(QFont::SansSerif);
        break;
    case FF_MODERN:
        font.setStyleHint(QFont::Monospace);
        break;
    default:
        break;
    }
    if ((lf.pitchAndFamily & 0x03) == FIXED_PITCH)
        font.setFixedPitch(true);
    if (lf.quality == PROOF_QUALITY)
        font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

namespace {

// Where flags conflict the first test wins: centre over right, single line over word break. For
// example 0x25 (centre, vertical centre, single line) becomes AlignHCenter, AlignVCenter,
// TextSingleLine and, as DT_NOPREFIX is absent, TextShowMnemonic.
int qtTextFlags(unsigned flags)
{
    int f = 0;
    if (flags & DT_CENTER)
        f |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    // Vertical placement applies to single lines only.
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
        f |= Qt::AlignVCenter;
    else if ((flags & DT_SINGLELINE) && (flags & DT_BOTTOM))
        f |= Qt::AlignBottom;
    else
        f |= Qt::AlignTop;
    if (flags & DT_SINGLELINE)
        f |= Qt::TextSingleLine;
    else if (flags & DT_WORDBREAK)
        f |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS)
        f |= Qt::TextExpandTabs;
    if (flags & DT_NOCLIP)
        f |= Qt::TextDontClip;
    // The sense is inverted: unless the caller sets DT_NOPREFIX, an ampersand is not drawn but
    // marks the next character as a mnemonic.
    if (!(flags & DT_NOPREFIX))
        f |= Qt::TextShowMnemonic;
    return f;
}

} // namespace

DeviceContext::DeviceContext(QPrinter *printer, bool preview)
    : m_kind(preview ? Kind::Preview : Kind::Printer), m_printer(printer)
{
    beginOn(printer);
}

DeviceContext::DeviceContext(QImage *image) : m_kind(Kind::Image)
{
    beginOn(image);
}

// An orientation other than 1 or 2 is stored as 0, and the context then does not count as
// printing.
DeviceContext::DeviceContext(QSize pixels, int dpiX, int dpiY, int printerOrientation)
    : m_kind(Kind::Info), m_infoSize(pixels), m_infoDpiX(dpiX), m_infoDpiY(dpiY),
      m_infoOrientation(printerOrientation == 1 || printerOrientation == 2 ? printerOrientation : 0)
{
}

bool DeviceContext::IsPrinting() const
{
    return m_kind == Kind::Printer || m_kind == Kind::Preview || m_infoOrientation != 0;
}

int DeviceContext::GetOrientation() const
{
    // A real printer is asked each time, so a change of its page layout shows up here; the stored
    // orientation serves contexts without a printer.
    if (m_printer)
        return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return m_infoOrientation;
}

DeviceContext::~DeviceContext()
{
    End();
}

// m_device is set before begin is tried, so the device can still be measured if painting fails to
// start. m_painter is filled only after begin succeeded, which is what IsValid and the drawing
// calls test.
void DeviceContext::beginOn(QPaintDevice *device)
{
    if (!device)
        return;
    m_device = device;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return;
    m_painter = std::move(painter);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    applyTransform();
}

bool DeviceContext::IsValid() const
{
    return m_kind == Kind::Info || (m_painter && m_painter->isActive());
}

// May be called more than once. Afterwards the drawing calls fail, but m_device stays set and is
// still used for capabilities and font metrics.
void DeviceContext::End()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
}

// The painter stays active across pages and m_state is not touched, so font, colours and mapping
// carry over to the new page.
bool DeviceContext::NewPage()
{
    if (!m_printer || !m_painter || !m_painter->isActive())
        return false;
    return m_printer->newPage();
}

int DeviceContext::GetDeviceCaps(int index) const
{
    const bool info = m_kind == Kind::Info || !m_device;
    switch (index) {
    case HORZRES:
        return info ? m_infoSize.width() : m_device->width();
    case VERTRES:
        return info ? m_infoSize.height() : m_device->height();
    case LOGPIXELSX:
        // At least 1, so that a caller may divide by the resolution.
        return std::max(1, info ? m_infoDpiX : m_device->logicalDpiX());
    case LOGPIXELSY:
        return std::max(1, info ? m_infoDpiY : m_device->logicalDpiY());
    default:
        return 0;
    }
}

// ---- mapping ----

QTransform DeviceContext::transform() const
{
    // In MM_TEXT the scale stays 1 but both origins still shift. Anisotropic example for x: window
    // origin 100 and extent 1000, viewport origin 20 and extent 500 give scale 0.5 and offset 20 -
    // 50 = -30, so logical 200 maps to 70.
    const State &s = m_state;
    double sx = 1.0, sy = 1.0;
    if (s.mapMode == MM_ANISOTROPIC && s.windowExt.width() != 0 && s.windowExt.height() != 0) {
        sx = double(s.viewportExt.width()) / s.windowExt.width();
        sy = double(s.viewportExt.height()) / s.windowExt.height();
    }
    // device = (logical - window origin) * scale + viewport origin
    return QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx, s.viewportOrg.y() - s.windowOrg.y() * sy);
}

// The matrix replaces the previous one instead of being combined with it, so repeated calls do not
// add up. Without a painter nothing is lost, since conversions compute the matrix from m_state.
void DeviceContext::applyTransform()
{
    if (m_painter && m_painter->isActive())
        m_painter->setWorldTransform(transform());
}

// Any mode other than MM_ANISOTROPIC is taken as MM_TEXT. The stored extents survive the change
// and count again once the mode returns to anisotropic.
int DeviceContext::SetMapMode(int mode)
{
    const int previous = m_state.mapMode;
    m_state.mapMode = (mode == MM_ANISOTROPIC) ? MM_ANISOTROPIC : MM_TEXT;
    applyTransform();
    return previous;
}

QPoint DeviceContext::SetWindowOrg(int x, int y)
{
    const QPoint previous = m_state.windowOrg;
    m_state.windowOrg = QPoint(x, y);
    applyTransform();
    return previous;
}

// The mode has to be set first: extents given in MM_TEXT are dropped, not kept for later. The
// previous extent is returned whether or not the new one was taken.
QSize DeviceContext::SetWindowExt(int cx, int cy)
{
    const QSize previous = m_state.windowExt;
    // Extents only count in the anisotropic mode; a zero extent is refused.
    if (m_state.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_state.windowExt = QSize(cx, cy);
    applyTransform();
    return previous;
}

QPoint DeviceContext::SetViewportOrg(int x, int y)
{
    const QPoint previous = m_state.viewportOrg;
    m_state.viewportOrg = QPoint(x, y);
    applyTransform();
    return previous;
}

// Only the ratio to the window extent matters, so the two extents may be set in either order, but
// both are needed: a window extent of 1000 against the initial viewport extent of 1 scales by
// 0.001. A sign differing from the window extent's mirrors that axis.
QSize DeviceContext::SetViewportExt(int cx, int cy)
{
    const QSize previous = m_state.viewportExt;
    if (m_state.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_state.viewportExt = QSize(cx, cy);
    applyTransform();
    return previous;
}

// Rounds to the nearest device pixel.
QPoint DeviceContext::LPtoDP(QPoint p) const
{
    return transform().map(QPointF(p)).toPoint();
}

QRect DeviceContext::LPtoDP(const QRect &r) const
{
    // Corners as GDI keeps them: right and bottom are edges, not last pixels.
    const QPoint a = LPtoDP(QPoint(r.left(), r.top()));
    // QRect::right() is left + width - 1, so the far corner is built from the size. At scale 0.5 a
    // 100 x 40 rectangle at (10, 10) has corners (5, 5) and (55, 25), which gives 50 x 20.
    const QPoint b = LPtoDP(QPoint(r.left() + r.width(), r.top() + r.height()));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

// An inverse exists because zero extents are refused. Both directions round, so a round trip can
// shift a point: at scale 0.1 logical 14 becomes device 1 and comes back as 10.
QPoint DeviceContext::DPtoLP(QPoint p) const
{
    return transform().inverted().map(QPointF(p)).toPoint();
}

QRect DeviceContext::DPtoLP(const QRect &r) const
{
    const QPoint a = DPtoLP(QPoint(r.left(), r.top()));
    const QPoint b = DPtoLP(QPoint(r.left() + r.width(), r.top() + r.height()));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

// ---- states and attributes ----

int DeviceContext::SaveDC()
{
    // The copy covers everything in State, including the font, the colours and the LineTo
    // position. The returned depth counts from 1 and can be passed to RestoreDC.
    m_saved.push_back(m_state);
    return int(m_saved.size());
}

// A positive number names a level returned by SaveDC, a negative one counts back from the latest.
// With three saved states, 3 and -1 both mean index 2, while 2 and -2 mean index 1. Zero or a
// level that does not exist returns false and changes nothing.
bool DeviceContext::RestoreDC(int saved)
{
    if (m_saved.empty())
        return false;
    std::size_t index;
    if (saved < 0) {
        if (std::size_t(-saved) > m_saved.size())
            return false;
        index = m_saved.size() - std::size_t(-saved);
    } else {
        if (saved == 0 || std::size_t(saved) > m_saved.size())
            return false;
        index = std::size_t(saved) - 1;
    }
    m_state = m_saved[index];
    // Drops the restored state together with all those saved after it, so a level can be restored
    // only once.
    m_saved.resize(index);
    applyTransform();
    return true;
}

LogFont DeviceContext::SelectFont(const LogFont &font)
{
    LogFont previous = m_state.font;
    m_state.font = font;
    return previous;
}

int DeviceContext::SelectStockBrush(int brush)
{
    const int previous = m_state.brush;
    m_state.brush = brush;
    return previous;
}

// Every value other than TRANSPARENT counts as OPAQUE.
int DeviceContext::SetBkMode(int mode)
{
    const int previous = m_state.bkMode;
    m_state.bkMode = (mode == TRANSPARENT) ? TRANSPARENT : OPAQUE;
    return previous;
}

QColor DeviceContext::SetBkColor(QColor color)
{
    const QColor previous = m_state.bkColor;
    m_state.bkColor = color;
    return previous;
}

QColor DeviceContext::SetTextColor(QColor color)
{
    const QColor previous = m_state.textColor;
    m_state.textColor = color;
    return previous;
}

// NULL_BRUSH and unknown numbers give no fill, so Rectangle then draws only its frame.
QBrush DeviceContext::brushFor(int stock) const
{
    switch (stock) {
    case WHITE_BRUSH:
        return QBrush(QColor(255, 255, 255));
    case LTGRAY_BRUSH:
        return QBrush(QColor(192, 192, 192));
    case GRAY_BRUSH:
        return QBrush(QColor(128, 128, 128));
    case DKGRAY_BRUSH:
        return QBrush(QColor(64, 64, 64));
    case BLACK_BRUSH:
        return QBrush(QColor(0, 0, 0));
    default:
        return QBrush(Qt::NoBrush);
    }
}

// ---- text ----

QSize DeviceContext::GetTextExtent(const QString &text)
{
    // An installed measure takes the place of the real font here and in DT_CALCRECT, but not in
    // actual drawing.
    if (m_measure)
        return m_measure->Extent(m_state.font, text);
    const QFontMetricsF fm(FontFromLogFont(m_state.font), m_device);
    // Rounded up so that a box of this size is not narrower than the text: 41.2 becomes 42.
    return QSize(int(std::ceil(fm.horizontalAdvance(text))), int(std::ceil(fm.height())));
}

int DeviceContext::DrawText(const QString &text, QRect &rect, unsigned flags)
{
    // Handled before the painter is tested, so layouts can be calculated on an information context
    // as well.
    if (flags & DT_CALCRECT) {
        if (m_measure) {
            rect = m_measure->CalcRect(m_state.font, text, rect, flags);
            return rect.height();
        }
        const QFontMetricsF fm(FontFromLogFont(m_state.font), m_device);
        // Single lines are measured unbounded; wrapped text keeps the width.
        const QRectF bounds(rect.left(), rect.top(), (flags & DT_SINGLELINE) ? 1e7 : std::max(1, rect.width()), 1e7);
        // Alignment is left out because only the size of the result is used; the rectangle keeps
        // its own left and top.
        const QRectF used = fm.boundingRect(bounds, qtTextFlags(flags & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)), text);
        rect = QRect(rect.left(), rect.top(), int(std::ceil(used.width())), int(std::ceil(used.height())));
        return rect.height();
    }
    if (!m_painter || !m_painter->isActive())
        return 0;
    m_painter->save();
    m_painter->setFont(FontFromLogFont(m_state.font));
    m_painter->setPen(m_state.textColor);
    m_painter->setBackgroundMode(m_state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(QBrush(m_state.bkColor));
    // Receives the bounds of the text as laid out; their height is the return value, and rect
    // itself stays unchanged when drawing.
    QRect used;
    m_painter->drawText(rect, qtTextFlags(flags), text, &used);
    m_painter->restore();
    return used.height();
}

bool DeviceContext::TextOut(int x, int y, const QString &text)
{
    if (!m_painter || !m_painter->isActive())
        return false;
    m_painter->save();
    const QFont font = FontFromLogFont(m_state.font);
    m_painter->setFont(font);
    m_painter->setPen(m_state.textColor);
    m_painter->setBackgroundMode(m_state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(QBrush(m_state.bkColor));
    const QFontMetricsF fm(font, m_device);
    // QPainter places text by its baseline, so the ascent is added to the top edge: y 100 with an
    // ascent of 12.5 puts the baseline at 112.5.
    m_painter->drawText(QPointF(x, y + fm.ascent()), text);
    m_painter->restore();
    return true;
}

// ---- shapes ----

bool DeviceContext::Rectangle(const QRect &r)
{
    if (!m_painter || !m_painter->isActive())
        return false;
    m_painter->save();
    QPen pen(Qt::black);
    pen.setWidth(0); // one device pixel, as the default pen
    m_painter->setPen(pen);
    m_painter->setBrush(brushFor(m_state.brush));
    // drawRect puts the far lines at left + width and top + height, hence one less: a width of 10
    // from x 0 has its right line at 9. Sizes of 0 or 1 are held at 0 instead of going negative.
    m_painter->drawRect(QRect(r.left(), r.top(), std::max(0, r.width() - 1), std::max(0, r.height() - 1)));
    m_painter->restore();
    return true;
}

// Only the state changes, so this succeeds without a painter, and SaveDC and RestoreDC cover the
// position too.
bool DeviceContext::MoveTo(int x, int y)
{
    m_state.position = QPoint(x, y);
    return true;
}

bool DeviceContext::LineTo(int x, int y)
{
    // The position moves on even if nothing can be drawn, so that a chain of LineTo calls stays
    // connected.
    const QPoint from = m_state.position;
    m_state.position = QPoint(x, y);
    if (!m_painter || !m_painter->isActive())
        return false;
    m_painter->save();
    QPen pen(Qt::black);
    // Width 0 is a cosmetic pen: the line stays one device pixel wide whatever the mapping scale.
    pen.setWidth(0);
    m_painter->setPen(pen);
    m_painter->drawLine(from, m_state.position);
    m_painter->restore();
    return true;
}

bool DeviceContext::DrawImage(const QImage &image, const QRect &dest)
{
    if (!m_painter || !m_painter->isActive() || image.isNull() || dest.width() <= 0 || dest.height() <= 0)
        return false;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    // The whole image is stretched to dest without keeping its proportions: 200 x 100 pixels in a
    // 50 x 50 square are squeezed to half their relative width.
    m_painter->drawImage(QRectF(dest), image, QRectF(image.rect()));
    m_painter->restore();
    return true;
}

} // namespace platform
