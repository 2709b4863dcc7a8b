#include "platform/core/FreePort.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>

namespace platform {

int EphemeralPortsFrom()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int from = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok && from > 1 && from <= 65535)
            return from;
    }
    return 32768;
}

quint16 FreeTcpPort(const QHostAddress &address, const std::function<bool(quint16)> &passOver)
{
    const int ephemeralFrom = EphemeralPortsFrom();
    const int lowest = std::min(20000, ephemeralFrom / 2);
    for (int attempt = 0; attempt < 200 && ephemeralFrom - lowest > 1; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(lowest, ephemeralFrom));
        if (passOver && passOver(port))
            continue;
        QTcpServer probe;
        if (probe.listen(address, port))
            return port;
    }
    return 0;
}

} // namespace platform
