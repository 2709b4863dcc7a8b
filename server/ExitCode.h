#pragma once
// What Veldmark2 ends with, for the programs and scripts that start it: they need not
// read a translated sentence to tell why it ended. Header only, with no dependencies.
namespace server {

enum ExitCode : int {
    // Closed as asked (the window, a closing signal), its data items saved; or started
    // with --if-not-running while another copy runs.
    kExitClosed = 0,
    // Any other failure.
    kExitFailed = 1,
    // Closed, but its data items could not be saved.
    kExitNotSaved = 2,
    // Another copy runs for this user (it says where on standard error).
    kExitAlreadyRunning = 3,
    // The single-instance guard cannot be had (its folder or file is not the user's
    // own, or cannot be made or locked): whether another copy runs is not known.
    kExitNoGuard = 4,
    // The data items' file exists but cannot be read (a folder, no permission, not a
    // regular file): the server does not start, for what clients set would be lost.
    kExitDataUnreadable = 5,
};

} // namespace server
