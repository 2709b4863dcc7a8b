// The run command's programs are ended with what they started (their process group),
// within the bound also when they do not listen, and without a wait that holds up the
// event loop.
#include "tools/launcher/GroupStop.h"
#include "tests/common/Orphans.h"
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// What bash started is the test's (adopted) once bash is gone: one that ended is reaped.
bool runs(qint64 pid)
{
    return testsupport::ProcessRuns(pid);
}
} // namespace

TEST(GroupStop, AProgramAndWhatItStartedEndAndOneThatIgnoresTheRequestIsKilledAtTheBound)
{
    const struct {
        const char *script;
        bool endsWhenAsked;
    } cases[] = {
        {"sleep 300 & echo $!; wait", true},
        {"trap '' TERM; sleep 300 & echo $!; while :; do sleep 0.1; done", false},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.setChildProcessModifier([] { ::setsid(); }); // as the launcher starts each
        program.start("bash", {"-c", c.script});
        ASSERT_TRUE(testsupport::waitFor([&] { return program.canReadLine(); })) << c.script;
        const qint64 helper = program.readLine().trimmed().toLongLong();
        ASSERT_TRUE(runs(helper)) << c.script;
        constexpr int kBoundMs = 300;
        launcher::GroupStop stop(kBoundMs);
        int done = 0;
        stop.Stop({&program}, [&] { ++done; });
        // Nothing waited here: the caller's loop goes on.
        EXPECT_EQ(done, 0) << c.script;
        EXPECT_TRUE(stop.Stopping()) << c.script;
        if (!c.endsWhenAsked) {
            EXPECT_EQ(program.state(), QProcess::Running) << c.script;
        }
        // How soon is the point: a clock of the check's own.
        ASSERT_TRUE(testsupport::waitFor([&] { return done == 1; }, testsupport::withinPromise(kBoundMs)))
            << c.script << ": not ended within the bound";
        EXPECT_EQ(program.state(), QProcess::NotRunning) << c.script;
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << c.script << ": ended by a signal";
        EXPECT_TRUE(testsupport::waitFor([&] { return !runs(helper); })) << c.script << ": what it started ended";
        EXPECT_FALSE(stop.Stopping());
    }
}
