// Whose listener a port has: the kernel's table read as the launcher reads it, and a
// listener of this process told from any other.
#include "tools/launcher/Sockets.h"
#include "platform/core/FreePort.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace launcher;

TEST(Sockets, TheTableGivesEachSocketsPortStateAndInode)
{
    // As /proc/net/tcp6 writes it (a listener on :::34104, a connection from it).
    const QByteArray table =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue "
        "tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:8538 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 123456 1 0000000000000000 100 0 0 10 0\n"
        "   1: 0000000000000000FFFF00000100007F:8538 0000000000000000FFFF00000100007F:D2F0 01 00000000:00000000 "
        "00:00000000 00000000  1000        0 123457 1 0000000000000000 20 4 30 10 -1\n"
        "   2: garbage\n";
    const QList<TcpEntry> entries = ParseTcpTable(table);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].port, 34104);
    EXPECT_TRUE(entries[0].listening);
    EXPECT_EQ(entries[0].inode, 123456u);
    EXPECT_EQ(entries[1].port, 34104);
    EXPECT_FALSE(entries[1].listening);
}

TEST(Sockets, AListenerIsKnownAsThisProcesssOwnAndAFreePortIsFree)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::Any, 0));
    const Sockets sockets;
    const QList<quint64> listeners = sockets.ListenersOn(server.serverPort());
    ASSERT_EQ(listeners.size(), 1);
    EXPECT_TRUE(sockets.SocketsOf(::getpid()).contains(listeners.first()));
    EXPECT_FALSE(sockets.SocketsOf(::getppid()).contains(listeners.first()));
    const Sockets::Holder holder = sockets.HolderOf(listeners.first());
    EXPECT_EQ(holder.pid, ::getpid());
    EXPECT_FALSE(holder.name.isEmpty());

    // Below the ports the system hands out itself where there is room (so no connection
    // takes it meanwhile), never a privileged one.
    const int ephemeralFrom = platform::EphemeralPorts().from;
    for (int i = 0; i < 20; ++i) {
        const int drawn = FreePort(sockets);
        EXPECT_GE(drawn, platform::kFirstUnprivilegedPort);
        if (ephemeralFrom > platform::kFirstUnprivilegedPort + 1) {
            EXPECT_LT(drawn, ephemeralFrom);
        }
    }
    const quint16 port = FreePort(sockets);
    ASSERT_NE(port, 0);
    EXPECT_TRUE(sockets.ListenersOn(port).isEmpty());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::Any, port));
}
