// docs/guide.md's step 10 in Pocketprog on the substitute exchange's infrared side, as
// it starts: the texts the guide names against the pages' own, the login and a
// whole read, and the guide's pictures of the exchange's own state.
#include "tests/common/GuideText.h"
#include "tests/handheld/windows/Fixture.h"

namespace {

class GuideHandheldWalk : public PocketprogWindow
{
protected:
    guide::Walk walk;
};

} // namespace

TEST_F(GuideHandheldWalk, StepTenOnTheSubstituteExchange)
{
    startExchange();
    ASSERT_EQ(slot(), pages::SlotLogin);
    EXPECT_TRUE(walk.Matches({10, "CONNECT", "login page", ids::login::Connect}, *page()));
    type(ids::login::Password, QStringLiteral("1234"));
    snapshot(QStringLiteral("guide-login"));
    click(ids::login::Connect);
    ASSERT_TRUE(runUntil([this] { return slot() == pages::SlotSession; }));

    for (const guide::Text &row : {guide::Text{10, "*", "session page", ids::session::All},
                                   guide::Text{10, "Read", "session page", ids::session::Read},
                                   guide::Text{10, "Write", "session page", ids::session::Write}})
        EXPECT_TRUE(walk.Matches(row, *page()));
    click(ids::session::All);
    click(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    // The substitute exchange's own release, as the picture shows it.
    EXPECT_EQ(text(ids::session::Release), QStringLiteral("Release 01.20"));
    snapshot(QStringLiteral("guide-session"));
    EXPECT_EQ(walk.Unmatched(10), QStringList()) << "named in step 10, shown by no page";
}
