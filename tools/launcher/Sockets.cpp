/*
 * Reads the kernel's socket tables and the processes' descriptor links under a proc folder to tell
 * which process listens on a port. Table parses the IPv4 and IPv6 tables; ListenersOn picks a
 * port's listening inodes from them, and SocketsOf and HolderOf match such an inode to a process.
 * Nothing is cached, so every call reads the state afresh, and what cannot be read counts as
 * absent. FreePort uses the same tables to pass over ports already in use.
 */
#include "tools/launcher/Sockets.h"

#include "platform/core/FreePort.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace launcher {

QList<TcpEntry> ParseTcpTable(const QByteArray &text)
{
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt   uid  timeout inode"
    QList<TcpEntry> out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const QByteArray &local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        bool inodeOk = false;
        TcpEntry e;
        // The port is hexadecimal: "0100007F:1F90" gives 8080.
        e.port = quint16(local.mid(colon + 1).toUInt(&portOk, 16));
        // 0A is the kernel's code for the LISTEN state.
        e.listening = fields[3] == "0A";
        e.inode = fields[9].toULongLong(&inodeOk);
        if (colon > 0 && portOk && inodeOk)
            out.append(e);
    }
    return out;
}

Sockets::Sockets(const QString &procRoot) : m_root(procRoot) {}

QList<TcpEntry> Sockets::Table() const
{
    QList<TcpEntry> out;
    for (const char *table : {"/net/tcp", "/net/tcp6"}) {
        QFile f(m_root + QLatin1String(table));
        if (f.open(QIODevice::ReadOnly))
            out += ParseTcpTable(f.readAll());
    }
    return out;
}

QList<quint64> Sockets::ListenersOn(quint16 port) const
{
    QList<quint64> out;
    for (const TcpEntry &e : Table())
        if (e.listening && e.port == port)
            out.append(e.inode);
    return out;
}

QSet<quint64> Sockets::SocketsOf(qint64 pid) const
{
    QSet<quint64> out;
    const QDir fds(m_root + QStringLiteral("/%1/fd").arg(pid));
    // System is needed to list the socket links, which point to no existing path.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        char target[64];
        // readlink adds no terminator, so n alone bounds the text.
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray link(target, n); // "socket:[N]" for a socket
        // "socket:[" takes 8 characters and "]" one: "socket:[123]" has 12, so 3 are read from
        // position 8.
        if (link.startsWith("socket:[") && link.endsWith(']'))
            out.insert(link.mid(8, link.size() - 9).toULongLong());
    }
    return out;
}

Sockets::Holder Sockets::HolderOf(quint64 inode) const
{
    const QDir root(m_root);
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Another user's descriptors usually cannot be listed, so its socket finds no holder here.
        if (!isPid || !SocketsOf(pid).contains(inode))
            continue;
        QFile comm(root.filePath(entry + QStringLiteral("/comm")));
        QString name;
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        return {pid, name};
    }
    return {};
}

quint16 FreePort(const Sockets &sockets)
{
    // Ports in any state count, not only listening ones.
    QSet<quint16> used;
    for (const TcpEntry &e : sockets.Table())
        used.insert(e.port);
    return platform::FreeTcpPort(QHostAddress::Any, [&used](quint16 port) { return used.contains(port); });
}

} // namespace launcher
