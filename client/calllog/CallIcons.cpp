/*
 * Draws small pictures with painter calls instead of loading image files. Each public function
 * gives platform::DrawnPixmap a size and a drawing function that picks the shapes by index. The
 * call kinds are put together from two shared helpers, the arrow going on top of the handset.
 * Coordinates are on a grid as large as the picture.
 */
#include "client/calllog/CallIcons.h"

#include "platform/core/DrawnPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace net {

namespace CallIcons {

namespace {
// Leaves the painter with a white brush and no pen, so whatever is drawn next must set its own
// pen, as arrow does.
void handset(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    QPainterPath body;
    body.addRoundedRect(QRectF(2, 7, 12, 7), 2, 2);
    p.drawPath(body);
    QPainterPath receiver;
    receiver.moveTo(1, 6);
    receiver.quadTo(8, 0, 15, 6);
    receiver.lineTo(12, 7);
    receiver.quadTo(8, 4, 4, 7);
    receiver.closeSubpath();
    p.drawPath(receiver);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(6, 9, 4, 4));
}

// Goes after handset, whose receiver would otherwise cover part of it.
void arrow(QPainter &p)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(9, 3), QPointF(16, 3));
    p.drawLine(QPointF(13, 0.5), QPointF(16, 3));
    p.drawLine(QPointF(13, 5.5), QPointF(16, 3));
}
} // namespace

QPixmap CallKind(int index)
{
    return platform::DrawnPixmap(QSize(17, 16), QSizeF(17, 16), [index](QPainter &p) {
        switch (index) {
        case 0: handset(p, QColor(0xD0, 0x20, 0x20)); break;
        case 1: handset(p, QColor(0x20, 0xA0, 0x30)); break;
        case 2: handset(p, QColor(0x20, 0x50, 0xD0)); break;
        case 3: handset(p, QColor(0x20, 0xA0, 0x30)); arrow(p); break;
        case 4: handset(p, QColor(0x20, 0x50, 0xD0)); arrow(p); break;
        case 5:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xD0, 0x10, 0x10));
            p.drawEllipse(QRectF(1.5, 1, 14, 14));
            // The bar shares the disc's centre: 4 + 9 / 2 = 8.5 across and 6.5 + 3 / 2 = 8 down.
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 6.5, 9, 3));
            break;
        default: break; // outside 0 to 5: nothing
        }
    });
}

// An index without a branch, such as 1, leaves the picture empty.
QPixmap SetupItem(int index)
{
    return platform::DrawnPixmap(QSize(48, 48), QSizeF(48, 48), [index](QPainter &p) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        if (index == 0) { // a printer with a sheet
            // Painted back to front: the body, from y 18, hides the foot of the upper sheet, which
            // ends at 20.
            p.setBrush(Qt::white);
            p.drawRect(QRectF(14, 4, 20, 16));
            p.setBrush(QColor(0xB0, 0xB0, 0xB8));
            p.drawRoundedRect(QRectF(6, 18, 36, 16), 3, 3);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(13, 30, 22, 14));
            p.drawLine(QPointF(16, 35), QPointF(32, 35));
            p.drawLine(QPointF(16, 39), QPointF(28, 39));
            p.setBrush(QColor(0x30, 0xC0, 0x30));
            p.drawEllipse(QRectF(36, 22, 3, 3));
        } else if (index == 2) { // a floppy disk
            p.setBrush(QColor(0x30, 0x50, 0x90));
            p.drawRoundedRect(QRectF(7, 7, 34, 34), 3, 3);
            p.setBrush(QColor(0xC8, 0xC8, 0xD0));
            p.drawRect(QRectF(15, 7, 18, 12));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(12, 25, 24, 16));
        }
    });
}

} // namespace CallIcons

} // namespace net
