#pragma once
// Pictures drawn as shapes rather than shipped: each is designed in a box of its own
// units and stretched to the size asked for, antialiased, transparent around its
// shapes, so it stays sharp at any size.
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <functional>

class QPainter;

namespace platform {

// Paints in the picture's design units.
using PictureShapes = std::function<void(QPainter &)>;

// Draws the shapes, designed in a box of design units, stretched into rect; the
// painter is given back as it came.
void DrawPicture(QPainter &painter, const QRectF &rect, const QSizeF &design, const PictureShapes &shapes);
// A picture of the size with the shapes stretched over it.
QImage DrawnImage(const QSize &size, const QSizeF &design, const PictureShapes &shapes);
QPixmap DrawnPixmap(const QSize &size, const QSizeF &design, const PictureShapes &shapes);

} // namespace platform
