#pragma once
// Every window of the suite opens wholly on the screen: sizes and places come from
// settings files anyone can edit, a dialog is centred over a parent that may itself
// reach past the screen's edge, and a window manager places a window it maps where it
// finds room (a second window of a program below and right of the first), its lower
// edge past the screen's.
#include <functional>

class QWidget;

namespace platform {

// A top-level window made no larger than the available area of the screen it is on
// (or the primary screen), title bar and frame included, and moved inside it.
// Child widgets are left alone.
void KeepOnScreen(QWidget *window);
// KeepOnScreen now and again once the window shown is on the screen: where the window
// manager placed it, its frame's size known. For a window being shown (after show(), or
// from its ShowToParent); a window not shown is only kept on screen now.
void KeepOnScreenWhenShown(QWidget *window);
// Runs work from the event loop once the window being shown is on the screen (the
// window manager has placed and mapped it), or at once when it is there already or
// nothing places windows (offscreen); a request with the same key for the window made
// meanwhile replaces the earlier one.
void WhenShownOnScreen(QWidget *window, const char *key, std::function<void()> work);

} // namespace platform
