// Signals taken to the event loop through a pipe.
#include "platform/core/SignalPipe.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

namespace {
// The disposition of a signal now: SIG_DFL, SIG_IGN or a handler.
void (*HandlerOf(int sig))(int)
{
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler;
}

// Sets a signal's disposition for the scope of a test case.
class Disposition
{
public:
    Disposition(int sig, void (*handler)(int)) : m_sig(sig)
    {
        struct sigaction set {};
        set.sa_handler = handler;
        sigemptyset(&set.sa_mask);
        sigaction(sig, &set, &m_before);
    }
    ~Disposition() { sigaction(m_sig, &m_before, nullptr); }

private:
    int m_sig;
    struct sigaction m_before {};
};
} // namespace

// A signal ignored when the pipe is made (nohup's HUP) stays ignored; the others reach
// the event loop, and the dispositions come back when the pipe goes.
TEST(SignalPipe, CatchesWhatWasNotIgnoredAndGivesTheDispositionsBack)
{
    const Disposition ignored(SIGUSR1, SIG_IGN);
    const Disposition byDefault(SIGUSR2, SIG_DFL);
    QList<int> received;
    {
        platform::SignalPipe pipe({SIGUSR1, SIGUSR2}, [&](int sig) { received.append(sig); });
        ASSERT_TRUE(pipe.isActive());
        EXPECT_EQ(pipe.caught(), QList<int>{SIGUSR2});
        EXPECT_EQ(HandlerOf(SIGUSR1), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGUSR2), SIG_DFL);
        EXPECT_FALSE(platform::SignalPipe({SIGUSR2}, [](int) {}).isActive()) << "one at a time";

        ASSERT_EQ(::raise(SIGUSR1), 0);
        ASSERT_EQ(::raise(SIGUSR2), 0);
        EXPECT_TRUE(received.isEmpty()) << "read by the event loop, not in the handler";
        ASSERT_TRUE(testsupport::waitFor([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{SIGUSR2});
    }
    EXPECT_EQ(HandlerOf(SIGUSR1), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGUSR2), SIG_DFL);
}

// The handler interrupts code between a failed call and its errno check: whatever its
// own write does (here it fails, the pipe being full), errno is as it was.
TEST(SignalPipe, TheHandlerKeepsErrno)
{
    const Disposition byDefault(SIGUSR2, SIG_DFL);
    platform::SignalPipe pipe({SIGUSR2}, [](int) {});
    ASSERT_TRUE(pipe.isActive());
    // A pipe holds 64 KiB at most by default: past it, the handler's write fails.
    for (int i = 0; i < 66000; ++i) {
        errno = EXDEV;
        ASSERT_EQ(::raise(SIGUSR2), 0);
        ASSERT_EQ(errno, EXDEV) << "after " << i + 1 << " signals";
    }
}

// A main thread that waits for something that does not come (a display) runs no event
// loop: the signal is told on the pipe's own thread all the same, and on the event loop
// once it runs.
TEST(SignalPipe, ASignalIsToldOnItsThreadWhileTheEventLoopDoesNotRun)
{
    const Disposition byDefault(SIGUSR2, SIG_DFL);
    std::promise<int> told;
    std::atomic<bool> once{false};
    QList<int> received;
    platform::SignalPipe pipe({SIGUSR2}, [&](int sig) { received.append(sig); });
    ASSERT_TRUE(pipe.isActive());
    pipe.alsoOnThread([&](int sig) {
        if (!once.exchange(true))
            told.set_value(sig);
    });
    ASSERT_EQ(::raise(SIGUSR2), 0);
    std::future<int> onThread = told.get_future();
    ASSERT_EQ(onThread.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "not told on its thread";
    EXPECT_EQ(onThread.get(), SIGUSR2);
    EXPECT_TRUE(received.isEmpty()) << "the event loop has not run";
    ASSERT_TRUE(testsupport::waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{SIGUSR2});
}
