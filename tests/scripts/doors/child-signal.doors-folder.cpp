// planted: client/doors/Planted.cpp
#include <csignal>
#include <sys/types.h>
// Sends SIGTERM to the given process and returns without waiting.
void stop(pid_t pid)
{
    kill(pid, SIGTERM);
}
