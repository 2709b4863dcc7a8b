#include "handheld/windows/Pictures.h"

#include "platform/core/DrawnPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace handheld {

namespace {

void appIcon(QPainter &p)
{
    // A handheld with its screen and keys, its infrared window at the top.
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    p.setBrush(QColor(90, 100, 130));
    p.drawRoundedRect(QRectF(8, 3, 16, 27), 3, 3);
    p.setBrush(QColor(188, 199, 230));
    p.drawRect(QRectF(10.5, 8, 11, 12));
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(13, 4, 6, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(224, 230, 115));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(12 + 4 * i, 25), 1.3, 1.3);
}

void sending(QPainter &p)
{
    // An arrow going out, with the beam's arcs ahead of it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(13, 124, 188));
    QPainterPath arrow;
    arrow.moveTo(2, 9);
    arrow.lineTo(10, 9);
    arrow.lineTo(10, 5);
    arrow.lineTo(17, 12);
    arrow.lineTo(10, 19);
    arrow.lineTo(10, 15);
    arrow.lineTo(2, 15);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12, 6, 9, 12), -60 * 16, 120 * 16);
}

void waiting(QPainter &p)
{
    // An hourglass.
    p.setPen(QPen(QColor(60, 60, 60), 1.4));
    p.drawLine(QPointF(5, 3), QPointF(19, 3));
    p.drawLine(QPointF(5, 21), QPointF(19, 21));
    QPainterPath glass;
    glass.moveTo(6, 3);
    glass.lineTo(18, 3);
    glass.lineTo(13, 12);
    glass.lineTo(18, 21);
    glass.lineTo(6, 21);
    glass.lineTo(11, 12);
    glass.closeSubpath();
    p.setBrush(QColor(230, 230, 240));
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 170, 60));
    QPainterPath sand;
    sand.moveTo(8, 20);
    sand.lineTo(16, 20);
    sand.lineTo(12, 15);
    sand.closeSubpath();
    p.drawPath(sand);
}

} // namespace

QPixmap AppIconPicture(int size)
{
    return platform::DrawnPixmap(QSize(size, size), QSizeF(32, 32), appIcon);
}

QPixmap SendingPicture(int size)
{
    return platform::DrawnPixmap(QSize(size, size), QSizeF(24, 24), sending);
}

QPixmap WaitingPicture(int size)
{
    return platform::DrawnPixmap(QSize(size, size), QSizeF(24, 24), waiting);
}

} // namespace handheld
