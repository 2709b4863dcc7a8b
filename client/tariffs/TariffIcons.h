#pragma once
// The small pictures of the tariff page's buttons and menus by the numbers the
// program's resources name them with: the program's own picture where it has one,
// else one drawn here.
#include <QPixmap>

namespace net {

namespace TariffIcons {

enum : int {
    Open = 368, Save = 406, New = 174, Print = 140, ExcludeOff = 449, ExcludeOn = 450,
    Copy = 307, Paste = 308, Day = 285, Week = 447, Apply = 448, Export = 406, Import = 368,
    LogTariff = 464, // the navigator's "Gestione Log"
};

// A 20 by 20 picture; an unknown number gives an empty one.
QPixmap Icon(int id);

} // namespace TariffIcons

} // namespace net
