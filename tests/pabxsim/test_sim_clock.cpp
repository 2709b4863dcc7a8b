// The substitute exchange's clock: reads, writes by the main password only, bad
// dates refused, and the clock running on from what was set.
#include "pabxsim/SimClock.h"
#include "pabxsim/SimStore.h"

#include <gtest/gtest.h>

using namespace pabxsim;

TEST(SimClock, AnswersReadsAndTakesWritesOfTheMainPassword)
{
    QDateTime pc(QDate(2026, 5, 24), QTime(9, 30, 15));
    SimClock clock;
    clock.SetBase([&] { return pc; });
    QByteArray answer;
    ASSERT_TRUE(clock.Answer(AccessNoPassword, "*370#", &answer));
    EXPECT_EQ(answer, "*370*240526#");
    ASSERT_TRUE(clock.Answer(AccessSecondary, "*360#", &answer));
    EXPECT_EQ(answer, "*360*0930#");
    EXPECT_FALSE(clock.Answer(AccessPrimary, "*340#", &answer)) << "not the clock's";

    struct Case {
        int access;
        QByteArray text, answer;
    };
    const Case cases[] = {
        {AccessSecondary, "*360*0705#", "*ER*03#"},
        {AccessNoPassword, "*370*311226#", "*ER*03#"},
        {AccessPrimary, "*360*2460#", "*ER*01#"},
        {AccessPrimary, "*370*300226#", "*ER*01#"}, // 30 February
        {AccessPrimary, "*370*3A1226#", "*ER*01#"},
        {AccessPrimary, "*360*07055#", "*ER*01#"},
        {AccessPrimary, "*360*0705#", "*360*0705#"},
        {AccessPrimary, "*370*311226#", "*370*311226#"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(clock.Answer(c.access, c.text, &answer)) << c.text.constData();
        EXPECT_EQ(answer, c.answer) << c.text.constData();
    }
    EXPECT_EQ(clock.Now(), QDateTime(QDate(2026, 12, 31), QTime(7, 5)));
    pc = pc.addSecs(3600);
    ASSERT_TRUE(clock.Answer(AccessPrimary, "*360#", &answer));
    EXPECT_EQ(answer, "*360*0805#") << "it runs on from the time set";
}
