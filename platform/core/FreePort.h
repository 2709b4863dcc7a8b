#pragma once
// A TCP port for a server about to listen, drawn below the range the system hands out
// itself (net.ipv4.ip_local_port_range): a port from that range, free a moment ago,
// may be a connection's local end or a listener on port 0 by the time the server
// listens on it. One picker for the run command and the tests.
#include <QHostAddress>
#include <functional>

namespace platform {

// The first port of the system's own range (32768 when it cannot be read).
int EphemeralPortsFrom();

// A port below that range a listener on address can have now, other than those
// passOver names; 0 when none was found.
quint16 FreeTcpPort(const QHostAddress &address, const std::function<bool(quint16)> &passOver = {});

} // namespace platform
