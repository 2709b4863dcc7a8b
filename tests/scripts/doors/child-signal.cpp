// planted: tools/launcher/Planted.cpp
#include <QProcess>
#include <csignal>
// Asks the child to end by sending SIGTERM to its process id.
void stop(QProcess &p) { ::kill(pid_t(p.processId()), SIGTERM); }
