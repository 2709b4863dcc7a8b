// Which exchange work belongs to and whether the one connected now is it: the verdict
// for each thing the session can know (a link never lost, the date, the factory date,
// the firmware and boards, the server), and what the configuration holds of its own
// exchange and of the phone book's.
#include "model/ConfigModel.h"
#include "model/ExchangeIdentity.h"

#include <gtest/gtest.h>

using exchangeid::Identity;
using exchangeid::Line;
using exchangeid::Verdict;

namespace {

const QString kCreated = "0102271200";
const QString kFactory = "1403260930";
const Line kLine1{"127.0.0.1:1000", 1};
const Line kLine2{"127.0.0.1:1000", 2};
const Line kOtherServer{"192.168.1.20:1000", 3};

const char *name(Verdict v)
{
    switch (v) {
    case Verdict::Same:
        return "Same";
    case Verdict::NoOwner:
        return "NoOwner";
    case Verdict::OtherDate:
        return "OtherDate";
    case Verdict::OtherUnit:
        return "OtherUnit";
    case Verdict::NotSaid:
        return "NotSaid";
    case Verdict::FactoryDate:
        return "FactoryDate";
    case Verdict::OtherServer:
        return "OtherServer";
    case Verdict::NotNamed:
        return "NotNamed";
    }
    return "?";
}

} // namespace

TEST(ExchangeIdentity, OnlyAnExchangeKnownToBeTheSameIsTheOwnersOwn)
{
    const Identity a{kCreated, "0231", "1110111111111111011", kLine1};
    const Identity aFactory{kFactory, "0231", "1110111111111111011", kLine1};
    const struct {
        const char *name;
        Identity owner, connected;
        Verdict verdict;
    } cases[] = {
        {"the link never lost", a, a, Verdict::Same},
        {"the link never lost, the factory date", aFactory, aFactory, Verdict::Same},
        {"the link never lost, created anew meanwhile", a, {"0503271000", "0231", {}, kLine1}, Verdict::OtherDate},
        {"the link never lost, no date said", a, {{}, "0231", {}, kLine1}, Verdict::NotSaid},
        {"another link, a date of its own", a, {kCreated, "0231", "1110111111111111011", kLine2}, Verdict::Same},
        {"another link, the factory date",
         aFactory,
         {kFactory, "0231", "1110111111111111011", kLine2},
         Verdict::FactoryDate},
        {"another link, another date", a, {"0503271000", "0231", {}, kLine2}, Verdict::OtherDate},
        {"the same date, another firmware", a, {kCreated, "0232", {}, kLine2}, Verdict::OtherUnit},
        {"the same date, other boards", a, {kCreated, {}, "1000111111111111011", kLine2}, Verdict::OtherUnit},
        {"the same date, firmware and boards not said", a, {kCreated, {}, {}, kLine2}, Verdict::Same},
        {"the same date through another server", a, {kCreated, "0231", {}, kOtherServer}, Verdict::OtherServer},
        {"a file's date, then connected", {kCreated, {}, {}, {}}, {kCreated, "0231", {}, kOtherServer}, Verdict::Same},
        {"a file's factory date", {kFactory, {}, {}, {}}, {kFactory, {}, {}, kLine2}, Verdict::FactoryDate},
        {"no date said", a, {{}, {}, {}, kLine2}, Verdict::NotSaid},
        {"not a date: zeros", a, {"0000000000", {}, {}, kLine2}, Verdict::NotSaid},
        {"not a date: 31 February", a, {"3102261200", {}, {}, kLine2}, Verdict::NotSaid},
        {"not a date: short", a, {"140326", {}, {}, kLine2}, Verdict::NotSaid},
        {"a leap day of 2000", {"2902001200", {}, {}, {}}, {"2902001200", {}, {}, kLine2}, Verdict::Same},
        {"made on no exchange", {}, a, Verdict::NoOwner},
        {"known by its link alone, that link", {{}, {}, {}, kLine1}, a, Verdict::Same},
        {"known by its link alone, another link", {{}, {}, {}, kLine1}, {kCreated, {}, {}, kLine2}, Verdict::NotNamed},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(name(exchangeid::Compare(c.owner, c.connected)), name(c.verdict)) << c.name;
}

TEST(ExchangeIdentity, AReceiveCameByItsLinkUnlessTheServersLineWentMeanwhile)
{
    EXPECT_EQ(exchangeid::ReceivedOver(kLine1, kLine1), kLine1);
    EXPECT_EQ(exchangeid::ReceivedOver(kLine1, Line()), kLine1) << "closed at the end";
    EXPECT_EQ(exchangeid::ReceivedOver(kLine1, kLine2), Line()) << "the line went and came back";
    EXPECT_EQ(exchangeid::Describe(kFactory), "14/03/26 09:30");
    EXPECT_EQ(exchangeid::Describe("140326"), "140326");
}

namespace {

class ModelIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.RestoreSavedValues(section::All);
        m.SetAllModified(false);
        g_configModified = 0;
    }
    void TearDown() override { m.RestoreSavedValues(section::All); }

    CProgParam *item(const QString &code, const QString &index = {})
    {
        for (CProgParam *i : m.GetParamVector())
            if (i->GetCode() == code && i->GetIndex() == index)
                return i;
        ADD_FAILURE() << code.toStdString();
        return nullptr;
    }
    // A receive of the items over the link, with the exchange's answers for them.
    void receive(const QStringList &replies, const Line &over)
    {
        ProgParamList got;
        for (const QString &reply : replies) {
            ASSERT_EQ(m.ParseReply(reply), 1) << reply.toStdString();
            const QString code = reply.mid(1, reply.indexOf(u'*', 1) - 1);
            got.push_back(item(code));
        }
        m.NoteReceived(got, {}, over);
    }
    // An entry confirmed as the phone book's window confirms it.
    void confirm(int entry, const QString &number)
    {
        const bool waiting = m.HasUnkeptPhoneBookEdits();
        CRubricaData book = m.GetRubrica();
        RubricaEntry e;
        ASSERT_TRUE(book.GetEntry(entry, e));
        e.number.UpdateString(number);
        book.SetEntryByCode(e.number.GetCode(), e);
        m.SetRubrica(book);
        m.NotePhoneBookEdited(waiting);
    }

    CConfigModel &m = theConfigModel();
};

} // namespace

// Only a date a receive or a file vouches for names the configuration's exchange, with the
// link that brought it.
TEST_F(ModelIdentity, TheConfigurationsExchangeIsWhatAReceiveOrAFileVouchesFor)
{
    EXPECT_TRUE(m.ExchangeIdentity().IsNone()) << "the factory \"xxxx\"";
    // Parsed in passing (as an answer to another question would be): not the configuration's.
    ASSERT_EQ(m.ParseReply("*920*" + kCreated + "#"), 1);
    EXPECT_TRUE(m.ExchangeIdentity().IsNone());
    // Received with the firmware and the boards.
    receive({"*920*" + kCreated + "#", "*910*0231#", "*HW*1110111111111111011#"}, kLine1);
    EXPECT_EQ(m.ExchangeIdentity(), (Identity{kCreated, "0231", "1110111111111111011", kLine1}));
    // A cut receive's mark: the date is no longer vouched for.
    m.NoteNotReceived(item("920"));
    EXPECT_TRUE(m.ExchangeIdentity().IsNone());
    // A file's date: no link brought it.
    m.NoteSettled(item("920"));
    m.NoteLoaded(item("920"));
    EXPECT_EQ(m.ExchangeIdentity(), (Identity{kCreated, "0231", "1110111111111111011", {}}));
}

// Edits belong to the exchange their book came from, else to the configuration's; made
// over another exchange's, they belong to none; a book received over a link that did not
// bring the date is known by that link alone.
TEST_F(ModelIdentity, EditsBelongToTheExchangeTheirBookCameFrom)
{
    const Identity a{kCreated, {}, {}, kLine1};
    // The book never received: the configuration's exchange.
    receive({"*920*" + kCreated + "#"}, kLine1);
    confirm(0, "0512222222");
    EXPECT_EQ(m.PhoneBookOwner(), a);
    confirm(1, "0513333333");
    EXPECT_EQ(m.PhoneBookOwner(), a) << "more edits on the same exchange's";

    // Another exchange's configuration received over another link: edits made now are
    // over its configuration and the first ones'.
    receive({"*920*0503271000#"}, kLine2);
    confirm(2, "0514444444");
    EXPECT_TRUE(m.PhoneBookOwner().IsNone()) << "edits over another exchange's keep no owner";
    EXPECT_TRUE(m.HasUnkeptPhoneBookEdits());

    // The book received with the date: that exchange's, whatever the configuration
    // becomes afterwards (a file loaded over it keeps the book).
    m.RestoreSavedValues(section::PhoneBook);
    receive({"*920*" + kCreated + "#", "*000*0511111111#"}, kLine1);
    m.NoteSettled(item("920"));
    m.NoteLoaded(item("920"));
    ASSERT_EQ(m.ParseReply("*920*0503271000#"), 1);
    confirm(0, "0512222222");
    EXPECT_EQ(m.PhoneBookOwner(), a);

    // A book received over a link that did not bring the date: known by that link alone,
    // never by the configuration's date that came by another.
    m.RestoreSavedValues(section::PhoneBook);
    receive({"*920*" + kCreated + "#"}, kLine1);
    receive({"*000*0511111111#"}, kLine2);
    confirm(0, "0512222222");
    EXPECT_EQ(m.PhoneBookOwner(), (Identity{{}, {}, {}, kLine2}));
    confirm(1, "0513333333");
    EXPECT_EQ(m.PhoneBookOwner(), (Identity{{}, {}, {}, kLine2})) << "its own link's edits again";
}
