// The port a test's server is started on.
#include "pabxsim/ServerProcess.h"
#include "platform/core/FreePort.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

// A port from the system's own range, free a moment ago, may be another test's listener
// on port 0 or a connection's local end by the time the server listens on it: below it
// where there is room above the privileged ports.
TEST(FreeLoopbackPort, IsFreeAndBelowThePortsTheSystemHandsOutItself)
{
    const int ephemeralFrom = platform::EphemeralPorts().from;
    for (int i = 0; i < 20; ++i) {
        const quint16 port = pabxsim::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        EXPECT_GE(port, platform::kFirstUnprivilegedPort);
        if (ephemeralFrom > platform::kFirstUnprivilegedPort + 1) {
            EXPECT_LT(port, ephemeralFrom);
        }
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)) << port;
    }
}
