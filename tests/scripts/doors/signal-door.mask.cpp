// planted: handheld/Planted.cpp
#include <csignal>
#include <pthread.h>
// Blocks SIGTERM for the calling thread and for threads it starts later.
void keepTermAway()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
