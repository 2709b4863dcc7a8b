// The substitute exchange's call-log texts the page relies on: the count and the
// deletes by kind and extension, main password only.
#include "CallLogTestSupport.h"

#include <gtest/gtest.h>

namespace {

pabxsim::SimCalls logWith(std::initializer_list<std::tuple<int, int, int>> calls)
{
    pabxsim::SimCalls sim;
    for (const auto &[a, b, kind] : calls) {
        pabxsim::SimCallRecord r;
        r.partyA = a;
        r.partyB = b;
        r.kind = kind;
        r.number = "0522";
        sim.Log(r);
    }
    return sim;
}

TEST(SimCallLog, CountAndDeletes)
{
    struct Case {
        const char *command;
        int left;
    } cases[] = {
        {"*706*023#", 0}, // everything
        {"*704*023#", 4}, // incoming of every extension
        {"*705*023#", 2}, // outgoing
        {"*703*023#", 4}, // unanswered
        {"*705*011#", 4}, // outgoing of plan entry 11
        {"*706*012#", 4}, // every kind of plan entry 12
    };
    for (const Case &c : cases) {
        pabxsim::SimCalls sim = logWith({{11, 33, 2}, {12, 34, 2}, {33, 11, 1}, {34, 0, 5}, {13, 33, 2}});
        QByteArray answer;
        ASSERT_TRUE(sim.AnswerLogText(c.command, true, &answer));
        EXPECT_EQ(answer, c.command);
        ASSERT_TRUE(sim.AnswerLogText("*707#", false, &answer));
        EXPECT_EQ(answer, "*707*" + QByteArray::number(c.left) + "#") << c.command;
    }
    pabxsim::SimCalls sim = logWith({{11, 33, 2}});
    QByteArray answer;
    ASSERT_TRUE(sim.AnswerLogText("*706*023#", false, &answer));
    EXPECT_EQ(answer, "*ER*03#");
    EXPECT_EQ(sim.LogCount(), 1);
    EXPECT_FALSE(sim.AnswerLogText("*708#", true, &answer));
}

} // namespace
