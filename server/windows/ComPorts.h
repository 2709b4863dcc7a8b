#pragma once
// The COM dialog's port probe: which of the platform's serial ports exist.
#include <QList>

namespace server {

class CServerUtility
{
public:
    // Empties the list, then lists every COM number (1 to 255, ascending) whose device
    // opens for reading and writing, or exists but is held by another program. Those
    // held by another program are also listed in busy, when given.
    static void EnumerateComPorts(QList<int> &list, QList<int> *busy = nullptr);
};

} // namespace server
