// A program the launcher asks to end is ended within the bound, also one that does
// not listen.
#include "tools/launcher/Launcher.h"
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(StopWithin, AProgramThatIgnoresTheRequestIsKilledAtTheBound)
{
    const struct {
        const char *script;
        bool endsWhenAsked;
    } cases[] = {
        {"echo ready; exec sleep 30", true},
        {"trap '' TERM; echo ready; while :; do sleep 0.1; done", false},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.start("bash", {"-c", c.script});
        ASSERT_TRUE(testsupport::waitFor([&] { return program.canReadLine(); })) << c.script;
        EXPECT_EQ(launcher::StopWithin(program, 300), c.endsWhenAsked) << c.script;
        EXPECT_EQ(program.state(), QProcess::NotRunning) << c.script;
    }
}
