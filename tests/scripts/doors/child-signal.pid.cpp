// planted: tools/launcher/Planted.cpp
#include <QProcess>
#include <csignal>
// Reads the child's process id into a local, then signals that.
void stop(QProcess &p)
{
    const pid_t pid = pid_t(p.processId());
    ::kill(pid, SIGTERM);
}
