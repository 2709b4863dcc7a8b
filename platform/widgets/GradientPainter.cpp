/*
 * Turns a list of colours into runs of one colour and a pixel width, and paints them as a gradient
 * in one of four directions. The progress painter builds on this: it maps its position within the
 * range to a head and tail in pixels, paints that part of the gradient and lays the text over it.
 * The widget at the end holds the style bits, passes position and range changes down to the
 * painter and asks for repaints. Painting only reads the colours, range, position and snake tail
 * that the setters left behind, apart from the direction, which is set anew from the style.
 */
#include "platform/widgets/GradientPainter.h"

#include "platform/widgets/DibBitmap.h"

#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>

using namespace controls;

CGradientPainter::CGradientPainter() = default;
CGradientPainter::~CGradientPainter() = default;

void CGradientPainter::SetColors(std::initializer_list<COLORREF> colours)
{
    SetColors(QVector<COLORREF>(colours));
}

// Shares the length equally between neighbouring colours: three colours make two segments of 50
// percent each. An empty list leaves the old colours in place, and a single colour has no
// segments.
void CGradientPainter::SetColors(const QVector<COLORREF> &colours)
{
    if (colours.isEmpty())
        return;
    m_colours = colours;
    const int segments = int(colours.size()) - 1;
    m_shares = QVector<double>(segments, segments > 0 ? 100.0 / segments : 0.0);
}

// Cuts out the strip between distances a and b, measured from the side where the direction starts:
// 0 left, 1 right, 2 top, 3 bottom; b of -1 means the full length. For a rect at x 10 of width
// 100, direction 1 with a 20 and b 50 gives x 60 to 90.
QRect CGradientPainter::PartRect(const QRect &rect, int direction, int a, int b)
{
    int l = rect.left(), t = rect.top();
    int r = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    if (b == -1)
        b = (direction < 2) ? rect.width() : rect.height();
    switch (direction & 3) {
    case 0: r = l + b; l = l + a; break;
    case 1: l = r - b; r = r - a; break;
    case 2: bottom = t + b; t = t + a; break;
    case 3: t = bottom - b; bottom = bottom - a; break;
    }
    return QRect(QPoint(l, t), QSize(r - l, bottom - t));
}

void CGradientPainter::CalcRunsLinear(ColourRunList &runs, COLORREF colour1, COLORREF colour2,
                                      int length, int from, int to, unsigned maxSteps) const
{
    if (length < 0)
        return;
    const int n = length;
    if (to == -1)
        to = n;
    if (from >= to)
        return;
    const int dr = GetRValue(colour2) - GetRValue(colour1);
    const int dg = GetGValue(colour2) - GetGValue(colour1);
    const int db = GetBValue(colour2) - GetBValue(colour1);
    // One step for each level of the channel that changes most, limited by maxSteps and by the
    // pixels available. Blue going from 0 to 200 over 50 pixels gets 50 steps of 4, so the last
    // run has 196: the end colour itself is not reached.
    unsigned steps = unsigned(std::max({std::abs(dr), std::abs(dg), std::abs(db)}));
    if (steps >= maxSteps)
        steps = maxSteps;
    if (unsigned(n) < steps)
        steps = unsigned(n);
    // Equal colours, or a limit of 0, still need one run to fill the length.
    if (steps == 0)
        steps = 1;
    const float runLength = float(n) / float(steps);
    const float incR = float(dr) / float(steps);
    const float incG = float(dg) / float(steps);
    const float incB = float(db) / float(steps);
    for (unsigned i = 0; i < steps; ++i) {
        int start = int(float(i) * runLength);
        // Both ends are cut to whole pixels from the same product, so runs meet without gaps, and
        // the last one ends exactly at n. A length of 10 in 4 steps has borders 0, 2, 5, 7, 10.
        int end = (i + 1 == steps) ? n : int(float(i + 1) * runLength);
        if (end <= from)
            continue;
        start = std::max(start, from);
        end = std::min(end, to);
        const COLORREF colour = RGB((GetRValue(colour1) + int(float(i) * incR)) & 0xFF,
                                    (GetGValue(colour1) + int(float(i) * incG)) & 0xFF,
                                    (GetBValue(colour1) + int(float(i) * incB)) & 0xFF);
        runs.append({colour, end - start});
        if (end >= to)
            break;
    }
}

void CGradientPainter::CalcRuns(ColourRunList &runs, int length, int from, int to, unsigned maxSteps) const
{
    const int n = length;
    if (to == -1)
        to = n;
    if (m_colours.isEmpty() || from >= to)
        return;
    if (m_colours.size() == 1) {
        runs.append({m_colours.first(), to - from});
        return;
    }
    const int segments = int(m_colours.size()) - 1;
    const unsigned stepsPerSegment = maxSteps / unsigned(segments);
    int previous = 0;
    double sum = 0;
    for (int i = 0; i < segments; ++i) {
        sum += m_shares.value(i);
        // The last border is the length itself, so rounding in the summed shares loses no pixel.
        // With three colours and a length of 101 the borders are 50 and 101.
        const int boundary = (i == segments - 1) ? n : int(n * sum * 0.01);
        if (boundary <= from) {
            previous = boundary;
            continue;
        }
        // The window is converted to distances within the segment. For length 100 in two halves,
        // from 30 and to 80 ask for 30 to 50 of the first and 0 to 30 of the second.
        CalcRunsLinear(runs, m_colours[i], m_colours[i + 1], boundary - previous,
                       std::max(previous, from) - previous, std::min(boundary, to) - previous,
                       stepsPerSegment);
        previous = boundary;
        if (boundary >= to)
            break;
    }
}

void CGradientPainter::CalcRunsShifted(ColourRunList &runs, int shift, int length, int from, int to,
                                       unsigned maxSteps) const
{
    if (length > 0) {
        // Brings the shift into 0 to length - 1, negative ones included: -3 with length 10 becomes
        // 7.
        shift %= length;
        if (shift < 0)
            shift += length;
    }
    if (shift == 0 || m_colours.size() < 2 || length <= 0) {
        CalcRuns(runs, length, from, to, maxSteps);
        return;
    }
    if (to == -1)
        to = length;
    // The whole length is computed first, because pixels from its end move to the front; from and
    // to are applied only after the rotation.
    ColourRunList whole;
    CalcRuns(whole, length, 0, length, maxSteps);
    // The runs of the last shift pixels go in front; a run across the cut is split.
    ColourRunList rotated;
    // With length 10 and shift 3 the cut is at 7. Runs of 4, 4 and 2 become 1, 2, 4, 3: the second
    // run spans 4 to 8 and is divided into 3 and 1.
    const int cut = length - shift;
    int pos = 0;
    ColourRunList head;
    for (const ColourRun &run : whole) {
        const int end = pos + run.width;
        if (end <= cut) {
            head.append(run);
        } else if (pos >= cut) {
            rotated.append(run);
        } else {
            head.append({run.colour, cut - pos});
            rotated.append({run.colour, end - cut});
        }
        pos = end;
    }
    rotated += head;
    pos = 0;
    for (const ColourRun &run : rotated) {
        const int start = std::max(pos, from);
        const int end = std::min(pos + run.width, to);
        if (end > start)
            runs.append({run.colour, end - start});
        pos += run.width;
        if (pos >= to)
            break;
    }
}

void CGradientPainter::Draw(QPainter *painter, const QRect &rect, int from, int to)
{
    if (!painter || m_colours.isEmpty())
        return;
    const QPaintDevice *device = painter->device();
    const int depth = device ? device->depth() : 32;
    const int length = (m_direction < 2) ? rect.width() : rect.height();
    if (to == -1)
        to = length;
    // Below 8 bits per pixel the range is filled with the first colour alone; at exactly 8 the
    // number of steps is limited to kPaletteSteps.
    if (depth < 8) {
        painter->fillRect(PartRect(rect, m_direction, from, to), toQColor(m_colours.first()));
        return;
    }
    const unsigned maxSteps = depth == 8 ? kPaletteSteps : kUnlimitedSteps;
    ColourRunList runs;
    CalcRuns(runs, length, from, to, maxSteps);
    int pos = from;
    for (const ColourRun &run : runs) {
        if (run.width > 0)
            painter->fillRect(PartRect(rect, m_direction, pos, pos + run.width), toQColor(run.colour));
        pos += run.width;
    }
}

CProgressPainter::CProgressPainter()
    : m_backgroundColour(GetSysColor(COLOR_BTNFACE))
    , m_textColourOnBar(GetSysColor(COLOR_CAPTIONTEXT))
    , m_textColourOnBackground(GetSysColor(COLOR_BTNTEXT))
{
    SetColors({GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_GRADIENTACTIVECAPTION)});
}

// Clamps to the range, then lets PositionChanging refuse the move. False means that nothing was
// stored, either for that reason or because the position was already the same.
bool CProgressPainter::setPosition(int pos)
{
    pos = std::clamp(pos, m_lower, std::max(m_lower, m_upper));
    if (pos == m_position || !PositionChanging(m_position, pos))
        return false;
    const int old = m_position;
    m_position = pos;
    PositionChanged(old, pos);
    return true;
}

// Here value is the head of the snake, which may run past the upper limit by the snake's length so
// that the tail can leave too. With range 0 to 100 and length 20, a value of 110 puts the tail at
// 90 while the position stays clamped at 100.
void CProgressPainter::MoveSnake(int value, bool relative)
{
    if (relative) {
        int base = m_position;
        // While the head is clamped at the end its true place is recovered from the tail: tail 90
        // plus length 20 gives 110, so a step of 5 leads to 115.
        if (m_position == m_upper && m_position - m_snakeTail < m_snakeLength)
            base = m_snakeTail + m_snakeLength;
        value = std::abs(value) + base;
    }
    const int travelEnd = m_upper + m_snakeLength;
    if (value > travelEnd) {
        // Once the tail is out, the snake starts over from the other side with the excess kept. In
        // the same example 125 becomes 5, PBS_REVERSE flips and the tail returns to 0.
        value = std::min(value + m_lower - m_snakeLength - m_upper, travelEnd);
        const unsigned style = GetStyle();
        ModifyStyle(PBS_REVERSE, (style & PBS_REVERSE) ? 0u : unsigned(PBS_REVERSE));
    }
    m_snakeTail = std::max(value - m_snakeLength, m_lower);
    setPosition(value);
}

int CProgressPainter::TextValue() const
{
    if (!hasRange())
        return 0;
    if ((GetStyle() & PBS_TEXT_MODE) == PBS_TEXT_PERCENT)
        return int(double(m_position - m_lower) * 100.0 / double(m_upper - m_lower));
    return m_position;
}

// Replaces the first %d, %i or %u with the value and %% with a percent sign, copying the rest
// unchanged. With value 40, "%d of %d" gives "40 of %d", and a width such as "%5d" is left as
// written.
QString CProgressPainter::FormatText() const
{
    const unsigned mode = GetStyle() & PBS_TEXT_MODE;
    if (mode != PBS_TEXT_PERCENT && mode != PBS_TEXT_POSITION)
        return {};
    QString format = m_textFormat;
    if (format.isEmpty())
        format = mode == PBS_TEXT_PERCENT ? QStringLiteral("%d%%") : QStringLiteral("%d");
    // Only "%d" (and "%%") take part: the format is never handed to printf.
    const int value = TextValue();
    QString out;
    bool used = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const QChar n = format[i + 1];
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (!used && (n == 'd' || n == 'i' || n == 'u')) {
                out += QString::number(value);
                used = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void CProgressPainter::Draw(QPainter *target, const QRect &client, bool direct)
{
    if (!target)
        return;
    const bool printing = target->device() && target->device()->devType() == QInternal::Printer;
    std::unique_ptr<CMemoryDC> buffer;
    if (!printing && !direct)
        buffer = std::make_unique<CMemoryDC>(target, client);
    QPainter *painter = buffer ? buffer->painter() : target;
    if (m_backgroundColour != kNoBackground)
        painter->fillRect(client, toQColor(m_backgroundColour));
    // An empty range has no bar to show.
    if (!hasRange() || m_position < m_lower || m_position > m_upper)
        return;
    const unsigned style = GetStyle();
    const bool vertical = style & PBS_VERTICAL;
    const bool reverse = style & PBS_REVERSE;
    const int length = vertical ? client.height() : client.width();
    const double range = double(m_upper - m_lower);
    // For range 0 to 200, position 50 and 300 pixels the head is at 75. Without PBS_SNAKE the tail
    // is 0, so the bar begins at its starting side.
    const int head = int(double(m_position - m_lower) * length / range);
    const int tail = (style & PBS_SNAKE) ? int(double(m_snakeTail - m_lower) * length / range) : 0;
    SetDirection(vertical ? (reverse ? 2 : 3) : (reverse ? 1 : 0));
    const QRect filled = PartRect(client, Direction(), tail, head);
    // With this style the complete gradient is squeezed into the filled part; otherwise it spans
    // the whole client area and the bar uncovers a piece of it.
    if (style & PBS_GRADIENT_ON_BAR)
        CGradientPainter::Draw(painter, filled, 0, -1);
    else
        CGradientPainter::Draw(painter, client, tail, head);
    DrawText(painter, client, filled);
}

void CProgressPainter::DrawClippedText(QPainter *painter, const QRect &clip, const QPoint &reference,
                                       const QString &text, COLORREF colour)
{
    if (clip.isEmpty())
        return;
    painter->save();
    painter->setClipRect(clip);
    painter->setPen(toQColor(colour));
    const QFontMetrics fm = painter->fontMetrics();
    const int w = fm.horizontalAdvance(text);
    // The reference point is the centre of the text's bottom edge.
    painter->drawText(QRect(reference.x() - w / 2 - 1, reference.y() - fm.height(), w + 2, fm.height()),
                      Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void CProgressPainter::DrawText(QPainter *painter, const QRect &client, const QRect &filled)
{
    const unsigned style = GetStyle();
    if (!(style & PBS_TEXT_MODE))
        return;
    const QString text = FormatText();
    if (text.isEmpty())
        return;
    painter->save();
    if (m_font)
        painter->setFont(*m_font);
    const QFontMetrics fm = painter->fontMetrics();
    // Qt fonts carry no escapement: the text always runs horizontally.
    const int W = fm.horizontalAdvance(text), H = fm.height();
    // X and Y are twice the offset from the middle, as they are halved below; Y starts at H
    // because the reference is the text's bottom edge. In a box 200 wide a text of 40 has its
    // centre at 20 for left (X -160), 100 for none and 180 for right.
    int X = 0, Y = H;
    const QRect box = (style & PBS_TEXT_FOLLOW) ? filled : client;
    const int BW = box.width(), BH = box.height();
    if (style & PBS_TEXT_LEFT)
        X += W - BW;
    if (style & PBS_TEXT_RIGHT)
        X += BW - W;
    if (style & PBS_TEXT_TOP)
        Y += H - BH;
    if (style & PBS_TEXT_BOTTOM)
        Y += BH - H;
    const QPoint reference(box.left() + (BW + X) / 2, box.top() + (BH + Y) / 2);
    if (style & PBS_TEXT_FOLLOW) {
        // Text that follows the bar appears only once the filled part is long enough to hold it
        // along the bar's axis.
        const int extent = (style & PBS_VERTICAL) ? H : W;
        const int part = (style & PBS_VERTICAL) ? filled.height() : filled.width();
        if (extent <= part)
            DrawClippedText(painter, filled, reference, text, m_textColourOnBar);
    } else {
        // Drawn twice at the same place: over the whole area first, then clipped to the bar in the
        // other colour, so a letter crossed by the bar's edge shows both colours.
        DrawClippedText(painter, client, reference, text, m_textColourOnBackground);
        if (m_textColourOnBar != m_textColourOnBackground)
            DrawClippedText(painter, filled, reference, text, m_textColourOnBar);
    }
    painter->restore();
}

CGradientProgressCtrl::CGradientProgressCtrl(QWidget *parent)
    : QWidget(parent)
{
    // The widget does not promise to paint all its pixels, since with kNoBackground the area
    // outside the bar is left alone.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CGradientProgressCtrl::ModifyStyle(unsigned remove, unsigned add)
{
    const unsigned style = (m_style & ~remove) | add;
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void CGradientProgressCtrl::SetTextFormat(const QString &format, unsigned mode)
{
    if (format.isEmpty() || mode == 0) {
        ModifyStyle(PBS_TEXT_MODE, 0);
        m_textFormat.clear();
    } else {
        ModifyStyle(PBS_TEXT_MODE, mode & PBS_TEXT_MODE);
        m_textFormat = format;
    }
    // A new format under the same mode changes no style bit, so ModifyStyle alone would not
    // repaint.
    update();
}

QString CGradientProgressCtrl::look() const
{
    // What a paint would show of the position: whether the bar shows, its filled
    // length in pixels and its text.
    const bool shown = hasRange() && m_position >= m_lower && m_position <= m_upper;
    if (!shown)
        return {};
    const int length = (GetStyle() & PBS_VERTICAL) ? height() : width();
    const int head = int(double(m_position - m_lower) * length / double(m_upper - m_lower));
    return QString::number(head) + u'|' + FormatText();
}

int CGradientProgressCtrl::SetPos(int pos)
{
    const int previous = m_position;
    // The look is compared before and after: on 100 pixels with range 0 to 10000, 5010 and 5020
    // both give head 50, and nothing is repainted unless the text differs. The look leaves out the
    // tail, so a snake is repainted regardless.
    const QString before = look();
    if (m_style & PBS_SNAKE)
        MoveSnake(pos, false);
    else
        setPosition(pos);
    // Many small steps move the bar by no pixel: only a change is painted.
    if ((m_style & PBS_SNAKE) || look() != before)
        update();
    return previous;
}

int CGradientProgressCtrl::OffsetPos(int delta)
{
    // Added in 64 bits and clamped, so a large step near the limits of int cannot wrap round.
    if (!(m_style & PBS_SNAKE))
        return SetPos(int(std::clamp<qint64>(qint64(m_position) + delta, INT_MIN, INT_MAX)));
    const int previous = m_position;
    MoveSnake(delta, true);
    update();
    return previous;
}

int CGradientProgressCtrl::SetStep(int step)
{
    const int previous = m_step;
    m_step = step;
    update();
    return previous;
}

int CGradientProgressCtrl::StepIt()
{
    return OffsetPos(m_step);
}

// Takes the limits in either order and pulls the position inside: at 80, a new range of 0 to 50
// moves it to 50. The direct clamp covers the case where PositionChanging refuses the move, as
// Draw shows no bar for a position outside the range.
void CGradientProgressCtrl::SetRange(int a, int b)
{
    m_lower = std::min(a, b);
    m_upper = std::max(a, b);
    setPosition(m_position);
    if (m_position < m_lower || m_position > m_upper)
        m_position = std::clamp(m_position, m_lower, m_upper);
    update();
}

quint32 CGradientProgressCtrl::SetRange16(quint32 lparam)
{
    return SetRange32(int(lparam & 0xFFFF), int(lparam >> 16));
}

quint32 CGradientProgressCtrl::SetRange32(int a, int b)
{
    // The old range is packed with the lower limit in the low word, and only 16 bits of each limit
    // survive: an upper limit of 70000 comes back as 4464.
    const quint32 previous = (quint32(m_lower) & 0xFFFF) | ((quint32(m_upper) & 0xFFFF) << 16);
    SetRange(a, b);
    return previous;
}

int CGradientProgressCtrl::GetRange(bool low, PBRANGE *range) const
{
    if (range) {
        range->iLow = m_lower;
        range->iHigh = m_upper;
    }
    return low ? m_lower : m_upper;
}

COLORREF CGradientProgressCtrl::SetBarColor(COLORREF first, COLORREF second)
{
    // A second colour of 0, which is also the value of black, means a plain bar in the first
    // colour.
    SetColors({first, second == 0 ? first : second});
    update();
    return CLR_DEFAULT;
}

COLORREF CGradientProgressCtrl::SetBkColor(COLORREF colour)
{
    m_backgroundColour = colour;
    update();
    return CLR_DEFAULT;
}

void CGradientProgressCtrl::SetWindowText(const QString &text)
{
    // Replaces only the format; the text mode bits in the style still decide whether it is shown.
    m_textFormat = text;
    update();
}

int CGradientProgressCtrl::GetWindowText(QChar *buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    // One place is kept for the terminator: "hello" into a buffer of 4 stores "hel" and returns 3.
    const int n = std::min<int>(size - 1, int(m_textFormat.size()));
    std::copy_n(m_textFormat.constData(), n, buffer);
    buffer[n] = QChar(0);
    return n;
}

void CGradientProgressCtrl::SetBarFont(const QFont *font, bool redraw)
{
    // Only the pointer is kept, so the caller's font must live as long as it is set here. Null
    // goes back to the widget's own font, which paintEvent selects.
    m_font = font;
    if (redraw)
        repaint();
}

void CGradientProgressCtrl::OnTimer(int id)
{
    if (id == kStepTimer) {
        StepIt();
        update();
    }
}

void CGradientProgressCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    CProgressPainter::Draw(&painter, rect(), false);
}
