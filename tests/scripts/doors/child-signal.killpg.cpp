// planted: pabxsim/Planted.cpp
#include <QProcess>
#include <csignal>
// Uses the child's process id as the group id for SIGTERM.
void stopGroup(const QProcess &p)
{
    killpg(pid_t(p.processId()), SIGTERM);
}
