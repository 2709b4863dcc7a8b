#pragma once
// A part of a program in a process of its own, forked at its start before any thread
// or application exists, joined to it by a socket pair: what one part waits for (a
// display that does not answer) never holds the other. The part ends with the program
// (it is killed when the program's process ends, however it ends), and the program
// ends it.
#include <QList>

#include <functional>
#include <optional>
#include <vector>
#include <sys/types.h>

namespace platform {

class ForkedPart
{
public:
    // Forks; the new process keeps only its standard streams, its end of the pair and
    // the descriptors keep names (run there first), runs part with its end, and ends with
    // part's code (its streams flushed, nothing the program registered for its own end
    // run). False when no process could be made (Error() says why).
    bool Start(const std::function<int(int fd)> &part, const std::function<std::vector<int>()> &keep = {});
    // Ends the part at once (SIGKILL) unless it ended and was waited for.
    ~ForkedPart();

    // The program's end of the pair, taken by whoever reads it (-1 once taken, or
    // before Start).
    int TakeDescriptor();
    pid_t Pid() const { return m_pid; }
    // The system's error of a Start that failed.
    int Error() const { return m_error; }
    // Waits up to ms for the part to end; its wait status, or nothing while it runs.
    std::optional<int> WaitForEnd(int ms);
    // A signal to the part while it runs (not yet waited for); false otherwise.
    bool Signal(int sig);
    // Ends it (SIGKILL) and waits for it; its wait status.
    int Kill();

private:
    pid_t m_pid = 0;
    int m_fd = -1;
    int m_error = 0;
    std::optional<int> m_status;
};

// What a new part's process does first, before it watches for the program's end:
// nothing. A test gives one that waits until the program is gone, the worst moment for
// the program to end.
using PartFirstCall = void (*)(pid_t program);
PartFirstCall SetPartFirstCall(PartFirstCall call);

// In a part: the closing signals the program takes (those not ignored now) are passed
// on to the program's process as they come, whatever the part's threads are doing
// (one in a terminal's process group comes to both: the program closes once).
void PassSignalsToProgram(const QList<int> &closing, pid_t program);

} // namespace platform
