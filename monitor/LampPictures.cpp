/*
 * Draws the lamp pictures, legend and connection icons and the logo from vector shapes, addressed
 * by number. A table maps each id to a shape, a look that sets the colours, and an animation step.
 * Draw looks the id up and paints at the size asked for, while Picture does the same into an image
 * and keeps it in a cache, so repeated lamp redraws cost only a lookup. An id that is not in the
 * table yields an empty size, an empty image or false, and nothing is painted.
 */
#include "monitor/LampPictures.h"

#include "platform/core/DrawnPicture.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace LampPictures {
namespace {

// Logo is painted by drawLogo; the other shapes go through drawShape, where LocalPc and Network
// share one case.
enum class Shape { Phone, Director, Kts, Fax, Answering, Operator, DoorPhone, Bell, Paging, Line,
                   LocalPc, Network, Logo };

// Selects the colours, and for Icon also the larger natural size in OwnSize.
enum class Look { Idle, Busy, Talking, Icon };

struct Entry {
    int id;
    Shape shape;
    Look look;
    int frame; // connecting animation step (0 none)
};

// Built on the first call and constant afterwards, so the pointers that find hands out stay valid.
// Ids must be unique, since find stops at the first match. Bell and paging have no talking look
// because LampIconTable gives them the idle id for green.
const QList<Entry> &entries()
{
    static const QList<Entry> list = {
        // Lamp pictures: idle, busy and talking look of each kind.
        {202, Shape::Phone, Look::Idle, 0}, {203, Shape::Phone, Look::Busy, 0}, {185, Shape::Phone, Look::Talking, 0},
        {191, Shape::Director, Look::Idle, 0}, {228, Shape::Director, Look::Busy, 0},
        {226, Shape::Director, Look::Talking, 0},
        {206, Shape::Fax, Look::Idle, 0}, {207, Shape::Fax, Look::Busy, 0}, {204, Shape::Fax, Look::Talking, 0},
        {224, Shape::Answering, Look::Idle, 0}, {225, Shape::Answering, Look::Busy, 0},
        {222, Shape::Answering, Look::Talking, 0},
        {220, Shape::Operator, Look::Idle, 0}, {221, Shape::Operator, Look::Busy, 0},
        {218, Shape::Operator, Look::Talking, 0},
        {194, Shape::DoorPhone, Look::Idle, 0}, {195, Shape::DoorPhone, Look::Busy, 0},
        {236, Shape::DoorPhone, Look::Talking, 0},
        {208, Shape::Bell, Look::Idle, 0}, {209, Shape::Bell, Look::Busy, 0},
        {216, Shape::Paging, Look::Idle, 0}, {217, Shape::Paging, Look::Busy, 0},
        {192, Shape::Line, Look::Idle, 0}, {193, Shape::Line, Look::Busy, 0}, {186, Shape::Line, Look::Talking, 0},
        {231, Shape::Kts, Look::Idle, 0}, {232, Shape::Kts, Look::Busy, 0}, {229, Shape::Kts, Look::Talking, 0},
        // Legend icons.
        {IDI_DTMF, Shape::Phone, Look::Icon, 0}, {IDI_DIRECTOR, Shape::Director, Look::Icon, 0},
        {IDI_DOOR_PHONE, Shape::DoorPhone, Look::Icon, 0}, {IDI_OPERATOR, Shape::Operator, Look::Icon, 0},
        {IDI_BELL, Shape::Bell, Look::Icon, 0}, {IDI_KTS, Shape::Kts, Look::Icon, 0},
        {IDI_LINE, Shape::Line, Look::Icon, 0}, {IDI_ANSWERING, Shape::Answering, Look::Icon, 0},
        {IDI_FAX, Shape::Fax, Look::Icon, 0}, {IDI_PAGING, Shape::Paging, Look::Icon, 0},
        // Connection icons.
        {IDI_LOCAL_PC, Shape::LocalPc, Look::Icon, 0}, {IDI_NETWORK, Shape::Network, Look::Icon, 0},
        {IDI_CONNECTING_1, Shape::Network, Look::Icon, 1}, {IDI_CONNECTING_2, Shape::Network, Look::Icon, 2},
        {IDI_CONNECTING_3, Shape::Network, Look::Icon, 3},
        {IDB_LOGO, Shape::Logo, Look::Icon, 0},
    };
    return list;
}

const Entry *find(int id)
{
    for (const Entry &e : entries()) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

struct Colours {
    QColor fill;
    QColor line;
};

Colours colours(Look look)
{
    // There is no default label, so a compiler can warn when a new look is not handled; idle
    // leaves the switch for the return at the end.
    switch (look) {
    case Look::Busy: return {QColor(224, 32, 32), QColor(110, 0, 0)};
    case Look::Talking: return {QColor(32, 168, 64), QColor(0, 80, 20)};
    case Look::Icon: return {QColor(70, 120, 176), QColor(20, 40, 80)};
    case Look::Idle: break;
    }
    return {QColor(168, 176, 186), QColor(60, 70, 80)};
}

// Shapes are drawn in a 20 x 20 box.
void handset(QPainter &p, const Colours &c)
{
    // The outer curve runs left to right over the top and the inner one comes back below it,
    // symmetrical about x = 10.
    QPainterPath h;
    h.moveTo(2, 7.5);
    h.cubicTo(2, 2.5, 18, 2.5, 18, 7.5);
    h.lineTo(15, 8.5);
    h.lineTo(14, 6.5);
    h.cubicTo(11, 5.5, 9, 5.5, 6, 6.5);
    h.lineTo(5, 8.5);
    h.closeSubpath();
    p.setPen(QPen(c.line, 0.8));
    p.setBrush(c.fill);
    p.drawPath(h);
}

void phoneBody(QPainter &p, const Colours &c)
{
    QPainterPath b;
    b.moveTo(5, 9);
    b.lineTo(15, 9);
    b.lineTo(18, 18);
    b.lineTo(2, 18);
    b.closeSubpath();
    p.setPen(QPen(c.line, 0.8));
    p.setBrush(c.fill);
    p.drawPath(b);
    handset(p, c);
}

// Six keys of 1.6 at a step of 2.5 cover 6.6 by 4.1 units from the given corner. The painter is
// left with no pen and a white brush, so callers must set their own before drawing outlines again.
void keypad(QPainter &p, double x0, double y0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k)
            p.drawRect(QRectF(x0 + k * 2.5, y0 + r * 2.5, 1.6, 1.6));
}

// Coordinates and pen widths are in units of the 20 x 20 box and scale with the picture. Parts
// drawn later cover earlier ones, so the order inside a case matters. Only Network uses frame.
void drawShape(QPainter &p, Shape shape, const Colours &c, int frame)
{
    const QPen outline(c.line, 0.8);
    switch (shape) {
    case Shape::Phone:
        phoneBody(p, c);
        keypad(p, 6.8, 11.5);
        break;
    case Shape::Director:
        phoneBody(p, c);
        p.setPen(QPen(c.line, 0.5));
        // The display takes y 10.5 to 13, which is why the keypad starts at 14 here and not at
        // 11.5.
        p.setBrush(QColor(220, 240, 250));
        p.drawRect(QRectF(6, 10.5, 8, 2.5));
        keypad(p, 6.8, 14);
        break;
    case Shape::Kts:
        phoneBody(p, c);
        keypad(p, 5.5, 11.5);
        // Keypad has switched the pen off, so these keys have no outline. The pad starts at 5.5
        // and ends at 12.1, which leaves the strip from 13.5 free for them.
        p.setBrush(QColor(255, 220, 90));
        for (int r = 0; r < 3; ++r)
            p.drawRect(QRectF(13.5, 10.5 + r * 2.3, 1.8, 1.5));
        break;
    case Shape::Fax:
        // The sheet reaches down to 10.5 and is drawn first, so that the body, which starts at 9,
        // covers its lower edge as if it came out of the machine.
        p.setPen(QPen(c.line, 0.6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 1.5, 10, 9));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(6.5, 4 + i * 2), QPointF(13.5, 4 + i * 2));
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawRoundedRect(QRectF(1.5, 9, 17, 9), 1.5, 1.5);
        p.setPen(QPen(c.line, 1));
        p.drawLine(QPointF(4.5, 11.5), QPointF(15.5, 11.5));
        keypad(p, 10.5, 13.5);
        break;
    case Shape::Answering:
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawRoundedRect(QRectF(1.5, 5, 17, 12), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 7.5, 12, 6));
        p.setBrush(c.line);
        p.drawEllipse(QPointF(7.3, 10.5), 1.6, 1.6);
        p.drawEllipse(QPointF(12.7, 10.5), 1.6, 1.6);
        p.setPen(QPen(c.line, 0.6));
        p.drawLine(QPointF(7.3, 12.1), QPointF(12.7, 12.1));
        break;
    case Shape::Operator:
        p.setPen(QPen(c.line, 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse.
        p.drawArc(QRectF(3.5, 2, 13, 14), 0, 180 * 16);
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawRoundedRect(QRectF(1.5, 7.5, 4, 6.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(14.5, 7.5, 4, 6.5), 1.5, 1.5);
        p.setPen(QPen(c.line, 1.1));
        p.setBrush(Qt::NoBrush);
        {
            // The path has its own block because C++ does not let a switch jump to a later case
            // label past an initialised object in the same scope.
            QPainterPath boom;
            boom.moveTo(3.5, 14);
            boom.quadTo(4, 18, 9.5, 17.5);
            p.drawPath(boom);
        }
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawEllipse(QPointF(10.5, 17.3), 1.5, 1.5);
        break;
    case Shape::DoorPhone:
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawRoundedRect(QRectF(5, 1, 10, 18), 2, 2);
        p.setPen(QPen(c.line, 0.8));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(7.5, 4 + i * 1.7), QPointF(12.5, 4 + i * 1.7));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 14), 2, 2);
        break;
    case Shape::Bell: {
        QPainterPath b;
        b.moveTo(3, 15);
        b.cubicTo(5, 13, 5, 9, 5.5, 7);
        b.cubicTo(6.5, 2.5, 13.5, 2.5, 14.5, 7);
        b.cubicTo(15, 9, 15, 13, 17, 15);
        b.closeSubpath();
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawPath(b);
        p.drawEllipse(QPointF(10, 16.5), 1.8, 1.8);
        p.drawEllipse(QPointF(10, 2.3), 1, 1);
        break;
    }
    case Shape::Paging: {
        QPainterPath horn;
        horn.moveTo(2, 8);
        horn.lineTo(5, 8);
        horn.lineTo(13, 3);
        horn.lineTo(13, 16);
        horn.lineTo(5, 11.5);
        horn.lineTo(2, 11.5);
        horn.closeSubpath();
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawPath(horn);
        p.drawRect(QRectF(5, 11.5, 2.5, 5));
        p.setPen(QPen(c.line, 1));
        p.setBrush(Qt::NoBrush);
        // Starts 60 degrees below three o'clock and spans 120, so both waves open to the right,
        // away from the horn.
        p.drawArc(QRectF(11.5, 5.5, 5, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(12, 3, 7, 13), -60 * 16, 120 * 16);
        break;
    }
    case Shape::Line:
        p.setPen(outline);
        p.setBrush(c.fill);
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 3, 3);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 10), 5, 5);
        p.setBrush(c.line);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(7, 8.5, 1.5, 3));
        p.drawRect(QRectF(11.5, 8.5, 1.5, 3));
        break;
    case Shape::LocalPc:
    case Shape::Network: {
        // Draws one computer 8 units wide with its left edge at x. It sets its own pen and brush
        // for each part, so it does not depend on what was drawn before.
        auto pc = [&](double x) {
            p.setPen(outline);
            p.setBrush(c.fill);
            p.drawRect(QRectF(x, 3, 8, 6));
            p.setBrush(QColor(220, 240, 250));
            p.drawRect(QRectF(x + 1, 4, 6, 4));
            p.setBrush(c.fill);
            p.drawRect(QRectF(x + 2.5, 9, 3, 1.5));
            p.drawRect(QRectF(x + 1, 10.5, 6, 1.2));
        };
        pc(1);
        if (shape == Shape::LocalPc) {
            // The exchange cabled to this PC.
            p.setPen(outline);
            p.setBrush(QColor(200, 200, 200));
            p.drawRoundedRect(QRectF(11, 9, 8, 8), 1, 1);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(32, 168, 64));
            p.drawEllipse(QPointF(13, 15), 0.8, 0.8);
            p.setBrush(QColor(224, 32, 32));
            p.drawEllipse(QPointF(15.5, 15), 0.8, 0.8);
            p.setPen(QPen(c.line, 0.9));
            p.setBrush(Qt::NoBrush);
            // The cable leaves the middle of the computer's foot (x = 1 + 4, y = 10.5 + 1.2) and
            // ends at the left edge of the box.
            p.drawPolyline(QPolygonF({QPointF(5, 11.7), QPointF(5, 13), QPointF(11, 13)}));
        } else {
            pc(11);
            p.setPen(QPen(c.line, 0.9));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(5, 11.7), QPointF(5, 15.5), QPointF(15, 15.5), QPointF(15, 11.7)}));
            // The dot moves along the cable between x = 5 and 15: steps 1, 2 and 3 put it at 7.5,
            // 10 and 12.5. Step 0 shows no dot.
            if (frame > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(32, 168, 64));
                p.drawEllipse(QPointF(5 + frame * 2.5, 15.5), 1.3, 1.3);
            }
        }
        break;
    }
    // Nothing to do here, since Draw sends the logo to drawLogo.
    case Shape::Logo:
        break;
    }
}

void drawLogo(QPainter &p, const QRect &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(30, 60, 110));
    g.setColorAt(1, QColor(70, 120, 176));
    p.fillRect(r, g);
    // A row of four lamps, then the product's name.
    const int lamp = qMax(4, r.height() / 8);
    const QColor lamps[] = {QColor(32, 168, 64), QColor(224, 32, 32), Qt::white, QColor(32, 168, 64)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(lamps[i]);
        p.drawEllipse(QRect(r.left() + lamp + i * lamp * 2, r.top() + (r.height() - lamp) / 2, lamp, lamp));
    }
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(qMax(6, r.height() * 3 / 10));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(lamp * 10, 0, -lamp, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Veldmark2Lamp"));
}

} // namespace

bool Exists(int id)
{
    return find(id) != nullptr;
}

// An unknown id gives an invalid size, which isEmpty reports as true; Picture and
// CLampDevice::DrawBitmap rely on that to stop.
QSize OwnSize(int id)
{
    const Entry *e = find(id);
    if (!e)
        return {};
    if (e->shape == Shape::Logo)
        return {300, 70};
    return e->look == Look::Icon ? QSize(32, 32) : QSize(20, 20);
}

bool Draw(QPainter &painter, const QRect &rect, int id)
{
    const Entry *e = find(id);
    if (!e || rect.isEmpty())
        return false;
    // The logo is laid out in the target's real size because its parts are computed from the
    // height. The other shapes have fixed coordinates and are given as a 20 x 20 design.
    if (e->shape == Shape::Logo)
        platform::DrawPicture(painter, rect, rect.size(),
                              [&rect](QPainter &p) { drawLogo(p, QRect(QPoint(0, 0), rect.size())); });
    else
        platform::DrawPicture(painter, rect, QSizeF(20, 20),
                              [e](QPainter &p) { drawShape(p, e->shape, colours(e->look), e->frame); });
    return true;
}

// An empty size means the picture's own size. The result shares its pixels with the cached copy
// through QImage's implicit sharing, so returning it is cheap. The cache has no lock, so calls
// must come from one thread.
QImage Picture(int id, QSize size)
{
    if (size.isEmpty())
        size = OwnSize(id);
    if (!Exists(id) || size.isEmpty())
        return {};
    // A handful of sizes are ever asked for (lamps, tile cells, icons).
    static QHash<QPair<int, quint64>, QImage> cache;
    // Width fills the upper 32 bits and height the lower, so 20 x 10 and 10 x 20 get different
    // keys.
    const auto key = qMakePair(id, (quint64(quint32(size.width())) << 32) | quint32(size.height()));
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it.value();
    // Once more than 512 images are held, the next new one empties the whole cache, which then
    // fills again on demand. This bounds the memory when many sizes are asked for, as during a
    // resize.
    if (cache.size() > 512)
        cache.clear();
    // Draw's result can be ignored, because the id and the size were checked above.
    const QImage image =
        platform::DrawnImage(size, size, [&](QPainter &p) { Draw(p, QRect(QPoint(0, 0), size), id); });
    cache.insert(key, image);
    return image;
}

// Ids come in table order, lamp pictures first and the logo last.
QList<int> AllIds()
{
    QList<int> ids;
    for (const Entry &e : entries())
        ids.append(e.id);
    return ids;
}

} // namespace LampPictures
