#pragma once
// The handheld program's pictures, drawn rather than shipped: its icon and the two
// activity pictures of the session page.
#include <QPixmap>

QPixmap AppIconPicture(int size);
QPixmap SendingPicture(int size);
QPixmap WaitingPicture(int size);
