#pragma once
// Menus appear in the program's language: every item text goes through the
// translation table (the program's shared connection) before it is shown.
class QMenu;

namespace controls {
// Translates the text of every item of the menu and of its sub-menus, once.
void TranslateMenuItems(QMenu *menu);
} // namespace controls
