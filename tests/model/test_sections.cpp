// Section objects and extensions: factory values, setter rules, copies and
// registration.
#include "model/ConfigModel.h"

#include <gtest/gtest.h>

// Relay modes and relay timers are numbered differently: mode selector 1 is code 461, while timer
// selector 0 already belongs to actuator 2. Reading with a selector past the end does not fail:
// mode 7 gives the item with code 464.
TEST(Citofono, FactoryState)
{
    CCitofonoData c;
    EXPECT_EQ(c.IsPresent(), 1);
    EXPECT_EQ(c.GetCallDuration().GetStringValue(), QStringLiteral("10"));
    EXPECT_EQ(c.GetFollowMeRing().GetValueKind(), CProgParam::KindByte);
    EXPECT_EQ(c.GetFollowMeRing().GetByteValue(), 1);
    EXPECT_EQ(c.GetRelayMode(1).GetCode(), QStringLiteral("461"));
    EXPECT_EQ(c.GetRelayMode(7).GetCode(), QStringLiteral("464"));
    EXPECT_EQ(c.GetRelayTimer(2).GetCode(), QStringLiteral("474"));
    EXPECT_EQ(c.GetRelayTimer(0).GetDescriptionKey(), QStringLiteral("Temporizzazione relay attuatore 2"));
    EXPECT_EQ(c.GetFollowMeNote().GetMessageType(), 3);
    EXPECT_EQ(c.GetFollowMeEnable().GetPasswordLevel(), 1);
    ProgParamList items;
    c.RegisterItems(items);
    ASSERT_EQ(items.size(), 10u);
    // Factory values must not count as changes, so a new section hands out its items unmarked.
    for (CProgParam *p : items) {
        EXPECT_FALSE(p->IsModified()) << p->GetCode().toStdString();
        EXPECT_EQ(p->GetSectionMask(), section::Intercom);
    }
}

TEST(Citofono, SetterRules)
{
    CCitofonoData c;
    // A named variable is needed because the setter writes back through its argument: "7abc" is
    // cut to "7" for the caller as well as for the item. A refused value is left as it was typed,
    // as the loop below checks.
    QString duration = QStringLiteral("7abc");
    EXPECT_TRUE(c.SetCallDuration(duration));
    EXPECT_EQ(duration, QStringLiteral("7"));
    EXPECT_EQ(c.GetCallDuration().GetStringValue(), QStringLiteral("7"));
    for (const char *bad : {"61", "-1"}) {
        QString v = QString::fromLatin1(bad);
        EXPECT_FALSE(c.SetCallDuration(v)) << bad;
        EXPECT_EQ(v, QString::fromLatin1(bad));
    }
    // Selectors 1 and 4 are the two ends of the range. The mode is judged by its leading number
    // but stored as text: "2x" counts as 2 and stays "2x", where the call duration above would be
    // cut to its number. The refused "4" and "0" leave it in place.
    for (quint8 selector : {quint8(1), quint8(4)}) {
        EXPECT_TRUE(c.SetRelayMode("2x", selector));
        EXPECT_FALSE(c.SetRelayMode("4", selector));
        EXPECT_FALSE(c.SetRelayMode("0", selector));
        EXPECT_EQ(c.GetRelayMode(selector).GetStringValue(), QStringLiteral("2x"));
    }
    // Timer selectors end at 2, so 3 is refused when writing. An empty text is a valid timer
    // value.
    EXPECT_FALSE(c.SetRelayTimer("5", 3));
    EXPECT_TRUE(c.SetRelayTimer("", 0));
    EXPECT_FALSE(c.SetFollowMeEnable("123"));
    EXPECT_TRUE(c.SetFollowMeNumber(QString(26, u'1')));
    EXPECT_FALSE(c.SetFollowMeNumber(QString(27, u'1')));
    EXPECT_FALSE(c.SetFollowMeNote(QString(31, u'a')));
    // Ring values run from 1 to 3; 0 and 4 lie just outside.
    EXPECT_FALSE(c.SetFollowMeRing(0));
    EXPECT_FALSE(c.SetFollowMeRing(4));
    EXPECT_TRUE(c.SetFollowMeRing(3));
    EXPECT_TRUE(c.GetFollowMeRing().IsModified());
}

// A setter's true means "valid" and not "changed". The factory values are 10 and 1, so setting
// them again succeeds and leaves the items unmarked; a caller that wants to know about a change
// has to ask IsModified.
TEST(Citofono, EqualValueIsAcceptedWithoutMarking)
{
    CCitofonoData c;
    QString ten = QStringLiteral("10");
    EXPECT_TRUE(c.SetCallDuration(ten));
    EXPECT_FALSE(c.GetCallDuration().IsModified());
    EXPECT_TRUE(c.SetFollowMeRing(1));
    EXPECT_FALSE(c.GetFollowMeRing().IsModified());
}

TEST(Gestori, SetterRulesAndCodes)
{
    CGestoriData g;
    EXPECT_FALSE(g.SetProvider("1", 0));
    EXPECT_TRUE(g.SetProvider("", 0));
    EXPECT_TRUE(g.SetProvider("10550", 5));
    EXPECT_EQ(g.GetProvider(5).GetCode(), QStringLiteral("8005"));
    EXPECT_EQ(g.GetProvider(5).GetStringValue(), QStringLiteral("10550"));
    EXPECT_FALSE(g.SetPrefix("12345", 0, 0));
    EXPECT_TRUE(g.SetPrefix("0039", 0, 0));
    // The code is 8010 plus ten times the provider plus the position, so provider 5 at position 9
    // gives 8010 + 50 + 9 = 8069.
    EXPECT_EQ(g.GetPrefix(0, 0).GetCode(), QStringLiteral("8010"));
    EXPECT_EQ(g.GetPrefix(5, 9).GetCode(), QStringLiteral("8069"));
    EXPECT_FALSE(g.SetPrefix("1", 6, 0)) << "positions outside the section are refused";
    // A copy carries the modified marks along with the values, so changes still pending in the
    // original are pending in the copy too.
    CGestoriData copy(g);
    EXPECT_EQ(copy.GetPrefix(0, 0).GetStringValue(), QStringLiteral("0039"));
    EXPECT_TRUE(copy.GetPrefix(0, 0).IsModified());
}

TEST(Classi, SetterRulesAndFactoryTable)
{
    CClassiData c;
    EXPECT_EQ(c.GetClassFlags(4).GetStringValue(), QStringLiteral("111110000010"));
    EXPECT_EQ(c.GetIntercomClassFlags(7).GetStringValue(), QStringLiteral("001111"));
    EXPECT_EQ(c.GetClassFlags(8).GetCode(), QStringLiteral("4018"));
    // Class flags take exactly twelve characters, so 11 and 13 both fail; the next text has the
    // right length and fails on its letter. The intercom flags take six, and "110200" fails on its
    // 2.
    EXPECT_FALSE(c.SetClassFlags(QString(11, u'1'), 1));
    EXPECT_FALSE(c.SetClassFlags(QString(13, u'1'), 1));
    EXPECT_FALSE(c.SetClassFlags("11111111111a", 1));
    EXPECT_FALSE(c.SetIntercomClassFlags("110200", 1));
    EXPECT_TRUE(c.SetIntercomClassFlags("110011", 1));
    // A class has two separate items, one for class flags and one for intercom flags; changing one
    // must not mark the other.
    EXPECT_TRUE(c.GetIntercomClassFlags(1).IsModified());
    EXPECT_FALSE(c.GetClassFlags(1).IsModified());
}

TEST(Rubrica, EntriesCodesAndCopies)
{
    CRubricaData r(100, 0);
    ASSERT_EQ(r.GetCount(), 100);
    RubricaEntry e;
    // The entry is filled as a copy: 1 means found, 0 means the position is past the end. With 100
    // entries the last position is 99, with code "099" for the number and "AGS099" for the note.
    ASSERT_EQ(r.GetEntry(99, e), 1);
    EXPECT_EQ(e.number.GetCode(), QStringLiteral("099"));
    EXPECT_EQ(e.note.GetCode(), QStringLiteral("AGS099"));
    EXPECT_EQ(e.number.GetMessageType(), 2);
    EXPECT_EQ(e.note.GetMessageType(), 3);
    EXPECT_EQ(r.GetEntry(100, e), 0);

    // These calls change just the local copy; the section sees the new texts when SetEntryByCode
    // stores them. It finds the entry by code, so "099" is entry 99 and "100" matches none.
    e.number.SetString("0612345");
    e.note.SetString("Studio");
    EXPECT_EQ(r.SetEntryByCode("099", e), 1);
    RubricaEntry back;
    r.GetEntry(99, back);
    EXPECT_EQ(back.number.GetStringValue(), QStringLiteral("0612345"));
    EXPECT_TRUE(back.number.IsModified());
    EXPECT_EQ(r.SetEntryByCode("100", e), 0);

    // The marks are cleared first so that the check after Clear shows what Clear does itself: it
    // empties the values without marking them.
    r.SetAllModified(false);
    r.Clear();
    r.GetEntry(99, back);
    EXPECT_EQ(back.number.GetStringValue(), QString());
    EXPECT_FALSE(back.number.IsModified());
    // A section made for no entries reports -1 and not 0, so a caller must not use the count as a
    // size unchecked.
    EXPECT_EQ(CRubricaData(0, 0).GetCount(), -1);

    ProgParamList items;
    r.RegisterItems(items);
    // All the numbers come first and then all the notes: position 99 is the last number and
    // position 100 the first note. The note of entry k is therefore at 100 + k and not beside its
    // number.
    ASSERT_EQ(items.size(), 200u);
    EXPECT_EQ(items[99]->GetCode(), QStringLiteral("099"));
    EXPECT_EQ(items[100]->GetCode(), QStringLiteral("AGS000"));
}

// Extensions as the model sets them up: extension 11 (entry 11, number 41).
class Interno : public ::testing::Test
{
protected:
    // A copy, made anew for each test since the framework builds a new fixture object each time;
    // what a test sets here does not reach the shared model. Position 0 is entry 11, so position 1
    // is entry 12.
    CInternoData ext = theConfigModel().GetInterno(0);
};

TEST_F(Interno, SetUpByTheModel)
{
    EXPECT_EQ(ext.GetItemCount(), 0) << "a copy is never registered";
    EXPECT_EQ(ext.IsPresent(), 1);
    EXPECT_EQ(ext.GetName().GetCode(), QStringLiteral("NAME"));
    // The number in the note's code is the position plus one: position 0 gives NDEV01 and position
    // 11 gives NDEV12.
    EXPECT_EQ(ext.GetExternalDivertNote().GetCode(), QStringLiteral("NDEV01"));
    EXPECT_EQ(theConfigModel().GetInterno(11).GetExternalDivertNote().GetCode(), QStringLiteral("NDEV12"));
    // The index is the entry and the default index is the extension's number; indexed items fall
    // back on the second when the first is empty.
    EXPECT_EQ(ext.GetClass().GetIndex(), QStringLiteral("011"));
    EXPECT_EQ(ext.GetClass().GetDefaultIndex(), QStringLiteral("41"));
    EXPECT_EQ(ext.GetClass().GetStringValue(), QStringLiteral("8888"));
    EXPECT_EQ(ext.GetSecondaryPassword().GetStringValue().size(), 4);
    EXPECT_NE(ext.GetSecondaryPassword().GetStringValue(),
              theConfigModel().GetInterno(1).GetSecondaryPassword().GetStringValue());
    EXPECT_EQ(ext.GetDndActive().GetValueKind(), CProgParam::KindBool);
    EXPECT_EQ(ext.GetSupplementaryParams().GetMessageType(), 4);
}

TEST_F(Interno, AlarmClockReadsEmptyWithoutMarking)
{
    // The alarm clock has subtype 5, the one for which 9999 means empty. Reading it must not mark
    // the item, or merely showing an extension would look like a change to be sent.
    const CGeneralParam alarm = ext.GetAlarmClock();
    EXPECT_EQ(alarm.GetValue(), QString());
    EXPECT_EQ(alarm.GetSubtype(), 5);
    QString cmd;
    alarm.BuildReadCommand(cmd);
    EXPECT_EQ(cmd, QStringLiteral("*390*011#"));
    EXPECT_FALSE(ext.GetAlarmClock().IsModified());
    ext.SetAlarmClock("0730");
    EXPECT_TRUE(ext.GetAlarmClock().IsModified());
}

TEST_F(Interno, SetterRules)
{
    // A pointer to member lets one table drive many setters, provided they take a const QString &.
    // The diversion setters rewrite their argument, so they have a test of their own below.
    struct Case {
        const char *name;
        bool (CInternoData::*set)(const QString &);
        const char *value;
        bool accepted;
    };
    // Some limits depend on the position: in the supplementary parameters a 2 is refused in first
    // place, a 9 in second and a 4 in last. The external diversion is judged as a number: 10
    // passes, 11 does not, and "ab" passes although it holds no digits. Lengths are either exact,
    // such as seven for the groups, or an upper limit, such as 16 for the name.
    const Case cases[] = {
        {"class", &CInternoData::SetClass, "8888", true},
        {"class 9", &CInternoData::SetClass, "8898", false},
        {"class short", &CInternoData::SetClass, "888", false},
        {"class long", &CInternoData::SetClass, "88888", false},
        {"supplementary", &CInternoData::SetSupplementaryParams, "01011110", true},
        {"supplementary first 2", &CInternoData::SetSupplementaryParams, "21011110", false},
        {"supplementary last 4", &CInternoData::SetSupplementaryParams, "01011114", false},
        {"supplementary 2nd 9", &CInternoData::SetSupplementaryParams, "09011110", false},
        {"dnd empty", &CInternoData::SetDndSetting, "", true},
        {"dnd 2", &CInternoData::SetDndSetting, "0120", false},
        {"external 10", &CInternoData::SetExternalDivert, "10", true},
        {"external 11", &CInternoData::SetExternalDivert, "11", false},
        {"external no digits", &CInternoData::SetExternalDivert, "ab", true},
        {"name 16", &CInternoData::SetName, "abcdefghijklmnop", true},
        {"name 17", &CInternoData::SetName, "abcdefghijklmnopq", false},
        {"password 5", &CInternoData::SetSecondaryPassword, "12345", false},
        {"groups", &CInternoData::SetGroups, "1010101", true},
        {"groups 6", &CInternoData::SetGroups, "101010", false},
        {"lines", &CInternoData::SetIncomingLines, "101", true},
        {"lines 2", &CInternoData::SetOutgoingLines, "121", false},
        {"pickup long", &CInternoData::SetPickupForAbsent, "1111", false},
        {"note 31", &CInternoData::SetExternalDivertNote, "0123456789012345678901234567890", false},
        {"number 26", &CInternoData::SetExternalDivertNumber, "01234567890123456789012345", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row works on its own copy, so a value accepted in one row cannot influence the
        // next.
        CInternoData e = ext;
        EXPECT_EQ((e.*c.set)(QString::fromUtf8(c.value)), c.accepted);
    }
    CInternoData e = ext;
    e.SetExternalDivert("ab");
    EXPECT_EQ(e.GetExternalDivert().GetStringValue(), QStringLiteral("ab")) << "the text is stored, not its number";
}

TEST_F(Interno, DiversionTargets)
{
    // The target is given as number 42 and turned into its entry, "012", both in the item and in
    // the caller's variable.
    QString value = QStringLiteral("42");
    EXPECT_TRUE(ext.SetDivertBusy(value));
    EXPECT_EQ(value, QStringLiteral("012"));
    EXPECT_EQ(ext.GetDivertBusy().GetStringValue(), QStringLiteral("012"));
    EXPECT_TRUE(ext.GetDivertBusy().IsModified());

    // A target that is no extension is not stored, and the caller hears so.
    QString stranger = QStringLiteral("999");
    // A setter refuses a number that no entry holds and keeps the old target, whereas a reply
    // naming such a number is accepted and empties the item.
    EXPECT_FALSE(ext.SetDivertBusy(stranger));
    EXPECT_EQ(ext.GetDivertBusy().GetStringValue(), QStringLiteral("012"));
    QString tooLong = QStringLiteral("12345");
    EXPECT_FALSE(ext.SetDivertImmediate(tooLong));

    QString again = QStringLiteral("42");
    // The first diversion left its mark, so it is cleared before checking that the same target
    // adds none. The comparison is made after conversion: "42" becomes "012", which is already
    // stored.
    ext.SetAllModified(false);
    EXPECT_TRUE(ext.SetDivertBusy(again));
    EXPECT_FALSE(ext.GetDivertBusy().IsModified()) << "same target: accepted, not marked";

    // An empty target is valid and takes the diversion away; as the value changes from "012" to
    // "", the item is marked.
    QString empty;
    EXPECT_TRUE(ext.SetDivertBusy(empty));
    EXPECT_EQ(ext.GetDivertBusy().GetStringValue(), QString());
    EXPECT_TRUE(ext.GetDivertBusy().IsModified());
}

TEST_F(Interno, CopyValuesFromKeepsPasswordAndPresence)
{
    CInternoData source = theConfigModel().GetInterno(1);
    source.SetName("Reception");
    source.SetClass("1234");
    source.SetAlarmClock("0700");
    // Password and presence are given values that differ from the target's, so the checks below
    // would notice if the copying took them along.
    source.SetSecondaryPassword("9999");
    source.SetPresent(0);
    const QString ownPassword = ext.GetSecondaryPassword().GetStringValue();
    // Cleared so that any mark found after the copying comes from the copying itself.
    ext.SetAllModified(false);

    EXPECT_EQ(ext.CopyValuesFrom(source), 1);
    EXPECT_EQ(ext.GetName().GetStringValue(), QStringLiteral("Reception"));
    EXPECT_EQ(ext.GetClass().GetStringValue(), QStringLiteral("1234"));
    EXPECT_EQ(ext.GetAlarmClock().GetValue(), QStringLiteral("0700"));
    EXPECT_EQ(ext.GetSecondaryPassword().GetStringValue(), ownPassword);
    EXPECT_EQ(ext.IsPresent(), 1);
    EXPECT_EQ(ext.GetClass().GetCode(), QStringLiteral("400"));
    EXPECT_EQ(ext.GetClass().GetIndex(), QStringLiteral("011")) << "codes and indices stay this extension's";
    // The class went from 8888 to 1234 and is marked; the groups were equal on both sides, so they
    // have nothing to send.
    EXPECT_TRUE(ext.GetClass().IsModified());
    EXPECT_FALSE(ext.GetGroups().IsModified()) << "unchanged values stay unmarked";
}

TEST_F(Interno, RegisterItemAppendsOnlyKnownItems)
{
    ProgParamList list;
    CInternoData fresh;
    fresh.RegisterItem(list, 0);
    EXPECT_TRUE(list.empty()) << "an extension not set up registers nothing";
    // The number comes first and the entry second, the reverse of the order in which items use
    // them as index and default index. Both are plain texts, so the compiler will not notice a
    // swap.
    fresh.Setup("41", "011", "NAME", "NDEV01");
    EXPECT_EQ(fresh.GetItemCount(), 17);
    // With 17 items the positions run from 0 to 16. Position 17 is passed over silently, so a
    // caller can tell just from the list that nothing was added; 16 is the alarm clock, code 390.
    fresh.RegisterItem(list, 17);
    EXPECT_TRUE(list.empty());
    fresh.RegisterItem(list, 16);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetCode(), QStringLiteral("390"));
}
