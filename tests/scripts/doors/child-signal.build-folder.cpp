// planted: server/build/Planted.cpp
#include <csignal>
#include <sys/types.h>
// Sends SIGKILL, which cannot be caught, to the whole process group.
void stopGroup(pid_t group)
{
    killpg(group, SIGKILL);
}
