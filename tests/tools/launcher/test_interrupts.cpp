// What each Ctrl+C (SIGTERM, SIGHUP) to the run command does, on a clock of the test's.
#include "tools/launcher/Interrupts.h"

#include <gtest/gtest.h>
#include <vector>

using launcher::Interrupts;
using Action = Interrupts::Action;

namespace {
// An interrupt (or hang-up) at a time, or the client's "kept" (its question answered,
// it stays).
struct Step {
    // Milliseconds on the test's own clock, handed to Interrupt as they are, so no case has to
    // wait. A kept step does not pass it on; there it just shows when the answer came.
    qint64 atMs;
    // When true, the step calls ClientKept and goes on to the next, so expected and kind are not
    // looked at.
    bool kept = false;
    Action expected = Action::AskClient;
    Interrupts::Kind kind = Interrupts::Kind::Interrupt;
};
constexpr auto kHangUp = Interrupts::Kind::HangUp;
} // namespace

TEST(Interrupts, ASecondOneStopsTheOthersOnlyWhileTheQuestionIsOpenAndAtOnceAndNeverAHangUp)
{
    // The cases at again and again + 1 pin the limit: a gap of exactly kAgainMs still counts as at
    // once, one millisecond more is late and gets a reminder. The third step there comes at again
    // + 500, which is 499 ms after the reminder, so the gap is measured from the latest interrupt,
    // not from the first.
    const qint64 again = Interrupts::kAgainMs;
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"asked, then answered and kept: the next one asks again, however soon",
         {{0, false, Action::AskClient}, {500, true}, {600, false, Action::AskClient}}},
        {"asked, answered, then ten seconds later: asks again",
         {{0, false, Action::AskClient}, {1000, true}, {11000, false, Action::AskClient}}},
        {"a second one at once while asking: the others stop",
         {{0, false, Action::AskClient}, {again, false, Action::StopOthers}}},
        {"a second one late while still asking: reminded, and one more at once stops",
         {{0, false, Action::AskClient}, {again + 1, false, Action::Remind}, {again + 500, false, Action::StopOthers}}},
        {"once the others stopped, more only remind",
         {{0, false, Action::AskClient}, {100, false, Action::StopOthers}, {200, false, Action::Remind}}},
        {"the others stopped and the question answered: the next one asks again",
         {{0, false, Action::AskClient},
          {100, false, Action::StopOthers},
          {5000, true},
          {5100, false, Action::AskClient}}},
        {"the terminal closes: the kernel's hang-up and the shell's ask once",
         {{0, false, Action::AskClient, kHangUp}, {5, false, Action::Nothing, kHangUp}}},
        {"a hang-up after a Ctrl+C stops nothing; a Ctrl+C after it does",
         {{0, false, Action::AskClient}, {5, false, Action::Nothing, kHangUp}, {10, false, Action::StopOthers}}},
        {"a hang-up after an answered question asks again",
         {{0, false, Action::AskClient}, {100, true}, {200, false, Action::AskClient, kHangUp}}},
    };
    for (const auto &c : cases) {
        // A new object for each case, while the steps of one case share it: what an interrupt does
        // depends on those before it.
        Interrupts interrupts;
        int n = 0;
        for (const Step &step : c.steps) {
            // Kept steps count too, so the number in a failure message is the step's place in the
            // list, from 1.
            ++n;
            if (step.kept) {
                interrupts.ClientKept();
                EXPECT_FALSE(interrupts.ClientAsking()) << c.name;
                continue;
            }
            EXPECT_EQ(int(interrupts.Interrupt(step.atMs, step.kind)), int(step.expected)) << c.name << ", step " << n;
            // Whatever the action was, even Nothing or StopOthers, the question is still open
            // after an interrupt; in these cases ClientKept is what closes it.
            EXPECT_TRUE(interrupts.ClientAsking()) << c.name << ", step " << n;
        }
    }
}
