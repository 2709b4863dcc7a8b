// Parameter items: read and write commands, reply parsing, empty-value
// sentinels, modified tracking and the dial-string coding.
#include "model/ConfigModel.h"
#include "model/ProgParam.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Preloads the result with "stale", so a builder that leaves its output alone fails the comparison
// instead of passing as an empty command. The item is const here: building a read command cannot
// change it.
QString readCommand(const CProgParam &p)
{
    QString out = QStringLiteral("stale");
    p.BuildReadCommand(out);
    return out;
}

// Takes the item by non-const reference because building a write command may change it: subtype 5
// empties a 9999, subtype 3 uses up its send-once flag and a PNC item rewrites its reference.
// Calling this twice on one item can therefore give two different texts.
QString writeCommand(CProgParam &p)
{
    // With "stale" in place, an expected "" proves that the builder clears the text when there is
    // nothing to send.
    QString out = QStringLiteral("stale");
    p.BuildWriteCommand(out);
    return out;
}

// Sets the code and the two indexes and leaves the value as T's constructor made it; the caller
// then picks a value through one of the SetFactory methods. T needs SetCode, SetIndex and
// SetDefaultIndex, and the caller owns the result.
template <class T>
std::unique_ptr<T> item(const char *code, const char *index = "", const char *defaultIndex = "")
{
    auto p = std::make_unique<T>();
    p->SetCode(QString::fromLatin1(code));
    p->SetIndex(QString::fromLatin1(index));
    p->SetDefaultIndex(QString::fromLatin1(defaultIndex));
    return p;
}

// Goes through Init and SetSubtype, which both check their arguments. A refusal is reported as a
// test failure, but the item is returned all the same, so later expectations in that test may fail
// as a consequence.
std::unique_ptr<CGeneralParam> general(const char *code, const char *index, const char *value, quint8 subtype)
{
    auto p = std::make_unique<CGeneralParam>();
    EXPECT_TRUE(p->Init(QString::fromLatin1(code), QString::fromLatin1(index), QString::fromLatin1(value),
                        section::General, 2, 1));
    EXPECT_TRUE(p->SetSubtype(subtype));
    return p;
}

} // namespace

TEST(ProgParamCommands, ReadAndWriteCommandOfEveryKind)
{
    // Holds a function that makes the item, not the item itself: the unique_ptr cannot be copied
    // out of an initializer list, and the common return type lets items of several classes share
    // one table.
    struct Case {
        const char *name;
        std::function<std::unique_ptr<CProgParam>()> make;
        const char *read;
        const char *write;
    };
    // A read is "*code#" or "*code*index#", and a write puts the value before the '#': code 400,
    // index 011, value 8888 give "*400*011#" and "*400*011*8888#". An empty write column means no
    // command at all, which differs from "*630*#", a command that sends an empty value.
    const Case cases[] = {
        {"base is never sent", [] { return item<CProgParam>("350"); }, "*350#", ""},
        {"fresh value writes byte 0", [] { return item<CProgParamValue>("461"); }, "*461#", "*461*0#"},
        {"value string",
         [] { auto p = item<CProgParamValue>("581"); p->SetFactoryString("A12"); return p; }, "*581#",
         "*581*A12#"},
        {"value int",
         [] { auto p = item<CProgParamValue>("490"); p->SetFactoryInt(-7); return p; }, "*490#", "*490*-7#"},
        {"value byte unsigned",
         [] { auto p = item<CProgParamValue>("582"); p->SetFactoryByte(200); return p; }, "*582#",
         "*582*200#"},
        {"value bool",
         [] { auto p = item<CProgParamValue>("500"); p->SetFactoryBool(true); return p; }, "*500#", "*500*1#"},
        {"optional string",
         [] { auto p = item<CProgParamOptional>("630"); p->SetFactoryString(""); return p; }, "*630#",
         "*630*#"},
        {"indexed string",
         [] { auto p = item<CProgParamIndexed>("400", "011", "41"); p->SetFactoryString("8888"); return p; },
         "*400*011#", "*400*011*8888#"},
        {"indexed uses default index when index empty",
         [] { auto p = item<CProgParamIndexed>("400", "", "41"); p->SetFactoryString("1"); return p; },
         "*400*41#", "*400*41*1#"},
        {"indexed int",
         [] { auto p = item<CProgParamIndexed>("440", "012"); p->SetFactoryInt(12); return p; }, "*440*012#",
         "*440*012*12#"},
        {"indexed bool off",
         [] { auto p = item<CProgParamIndexed>("500", "013"); p->SetFactoryBool(false); return p; },
         "*500*013#", "*500*013*0#"},
        {"pnc indexed", [] { auto p = item<CProgParamPncIndexed>("510", "011"); p->SetFactoryString("012"); return p; },
         "*510*011#", "*510*011*012#"},
        {"general subtype 1", [] { return general("340", "", "1", 1); }, "*340#", "*340*1#"},
        {"general subtype 2", [] { return general("8110", "2", "000000000000", 2); }, "*8110*2#",
         "*8110*2*000000000000#"},
        {"general subtype 3 unarmed", [] { return general("HW", "", "0000", 3); }, "*HW#", ""},
        {"general subtype 4", [] { return general("7620", "", "0800", 4); }, "*7620#", "*7620*0800#"},
        {"general subtype 5 empties 9999", [] { return general("390", "011", "9999", 5); }, "*390*011#",
         "*390*011*#"},
        {"general subtype 6", [] { return general("X", "", "5", 6); }, "*X#", "*X*5#"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.make();
        // The read command is built first, while the item is still as it was made; the write
        // command below may alter its value.
        EXPECT_EQ(readCommand(*p), QString::fromLatin1(c.read));
        EXPECT_EQ(writeCommand(*p), QString::fromLatin1(c.write));
    }
}

// The 9999 is replaced in the item itself and not just in the text that goes out, so code that
// needs the old value has to fetch it before the command is built.
TEST(ProgParamCommands, SubtypeFiveLeavesItsValueEmptyAfterWriting)
{
    auto p = general("390", "011", "9999", 5);
    // The command is thrown away on purpose; building it is what changes the value.
    writeCommand(*p);
    EXPECT_EQ(p->GetValue(), QString());
}

// Arming lets one write command through, and building that command uses up the flag: empty, then
// the full text, then empty again. A caller that builds the command and does not send it has to
// arm the item again.
TEST(ProgParamCommands, SubtypeThreeWritesOnceWhenArmed)
{
    auto p = general("HW", "", "0000000000000000000", 3);
    EXPECT_EQ(writeCommand(*p), QString());
    p->SetSendOnce(1);
    EXPECT_EQ(writeCommand(*p), QStringLiteral("*HW*0000000000000000000#"));
    EXPECT_EQ(writeCommand(*p), QString());
}

// "005" goes out as "05", while "011" keeps its three digits. The rewritten form is also stored,
// so the item and the command agree afterwards.
TEST(ProgParamCommands, PncWriteRewritesEntryReferences)
{
    auto p = item<CProgParamPncIndexed>("510", "011");
    p->SetFactoryString("005");
    EXPECT_EQ(writeCommand(*p), QStringLiteral("*510*011*05#"));
    EXPECT_EQ(p->GetStringValue(), QStringLiteral("05"));
    p->SetString("011");
    EXPECT_EQ(writeCommand(*p), QStringLiteral("*510*011*011#"));
    p->SetString("0123"); // not an entry: travels as it is
    EXPECT_EQ(writeCommand(*p), QStringLiteral("*510*011*0123#"));
}

// A reply for a single-value item, by the item's value kind.
TEST(ProgParamReplies, SingleValueItems)
{
    // The stored column is compared through GetValueText, so one text column serves all four
    // kinds. In refused rows it is not used: the text read before the reply is the expectation
    // there.
    struct Case {
        const char *name;
        int kind;
        bool optional;
        const char *reply;
        bool accepted;
        const char *stored; // value text afterwards
    };
    // The code must match whole, so neither "*46*" nor "*4610*" reaches item 461. A number is read
    // up to its first non-digit after leading blanks, and a byte keeps the low 8 bits: 300 - 256 =
    // 44. Eight nines mean "empty" for optional items alone: a string becomes "", an int 0, and a
    // bool refuses the reply.
    const Case cases[] = {
        {"string", CProgParam::KindString, false, "*461*2#", true, "2"},
        {"int", CProgParam::KindInt, false, "*461*2#", true, "2"},
        {"int like atoi", CProgParam::KindInt, false, "*461* -12x#", true, "-12"},
        {"int without digits", CProgParam::KindInt, false, "*461*ab#", true, "0"},
        {"byte cut to 8 bits", CProgParam::KindByte, false, "*461*300#", true, "44"},
        {"bool on", CProgParam::KindBool, false, "*461*1#", true, "1"},
        {"bool refuses 5", CProgParam::KindBool, false, "*461*5#", false, "0"},
        {"value may hold a star", CProgParam::KindString, false, "*461*1*2#", true, "1*2"},
        {"other code", CProgParam::KindString, false, "*46*2#", false, "old"},
        {"longer code", CProgParam::KindString, false, "*4610*2#", false, "old"},
        {"no leading star", CProgParam::KindString, false, "461*2#", false, "old"},
        {"no closing hash", CProgParam::KindString, false, "*461*2", false, "old"},
        {"plain keeps 99999999", CProgParam::KindString, false, "*461*99999999#", true, "99999999"},
        {"optional string empties", CProgParam::KindString, true, "*461*99999999#", true, ""},
        {"optional int stores 0", CProgParam::KindInt, true, "*461*99999999#", true, "0"},
        {"optional bool refuses", CProgParam::KindBool, true, "*461*99999999#", false, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches of the conditional must have one type, so the pointer to the optional item
        // is converted to the base pointer by hand.
        std::unique_ptr<CProgParamValue> p =
            c.optional ? std::unique_ptr<CProgParamValue>(item<CProgParamOptional>("461"))
                       : item<CProgParamValue>("461");
        // The factory setter also fixes the item's kind, which decides how the reply is read; a
        // fresh item is of kind byte. The starting values 77, 9 and "old" differ from the results
        // expected of accepted replies, so a reply that was not stored shows up.
        switch (c.kind) {
        case CProgParam::KindString: p->SetFactoryString("old"); break;
        case CProgParam::KindInt: p->SetFactoryInt(77); break;
        case CProgParam::KindByte: p->SetFactoryByte(9); break;
        case CProgParam::KindBool: p->SetFactoryBool(false); break;
        }
        // Raised by hand, so that the check below can see the reply clear it.
        p->SetModified(true);
        const QString before = p->GetValueText();
        EXPECT_EQ(p->ParseReply(QString::fromLatin1(c.reply)), c.accepted);
        EXPECT_EQ(p->GetValueText(), c.accepted ? QString::fromLatin1(c.stored) : before);
        // This covers refused replies too: "*46*2#" leaves the value alone and still clears the
        // flag. The flag is not checked for a reply without the leading star.
        if (QByteArray(c.reply).startsWith('*')) {
            EXPECT_FALSE(p->IsModified()) << "a reply clears the modified flag";
        }
    }
}

TEST(ProgParamReplies, IndexedItems)
{
    struct Case {
        const char *reply;
        bool accepted;
        const char *stored;
    };
    // The value is what follows "*400*011*" less one character, so nothing after that star gives
    // an empty value and not an error. Without the star after the index the reply is refused.
    // Single-value items are stricter at the end: they refuse a reply without '#'.
    const Case cases[] = {
        {"*400*011*8888#", true, "8888"},
        {"*400*011*#", true, ""},
        {"*400*011*12", true, "1"}, // the last character is dropped, whatever it is
        {"*400*011*", true, ""},
        {"*400*011#", false, "old"},
        {"400*011*1#", false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        auto p = item<CProgParamIndexed>("400", "011");
        p->SetFactoryString("old");
        EXPECT_EQ(p->ParseReply(QString::fromLatin1(c.reply)), c.accepted);
        EXPECT_EQ(p->GetStringValue(), QString::fromLatin1(c.stored));
    }
    // Starts from true, so a refused 7 that was stored as "off" would be noticed.
    auto b = item<CProgParamIndexed>("500", "011");
    b->SetFactoryBool(true);
    EXPECT_FALSE(b->ParseReply("*500*011*7#"));
    EXPECT_TRUE(b->GetBoolValue());
}

// Entry 11 of the factory plan holds 41, entry 12 holds 42.
TEST(ProgParamReplies, PncIndexedDiversionTargets)
{
    struct Case {
        const char *reply;
        bool accepted;
        const char *stored;
    };
    // A target may arrive as number or as entry and is stored as entry: 42 becomes "012". A target
    // that leads back to the item's own extension, or that no entry holds, is accepted and stored
    // as empty, so true does not mean that a diversion is set. Unlike plain indexed items, these
    // refuse a reply without the closing '#'.
    const Case cases[] = {
        {"*510*011*42#", true, "012"},
        {"*510*011*41#", true, ""},  // to itself, by number
        {"*510*011*011#", true, ""}, // to itself, by entry
        {"*510*011*999#", true, ""}, // no entry holds it
        {"*510*011*023#", true, "023"},
        {"*510*011*#", true, ""},
        {"*510*41*011#", true, ""}, // index given as number
        {"*510*41*42#", true, "012"},
        {"*510*011*C641#", true, "09"}, // stored numbers compared in PABX form
        {"*510*011*42", false, "old"},
        {"510*011*42#", false, "old"},
        {"*510*011#", false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // No default index is set, so the replies with index 41 match through the numbering plan.
        // The table therefore depends on the plan still holding its factory numbers; a test that
        // changed it earlier in the same run could break these rows.
        auto p = item<CProgParamPncIndexed>("510", "011");
        p->SetFactoryString("old");
        EXPECT_EQ(p->ParseReply(QString::fromLatin1(c.reply)), c.accepted);
        EXPECT_EQ(p->GetStringValue(), QString::fromLatin1(c.stored));
    }
}

TEST(ProgParamReplies, GeneralParametersBySubtype)
{
    struct Case {
        quint8 subtype;
        const char *reply;
        bool accepted;
        const char *stored;
    };
    // The text that means "empty" depends on the subtype: 9999 for subtype 5, eight nines for 4,
    // ten nines for 6, while subtype 1 keeps eight nines as a value. Subtypes 2 and 5 take the
    // value after the third star, so "*8110*2#" has none: success is reported and "old" stays.
    const Case cases[] = {
        {1, "*340*2#", true, "2"},
        {1, "*340*99999999#", true, "99999999"},
        {1, "*340*2", true, "old"}, // no '#': nothing stored, success reported
        {1, "340*2#", false, "old"},
        {1, "", false, "old"},
        {3, "*HW*1100#", true, "1100"},
        {6, "*X*9999999999#", true, ""},
        {6, "*X*999999999#", true, "999999999"},
        {4, "*7620*99999999#", true, ""},
        {4, "*7620*0800#", true, "0800"},
        {4, "7620*0800#", false, "old"},
        {2, "*8110*2*101#", true, "101"},
        {5, "*390*011*9999#", true, ""},
        {5, "*390*011*0730#", true, "0730"},
        {2, "*8110*2#", true, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " subtype " + std::to_string(c.subtype));
        // Each row uses an item with code 340 and no index, yet replies for HW, X, 7620 and 8110
        // are accepted. The code in the reply is not compared, so the caller must hand each reply
        // to the right item.
        auto p = general("340", "", "old", c.subtype);
        p->SetModified(true);
        EXPECT_EQ(p->ParseReply(QString::fromLatin1(c.reply)), c.accepted);
        EXPECT_EQ(p->GetValue(), QString::fromLatin1(c.stored));
        // Rows that end with "old" stored nothing, whether refused or accepted, and the table
        // makes no demand on their flag.
        if (QString::fromLatin1(c.stored) != QStringLiteral("old")) {
            EXPECT_FALSE(p->IsModified());
        }
    }
}

TEST(ProgParamValues, FreshItemAndFactoryCopies)
{
    CProgParamValue p;
    EXPECT_EQ(p.GetValueKind(), CProgParam::KindByte);
    // The integer is -1 while the same fresh item writes "*461*0#": its kind is byte, so the byte
    // goes out and not the integer.
    EXPECT_EQ(p.GetIntValue(), -1);
    EXPECT_EQ(p.GetMessageType(), 1);
    EXPECT_FALSE(p.IsModified());

    // The factory setter fills both the current value and the saved one, whereas SetString changes
    // the current value alone; that is why restoring brings back "abc" and not "xyz".
    p.SetFactoryString("abc");
    p.SetString("xyz");
    p.SetModified(true);
    p.RestoreSavedValue();
    EXPECT_EQ(p.GetStringValue(), QStringLiteral("abc"));
    EXPECT_TRUE(p.IsModified()) << "restoring leaves the flag alone";
}

TEST(ProgParamValues, ModifiedTrackingRaisesTheProgramFlag)
{
    // The flag is global and other tests in this program may have raised it, so it has to be reset
    // before it can be watched.
    g_configModified = 0;
    CProgParamValue p;
    p.SetFactoryString("1");
    // The return value tells whether the value changed: an equal text gives 0 and marks nothing, a
    // new one gives 1 and raises both the item's flag and the program's.
    EXPECT_EQ(p.UpdateString("1"), 0);
    EXPECT_EQ(g_configModified, 0);
    EXPECT_EQ(p.UpdateString("2"), 1);
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(g_configModified, 1);
    p.SetModified(false);
    EXPECT_EQ(g_configModified, 1) << "clearing an item leaves the program flag";
}

TEST(ProgParamValues, GeneralInitAndSubtypeRefuseOutOfRange)
{
    CGeneralParam p;
    ASSERT_TRUE(p.Init("340", "", "1", section::General, 2, 1));
    // Each call is refused for one argument: an empty code, a fifth argument of 3 or -1, a last
    // argument of 0 or 29. A refused Init stores nothing, which is why code 340 and value "1" are
    // still there below.
    EXPECT_FALSE(p.Init("", "", "9", 0, 0, 1));
    EXPECT_FALSE(p.Init("350", "", "9", 0, 3, 1));
    EXPECT_FALSE(p.Init("350", "", "9", 0, -1, 1));
    EXPECT_FALSE(p.Init("350", "", "9", 0, 0, 0));
    EXPECT_FALSE(p.Init("350", "", "9", 0, 0, 29));
    EXPECT_EQ(p.GetCode(), QStringLiteral("340"));
    EXPECT_EQ(p.GetValue(), QStringLiteral("1"));
    // Subtypes run from 1 to 6; a refused one leaves the subtype in force.
    EXPECT_FALSE(p.SetSubtype(0));
    EXPECT_FALSE(p.SetSubtype(7));
    EXPECT_EQ(p.GetSubtype(), 1);
    EXPECT_TRUE(p.SetSubtype(6));
}

TEST(ProgParamValues, GeneralCopyLeavesAuxAndSendOnceBehind)
{
    CGeneralParam a;
    a.Init("HW", "", "0", section::Hardware, 2, 4);
    a.SetSubtype(3);
    a.SetAux(5);
    a.SetSendOnce(1);
    a.SetDescription("Configurazione Hardware del Centralino");
    // The copy constructor takes over code, message type and subtype but starts aux and send-once
    // at 0, so copying an armed item does not produce a second one ready to send.
    CGeneralParam b(a);
    EXPECT_EQ(b.GetCode(), QStringLiteral("HW"));
    EXPECT_EQ(b.GetMessageType(), 4);
    EXPECT_EQ(b.GetSubtype(), 3);
    EXPECT_EQ(b.GetAux(), 0);
    EXPECT_EQ(b.GetSendOnce(), 0);
    CGeneralParam c;
    c.SetSendOnce(1);
    c = a;
    EXPECT_EQ(c.GetSendOnce(), 1) << "the target keeps its own send-once flag";
    EXPECT_EQ(c.GetDescriptionKey(), QStringLiteral("Configurazione Hardware del Centralino"));
}

// The coding swaps '*' for A, 'P' for B and '#' for C, and leaves digits as they are: "*21#P3"
// becomes "A21CB3". Case matters: the small p and c in "p1c" pass through unchanged both ways.
TEST(DialString, CodingBothWays)
{
    EXPECT_EQ(CConfigModel::EncodeDialString("*21#P3"), QStringLiteral("A21CB3"));
    EXPECT_EQ(CConfigModel::DecodeDialString("A21CB3"), QStringLiteral("*21#P3"));
    EXPECT_EQ(CConfigModel::EncodeDialString("p1c"), QStringLiteral("p1c"));
    EXPECT_EQ(CConfigModel::DecodeDialString("p1c"), QStringLiteral("p1c"));
    EXPECT_EQ(CConfigModel::DecodeDialString(CConfigModel::EncodeDialString("#6*4P")), QStringLiteral("#6*4P"));
}
