/*
 * Draws the charts and the provider legend into one QImage with QPainter, taking rectangles and
 * provider bytes from the chart and legend objects and colours from the document. The charts reach
 * it through their owner interface: PaintHeaderSeparator and PaintChart change the image, then
 * InvalidatePage runs the callback that gets it shown. Nothing here computes a layout, so charts
 * and legend must have been laid out before they are painted. EnsureSize wipes the picture when it
 * grows, after which everything has to be painted again.
 */
#include "lcr/BandGridPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {
const QColor kTitleStrip(174, 171, 164);
const QColor kGrey(120, 120, 120);
const QColor kWhite(255, 255, 255);

int truncated(double v)
{
    return int(std::trunc(v));
}

// The size is set in pixels through PointsToPixels, so it does not depend on the screen's
// resolution: 7 points give 7 * 96 / 72 = 9.33, so 9 pixels.
QFont labelFont(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(BandGridPicture::PointsToPixels(points));
    return f;
}

void line(QPainter &p, const QColor &c, int x1, int y1, int x2, int y2)
{
    p.setPen(QPen(c, 1));
    p.drawLine(x1, y1, x2, y2);
}

// A grey line with a white one beside it, on the named edges of a rectangle.
enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
// The white line lies one pixel right of or below the grey one. For Left and Top that is inside
// the rectangle, for Right and Bottom it is one pixel outside.
void etched(QPainter &p, const LcrRect &r, int edges)
{
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    if (edges & Left) {
        line(p, kGrey, l, t, l, b);
        line(p, kWhite, l + 1, t + 1, l + 1, b - 1);
    }
    if (edges & Top) {
        line(p, kGrey, l, t, rt, t);
        line(p, kWhite, l + 1, t + 1, rt - 1, t + 1);
    }
    if (edges & Right) {
        line(p, kGrey, rt, b, rt, t);
        line(p, kWhite, rt + 1, b - 1, rt + 1, t);
    }
    if (edges & Bottom) {
        line(p, kGrey, l, b, rt, b);
        line(p, kWhite, l, b + 1, rt - 1, b + 1);
    }
}
} // namespace

BandGridPicture::BandGridPicture(const CLcrDocument *doc)
    : m_doc(doc), m_image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)
{
    // 96 / 0.0254 is 3779.5, rounded to 3780 dots per metre.
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    m_image.setDotsPerMeterX(dotsPerMeter);
    m_image.setDotsPerMeterY(dotsPerMeter);
    Clear();
}

int BandGridPicture::PointsToPixels(int points)
{
    return int(std::lround(points * double(kDpi) / 72.0));
}

// Each dimension keeps the larger of old and wanted: an image of 1300 x 768 asked to hold 1100 x
// 900 becomes 1300 x 900. The old contents are not copied, and the new image holds undefined
// pixels until Clear() fills it.
void BandGridPicture::EnsureSize(const QSize &size)
{
    const QSize wanted = size.expandedTo(QSize(kWidth, kHeight));
    if (wanted.width() <= m_image.width() && wanted.height() <= m_image.height())
        return;
    QImage bigger(wanted.expandedTo(m_image.size()), m_image.format());
    bigger.setDotsPerMeterX(m_image.dotsPerMeterX());
    bigger.setDotsPerMeterY(m_image.dotsPerMeterY());
    m_image = bigger;
    Clear();
}

QColor BandGridPicture::Colour(int index) const
{
    const LcrColour &c = m_doc->colours[index];
    return QColor(c.red, c.green, c.blue);
}

// Bytes that name no provider, kNoProvider and kNeverComputed, share one colour, and the test
// keeps them from being used as colour indexes.
QColor BandGridPicture::SlotColour(quint8 provider) const
{
    return Colour(provider < kLcrProviders ? provider : kLcrNoProviderColour);
}

void BandGridPicture::Clear()
{
    m_image.fill(Colour(kLcrBackgroundColour));
}

void BandGridPicture::InvalidatePage()
{
    if (m_invalidate)
        m_invalidate();
}

void BandGridPicture::drawLabel(QPainter &p, const QString &text, double x, double y, double width,
                                double height, int points, bool centred)
{
    const QRectF box(x, y, width, height);
    p.save();
    // Text longer than its box is cut off at the edge; restore() then removes the clip along with
    // the font and pen.
    p.setClipRect(box);
    p.setFont(labelFont(points));
    p.setPen(Qt::black);
    p.drawText(box, Qt::TextSingleLine | Qt::AlignTop | (centred ? Qt::AlignHCenter : Qt::AlignLeft), text);
    p.restore();
}

void BandGridPicture::PaintHeaderSeparator(int y, int left, int right)
{
    QPainter p(&m_image);
    // 0x78 is 120, the same grey as kGrey.
    line(p, QColor::fromRgba(0xFF787878), left + 1, y, right, y);
    line(p, kWhite, left + 1, y + 1, right - 1, y + 1);
}

void BandGridPicture::PaintChart(const CategoryChart &chart)
{
    QPainter p(&m_image);
    const LcrRect a = chart.Area();
    const double labelWidth = chart.LabelWidth();
    const double hourWidth = chart.HourWidth();

    // A chart repaints itself alone after a hand edit: it starts from the background,
    // so its labels are not drawn over their former selves.
    p.fillRect(QRect(a.left, a.top, a.right - a.left, a.bottom - a.top), Colour(kLcrBackgroundColour));
    p.fillRect(QRect(a.left, a.top, a.right - a.left, 15), kTitleStrip);
    drawLabel(p, chart.Title(), a.left, a.top, a.left + 0.7 * labelWidth, a.bottom, 7, false);

    for (int d = 0; d < kLcrDayTypes; ++d) {
        const LcrDayRow &row = chart.Row(d);
        // All slots of a row share top and bottom, so the first one gives the height for the day
        // label.
        const LcrRect first = row.halfHours[0].rect;
        drawLabel(p, chart.DayLabel(d), a.left + 0.1 * labelWidth, first.top, a.left + labelWidth, first.bottom, 7,
                  false);
        for (const BestProviderSlot &slot : row.halfHours)
            p.fillRect(QRect(slot.rect.left, slot.rect.top, slot.rect.right - slot.rect.left,
                             slot.rect.bottom - slot.rect.top),
                       SlotColour(slot.provider));
    }
    etched(p, a, Right | Bottom);

    // Adds up the hour width in double and truncates only when drawing, as CategoryChart::Layout
    // does, so the lines fall on the slot edges. With left 0 and a width of 1024 the first lines
    // are at 170, 206 and 241.
    double x = a.left + labelWidth;
    for (int h = 0; h < 24; ++h) {
        drawLabel(p, QString::number(h), x, a.top + 2, hourWidth, a.bottom, 8, true);
        line(p, kGrey, truncated(x), a.top + 2, truncated(x), a.bottom);
        line(p, kWhite, truncated(x + 1), a.top + 2, truncated(x + 1), a.bottom - 1);
        x += hourWidth;
    }
}

void BandGridPicture::PaintLegend(const CProviderLegend &legend)
{
    QPainter p(&m_image);
    const QFont font = labelFont(8);
    const int fontHeight = QFontMetrics(font).height();
    bool topmost = true;
    for (int i = 0; i < kLcrProviders; ++i) {
        const CProviderLegend::Entry &e = legend.GetEntry(i);
        if (e.index < 0)
            continue;
        const LcrRect r = e.rect;
        const int h = r.bottom - r.top;
        // Only the first entry drawn gets a top edge; the others rely on the bottom edge of the
        // one above.
        etched(p, r, Left | Right | Bottom | (topmost ? Top : 0));
        topmost = false;

        const QString name = CProviderLegend::ShortName(m_doc->providers[i].name);
        drawLabel(p, name, r.left, r.top + (r.bottom - r.top) / 2 - fontHeight / 2, r.right - r.left, fontHeight, 8,
                  true);

        // The disc is half as high as the entry: with h = 40 it is 20 wide and starts 10 pixels in
        // from the left and the top. The selected provider also gets a ring of half that diameter
        // inside it.
        const int d = h / 2;
        const int x = r.left + d / 2;
        const int y = r.top + (h - d) / 2;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(i));
        p.drawEllipse(x, y, d, d);
        if (i == m_doc->legendProvider) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kGrey, 1));
            p.drawEllipse(x + d / 4, y + d / 4, d / 2, d / 2);
            p.setPen(QPen(kWhite, 1));
            p.drawEllipse(x + d / 4 + 1, y + d / 4 + 1, d / 2 - 1, d / 2 - 1);
        }
        // Switched off again so that the etched lines of the next entry stay one pixel sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    const LcrRect box = legend.HelpBox();
    etched(p, box, Left | Top | Right | Bottom);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top), Qt::AlignCenter,
               QStringLiteral("?"));
    p.restore();
}
