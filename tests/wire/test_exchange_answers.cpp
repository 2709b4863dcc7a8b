// The exchange's short answers, read the same by every dialog and the monitor: a
// near miss is no answer, and "*NO PASSWORD#" is an accepted login and a dropped one.
#include "wire/ExchangeAnswers.h"

#include <gtest/gtest.h>

using exchange::LoginAnswer;

// A login answer must match whole: a missing #, a trailing carriage return, a leading space or
// lower case makes it None. A refusal needs just *ER* at the very start, so "*ER*" without a
// closing # counts, while "*ER#" and "x*ER*01#" do not.
TEST(ExchangeAnswers, LoginRefusalAndDroppedLoginAreToldApart)
{
    struct Case {
        const char *text;
        LoginAnswer login;
        // The access level the answer opens: 0 without a login, 1 without a password, 2 for the
        // main password and 3 for the extension's.
        int level;
        bool refusal;
        bool dropped;
    } cases[] = {
        {"*PRIMARY#", LoginAnswer::MainPassword, 2, false, false},
        {"*SECONDARY#", LoginAnswer::ExtensionPassword, 3, false, false},
        {"*NO PASSWORD#", LoginAnswer::NoPassword, 1, false, true},
        {"*ER*02#", LoginAnswer::None, 0, true, false},
        {"*ER*", LoginAnswer::None, 0, true, false},
        {"*ER#", LoginAnswer::None, 0, false, false},
        {"*PRIMARY", LoginAnswer::None, 0, false, false},
        {"*PRIMARY#\r", LoginAnswer::None, 0, false, false},
        {"*primary#", LoginAnswer::None, 0, false, false},
        {"*NO PASSWORD*", LoginAnswer::None, 0, false, false},
        {" *SECONDARY#", LoginAnswer::None, 0, false, false},
        {"*PWDP*1234#", LoginAnswer::None, 0, false, false},
        {"*340*0#", LoginAnswer::None, 0, false, false},
        {"x*ER*01#", LoginAnswer::None, 0, false, false},
        {"", LoginAnswer::None, 0, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(exchange::ReadLoginAnswer(text), c.login) << c.text;
        // Acceptance needs no column of its own: it must agree with ReadLoginAnswer, including for
        // the answer that is also a dropped login.
        EXPECT_EQ(exchange::IsLoginAccepted(text), c.login != LoginAnswer::None) << c.text;
        EXPECT_EQ(exchange::AccessLevelOf(exchange::ReadLoginAnswer(text)), c.level) << c.text;
        EXPECT_EQ(exchange::IsRefusal(text), c.refusal) << c.text;
        EXPECT_EQ(exchange::IsLoginDropped(text), c.dropped) << c.text;
    }
}
