#pragma once
// The editor's icons, drawn rather than shipped: the program's own (128), the tool
// bar's new, open, save and compute (134-137) and the context menus' copy, paste
// and apply (139-141).
#include <QIcon>

namespace LcrIcons {

enum : int {
    IDR_MAINFRAME = 128,
    IDI_NEW = 134,
    IDI_OPEN = 135,
    IDI_SAVE = 136,
    IDI_COMPUTE = 137,
    IDI_COPY = 139,
    IDI_PASTE = 140,
    IDI_APPLY = 141,
};

// The icon of a resource id above; a null icon for any other id.
QIcon Icon(int id);

} // namespace LcrIcons
