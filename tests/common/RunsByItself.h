#pragma once
// A dialog that works by itself (a transfer, a reception) run to its end as its user
// waits for it, while the window timers are the test's: after a silence its watchdog
// is fired, as the dialog's own time without an answer would, so an answer lost on
// the way is asked again. A dialog that neither ends nor waits on its watchdog is
// ended by the case's bound, which names this wait.
#include "platform/ui/Dialog.h"
#include "tests/common/TestSupport.h"

#include <functional>

namespace testsupport {

// No step for this long is a silence: well past the dialogs' own 5 s, on a busy machine.
constexpr int kSilenceMs = 15000;

// True once ended() is. progress() changes with each step of the dialog's work.
[[nodiscard]] inline bool runsToItsEnd(platform::Dialog &dialog, const std::function<bool()> &ended,
                                       const std::function<int()> &progress, int watchdogTimer,
                                       const std::source_location &where = std::source_location::current())
{
    while (!ended()) {
        const int at = progress();
        if (waitFor([&] { return ended() || progress() != at; }, kSilenceMs, where))
            continue;
        if (!dialog.Timers().Fire(watchdogTimer))
            return waitFor(ended, kUntilTheBound, where);
    }
    return true;
}

} // namespace testsupport
