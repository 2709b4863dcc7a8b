#pragma once
// Every window of the suite opens wholly on the screen: sizes and places come from
// settings files anyone can edit, and a dialog is centred over a parent that may
// itself reach past the screen's edge.
class QWidget;

namespace platform {

// A top-level window made no larger than the available area of the screen it is on
// (or the primary screen), title bar and frame included, and moved inside it.
// Child widgets are left alone.
void KeepOnScreen(QWidget *window);

} // namespace platform
