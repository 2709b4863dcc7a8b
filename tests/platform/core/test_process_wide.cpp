/*
 * Checks that a replaceable process-wide value comes back after a test has changed it. Two hooks,
 * one holding an int and one a std::function, sit behind accessor functions, and the setter over
 * each is what ScopedHook takes as its template argument. The cases leave scopes normally, by an
 * exception and by a fatal assertion, then take notes of a hook's value and put it back, and last
 * look at the list of hooks and the order of resets. The hooks outlive each case, so every case
 * has to leave them at their initial value.
 */
#include "platform/core/ProcessWide.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <stdexcept>

namespace {
platform::Hook<int> &number()
{
    static platform::Hook<int> hook("SetNumber", 0);
    return hook;
}

int SetNumber(int value)
{
    return number().Set(value);
}

using Handler = std::function<int()>;

platform::Hook<Handler> &handler()
{
    static platform::Hook<Handler> hook("SetHandler");
    return hook;
}

Handler SetHandler(Handler h)
{
    return handler().Set(std::move(h));
}

int one()
{
    return 1;
}

int two()
{
    return 2;
}

// The guard sets 7, the comparison with 8 fails, and ASSERT_EQ returns from this void function, so
// only the guard's destructor can bring the number back.
void failInsideAScope()
{
    platform::ScopedHook<&SetNumber> guard(7);
    ASSERT_EQ(number().Get(), 8) << "the scope is left by this failure";
}
} // namespace

TEST(ScopedHook, PutsTheFormerValueBackHoweverTheScopeEnds)
{
    {
        platform::ScopedHook<&SetNumber> guard(5);
        EXPECT_EQ(number().Get(), 5);
        guard.Set(6);
        EXPECT_EQ(number().Get(), 6);
        {
            // This guard must bring back 6, the value in force when it was made, not the outer
            // guard's first 5 or the initial 0.
            platform::ScopedHook<&SetNumber> inner(9);
            EXPECT_EQ(number().Get(), 9);
        }
        EXPECT_EQ(number().Get(), 6);
    }
    EXPECT_EQ(number().Get(), 0);

    EXPECT_THROW(
        {
            platform::ScopedHook<&SetNumber> guard(3);
            throw std::runtime_error("left by an exception");
        },
        std::runtime_error);
    EXPECT_EQ(number().Get(), 0);

    EXPECT_FATAL_FAILURE(failInsideAScope(), "the scope is left by this failure");
    EXPECT_EQ(number().Get(), 0);
}

TEST(ScopedHook, PutsBackAHandlerThatHoldsState)
{
    int calls = 0;
    platform::ScopedHook<&SetHandler> outer([&calls] { return ++calls; });
    {
        platform::ScopedHook<&SetHandler> inner(&two);
        EXPECT_EQ(handler().Get()(), 2);
    }
    ASSERT_TRUE(handler().Get());
    EXPECT_EQ(handler().Get()(), 1);
    EXPECT_EQ(calls, 1);
}

// What the test harness checks after each case.
TEST(Hook, ANotedValueTellsWhetherTheHookIsBack)
{
    std::unique_ptr<platform::HookBase::Noted> empty = handler().Note();
    EXPECT_TRUE(empty->IsBack());

    // A std::function cannot be compared with another one, so IsBack is tried on each kind of
    // target a handler may hold.
    struct Case {
        const char *what;
        Handler value;
    };
    int n = 0;
    const Case cases[] = {
        {"a plain function", &one},
        {"a lambda", [] { return 3; }},
        {"a lambda holding state", [&n] { return n; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetHandler(c.value);
        EXPECT_FALSE(empty->IsBack());
        std::unique_ptr<platform::HookBase::Noted> set = handler().Note();
        EXPECT_TRUE(set->IsBack());
        SetHandler(&two);
        EXPECT_FALSE(set->IsBack()) << "another function in the hook";
        set->PutBack();
        EXPECT_TRUE(set->IsBack());
        // Leaves the hook empty again, as the next round expects to start.
        empty->PutBack();
        EXPECT_FALSE(handler().Get());
        EXPECT_FALSE(set->IsBack());
    }

    std::unique_ptr<platform::HookBase::Noted> zero = number().Note();
    SetNumber(4);
    EXPECT_FALSE(zero->IsBack());
    zero->PutBack();
    EXPECT_EQ(number().Get(), 0);
    EXPECT_TRUE(number().Initial().IsBack());
}

TEST(Hook, EveryHookIsKnownByName)
{
    // Each hook is built on the first call of its accessor, so both are called before the list is
    // read.
    number();
    handler();
    std::vector<std::string> names;
    for (platform::HookBase *hook : platform::Hooks())
        names.emplace_back(hook->Name());
    EXPECT_NE(std::find(names.begin(), names.end(), "SetNumber"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "SetHandler"), names.end());
}

TEST(ProcessWideObjects, AreResetInTheOrderTheyRegistered)
{
    static std::vector<std::string> order;
    static bool registered = false;
    // Registrations last as long as the process: a repeated run of this case must not add a second
    // pair.
    if (!registered) {
        platform::RegisterReset("first", [] { order.emplace_back("first"); });
        platform::RegisterReset("second", [] { order.emplace_back("second"); });
        registered = true;
    }
    order.clear();
    platform::ResetProcessWideObjects();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}
