#pragma once
// Starts the real server program on a substitute exchange, for end-to-end tests and
// benchmarks: its serial port is the substitute's line, its TCP port a free one.
#include <QProcess>
#include <QString>

namespace pabxsim {

// A free TCP port on the loopback address, below the ports the system hands out
// itself (so no listener on port 0 or outgoing connection takes it meanwhile), or 0.
quint16 FreeLoopbackPort();

// A wait with no deadline of its own: a test's case bound ends it.
constexpr int kNoDeadline = -1;

// Writes port as CHANNELAS into the server's profile (of this process's XDG config
// home, which the child inherits), starts binary with VELDMARK_SERIAL_PORTS naming
// serialPath and waits until it answers a server command (it has found the exchange,
// or given up looking), for at most timeoutMs (kNoDeadline: as long as the server runs,
// for a caller whose own bound ends the wait). False on a failure; *error says which.
// The server draws on
// the Qt platform qpaPlatform: offscreen writes its message boxes to stderr, minimal
// shows real ones that nobody can click. The server gets the closing signals at their
// default, as from a terminal, before a modifier the caller set on server runs.
bool StartServerProcess(QProcess &server, const QString &binary, const QString &serialPath, quint16 port,
                        QString *error = nullptr, int timeoutMs = kNoDeadline,
                        const QString &qpaPlatform = QStringLiteral("offscreen"));

// Waits until the server started in server answers a server command on port (it has
// found the exchange, or given up looking): for a server started another way (under
// nohup, say). False on a failure; *error says which.
bool WaitForServerAnswer(QProcess &server, quint16 port, QString *error = nullptr, int timeoutMs = kNoDeadline);

// Asks the server to close as on a shutdown (SIGTERM), then kills it if it lingers.
void StopServerProcess(QProcess &server, int timeoutMs = 10000);

} // namespace pabxsim
