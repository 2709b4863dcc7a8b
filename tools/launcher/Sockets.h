#pragma once
// Who holds which TCP port on this machine, from the kernel's own tables
// (/proc/net/tcp, /proc/net/tcp6 and each process's /proc/<pid>/fd), so the launcher
// tells its own server's listener from another program's on the same port.
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace launcher {

struct TcpEntry {
    quint16 port = 0; // local port
    bool listening = false;
    quint64 inode = 0; // the socket's inode, as /proc/<pid>/fd names it ("socket:[N]")
};

// The entries of a /proc/net/tcp or tcp6 table's text (its heading line skipped).
QList<TcpEntry> ParseTcpTable(const QByteArray &text);

class Sockets
{
public:
    // procRoot: /proc, or a folder laid out like it for tests.
    explicit Sockets(const QString &procRoot = QStringLiteral("/proc"));

    // Every TCP socket of the machine (IPv4 and IPv6).
    QList<TcpEntry> Table() const;
    // The inodes of the sockets listening on the port.
    QList<quint64> ListenersOn(quint16 port) const;
    // The inodes of the sockets the process holds open.
    QSet<quint64> SocketsOf(qint64 pid) const;
    // The process holding the socket and its name, among the processes this user may
    // look into; pid 0 when none of them.
    struct Holder {
        qint64 pid = 0;
        QString name;
    };
    Holder HolderOf(quint64 inode) const;

private:
    QString m_root;
};

// A port for the server (platform::FreeTcpPort, below the system's own range), in no
// entry of the table; 0 when none was found.
quint16 FreePort(const Sockets &sockets);

} // namespace launcher
