/*
 * Builds the application's icons from painter calls, so no image files are loaded here. Icon
 * checks the id, then has the same drawing routine run once for each pixel size and collects the
 * pixmaps in one QIcon. The drawing code works in a fixed 24 by 24 coordinate box whatever the
 * pixel size, and shares two helpers for the paper sheet and the band grid.
 */
#include "lcr/windows/LcrIcons.h"

#include "platform/core/DrawnPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace LcrIcons {
namespace {
const QColor kInk(60, 60, 60);
const QColor kPaper(250, 250, 245);

// A sheet of paper with a folded corner, in a 24-unit box.
void sheet(QPainter &p, const QRectF &r)
{
    // The outline cuts the top right corner by 5 units and the two lines at the end draw the fold
    // there, so r must be larger than 5 units both ways.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
    p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

// A small band grid: rows of half-hours in provider colours.
void grid(QPainter &p, const QRectF &r)
{
    // Each row shifts the colours by two: row 0 takes 0 1 2 3, row 1 takes 2 3 0 1, so cells that
    // touch along a side never share a colour.
    static const QColor colours[] = {QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 0, 0), QColor(230, 200, 0)};
    const int rows = 3, cols = 4;
    const double w = r.width() / cols, h = r.height() / rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            p.fillRect(QRectF(r.left() + x * w, r.top() + y * h, w, h), colours[(x + y * 2) % 4]);
    // Drawn after the cells, whose fills would otherwise cover the inner half of the frame.
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void draw(QPainter &p, int id)
{
    switch (id) {
    case IDR_MAINFRAME:
        grid(p, QRectF(2, 5, 20, 15));
        // The helpers leave their own pen and brush on the painter, so the pen is set again after
        // grid. The line at x = 12 falls between the second and third columns (2 + 2 * 5).
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(12, 5), QPointF(12, 20));
        break;
    case IDI_NEW:
        sheet(p, QRectF(5, 2, 14, 20));
        break;
    case IDI_OPEN: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(2, 6, 18, 14));
        p.setBrush(QColor(250, 220, 120));
        QPolygonF flap;
        flap << QPointF(5, 10) << QPointF(22, 10) << QPointF(19, 20) << QPointF(2, 20);
        p.drawPolygon(flap);
        break;
    }
    case IDI_SAVE:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(70, 90, 160));
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 3, 12, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case IDI_COMPUTE:
        grid(p, QRectF(2, 4, 14, 12));
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(14, 20), QPointF(22, 20));
        p.drawLine(QPointF(18, 16), QPointF(22, 20));
        p.drawLine(QPointF(18, 24), QPointF(22, 20));
        break;
    case IDI_COPY:
        sheet(p, QRectF(3, 2, 12, 15));
        // Painted second: its opaque paper hides the part of the first sheet it overlaps.
        sheet(p, QRectF(9, 7, 12, 15));
        break;
    case IDI_PASTE:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(QRectF(3, 4, 14, 18));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7, 2, 6, 4));
        sheet(p, QRectF(10, 9, 11, 13));
        break;
    case IDI_APPLY:
        p.setPen(QPen(QColor(0, 130, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(4, 13) << QPointF(10, 19) << QPointF(20, 5));
        break;
    }
}
} // namespace

QIcon Icon(int id)
{
    // An id needs a case both here and in draw: without this one the caller gets a null icon,
    // without the other nothing is painted.
    switch (id) {
    case IDR_MAINFRAME: case IDI_NEW: case IDI_OPEN: case IDI_SAVE: case IDI_COMPUTE:
    case IDI_COPY: case IDI_PASTE: case IDI_APPLY:
        break;
    default:
        return {};
    }
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(platform::DrawnPixmap(QSize(size, size), QSizeF(24, 24), [id](QPainter &p) { draw(p, id); }));
    return icon;
}

} // namespace LcrIcons
