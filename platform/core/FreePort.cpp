/*
 * Finds a TCP port by trial: a candidate counts when passOver does not refuse it and a listener
 * could really be opened on it. FreeTcpPort asks EphemeralPorts for the system's range on each
 * call, then tries three sources in turn, each with a bounded number of attempts. The trial
 * listener is closed before the number is returned, so nothing reserves the port and the caller
 * has to cope with losing it.
 */
#include "platform/core/FreePort.h"

#include "platform/core/ProcessWide.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>

namespace platform {

namespace {

platform::Hook<PortRangeReader> &rangeReader()
{
    static platform::Hook<PortRangeReader> hook("platform::SetPortRangeReader");
    return hook;
}

QByteArray readRangeFile()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    return range.open(QIODevice::ReadOnly) ? range.readAll() : QByteArray();
}

bool usable(int port, const std::function<bool(quint16)> &passOver)
{
    // The range is checked on the int, before the cast to quint16 could wrap it.
    return port >= kFirstUnprivilegedPort && port <= 65535 && !(passOver && passOver(quint16(port)));
}

bool listens(const QHostAddress &address, int port)
{
    QTcpServer probe;
    return probe.listen(address, quint16(port));
}

} // namespace

PortRangeReader SetPortRangeReader(PortRangeReader reader)
{
    return rangeReader().Set(std::move(reader));
}

PortRange EphemeralPorts()
{
    const PortRangeReader &reader = rangeReader().Get();
    // The file parts its numbers with a tab and ends in a newline; simplified() makes
    // "32768\t60999\n" two fields. Empty text gives one field and so the defaults.
    const QList<QByteArray> fields = (reader ? reader() : readRangeFile()).simplified().split(' ');
    bool fromOk = false;
    bool toOk = false;
    const int from = fields.value(0).toInt(&fromOk);
    const int to = fields.value(1).toInt(&toOk);
    if (fields.size() != 2 || !fromOk || !toOk || from < 1 || from > to || to > 65535)
        return {};
    return {from, to};
}

quint16 FreeTcpPort(const QHostAddress &address, const std::function<bool(quint16)> &passOver)
{
    const PortRange range = EphemeralPorts();
    // Below the system's range: from 20000, or half its first port when lower, and
    // never a privileged one.
    const int lowest = std::max(kFirstUnprivilegedPort, std::min(20000, range.from / 2));
    // For 32768 lowest is 16384, so 16384 to 32767 are drawn (the upper bound is excluded); for
    // 1024 it is 1024 and the loop is skipped.
    for (int attempt = 0; attempt < 200 && range.from > lowest; ++attempt) {
        const int port = int(QRandomGenerator::global()->bounded(lowest, range.from));
        if (usable(port, passOver) && listens(address, port))
            return quint16(port);
    }
    // No room there (or none free): the system's own choice, unprivileged.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        // A failure on port 0 is not about one taken port, so asking again is pointless.
        if (!probe.listen(address, 0))
            break;
        if (usable(probe.serverPort(), passOver))
            return probe.serverPort();
    }
    // A system whose own range lies below 1024 hands out only privileged ports.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = int(QRandomGenerator::global()->bounded(kFirstUnprivilegedPort, 65536));
        if (usable(port, passOver) && listens(address, port))
            return quint16(port);
    }
    return 0;
}

} // namespace platform
