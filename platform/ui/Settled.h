#pragma once
// Work that deletes or rebuilds windows, menus or actions must not run while code
// that may still use them is on the stack: a command (menu, tool bar, accelerator,
// navigator item), a modal loop (dialog, message box, file or print dialog) or an
// open popup menu. A menu deleted under its own triggered action corrupts the heap
// once the action's code returns.
//
// RunWhenSettled keeps such work until the program is back in its own event loop
// with none of those running; requests with the same key for the same object made
// meanwhile run once (the last one's work).
//
//   platform::RunWhenSettled(frame, "mainMenu", [frame] { frame->LoadMainMenu(); });
//
// Commands and modal loops mark themselves with a BusyScope.
#include <QObject>
#include <functional>

namespace platform {

class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// True while no command, modal loop or popup menu is running.
bool IsSettled();
// How many commands and modal loops run now, one inside the other.
int BusyDepth();
// Runs work from the event loop once settled (never from inside this call);
// nothing runs when context is gone by then.
void RunWhenSettled(QObject *context, const char *key, std::function<void()> work);
// Whether work with this key waits for the object.
bool IsWaitingToSettle(const QObject *context, const char *key);

} // namespace platform
