#pragma once
// The small pictures of the tariff page's buttons and menus, drawn rather than
// shipped, by the numbers the page's resources name them with.
#include <QPixmap>

namespace TariffIcons {

enum : int {
    Open = 368, Save = 406, New = 174, Print = 140, ExcludeOff = 449, ExcludeOn = 450,
    Copy = 307, Paste = 308, Day = 285, Week = 447, Apply = 448, Export = 406, Import = 368,
};

// A 20 by 20 picture; an unknown number gives an empty one.
QPixmap Icon(int id);

} // namespace TariffIcons
