// The port picker on the system port ranges found in the field, read through its seam.
#include "platform/core/FreePort.h"
#include "platform/core/ProcessWide.h"

#include <QTcpServer>
#include <gtest/gtest.h>

// Below the system's own range when there is room above 1024; else a port the system
// picks, never a privileged one; a range that cannot be read counts as the default.
TEST(FreeTcpPort, TakesAnUnprivilegedPortBelowTheSystemsRangeWhereThereIsRoom)
{
    const struct {
        QByteArray range; // the kernel file's text
        int lowest;       // the band the port must fall in
        int below;
    } cases[] = {
        {"32768\t60999\n", 16384, 32768}, // Debian's default
        {"1024\t65535\n", 1024, 65536},   // a widely used setting: no room below
        {"1025 65535", 1024, 65536},      // one port below, maybe taken: then the system's choice
        {"2048 65535", 1024, 2048},
        {"49152 65535", 20000, 49152},
        {"600 700", 1024, 65536}, // the system hands out privileged ports only
        {"", 16384, 32768},       // unreadable: the default range
        {"65535 1024", 16384, 32768},
        {"abc", 16384, 32768},
    };
    for (const auto &c : cases) {
        platform::ScopedHook<&platform::SetPortRangeReader> range([&c] { return c.range; });
        for (int draw = 0; draw < 20; ++draw) {
            const int port = platform::FreeTcpPort(QHostAddress::LocalHost);
            ASSERT_NE(port, 0) << c.range.toStdString();
            EXPECT_GE(port, c.lowest) << c.range.toStdString();
            EXPECT_LT(port, c.below) << c.range.toStdString();
            QTcpServer server;
            EXPECT_TRUE(server.listen(QHostAddress::LocalHost, quint16(port))) << port;
        }
    }
}

// The ports the caller names (in use elsewhere) are passed over on every road.
TEST(FreeTcpPort, PassesOverThePortsTheCallerNames)
{
    for (const char *range : {"2048 65535", "1024 65535"}) {
        platform::ScopedHook<&platform::SetPortRangeReader> reader([range] { return QByteArray(range); });
        // Every port but the last 100 below 2048 is passed over, then every odd one.
        EXPECT_GE(platform::FreeTcpPort(QHostAddress::LocalHost, [](quint16 p) { return p < 1948; }), 1948) << range;
        EXPECT_EQ(platform::FreeTcpPort(QHostAddress::LocalHost, [](quint16 p) { return p % 2 == 1; }) % 2, 0) << range;
    }
}
