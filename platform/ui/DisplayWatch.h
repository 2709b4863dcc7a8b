#pragma once
// Window work that may wait for the display. On X11 Qt asks the X server and waits for
// its answer inside ordinary widget calls (a widget shown or hidden asks where the
// pointer is, so does a list scrolled under it, a changed window state reads the
// window's properties): a display whose traffic stalls (a remote one whose link hangs,
// an X server stopped) holds the thread that makes such a call until it answers.
//
// RunWhenDisplayAnswers keeps work that the program's own duties must never wait
// behind (a server's notices, client list and lamps, between its answers to clients and
// its saves) until the display has answered a question asked after the work came. The
// question is sent without waiting and its answer looked for from the event loop;
// requests with the same key for the same object made meanwhile run once (the last
// one's work). Where Qt draws without asking the display (offscreen, minimal, Wayland)
// the work runs at once, inside the call.
//
//   platform::RunWhenDisplayAnswers(window, "notice", [window, text] { window->showNotice(text); });
#include <QObject>
#include <functional>

class QWidget;

namespace platform {

void RunWhenDisplayAnswers(QObject *context, const char *key, std::function<void()> work);
// The window's painting waits for the display's answer in the same way: a repaint
// waiting when the display stalls is made once it answers. (Painting itself writes to
// the display without waiting, with DrawWithoutSharedMemory; a window exposed by the
// display is painted at once.) Nothing is held on other platforms.
void PaintWhenDisplayAnswers(QWidget *window);

// For a program whose own duties must never wait for its X display, before its
// application is made: its drawing goes through the connection alone, never through
// memory shared with the X server, which a repaint may reuse only once the server has
// answered that it has read it.
void DrawWithoutSharedMemory();
// Once the application is made: the programs it starts draw as usual.
void DrawnWithoutSharedMemory();

} // namespace platform
