#include "server/windows/ComPorts.h"

#include "platform/core/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void CServerUtility::EnumerateComPorts(QList<int> &list)
{
    list.clear();
    const QStringList paths = platform::serialPortPaths();
    for (int n = 1; n <= 255 && n <= paths.size(); ++n) {
        const QByteArray path = paths[n - 1].toLocal8Bit();
        if (path.isEmpty())
            continue;
        // Non-blocking, so a port waiting for its carrier does not hold the probe up.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            list.append(n);
            continue;
        }
        // Present but busy or refused: another program has it.
        if (errno == EACCES || errno == EBUSY || errno == EPERM)
            list.append(n);
    }
}
