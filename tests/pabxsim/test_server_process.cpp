// The port a test's server is started on.
#include "pabxsim/ServerProcess.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

// A port from the system's own range, free a moment ago, may be another test's listener
// on port 0 or a connection's local end by the time the server listens on it.
TEST(FreeLoopbackPort, IsFreeAndBelowThePortsTheSystemHandsOutItself)
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the system's port range cannot be read";
    const int ephemeralFrom = range.readAll().simplified().split(' ').value(0).toInt();
    ASSERT_GT(ephemeralFrom, 2048);
    for (int i = 0; i < 20; ++i) {
        const quint16 port = pabxsim::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        EXPECT_LT(port, ephemeralFrom);
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)) << port;
    }
}
