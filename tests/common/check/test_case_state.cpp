// Every case starts from the state the process started in, whatever the case before it
// left. Each case of a pair first looks at the state, then changes it and leaves it so:
// run whole or shuffled, the one that runs second finds the first one's changes gone.
#include "platform/core/ProcessWide.h"
#include "tests/common/CaseName.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

namespace {

// Before any case ran (and before main).
const QString kStartFolder = QDir::currentPath();

struct Leaves {
    const char *what;
    QLocale::Language language;
};

void PrintTo(const Leaves &leaves, std::ostream *os)
{
    *os << leaves.what;
}

class CaseState : public ::testing::TestWithParam<Leaves>
{};

TEST_P(CaseState, FindsQtsLocaleAndTheCurrentFolderAsTheProcessStarted)
{
    // No program of the suite sets Qt's locale before its first window: the machine's.
    EXPECT_EQ(QLocale().name(), QLocale::system().name()) << "a case before left its locale";
    EXPECT_EQ(QDir::currentPath(), kStartFolder) << "a case before left its folder";

    // As a program's language does (CLocale::SetProgramDefaults), and as a case that
    // works in a folder of its own and removes it.
    QLocale::setDefault(QLocale(GetParam().language));
    ASSERT_NE(QLocale().name(), QLocale::system().name());
    QTemporaryDir elsewhere(testsupport::tempRoot() + "/elsewhere-XXXXXX");
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
}

INSTANTIATE_TEST_SUITE_P(Pair, CaseState,
                         ::testing::Values(Leaves{"Spanish", QLocale::Spanish}, Leaves{"French", QLocale::French}),
                         testsupport::NameByWhat());

using Answer = std::function<int()>;

platform::Hook<Answer> &answerHook()
{
    static platform::Hook<Answer> hook("SetAnswerForTheCaseStateTest");
    return hook;
}

Answer SetAnswer(Answer answer)
{
    return answerHook().Set(std::move(answer));
}

// Functions of one kind (the same lambda), each holding a number of its own.
Answer Answering(int n)
{
    return [n] { return n; };
}

// The suite sets the hook for its cases and puts it back after them; each case leaves
// a function of the same kind holding another number.
class HookState : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { SetAnswer(Answering(0)); }
    static void TearDownTestSuite() { SetAnswer(nullptr); }
};

TEST_P(HookState, FindsTheHookHoldingWhatTheSuiteSet)
{
    ASSERT_TRUE(answerHook().Get());
    EXPECT_EQ(answerHook().Get()(), 0) << "a case before left its own capture in the hook";
    SetAnswer(Answering(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Pair, HookState, ::testing::Values(1, 2));

} // namespace
