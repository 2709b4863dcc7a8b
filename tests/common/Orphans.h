#pragma once
// A test process adopts what its children leave running (a program a case started
// detached, a server the client starts for "this PC", what a run command left when it
// ended): such a program is its child, so the end of a case and a case's bound see and
// end it, and once it has ended it is reaped here. Qt waits for its own children
// through a pidfd each; the others that end are reaped by this process.
#include <QtGlobal>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

// A folder of this test process's own in the system's temporary folder (empty on
// failure): made before the guard below, which removes it.
std::string MakeTestFolder();

// Splits this process in two, as main's first step (one thread, nothing started yet):
// the first stays behind as a guard and this returns only in the second, which runs
// the tests. However the tests' process ends (a sanitizer's abort, SIGKILL), what it
// adopted and left running comes to the guard, which ends it (and what that started),
// removes folder, and ends as the tests' process did. The tests' process ends if the
// guard is killed. True in the tests' process; false when the split failed (this one
// process runs the tests unguarded).
bool GuardTheTests(const std::string &folder);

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
