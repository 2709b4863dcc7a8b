// The substitute exchange's programming against the configuration model: every code
// and index the model reads from the exchange is answered, with the factory value the
// model expects, and the exchange holds no code the model does not know.
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "wire/ServerMessage.h"
#include "pabxsim/PabxSimulator.h"
#include "pabxsim/SimProgramming.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace pabxsim;

namespace {

QByteArray ask(PabxSimulator &sim, const QByteArray &text)
{
    Deframer d;
    d.Feed(sim.Input(EncodeFrame(1, 7, text)));
    const QList<Frame> frames = d.TakeFrames();
    return frames.size() == 1 ? frames[0].payload : QByteArray("<" + QByteArray::number(frames.size()) + " frames>");
}

PabxSimulator *loggedIn(const SimOptions &o = {})
{
    auto *sim = new PabxSimulator(o);
    EXPECT_TRUE(sim->Input("\rATD CONFIG\r").contains("OK\r"));
    EXPECT_EQ(ask(*sim, "*PWDP*7482#"), "*PRIMARY#");
    return sim;
}

// Items whose commands the server forwards to the exchange (the others it answers itself).
bool goesToExchange(const CProgParam *item)
{
    const int type = item->GetMessageType();
    return type == MSG_PABX_TEXT || type == MSG_TRACKED_TEXT || type == MSG_MONITORED_TEXT;
}

QString factoryText(CProgParam *item)
{
    if (auto *g = dynamic_cast<CGeneralParam *>(item))
        return g->GetValue();
    return item->GetValueText();
}

} // namespace

TEST(SimProgramming, AnswersEveryCodeTheModelReadsWithItsFactoryValue)
{
    std::unique_ptr<PabxSimulator> sim(loggedIn());
    // The exchange's own data, not a factory setting of the model: firmware, creation
    // date, its hardware, and extension passwords (the model derives defaults of its own).
    const QSet<QString> ownData{"910", "920", "HW", "930"};
    int asked = 0;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        if (!goesToExchange(item))
            continue;
        ++asked;
        QString read;
        item->BuildReadCommand(read);
        const QByteArray answer = ask(*sim, read.toLatin1());
        QString key = read;
        key.chop(1);
        ASSERT_TRUE(answer.startsWith((key + "*").toLatin1()) && answer.endsWith('#'))
            << read.toStdString() << " -> " << answer.constData();
        QString value = QString::fromLatin1(answer.mid(key.size() + 1, answer.size() - key.size() - 2));
        const QString code = item->GetCode();
        if (ownData.contains(code))
            continue;
        if (value == kNoTimeBand && (code == "7620" || code == "7621"))
            value.clear();
        EXPECT_EQ(value, factoryText(item)) << read.toStdString();
    }
    EXPECT_GT(asked, 500);
}

TEST(SimProgramming, HoldsNoCodeTheModelDoesNotKnow)
{
    QSet<QString> modelKeys;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        if (goesToExchange(item)) {
            QString index;
            item->CopyIndex(index);
            modelKeys.insert(item->GetCode() + "/" + index);
        }
    }
    SimStore store;
    QSet<QString> storeKeys;
    for (const QString &code : store.Codes()) {
        for (const QString &index : store.Find(code)->values.keys())
            storeKeys.insert(code + "/" + index);
    }
    EXPECT_EQ(storeKeys - modelKeys, QSet<QString>());
    EXPECT_EQ(modelKeys - storeKeys, QSet<QString>());
}

TEST(SimProgramming, WritesAreStoredAndEchoedAndRefusalsKeepTheValue)
{
    SimOptions o;
    o.faults.refuseCode = "7620";
    o.extensionPasswords.insert("13", "4321");
    std::unique_ptr<PabxSimulator> sim(loggedIn(o));
    struct Case { QByteArray ask; QByteArray answer; } cases[] = {
        {"*8612*101010101010#", "*8612*101010101010#"},
        {"*8612#", "*8612*101010101010#"},
        {"*8111*3*000000000123#", "*8111*3*000000000123#"},
        {"*8111*3#", "*8111*3*000000000123#"},
        {"*8111*2#", "*8111*2*000000000000#"}, // the other slots keep theirs
        {"*8111*4#", "*ER*01#"},
        {"*099*0612345#", "*099*0612345#"},
        {"*390*015*0730#", "*390*015*0730#"},
        {"*930*013#", "*930*013*4321#"},
        {"*910*9999#", "*ER*03#"}, // firmware version: read only
        {"*910#", "*910*0231#"},
        {"*920#", "*920*1403260930#"}, // created: day, month, year, hour, minute
        {"*7620#", "*ER*01#"}, // the refused code, read
        {"*7620*08001800#", "*ER*01#"}, // and written
        {"*7621#", "*7621*99999999#"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(*sim, c.ask), c.answer) << c.ask.constData();
    QString v;
    sim->WithStore([&](SimStore &s) { s.Value("7620", QString(), &v); });
    EXPECT_EQ(v, kNoTimeBand) << "a refused write changes nothing";

    // A dropped login: every further command gets "*NO PASSWORD#" until the next login.
    EXPECT_EQ(ask(*sim, "*EXIT#"), "<0 frames>");
    EXPECT_EQ(ask(*sim, "*8612#"), "*NO PASSWORD#");
    EXPECT_EQ(ask(*sim, "*8612*0#"), "*NO PASSWORD#");
    EXPECT_EQ(ask(*sim, "*PWDP*7482#"), "*PRIMARY#");
    EXPECT_EQ(ask(*sim, "*8612#"), "*8612*101010101010#");

    SimFaults silent;
    silent.silent = true;
    sim->SetFaults(silent);
    EXPECT_EQ(ask(*sim, "*8612#"), "<0 frames>");
}
