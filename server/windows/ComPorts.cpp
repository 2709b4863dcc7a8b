#include "server/windows/ComPorts.h"

#include "platform/core/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace server {

void CServerUtility::EnumerateComPorts(QList<int> &list, QList<int> *busy)
{
    list.clear();
    if (busy)
        busy->clear();
    const QStringList paths = platform::serialPortPaths();
    for (int n = 1; n <= 255 && n <= paths.size(); ++n) {
        const QByteArray path = paths[n - 1].toLocal8Bit();
        if (path.isEmpty())
            continue;
        // Non-blocking, so a port waiting for its carrier does not hold the probe up.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        // Present but busy or refused: another program has it. One that may open it
        // regardless still sees the lock of the program that holds it.
        const bool held = fd < 0 ? (error == EACCES || error == EBUSY || error == EPERM)
                                 : platform::SerialPort::isHeldElsewhere(paths[n - 1]);
        if (fd < 0 && !held)
            continue;
        list.append(n);
        if (held && busy)
            busy->append(n);
    }
}

} // namespace server
