/*
 * Both makers prepare a transparent canvas and pass it through DrawPicture, which maps design
 * units onto the target rectangle.
 */
#include "platform/core/DrawnPicture.h"

#include <QPainter>

namespace platform {

void DrawPicture(QPainter &painter, const QRectF &rect, const QSizeF &design, const PictureShapes &shapes)
{
    // An empty design would divide by zero below; the makers then return a blank picture.
    if (rect.isEmpty() || design.isEmpty() || !shapes)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Each axis scales alone: a 10x10 design in a 40x20 rect grows 4 times across, 2 down.
    painter.scale(rect.width() / design.width(), rect.height() / design.height());
    shapes(painter);
    painter.restore();
}

QImage DrawnImage(const QSize &size, const QSizeF &design, const PictureShapes &shapes)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialized pixels.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), design, shapes);
    }
    return image;
}

QPixmap DrawnPixmap(const QSize &size, const QSizeF &design, const PictureShapes &shapes)
{
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before its pixmap is handed out.
        QPainter painter(&pixmap);
        DrawPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), design, shapes);
    }
    return pixmap;
}

} // namespace platform
