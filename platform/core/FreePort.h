#pragma once
// A TCP port for a server about to listen, drawn below the range the system hands out
// itself (net.ipv4.ip_local_port_range): a port from that range, free a moment ago,
// may be a connection's local end or a listener on port 0 by the time the server
// listens on it. Never a privileged port (below 1024): where the range leaves no room
// above 1024 (the common "1024 65535"), the system's own choice is taken. One picker
// for the run command and the tests.
#include <QByteArray>
#include <QHostAddress>
#include <functional>

namespace platform {

// The first unprivileged port.
constexpr int kFirstUnprivilegedPort = 1024;

// The system's own range, first and last port ({32768, 60999} when it cannot be read).
struct PortRange {
    int from = 32768;
    int to = 60999;
};
PortRange EphemeralPorts();

// What EphemeralPorts() reads instead of /proc/sys/net/ipv4/ip_local_port_range (the
// file's text; tests: the settings of other systems); returns the former one, empty
// reads the file again.
using PortRangeReader = std::function<QByteArray()>;
PortRangeReader SetPortRangeReader(PortRangeReader reader);

// A port a listener on address can have now, other than those passOver names: below
// that range when there is room above 1024, else one the system picks (1024 or above);
// 0 when none was found.
quint16 FreeTcpPort(const QHostAddress &address, const std::function<bool(quint16)> &passOver = {});

} // namespace platform
