#pragma once
// The handheld program's pictures, drawn rather than shipped: its icon and the two
// activity pictures of the session page.
#include <QPixmap>

namespace handheld {

QPixmap AppIconPicture(int size);
QPixmap SendingPicture(int size);
QPixmap WaitingPicture(int size);

} // namespace handheld
