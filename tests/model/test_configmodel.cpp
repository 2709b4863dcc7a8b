// The configuration model: its items in transfer order, reply dispatch,
// general parameters with their side effects, selection and restore by
// section, the numbering plan and the translated descriptions.
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "model/ModelLocale.h"
#include "platform/core/AppMessage.h"

#include <QCoreApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Counts a message only when it is WM_APP + 3 with both parameters zero. Any other message, or the
// same one with a parameter set, leaves the count alone, so a test that reads the count checks the
// form of the notice as well as its number.
class CountingReceiver : public platform::AppMessageReceiver
{
public:
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override
    {
        if (message == platform::WM_APP + 3 && wparam == 0 && lparam == 0)
            ++count;
    }
    int count = 0;
};

// Each test starts from the factory configuration.
class Model : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture works on the one shared model, so what a test changes is still there when
        // the next begins. The order matters: SetParam can mark an item and raise
        // g_configModified, so both are cleared after the values are in place. The access level,
        // the main window and the language are not set here; tests that change them put them back
        // themselves.
        m.RestoreSavedValues(section::All);
        // Parameter 17 also moves entries 5 and 31 of the numbering plan, so it is set through
        // SetParam: whatever the last test left, entry 5 reads "9" and entry 31 reads "0" again.
        m.SetParam(17, "0");
        m.SetAllModified(false);
        g_configModified = 0;
    }
    CConfigModel &m = theConfigModel();
};

// A reply that the item accepts, with a value that tells it apart.
QString replyFor(CProgParam *item, QString &expected)
{
    QString cmd;
    item->BuildReadCommand(cmd); // "*code#" or "*code*index#"
    // The order of the cases counts: a numbering-plan item takes "023" whatever its value kind,
    // and a general parameter falls through to "7" even when its kind is bool or byte.
    if (dynamic_cast<CProgParamPncIndexed *>(item))
        expected = QStringLiteral("023");
    else if (item->GetValueKind() == CProgParam::KindBool && !dynamic_cast<CGeneralParam *>(item))
        expected = QStringLiteral("1");
    else if (item->GetValueKind() == CProgParam::KindByte && !dynamic_cast<CGeneralParam *>(item))
        expected = QStringLiteral("2");
    else
        expected = QStringLiteral("7");
    // The closing '#' gives way to the value. For code 8110 with index 2, "*8110*2#" becomes
    // "*8110*2" and then "*8110*2*7#".
    cmd.chop(1);
    return cmd + u'*' + expected + u'#';
}

} // namespace

TEST_F(Model, FactoryShape)
{
    // The total is 289 general parameters, 18 classes, 10 intercom items, 66 for the providers,
    // 200 for the phone book and 17 * 12 = 204 for the extensions.
    EXPECT_EQ(m.GetParamVector().size(), 787u);
    EXPECT_EQ(m.GetExtensionCount(), 12);
    EXPECT_EQ(m.GetAccessLevel(), 0);
    EXPECT_EQ(m.tariffSaved, 1);
    EXPECT_EQ(m.GetShowAllDevices(), 0);
    EXPECT_EQ(m.GetRubrica().GetCount(), 100);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.GetInterno(i).IsPresent(), 1);
    int modified = 0;
    for (CProgParam *p : m.GetParamVector())
        modified += p->IsModified();
    EXPECT_EQ(modified, 0);
}

TEST_F(Model, TransferOrder)
{
    const ProgParamList &v = m.GetParamVector();
    // Asserted, not just expected: the fixed positions read below, up to 786, would run past the
    // end of a shorter vector.
    ASSERT_EQ(v.size(), 787u);
    // Every item is registered once.
    EXPECT_EQ(QSet<CProgParam *>(v.begin(), v.end()).size(), 787);
    // Transfer order is not parameter number: the vector starts with code 663, while GetParam(0)
    // is the item that answers to code 340.
    EXPECT_EQ(v[0]->GetCode(), QStringLiteral("663"));
    EXPECT_EQ(v[1]->GetCode(), QStringLiteral("3110"));
    EXPECT_EQ(v[288]->GetCode(), QStringLiteral("8829"));
    for (int i = 0; i < 289; ++i)
        ASSERT_NE(dynamic_cast<CGeneralParam *>(v[size_t(i)]), nullptr) << i;
    // Classes: 9 telephone then 9 intercom.
    EXPECT_EQ(v[289]->GetCode(), QStringLiteral("4010"));
    EXPECT_EQ(v[298]->GetCode(), QStringLiteral("4020"));
    // Intercom.
    const char *intercom[] = {"490", "581", "NSCITO", "580", "582", "461", "464", "472", "473", "474"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[size_t(307 + i)]->GetCode(), QString::fromLatin1(intercom[i]));
    // Providers: 6 then 60 prefixes.
    EXPECT_EQ(v[317]->GetCode(), QStringLiteral("8000"));
    EXPECT_EQ(v[323]->GetCode(), QStringLiteral("8010"));
    EXPECT_EQ(v[382]->GetCode(), QStringLiteral("8069"));
    // Phone book: numbers, then notes.
    EXPECT_EQ(v[383]->GetCode(), QStringLiteral("000"));
    EXPECT_EQ(v[483]->GetCode(), QStringLiteral("AGS000"));
    EXPECT_EQ(v[582]->GetCode(), QStringLiteral("AGS099"));
    // Extensions item-major: names of 11..22, then passwords, ..., alarm clocks.
    const char *itemCodes[17] = {"NAME", "930", "400", "410", "420", "430", "440", "500", "501",
                                 "510",  "520", "530", "551", "NDEV", "550", "690", "390"};
    for (int k = 0; k < 17; ++k) {
        for (int e = 0; e < 12; ++e) {
            // The extension block starts at 583 and holds twelve neighbours for each kind of item.
            // With k = 2 and e = 1 the position is 583 + 24 + 1 = 608, the "400" item of extension
            // 012; the last, k = 16 and e = 11, is 786.
            CProgParam *p = v[size_t(583 + k * 12 + e)];
            EXPECT_TRUE(p->GetCode().startsWith(QString::fromLatin1(itemCodes[k]))) << k << " " << e;
            QString index;
            p->CopyIndex(index);
            EXPECT_EQ(index, QStringLiteral("0%1").arg(11 + e));
        }
    }
}

TEST_F(Model, EveryItemsReplyFindsItsItem)
{
    const ProgParamList &v = m.GetParamVector();
    QList<QString> before;
    for (CProgParam *p : v)
        before.append(p->GetValueText());
    for (size_t i = 0; i < v.size(); ++i) {
        QString expected;
        const QString reply = replyFor(v[i], expected);
        // The return value alone proves little, since ParseReply also returns 1 for a well-framed
        // reply that no item takes. The value check after it shows that the right item was
        // reached.
        ASSERT_EQ(m.ParseReply(reply), 1) << reply.toStdString();
        ASSERT_EQ(v[i]->GetValueText(), expected) << reply.toStdString();
    }
    // Each reply changed its own item only: every item now holds its reply's value.
    for (size_t i = 0; i < v.size(); ++i) {
        // The reply is built again only for its expected value, which depends on the item's type
        // and value kind and not on what the item holds now.
        QString expected;
        replyFor(v[i], expected);
        EXPECT_EQ(v[i]->GetValueText(), expected) << i;
    }
}

TEST_F(Model, ReplyFraming)
{
    // 0 means the text is not framed as a reply, here empty or without the leading '*' and final
    // '#'. A framed reply with an unknown code returns 1 and changes nothing.
    EXPECT_EQ(m.ParseReply(QString()), 0);
    EXPECT_EQ(m.ParseReply("340*1"), 0);
    const QString before = m.GetParam(0).GetValue();
    EXPECT_EQ(m.ParseReply("*999*1#"), 1);
    EXPECT_EQ(m.GetParam(0).GetValue(), before);
    // An indexed code whose index no item has is ignored.
    EXPECT_EQ(m.ParseReply("*400*099*1234#"), 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.GetInterno(i).GetClass().GetStringValue(), QStringLiteral("8888"));
    // Index 012 is the second extension, GetInterno(1), because the indexes start at 011.
    EXPECT_EQ(m.ParseReply("*400*012*1234#"), 1);
    EXPECT_EQ(m.GetInterno(1).GetClass().GetStringValue(), QStringLiteral("1234"));
    EXPECT_EQ(m.ParseReply("*8120*3*111#"), 1);
    // The position is 79 + 6 + 2 = 87, the parameter with code 8120 and index 3. Several
    // parameters can share a code, so the index has to match too.
    EXPECT_EQ(m.GetParam(79 + 2 * 3 + 2).GetValue(), QStringLiteral("111"));
}

TEST_F(Model, LineCodeReplyMovesNumberingPlan)
{
    // A reply has the same side effect as SetParam on parameter 17: the line code goes to entry 31
    // and entry 5 takes the other of "0" and "9". Without the swap both entries would hold the
    // same number.
    m.ParseReply("*600*9#");
    EXPECT_EQ(m.GetPncNumberText(31), QStringLiteral("9"));
    EXPECT_EQ(m.GetPncNumberText(5), QStringLiteral("0"));
    m.ParseReply("*600*0#");
    EXPECT_EQ(m.GetPncNumberText(31), QStringLiteral("0"));
    EXPECT_EQ(m.GetPncNumberText(5), QStringLiteral("9"));
    m.SetParam(17, "9");
    EXPECT_EQ(m.GetPncNumberText(31), QStringLiteral("9"));
    EXPECT_EQ(m.GetPncNumberText(5), QStringLiteral("0"));
}

TEST_F(Model, AreaPrefixFollowsParameterOne)
{
    m.ParseReply("*350*02#");
    EXPECT_EQ(m.GetParam(1).GetValue(), QStringLiteral("02"));
    EXPECT_EQ(m.areaPrefix, QStringLiteral("02"));
    m.SetParam(1, "011");
    EXPECT_EQ(m.areaPrefix, QStringLiteral("011"));
}

TEST_F(Model, HardwareStringSetsDeviceFlagsAndNotifies)
{
    CountingReceiver receiver;
    m.SetMainWindow(&receiver);
    // Cleared first, so that the 1 expected below can only come from this hardware string.
    g_extensionPresent[0] = 0;
    // The string has 19 characters. The first three set the line boards to 1, 1, 0, the fifth
    // marks the first extension present, and the last two, 3 and 8, are stored as numbers.
    EXPECT_EQ(m.SetParam(125, "1100100000000000038"), 1);
    EXPECT_EQ(g_lineBoardPresent[0], 1);
    EXPECT_EQ(g_lineBoardPresent[1], 1);
    EXPECT_EQ(g_lineBoardPresent[2], 0);
    EXPECT_EQ(g_extensionPresent[0], 1);
    EXPECT_EQ(g_extensionPresent[1], 0);
    EXPECT_EQ(g_intercomInterface, 3);
    EXPECT_EQ(g_answeringMachinePresent, 8);
    EXPECT_EQ(receiver.count, 0) << "posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.count, 1);

    // A short value changes only the flags it reaches; the notice goes out even unchanged.
    m.SetParam(125, "001");
    EXPECT_EQ(g_lineBoardPresent[0], 0);
    EXPECT_EQ(g_lineBoardPresent[2], 1);
    EXPECT_EQ(g_extensionPresent[0], 1);
    m.SetParam(125, "001");
    QCoreApplication::processEvents();
    // One from before plus two: each SetParam posts its own notice, even with the same value, and
    // a single processEvents delivers both.
    EXPECT_EQ(receiver.count, 3);
    // The receiver is a local object and the model outlives the test, so the pointer must be taken
    // back before it dangles.
    m.SetMainWindow(nullptr);
}

TEST_F(Model, SetParamRangeAndModifiedFlag)
{
    // The general parameters run from 0 to 288; an index outside returns 0.
    EXPECT_EQ(m.SetParam(289, "x"), 0);
    EXPECT_EQ(m.SetParam(-1, "x"), 0);
    // Writing the value already held succeeds but marks nothing, neither the item nor the
    // configuration.
    EXPECT_EQ(m.SetParam(0, m.GetParam(0).GetValue()), 1);
    EXPECT_FALSE(m.GetParam(0).IsModified());
    EXPECT_EQ(g_configModified, 0);
    EXPECT_EQ(m.SetParam(0, "0"), 1);
    EXPECT_TRUE(m.GetParam(0).IsModified());
    EXPECT_EQ(g_configModified, 1);
}

TEST_F(Model, NightServiceTimesReadBackEmpty)
{
    // All nines read back as an empty value: four for parameter 32, eight for parameter 33.
    // Emptying the item does not mark it modified.
    m.ParseReply("*7621*9999#");
    EXPECT_EQ(m.GetParam(32).GetValue(), QString());
    EXPECT_EQ(m.GetParam(32).GetValue(), QString()) << "emptied in the model itself";
    EXPECT_FALSE(m.GetParam(32).IsModified());
    m.ParseReply("*7620*99999999#");
    EXPECT_EQ(m.GetParam(33).GetValue(), QString());
}

TEST_F(Model, GeneralTableSamples)
{
    const CGeneralParam hw = m.GetParam(125);
    EXPECT_EQ(hw.GetValue(), QString(19, u'0'));
    EXPECT_EQ(hw.GetSubtype(), 3);
    EXPECT_EQ(hw.GetMessageType(), 4);
    CGeneralParam copy = m.GetParam(125);
    QString cmd;
    // The hardware item yields no write command.
    copy.BuildWriteCommand(cmd);
    EXPECT_EQ(cmd, QString());

    const CGeneralParam seq = m.GetParam(80);
    EXPECT_EQ(seq.GetCode(), QStringLiteral("8110"));
    EXPECT_EQ(seq.GetIndex(), QStringLiteral("2"));
    seq.BuildReadCommand(cmd);
    EXPECT_EQ(cmd, QStringLiteral("*8110*2#"));
    EXPECT_EQ(m.GetParam(114).GetCode(), QStringLiteral("8231"));
    EXPECT_EQ(m.GetParam(114).GetSectionMask(), section::Line3);

    const char *blackList[] = {"144", "16", "199", "4", "5", "8", "", "", "", ""};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m.GetParam(147 + i).GetValue(), QString::fromLatin1(blackList[i]));
    EXPECT_EQ(m.GetParam(124).GetMessageType(), 5);
    EXPECT_EQ(m.GetParam(170).GetCode(), QStringLiteral("GRP004"));
    EXPECT_EQ(m.GetParam(120).GetDescriptionKey(), QStringLiteral("Intestazione documenti 3"));
    EXPECT_EQ(m.GetParam(31).tiedToMode, 0) << "a copy does not carry the base flags";
    int levelOne = 0, levelZero = 0;
    for (int n = 0; n < 289; ++n) {
        levelOne += m.GetParam(n).GetPasswordLevel() == 1;
        levelZero += m.GetParam(n).GetPasswordLevel() == 0;
    }
    EXPECT_EQ(levelOne, 3);
    EXPECT_EQ(levelZero, 2);
}

TEST_F(Model, RestoreBySectionMask)
{
    // Both values are moved off their factory setting, so the restore by the Extensions section
    // must bring one back and leave the other.
    m.ParseReply("*400*011*1111#");
    m.ParseReply("*340*0#");
    m.RestoreSavedValues(section::Extensions);
    EXPECT_EQ(m.GetInterno(0).GetClass().GetStringValue(), QStringLiteral("8888"));
    EXPECT_EQ(m.GetParam(0).GetValue(), QStringLiteral("0"));

    // The responder bits restore 36, 37, 39 to 51 and 53 to 69, not 52.
    for (int n : {36, 37, 39, 45, 51, 52, 53, 63, 64, 69, 70})
        m.SetParam(n, "zz");
    // 2013265920 is 0x78000000, bits 27 to 30. "zz" is the marker: a parameter that still holds it
    // was not touched by the restore.
    m.RestoreSavedValues(2013265920u);
    for (int n : {36, 37, 39, 45, 51, 53, 63, 64, 69})
        EXPECT_NE(m.GetParam(n).GetValue(), QStringLiteral("zz")) << n;
    EXPECT_EQ(m.GetParam(52).GetValue(), QStringLiteral("zz"));
    EXPECT_EQ(m.GetParam(70).GetValue(), QStringLiteral("zz"));
}

TEST_F(Model, SelectItemsBySectionLevelAndIndex)
{
    ProgParamList out;
    ASSERT_TRUE(m.SelectItems(out, 1, 0, QString(), section::General));
    for (CProgParam *p : out) {
        EXPECT_EQ(p->GetSectionMask(), section::General);
        EXPECT_LE(p->GetPasswordLevel(), 1);
    }
    EXPECT_EQ(out.size(), 3u) << "22 (level 1), 115 and 117 (level 0)";

    ProgParamList ext;
    ASSERT_TRUE(m.SelectItems(ext, 0, 1, QStringLiteral("012"), section::Extensions));
    // One item for each of the 17 kinds an extension has, all with index 012.
    EXPECT_EQ(ext.size(), 17u);
    ProgParamList none;
    // No item has index 099, so nothing is selected and the call returns false.
    EXPECT_FALSE(m.SelectItems(none, 2, 1, QStringLiteral("099"), section::All));
}

TEST_F(Model, NightServiceCommand)
{
    m.SetNightServiceCommand(1);
    EXPECT_EQ(m.GetNightServiceCommand(), 1);
    const ProgParamList &v = m.GetParamVector();
    // The item is looked up in the vector because GetParam returns a copy, which does not carry
    // flags such as tiedToMode.
    CProgParam *p31 = nullptr;
    for (CProgParam *p : v)
        if (p->GetCode() == QStringLiteral("761"))
            p31 = p;
    ASSERT_NE(p31, nullptr);
    EXPECT_EQ(p31->GetPendingSend(), 1);
    EXPECT_EQ(p31->tiedToMode, 1);
    m.SetNightServiceCommand(2);
    EXPECT_EQ(p31->sendState, 2);
    EXPECT_EQ(p31->GetPendingSend(), 0);
}

TEST_F(Model, SectionCopiesRoundTrip)
{
    // GetCitofono hands out a copy, so the edits reach the model only through SetCitofono. That
    // call has to write into the items already registered, since the vector holds pointers to
    // them.
    CCitofonoData c = m.GetCitofono();
    QString d = QStringLiteral("30");
    c.SetCallDuration(d);
    c.SetPresent(0);
    m.SetCitofono(c);
    EXPECT_EQ(m.GetCitofono().GetCallDuration().GetStringValue(), QStringLiteral("30"));
    EXPECT_EQ(m.GetCitofono().IsPresent(), 0);
    // The model's item in the vector is the one that changed.
    bool found = false;
    for (CProgParam *p : m.GetParamVector())
        if (p->GetCode() == QStringLiteral("490")) {
            EXPECT_EQ(p->GetValueText(), QStringLiteral("30"));
            found = true;
        }
    EXPECT_TRUE(found);
    m.SetCitofono(CCitofonoData());

    CInternoData e = m.GetInterno(3);
    e.SetName("Magazzino");
    EXPECT_EQ(m.SetInterno(e, 3), 1);
    EXPECT_EQ(m.GetInterno(3).GetName().GetStringValue(), QStringLiteral("Magazzino"));
    // Twelve extensions, 0 to 11, so index 12 is refused.
    EXPECT_EQ(m.SetInterno(e, 12), 0);
}

TEST_F(Model, LoginIdentity)
{
    m.SetAccessLevel(3);
    m.SetLoginExtension("42");
    m.SetLoginCommand("*PWDS*42*1234#");
    EXPECT_EQ(m.GetAccessLevel(), 3);
    EXPECT_EQ(m.GetLoginExtension(), QStringLiteral("42"));
    EXPECT_EQ(m.GetLoginCommand(), QStringLiteral("*PWDS*42*1234#"));
    EXPECT_EQ(m.SetLinePresent(2, 1), 1);
    EXPECT_EQ(m.IsLinePresent(2), 1);
    EXPECT_EQ(m.SetLinePresent(3, 1), 0);
    EXPECT_EQ(m.IsLinePresent(3), 0);
    // SetUp does not reset the access level, and FactoryShape expects 0.
    m.SetAccessLevel(0);
}

TEST_F(Model, NumberingPlan)
{
    QString out = QStringLiteral("untouched");
    // The plan has entries 0 to 89. Outside that range, or without an output pointer, the call
    // returns false and leaves the caller's string as it was.
    EXPECT_FALSE(m.GetPncNumber(90, &out));
    EXPECT_FALSE(m.GetPncNumber(-1, &out));
    EXPECT_EQ(out, QStringLiteral("untouched"));
    EXPECT_FALSE(m.GetPncNumber(5, nullptr));
    EXPECT_EQ(m.GetPncNumberText(89), QStringLiteral("C34"));
    // The plan stores '#' as the letter C, so "C34" is dialled as "#34".
    EXPECT_EQ(CConfigModel::DecodeDialString(m.GetPncNumberText(89)), QStringLiteral("#34"));
    EXPECT_EQ(m.GetPncNumberText(90), QString());
    EXPECT_EQ(m.GetPncDescription(33), QStringLiteral("Impegno Linea Urbana 1"));
    EXPECT_EQ(m.GetPncDescription(90), QString());
    EXPECT_EQ(m.FindPncIndex("41"), 11);
    EXPECT_EQ(m.FindPncIndex("731"), 24);
    EXPECT_EQ(m.FindPncIndex("999"), -1);
    // An empty number returns 0, not the -1 of a number that is not found, so callers cannot take
    // 0 as proof of a match.
    EXPECT_EQ(m.FindPncIndex(""), 0);
    EXPECT_EQ(m.FindPncIndex("C641"), 9);
    EXPECT_EQ(m.FormatDestination("023"), QStringLiteral("Tutti(40)"));
    EXPECT_EQ(m.FormatDestination("99"), QStringLiteral("Termina conversazione(99)"));
    // A leading 0 makes the rest an index into the plan: "011" is entry 11, whose number is 41.
    // "0999" names no entry and gives an empty text, while "345" has no leading 0 and is shown as
    // it stands.
    EXPECT_EQ(m.FormatDestination("011"), QStringLiteral("41"));
    EXPECT_EQ(m.FormatDestination("0999"), QString());
    EXPECT_EQ(m.FormatDestination("345"), QStringLiteral("345"));
    EXPECT_EQ(m.FormatDestination(QString()), QString());
    EXPECT_EQ(*m.GetGroupNumberList(1),
              QStringList({"40", "731", "732", "733", "734", "735", "736", "737"}));
    EXPECT_EQ(m.GetGroupNumberList(0)->size(), 7);
    EXPECT_EQ(m.GetExtensionNumberList()->first(), QStringLiteral("41"));
    EXPECT_EQ(m.GetExtensionNumberList()->last(), QStringLiteral("52"));
    EXPECT_EQ(*m.GetLineCodeList(), QStringList({"81", "82", "83"}));
}

// Every description, of items and numbering-plan entries, is in the shipped translation table, and items show it
// in the language of the settings.
TEST_F(Model, DescriptionsAreTranslated)
{
    CLocale english(QStringLiteral("Inglese"), QString::fromLatin1(model::kLocaleFile));
    // A set, because many items can share one description and each key needs looking up only once.
    QSet<QString> keys;
    for (CProgParam *p : m.GetParamVector())
        keys.insert(p->GetDescriptionKey());
    for (const PncEntry &entry : m.GetPncTable())
        keys.insert(entry.second);
    for (const char *word : {"Tutti", "Nazionali", "Termina conversazione"})
        keys.insert(QString::fromLatin1(word));
    for (const QString &key : keys) {
        QString translation;
        EXPECT_TRUE(english.FindTranslation(key, &translation)) << key.toStdString();
    }

    // The language is changed on the settings, not on the model: descriptions are translated when
    // they are read, so existing items follow at once.
    ASSERT_TRUE(theCfgIniFile().SetLanguage(QStringLiteral("Inglese")));
    EXPECT_EQ(m.GetParam(0).GetDescription(), QStringLiteral("Music on hold"));
    EXPECT_EQ(m.GetInterno(0).GetName().GetDescription(), QStringLiteral("Extension name"));
    EXPECT_EQ(m.FormatDestination("023"), QStringLiteral("All(40)"));
    // The settings are shared too, and other tests compare Italian texts, so the language goes
    // back to Italian.
    ASSERT_TRUE(theCfgIniFile().SetLanguage(QStringLiteral("Italiano")));
    EXPECT_EQ(m.GetParam(0).GetDescription(), QStringLiteral("Musica d'attesa"));
}
