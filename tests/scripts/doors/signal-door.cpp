// planted: monitor/windows/Planted.cpp
#include <csignal>
// Installs an empty handler, so SIGHUP no longer ends the process.
void onHangUp(int) {}
void takeHangUp()
{
    ::signal(SIGHUP, onHangUp);
}
