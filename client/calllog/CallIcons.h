#pragma once
// The pictures of the call lists (bitmap 503: 0 unanswered, 1 incoming, 2 outgoing,
// 3 and 4 the same transferred, 5 another kind) and of the continuous-print bar's
// "Proprietà" tab (bitmap 442: 0 a printer, 2 a disk), drawn here.
#include <QPixmap>

namespace net {

namespace CallIcons {

// 17 x 16 pixels; index outside 0 to 5: an empty picture.
QPixmap CallKind(int index);
// 48 x 48 pixels: 0 the printer, 2 the disk.
QPixmap SetupItem(int index);

} // namespace CallIcons

} // namespace net
