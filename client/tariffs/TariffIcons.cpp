/*
 * Supplies the tariff page's small pictures as pixmaps, chosen by id. Icon tries the program's
 * bitmap resource first and falls back to draw, which paints the shape with QPainter; Open goes
 * straight to the drawing. draw sets a grey pen for outlines and then branches on the id, with
 * page and calendar painting the shapes that several icons share. These helpers leave their brush,
 * and calendar also its pen and font, set on the painter, so each later step sets what it needs.
 */
#include "client/tariffs/TariffIcons.h"

#include "platform/core/DrawnPicture.h"
#include "platform/ui/MDIFrame.h"

#include <QPainter>
#include <QPainterPath>

namespace net {

namespace TariffIcons {
namespace {

// The shapes below use literal coordinates meant for a 20 by 20 area, so changing this number
// alone does not redraw them to fit.
constexpr int kSize = 20;

// A sheet with its top right corner cut off by 4 units. For the rectangle at 4.5, 2.5 sized 11 by
// 15 the cut runs from (11.5, 2.5) to (15.5, 6.5). The outline uses whatever pen is set.
void page(QPainter &p, const QRectF &r, const QColor &fill)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(fill);
    p.drawPath(path);
}

void calendar(QPainter &p, bool week)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 15, 14));
    p.fillRect(QRectF(3, 4, 14, 3.5), QColor(200, 60, 50));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    if (week) {
        // Seven bars two units apart, from 3.5 to 15.5, so the last ends at 16.7, inside the
        // frame. The first five are blue and the last two red.
        for (int i = 0; i < 7; ++i)
            p.fillRect(QRectF(3.5 + i * 2, 10, 1.2, 5), i < 5 ? QColor(40, 90, 170) : QColor(200, 60, 50));
    } else {
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(3, 7, 14, 10), Qt::AlignCenter, QStringLiteral("1"));
    }
}

void draw(QPainter &p, int id)
{
    // A pen one unit wide is centred on its line, so outlines at .5 coordinates cover whole
    // pixels: a line at 2.5 fills 2 to 3.
    p.setPen(QPen(QColor(70, 70, 70), 1));
    switch (id) {
    // The braces are needed because the case declares a local object, which a jump to a later case
    // may not cross.
    case Open: {
        p.setBrush(QColor(235, 190, 70));
        p.drawRect(QRectF(2.5, 6.5, 15, 10));
        p.drawRect(QRectF(2.5, 4.5, 6, 2));
        p.setBrush(QColor(250, 215, 110));
        QPainterPath lid;
        lid.moveTo(4.5, 9.5);
        lid.lineTo(18.5, 9.5);
        lid.lineTo(16.5, 16.5);
        lid.lineTo(2.5, 16.5);
        lid.closeSubpath();
        p.drawPath(lid);
        break;
    }
    case Save:
        p.setBrush(QColor(60, 100, 180));
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 2, 2);
        p.fillRect(QRectF(5, 3, 10, 5), Qt::white);
        p.fillRect(QRectF(6, 11, 8, 6), QColor(220, 225, 235));
        break;
    case New:
        page(p, QRectF(4.5, 2.5, 11, 15), Qt::white);
        // Changed after the sheet is drawn, so its outline stays thin and grey while the plus is
        // thick and orange.
        p.setPen(QPen(QColor(240, 170, 0), 2));
        p.drawLine(QPointF(14, 12), QPointF(18, 12));
        p.drawLine(QPointF(16, 10), QPointF(16, 14));
        break;
    case Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(150, 150, 155));
        p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
        // The lower sheet comes after the body, so that it covers the body's edge and seems to
        // come out of it.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 12.5, 9, 5));
        p.fillRect(QRectF(14, 9, 2, 1.5), QColor(60, 200, 60));
        break;
    case ExcludeOff:
    case ExcludeOn:
        p.setBrush(id == ExcludeOn ? QColor(220, 40, 40) : QColor(190, 190, 190));
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.fillRect(QRectF(5.5, 9, 9, 2.5), Qt::white);
        break;
    case Copy:
        // The back sheet is painted first, so the front one hides part of it.
        page(p, QRectF(2.5, 2.5, 10, 12), QColor(235, 240, 250));
        page(p, QRectF(7.5, 5.5, 10, 12), Qt::white);
        break;
    case Paste:
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(3.5, 3.5, 12, 14), 1.5, 1.5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(6.5, 2.5, 6, 3));
        page(p, QRectF(8.5, 8.5, 9, 10), Qt::white);
        break;
    case Day:
    case Week:
        calendar(p, id == Week);
        break;
    case Apply: {
        p.setBrush(QColor(50, 160, 70));
        QPainterPath arrow;
        // The arrow is symmetrical about y = 10, where its tip lies: the shaft runs from 7.5 to
        // 12.5 and the head from 3.5 to 16.5.
        arrow.moveTo(2.5, 7.5);
        arrow.lineTo(10.5, 7.5);
        arrow.lineTo(10.5, 3.5);
        arrow.lineTo(17.5, 10);
        arrow.lineTo(10.5, 16.5);
        arrow.lineTo(10.5, 12.5);
        arrow.lineTo(2.5, 12.5);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case LogTariff: {
        page(p, QRectF(3.5, 2.5, 12, 15), Qt::white);
        p.setPen(QPen(QColor(40, 120, 60), 1.6));
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        // The euro sign is given by its code point, so it does not depend on the encoding of the
        // source text.
        p.drawText(QRectF(3, 3, 13, 15), Qt::AlignCenter, QString(QChar(0x20AC)));
        break;
    }
    // An id without a shape paints nothing.
    default:
        break;
    }
}

} // namespace

QPixmap Icon(int id)
{
    // The resources' 368 is a page with a plus (the download dialog's "Aggiungi
    // file"): "Apri" and "Importa" open a file, so they show the open folder.
    const QPixmap own = id == Open ? QPixmap() : platform::LoadBitmapResource(id);
    // The proportions are kept, so a bitmap that is not square comes out shorter on one side: 32
    // by 16 becomes 20 by 10.
    if (!own.isNull())
        return own.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return platform::DrawnPixmap(QSize(kSize, kSize), QSizeF(kSize, kSize), [id](QPainter &p) { draw(p, id); });
}

} // namespace TariffIcons

} // namespace net
