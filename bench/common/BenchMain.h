#pragma once
// The benchmarks' one main (BenchMain.cpp): per-user folders in a scratch place, never
// the user's own; the programs and translation tables of this build; windows offscreen
// unless QT_QPA_PLATFORM names a platform; the application the bench links (core,
// gui or widgets, chosen in its CMakeLists.txt). What a bench needs beyond that runs
// from a step it registers:
//     const benchsupport::AtStart kName([] { QApplication::setApplicationName(...); });
#include <QString>

#include <functional>

namespace benchsupport {

// A step run once the application exists, before the benchmarks.
struct AtStart {
    explicit AtStart(std::function<void()> step);
};

// The scratch folder of this run.
QString ScratchFolder();

// Runs the event loop as the program does, blocked until something happens (a 1 ms
// tick looks at the condition); false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace benchsupport
