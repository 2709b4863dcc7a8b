// planted: pabxsim/line/Planted.cpp
#include <csignal>
#include <poll.h>
// Blocks only SIGINT during the wait; ppoll restores the previous mask afterwards.
int waitForLine(pollfd *fds, const timespec *timeout)
{
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGINT);
    return ::ppoll(fds, 1, timeout, &quiet);
}
