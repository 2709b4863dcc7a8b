#pragma once
// The monitor's pictures by resource id: the lamp pictures of every device kind in
// its idle, busy (red) and talking (green) looks, the legend and connection icons,
// and the product logo. Drawn as shapes, so they stay sharp at any size.
#include <QImage>
#include <QList>
#include <QSize>

class QPainter;
class QRect;

namespace LampPictures {

enum : int {
    IDI_LINE = 132, IDI_DOOR_PHONE = 134, IDI_DTMF = 137, IDI_LOCAL_PC = 141, IDI_NETWORK = 142,
    IDI_CONNECTING_1 = 145, IDI_CONNECTING_2 = 146, IDI_CONNECTING_3 = 147, IDI_FAX = 152,
    IDI_DIRECTOR = 155, IDI_ANSWERING = 163, IDI_OPERATOR = 169, IDI_BELL = 181, IDI_PAGING = 183,
    IDI_KTS = 235, IDB_LOGO = 237,
};

// True for every id the program shows.
bool Exists(int id);
// The picture's own size; empty for an unknown id.
QSize OwnSize(int id);
// The picture at a size (its own when size is empty), transparent around its shape;
// a null image for an unknown id or an empty size.
QImage Picture(int id, QSize size = {});
// Draws the picture stretched into the rectangle; false for an unknown id.
bool Draw(QPainter &painter, const QRect &rect, int id);
// Every id, for the gallery.
QList<int> AllIds();

} // namespace LampPictures
