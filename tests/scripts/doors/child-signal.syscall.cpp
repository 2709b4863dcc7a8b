// planted: tools/launcher/Planted.cpp
#include <QProcess>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
// Sends SIGTERM by system call number, without the library's kill function.
void stop(QProcess &p)
{
    ::syscall(SYS_kill, pid_t(p.processId()), SIGTERM);
}
