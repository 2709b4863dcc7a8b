#pragma once
// A test process adopts what its children leave running (a program a case started
// detached, a server the client starts for "this PC", what a run command left when it
// ended): such a program is its child, so the end of a case and a case's bound see and
// end it, and once it has ended it is reaped here. Qt waits for its own children
// through a pidfd each; the others that end are reaped by this process.
#include <QtGlobal>
#include <vector>
#include <sys/types.h>

namespace testsupport {

// Makes this process the reaper of its descendants' orphans.
void AdoptOrphans();

// Reaps this process's children that ended and that no QProcess waits for.
std::vector<pid_t> ReapEndedOrphans();

// Whether pid names a process that runs (not one that ended and waits to be reaped;
// an adopted one that did is reaped).
bool ProcessRuns(qint64 pid);

// Ends pid, a program this case started detached, with TERM, waiting until it ended
// (the case's bound ends a wait that never does): only while it is this process's
// child, so never another process given the same number. False when it was not.
bool EndAdoptedProcess(qint64 pid);

} // namespace testsupport
