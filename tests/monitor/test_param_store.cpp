// The parameters the monitor reads: their requests in order, and what each reply
// does to the device table and the settings.
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/ParamStore.h"
#include "platform/core/AppMessage.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Keeps each message with its wparam in order of delivery, standing in for the main window.
class Recorder : public platform::AppMessageReceiver
{
public:
    QList<QPair<int, qintptr>> messages;
    void OnAppMessage(int message, qintptr wparam, qintptr) override { messages.append({message, wparam}); }
};

// Table and settings must stay declared before the store: members are built in order of
// declaration, and the store is given both when it is built.
struct Store {
    CDeviceTable table;
    CClampIniFile settings;
    CParamStore store{table, settings};
    // Ports 11 to 22 are the codes 0xB1 to 0xBC: port 13 gives 0xB1 + 2 = 0xB3. Other ports give
    // codes outside that range.
    CLampDevice *ext(int port) { return table.Lookup(static_cast<unsigned char>(0xB1 + port - 11)); }
    CLampDevice *line(int n) { return table.Lookup(static_cast<unsigned char>(0x50 + n)); }
};

} // namespace

TEST(ParamStore, AsksFiftySixParametersInTheirOrder)
{
    Store s;
    QStringList requests;
    QList<int> types;
    for (CParamCommand *c : s.store.GetCommands()) {
        requests << c->BuildRequest();
        types << c->GetMessageType();
    }
    // Four keys for twelve ports make 48 requests, and eight single ones make 56. This stops the
    // test on a wrong count, since the checks below index into the lists.
    ASSERT_EQ(requests.size(), 56);
    QStringList expected;
    // The port goes into the key first and the key into the frame after that: "NAME*0%1" with 11
    // becomes "NAME*011" and then "*NAME*011#". All ports of one key come before the next key.
    for (const char *key : {"NAME*0%1", "440*0%1", "500*0%1", "501*0%1"})
        for (int i = 11; i <= 22; ++i)
            expected << QStringLiteral("*%1#").arg(QString::fromLatin1(key).arg(i));
    expected << "*650#" << "*640#" << "*630#" << "*HW#" << "*451#" << "*452#" << "*453#" << "*PARCL#";
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(types.count(1), 55);
    EXPECT_EQ(types.last(), 3); // the server's own item
    EXPECT_EQ(s.store.GetCommands().at(0)->GetDescription(), "Nome interno");
    // Values held before a reply has been parsed.
    EXPECT_EQ(s.store.Find("HW")->GetValue(), "000000000000000000");
    EXPECT_EQ(s.store.Find("PARCL")->GetValue(), "00");
}

// The key is what stands between the first and the last star, so "*600*011*41#" gives "600*011".
// Without the opening star or the closing # the result is 0 and the key empty. The 600 and ER
// texts are not among the requests, yet give 1: the result speaks of the frame, not of a known
// key.
TEST(ParamStore, RoutesFramedTextsByTheirKey)
{
    const struct {
        const char *text;
        int result;
        const char *key;
    } cases[] = {
        {"*NAME*011*Mario#", 1, "NAME*011"}, {"*440*015*01011110#", 1, "440*015"}, {"*HW*1110#", 1, "HW"},
        {"*600*011*41#", 1, "600*011"},      {"*ER*01#", 1, "ER"},              {"*PARCL*21#", 1, "PARCL"},
        {"NAME*011*Mario#", 0, ""},          {"*NAME*011*Mario", 0, ""},        {"", 0, ""},
    };
    Store s;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.store.Parse(c.text), c.result);
        EXPECT_EQ(CParamStore::KeyOf(c.text), c.key);
    }
    EXPECT_EQ(s.ext(11)->GetName(), "Mario");
}

TEST(ParamStore, ExtensionRepliesChangeTheirExtensionOnly)
{
    Store s;
    s.store.Parse("*NAME*012*Anna Rossi#");
    // A port out of range or one that is no number must be ignored, and not land on some other
    // extension; the loop below looks at all the others.
    s.store.Parse("*NAME*023*Nessuno#"); // no extension 23
    s.store.Parse("*NAME*abc*Nessuno#");
    EXPECT_EQ(s.ext(12)->GetName(), "Anna Rossi");
    for (int port = 11; port <= 22; ++port) {
        if (port != 12) {
            EXPECT_EQ(s.ext(port)->GetName(), "") << port;
        }
    }

    s.store.Parse("*500*013*1#");
    EXPECT_TRUE(s.ext(13)->GetDndActive());
    // It was on before, so this also shows that any other value switches it off and is not just
    // ignored.
    s.store.Parse("*500*013*10#"); // only exactly "1" switches it on
    EXPECT_FALSE(s.ext(13)->GetDndActive());

    // Each character sets the source of the same index: 1010001 switches on 0, 2 and 6.
    s.store.Parse("*501*014*1010001#");
    const bool sources[7] = {true, false, true, false, false, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.ext(14)->GetDndSource(i), sources[i]) << i;
    EXPECT_FALSE(s.ext(14)->GetDndSource(7)); // beyond the value: untouched
}

TEST(ParamStore, ExtensionOptionsNeedEightCharacters)
{
    Store s;
    CLampDevice *d = s.ext(15);
    EXPECT_EQ(d->GetDayRing(), -1); // not known yet
    // Seven characters here and nine in the next reply: both are dropped whole, leaving the ring
    // setting unknown and the kind at its starting value.
    s.store.Parse("*440*015*0101110#");
    s.store.Parse("*440*015*010111101#");
    EXPECT_EQ(d->GetDayRing(), -1);
    EXPECT_EQ(d->GetKind(), KIND_DTMF_PHONE);

    // The last character picks the kind: 2 is the KTS telephone here and 1 the director's below.
    // The one before it is the night ring. The icons must change together with the kind.
    s.store.Parse("*440*015*00010102#");
    EXPECT_EQ(d->GetWarningTone(), 1);
    EXPECT_EQ(d->GetDayRing(), 1);
    EXPECT_EQ(d->GetNightRing(), 0);
    EXPECT_EQ(d->GetKind(), KIND_KTS_PHONE);
    EXPECT_EQ(d->GetBitmapIds(), LampIconTable()[KIND_KTS_PHONE]);
    s.store.Parse("*440*015*00000011#");
    EXPECT_EQ(d->GetKind(), KIND_DIRECTOR_PHONE);
    s.store.Parse("*440*015*0000001X#"); // no digit: the kind stays
    EXPECT_EQ(d->GetKind(), KIND_DIRECTOR_PHONE);
    EXPECT_EQ(d->GetNightRing(), 1);
}

TEST(ParamStore, RoleRepliesNameOneExtensionByPortOrNumber)
{
    Store s;
    s.store.Parse("*650*016#"); // value "016" by port
    // The same reply again must leave the extension a fax, not undo it as a change of fax would.
    s.store.Parse("*650*016#");
    EXPECT_EQ(s.ext(16)->GetKind(), KIND_FAX);
    s.store.Parse("*640*43#"); // by number: extension 43 is port 13
    EXPECT_EQ(s.ext(13)->GetKind(), KIND_ANSWERING_MACHINE);
    EXPECT_EQ(s.ext(13)->GetBitmapIds(), LampIconTable()[KIND_ANSWERING_MACHINE]);
    // Number 52 is port 22, which lies 30 below it, just as 43 lies 30 above port 13. No numbering
    // reply was parsed, so these are the numbers the store starts with.
    s.store.Parse("*630*52#");
    EXPECT_EQ(s.ext(22)->GetKind(), KIND_OPERATOR);

    // "0" names no port: the fax goes back to a DTMF telephone, the others stay.
    s.store.Parse("*650*0#");
    EXPECT_EQ(s.ext(16)->GetKind(), KIND_DTMF_PHONE);
    EXPECT_EQ(s.ext(16)->GetBitmapIds(), LampIconTable()[KIND_DTMF_PHONE]);
    EXPECT_EQ(s.ext(13)->GetKind(), KIND_ANSWERING_MACHINE);
    EXPECT_EQ(s.ext(22)->GetKind(), KIND_OPERATOR);
}

TEST(ParamStore, HardwareSaysWhichDevicesExist)
{
    Store s;
    // The first three characters are the lines and the twelve from the fifth on are ports 11 to
    // 22. The zeros in the remaining places leave 0x80 to 0x83 absent.
    s.store.Parse("*HW*1110111111111111000#");
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(s.line(n)->IsPresent()) << n;
    for (int port = 11; port <= 22; ++port)
        EXPECT_TRUE(s.ext(port)->IsPresent()) << port;
    for (unsigned char code : {0x80, 0x81, 0x82, 0x83})
        EXPECT_FALSE(s.table.Lookup(code)->IsPresent()) << int(code);
    EXPECT_TRUE(s.table.Lookup(0xA3)->IsPresent());
    EXPECT_EQ(s.store.Find("HW")->GetValue(), "1110111111111111000");

    s.store.Parse("*HW*0100101000000000020#");
    EXPECT_FALSE(s.line(1)->IsPresent());
    EXPECT_TRUE(s.line(2)->IsPresent());
    EXPECT_TRUE(s.ext(11)->IsPresent());
    EXPECT_FALSE(s.ext(12)->IsPresent());
    EXPECT_TRUE(s.ext(13)->IsPresent());
    EXPECT_TRUE(s.table.Lookup(0x83)->IsPresent());
}

TEST(ParamStore, LineSettingsNeedSixCharacters)
{
    Store s;
    s.store.Parse("*HW*1110000000000000000#");
    s.store.Parse("*451*00010010#"); // eight characters: ignored
    EXPECT_FALSE(s.line(1)->IsLineSettingsKnown());

    // The first three digits are the day, night and weekend service, here 1, 2 and 3 so that a
    // mix-up would show. The last three are switches.
    s.store.Parse("*452*123111#");
    CLampDevice *l2 = s.line(2);
    EXPECT_TRUE(l2->IsLineSettingsKnown());
    EXPECT_EQ(l2->GetDayService(), 1);
    EXPECT_EQ(l2->GetNightService(), 2);
    EXPECT_EQ(l2->GetWeekendService(), 3);
    EXPECT_TRUE(l2->IsPrivateLine());
    EXPECT_EQ(l2->GetLineOption(), 1);
    EXPECT_TRUE(l2->IsPresent());

    // Being switched off outweighs the hardware reply, which had reported this line as present.
    s.store.Parse("*453*000000#"); // switched off: absent
    EXPECT_FALSE(s.line(3)->IsLineEnabled());
    EXPECT_FALSE(s.line(3)->IsPresent());
    EXPECT_FALSE(s.line(3)->IsPrivateLine());
}

TEST(ParamStore, CallerDisplaySetsTheCallsPanelAndTellsTheMainWindow)
{
    Store s;
    Recorder main;
    s.store.SetMainWindow(&main);
    // Ignored whole: it changes no setting and sends no message, which is why only two messages
    // are expected below.
    s.store.Parse("*PARCL*2#"); // too short
    s.store.Parse("*PARCL*20#");
    s.store.Parse("*PARCL*01#");
    // The messages are posted, not delivered during Parse, so the event loop has to run before
    // they are compared.
    QCoreApplication::processEvents();
    const QList<QPair<int, qintptr>> expected = {{0x8007, 1}, {0x8007, 0}};
    EXPECT_EQ(main.messages, expected);
    // The last reply counts: "01" gives panel mode 0 and detail 1, one digit each. The wparam is
    // not the second digit: "20" was announced with 1 and "01" with 0.
    EXPECT_EQ(s.settings.callsPanelMode, 0);
    EXPECT_EQ(s.settings.callerDisplayDetail, 1);
    s.store.Parse("*PARCL*20#");
    EXPECT_EQ(s.settings.callsPanelMode, 2);
    EXPECT_EQ(s.settings.callerDisplayDetail, 0);
}
