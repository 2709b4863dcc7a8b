#include "pabxsim/PabxSimulator.h"
#include "pabxsim/SimOptions.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pabxsim;

namespace {

struct Framed
{
    PabxSimulator sim;
    explicit Framed(const SimOptions &o = {}) : sim(o) { EXPECT_TRUE(sim.Input("\rATD CONFIG\r").contains("OK\r")); }
    // Sends a kind-1 text and returns the texts of the frames that came back.
    QList<QByteArray> ask(unsigned char id, const QByteArray &text)
    {
        Deframer d;
        d.Feed(sim.Input(EncodeFrame(1, id, text)));
        QList<QByteArray> out;
        for (const Frame &f : d.TakeFrames()) {
            EXPECT_EQ(f.kind, 1);
            EXPECT_EQ(f.identity, id);
            out.append(f.payload);
        }
        return out;
    }
    QByteArray one(unsigned char id, const QByteArray &text)
    {
        const QList<QByteArray> all = ask(id, text);
        return all.size() == 1 ? all[0] : QByteArray("<" + QByteArray::number(all.size()) + " frames>");
    }
};

} // namespace

TEST(SimFrame, OwnCrcAndFramingMatchTheLineFormat)
{
    EXPECT_EQ(Crc16("123456789"), 0x31C3);
    EXPECT_EQ(EncodeFrame(1, 5, QByteArray("A\x7E" "B\x7D", 4)).toHex(' '),
              QByteArray("\x7E\x01\x05" "A\x7D\x5E" "B\x7D\x5D\x79\x42\x7E", 12).toHex(' '));
    Deframer d;
    d.Feed("\rATD CONFIG\r" + EncodeFrame(1, 9, "*X#") + EncodeFrame(1, 9, "*Y#", true) + "\x7E\x7E" + EncodeFrame(2, 255, "\x7E"));
    const QList<Frame> frames = d.TakeFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].payload, "*X#");
    EXPECT_EQ(frames[1].kind, 2);
    EXPECT_EQ(frames[1].payload, "\x7E");
    EXPECT_EQ(d.Rejected(), 1);
    EXPECT_EQ(d.TakeLoose(), "\rATD CONFIG\r");
}

TEST(PabxSimulator, TextPhaseIdentifiesAndSwitchesToFramedMode)
{
    PabxSimulator sim;
    const QByteArray id = sim.Input("\rATI0\r");
    EXPECT_TRUE(id.startsWith("\rATI0\r")) << "the command comes back as its echo";
    EXPECT_TRUE(id.mid(6).contains("4850"));
    EXPECT_TRUE(id.endsWith('\r'));
    EXPECT_FALSE(id.contains("OK")) << "an OK here would be taken for the answer to ATD CONFIG";
    EXPECT_EQ(sim.Input("\rATX9\r"), "\rATX9\rERROR\r");
    EXPECT_FALSE(sim.IsFramed());
    // A frame in the same read as the switch is already read as a frame.
    const QByteArray out = sim.Input("\rATD CONFIG\r" + EncodeFrame(1, 3, "*PWDP*7482#"));
    EXPECT_TRUE(out.startsWith("\rATD CONFIG\rOK\r"));
    EXPECT_TRUE(out.endsWith(EncodeFrame(1, 3, "*PRIMARY#")));
    EXPECT_TRUE(sim.IsFramed());
    // While framed it still answers a repeated switch command, in the order of what it
    // took: the requests before it first (the server switches again behind requests the
    // exchange has not answered yet), then those after it.
    EXPECT_EQ(sim.Input("\rATD CONFIG\r"), "OK\r");
    EXPECT_EQ(sim.Input(EncodeFrame(1, 3, "*PWDP*7482#") + "\rATD CONFIG\r" + EncodeFrame(1, 4, "*PWDP*7482#")),
              EncodeFrame(1, 3, "*PRIMARY#") + "OK\r" + EncodeFrame(1, 4, "*PRIMARY#"));

    SimOptions quiet;
    quiet.echo = false;
    PabxSimulator noEcho(quiet);
    EXPECT_EQ(noEcho.Input("\rATD CONFIG\r"), "OK\r");
}

TEST(PabxSimulator, LoginsAnswerByThePasswordSettings)
{
    SimOptions o;
    o.password = "1234";
    o.extensionPasswords.insert("11", "5555");
    o.extensionPasswords.insert("12", "");
    struct Case { QByteArray login; QByteArray answer; int access; } cases[] = {
        {"*PWDP*1234#", "*PRIMARY#", AccessPrimary},
        {"*PWDP*7482#", "*ER*02#", AccessNone},
        {"*PWDP*#", "*NO PASSWORD#", AccessNoPassword},
        {"*PWDS*11*5555#", "*SECONDARY#", AccessSecondary},
        {"*PWDS*11*1234#", "*ER*02#", AccessNone},
        {"*PWDS*12*9999#", "*NO PASSWORD#", AccessNoPassword},
        {"*PWDS*19*5555#", "*ER*02#", AccessNone},
        {"*PWDS*11#", "*ER*01#", AccessNone},
    };
    for (const auto &c : cases) {
        Framed f(o);
        EXPECT_EQ(f.one(7, c.login), c.answer) << c.login.constData();
        EXPECT_EQ(f.sim.GetAccess(7), c.access) << c.login.constData();
        EXPECT_EQ(f.sim.GetAccess(8), AccessNone) << "a login belongs to its identity";
    }
    SimOptions open;
    open.password.clear();
    Framed none(open);
    EXPECT_EQ(none.one(1, "*PWDP*anything#"), "*NO PASSWORD#");
}

TEST(PabxSimulator, ReadsAndWritesCodesByLogin)
{
    Framed f;
    EXPECT_EQ(f.one(4, "*340#"), "*NO PASSWORD#") << "nothing without a login";
    ASSERT_EQ(f.one(4, "*PWDP*7482#"), "*PRIMARY#");
    struct Case { QByteArray ask; QByteArray answer; } cases[] = {
        {"*340#", "*340*1#"},
        {"*351#", "*351*00#"},
        {"*350#", "*350*#"},
        {"*400*011#", "*400*011*8888#"},
        {"*350*0125#", "*350*0125#"},
        {"*350#", "*350*0125#"},
        {"*400*012*3#", "*400*012*3#"},
        {"*400*012#", "*400*012*3#"},
        {"*400*011#", "*400*011*8888#"},
        {"*400*099#", "*ER*01#"},
        {"*777#", "*ER*01#"},
        {"*340*1*2*3#", "*ER*01#"},
        {"340#", "*ER*01#"},
        {"*340", "*ER*01#"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.one(4, c.ask), c.answer) << c.ask.constData();

    // "*EXIT#" ends the login and is not answered.
    EXPECT_TRUE(f.ask(4, "*EXIT#").isEmpty());
    EXPECT_EQ(f.one(4, "*340#"), "*NO PASSWORD#");

    // The main password is the value of code 940.
    ASSERT_EQ(f.one(4, "*PWDP*7482#"), "*PRIMARY#");
    EXPECT_EQ(f.one(4, "*940*2468#"), "*940*2468#");
    EXPECT_EQ(f.one(5, "*PWDP*7482#"), "*ER*02#");
    EXPECT_EQ(f.one(5, "*PWDP*2468#"), "*PRIMARY#");
}

TEST(PabxSimulator, WriteRightsFollowTheLogin)
{
    SimOptions o;
    o.extensionPasswords.insert("11", "5555");
    Framed f(o);
    ASSERT_EQ(f.one(1, "*PWDP*#"), "*NO PASSWORD#");
    EXPECT_EQ(f.one(1, "*340#"), "*340*1#") << "read-only login reads";
    EXPECT_EQ(f.one(1, "*340*0#"), "*ER*03#");
    ASSERT_EQ(f.one(2, "*PWDS*11*5555#"), "*SECONDARY#");
    EXPECT_EQ(f.one(2, "*540*1#"), "*540*1#") << "level-1 setting";
    EXPECT_EQ(f.one(2, "*340*0#"), "*ER*03#") << "main-password setting";
    EXPECT_EQ(f.one(1, "*340#"), "*340*1#");
}

TEST(PabxSimulator, FaultsSilenceCorruptGarbageAndClose)
{
    Framed f;
    ASSERT_EQ(f.one(1, "*PWDP*7482#"), "*PRIMARY#");

    SimFaults bad;
    bad.badCrcEvery = 2;
    f.sim.SetFaults(bad);
    EXPECT_EQ(f.ask(1, "*340#").size(), 0) << "frame 2 has a wrong CRC";
    EXPECT_EQ(f.ask(1, "*340#").size(), 1);

    SimFaults garbage;
    garbage.garbageEvery = 1;
    f.sim.SetFaults(garbage);
    const QByteArray raw = f.sim.Input(EncodeFrame(1, 1, "*340#"));
    EXPECT_FALSE(raw.startsWith('\x7E'));
    EXPECT_TRUE(raw.endsWith(EncodeFrame(1, 1, "*340*1#")));

    const QByteArray statusOn = EncodeFrame(2, 255, QByteArray("\x01\x01", 2));
    EXPECT_FALSE(f.sim.Input(statusOn).isEmpty());
    SimFaults noStatus;
    noStatus.noStatus = true;
    f.sim.SetFaults(noStatus);
    EXPECT_TRUE(f.sim.Input(statusOn).isEmpty()) << "the lamp poll gets no answer";
    EXPECT_EQ(f.ask(1, "*340#").size(), 1) << "texts do";

    SimFaults silent;
    silent.silent = true;
    f.sim.SetFaults(silent);
    EXPECT_TRUE(f.sim.Input(EncodeFrame(1, 1, "*340#")).isEmpty());
    EXPECT_TRUE(f.sim.Input("\rATI0\r").isEmpty());

    SimFaults close;
    close.closeAfter = f.sim.FramesSent() + 1;
    f.sim.SetFaults(close);
    EXPECT_EQ(f.ask(1, "*340#").size(), 1);
    EXPECT_TRUE(f.sim.LineClosed());
    EXPECT_TRUE(f.sim.Input(EncodeFrame(1, 1, "*340#")).isEmpty());
}

TEST(SimOptions, ParsesTheCommandLine)
{
    SimOptions o;
    QString error;
    ASSERT_TRUE(
        ParseOptions({"--link",    "/tmp/x",    "--baud",          "115200", "--password",      "",    "--ext-password",
                      "11=44",     "--no-echo", "--bad-crc-every", "3",      "--garbage-every", "4",   "--close-after",
                      "9",         "--silent",  "--mode",          "pabx",   "--refuse",        "400", "--no-status",
                      "--created", "0102271200"},
                     &o, &error))
        << error.toStdString();
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.baud, 115200);
    EXPECT_TRUE(o.password.isEmpty());
    EXPECT_EQ(o.extensionPasswords.value("11"), "44");
    EXPECT_FALSE(o.echo);
    EXPECT_EQ(o.faults.badCrcEvery, 3);
    EXPECT_EQ(o.faults.garbageEvery, 4);
    EXPECT_EQ(o.faults.closeAfter, 9);
    EXPECT_TRUE(o.faults.silent);
    EXPECT_TRUE(o.faults.noStatus);
    EXPECT_EQ(o.faults.refuseCode, "400");
    EXPECT_EQ(o.created, "0102271200");
    // Another exchange: its programming created another day.
    QString created;
    PabxSimulator other(o);
    other.WithStore([&](SimStore &store) { store.Value("920", {}, &created); });
    EXPECT_EQ(created, "0102271200");
    PabxSimulator usual{SimOptions()};
    usual.WithStore([&](SimStore &store) { store.Value("920", {}, &created); });
    EXPECT_EQ(created, "1403260930");

    SimOptions d;
    ASSERT_TRUE(ParseOptions({}, &d, &error));
    EXPECT_EQ(d.baud, 0) << "unpaced unless asked";
    EXPECT_EQ(d.password, "7482");

    for (const QStringList &bad : QList<QStringList>{{"--baud"},
                                                     {"--baud", "fast"},
                                                     {"--baud", "-5"},
                                                     {"--frobnicate"},
                                                     {"--ext-password", "=1"},
                                                     {"--mode", "modem"},
                                                     {"--link"},
                                                     {"--refuse"},
                                                     {"--refuse", ""},
                                                     {"--created", "1403"},
                                                     {"--created"}}) {
        SimOptions x;
        EXPECT_FALSE(ParseOptions(bad, &x, &error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// What the help shows as an example is what the options take.
TEST(SimOptions, EveryExampleOfTheHelpIsAccepted)
{
    static const QRegularExpression kExample(QStringLiteral("(?:e\\.g\\.|\\),)\\s+(--[a-z-]+) (\\S+?)(?=[\\s,)]|$)"));
    int examples = 0;
    for (const QRegularExpressionMatch &m : kExample.globalMatch(Usage())) {
        SimOptions o;
        QString error;
        EXPECT_TRUE(ParseOptions({m.captured(1), m.captured(2)}, &o, &error))
            << m.captured(0).toStdString() << ": " << error.toStdString();
        ++examples;
    }
    EXPECT_GE(examples, 10) << "the help's examples were not found";
}

// The program refuses a wrong value with the option, the value and what it takes,
// before it opens a terminal.
TEST(SimOptions, TheProgramRefusesAWrongValueAndSaysWhy)
{
    const QString script = testsupport::tempRoot() + "/bad.script";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# an extension's number for its device\n0 call 0:2:B3\n500 call 1:2:41\n");
    f.close();
    const struct {
        QStringList args;
        QString said;
    } cases[] = {
        {{"--call", "0:2:41"}, "--call \"0:2:41\": device A \"41\" is none of B1..BC (extensions 41..52)"},
        {{"--call", "1:3:B3:54"}, "device B \"54\" is none of"},
        {{"--call", "200:2:B3"}, "connection index \"200\" is not 0..127"},
        {{"--call", "0:two:B3"}, "connection kind \"two\" is not 0..255"},
        {{"--call", "0:4:51:FF:0:1FFFFFFFF"}, "bitmap \"1FFFFFFFF\" is not 8 hexadecimal digits"},
        {{"--call", "0:2:B3=06-123"}, "a number is 1 to 20 digits"},
        {{"--call"}, "--call needs INDEX:KIND:A"},
        {{"--record", "13:33:06123A:2"}, "number \"06123A\": only digits"},
        {{"--record", "13:300:0612:2"}, "party B \"300\" is no numbering-plan index 0..255 (11..22 extensions"},
        {{"--record", "13:33:0612:two"}, "call kind \"two\" is not 0..255 (1 incoming, 2 outgoing, 5 unanswered)"},
        {{"--record", "13:33:0612:2:75:yesterday"}, "start \"yesterday\" is not a count of seconds since 2000-01-01"},
        {{"--record", "13:33"}, "a call record is A:B:NUMBER:KIND"},
        {{"--baud", "fast"}, "--baud \"fast\": a rate 1..4000000 (0 unpaced), e.g. --baud 9600"},
        {{"--baud"}, "--baud needs a rate"},
        {{"--mode", "modem"}, "--mode \"modem\": pabx or ir"},
        {{"--ext-password", "41=1234"},
         "--ext-password \"41=1234\": IDX=PASSWORD with IDX the extension's numbering-plan index 11..22"},
        {{"--power", "4=1:1"}, "--power \"4=1:1\": N=VALUE:STATE"},
        {{"--close-after", "-1"}, "--close-after \"-1\": a count 0..1000000"},
        {{"--script", script}, "line 3: device A \"41\" is none of"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto &c : cases) {
        QProcess sim;
        sim.start(testsupport::binDir() + "/pabxsim", c.args);
        ASSERT_TRUE(sim.waitForFinished(testsupport::kUntilTheBound)) << c.args.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        EXPECT_EQ(sim.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.startsWith("pabxsim: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.said)) << c.args.join(' ').toStdString() << ": " << err.toStdString();
        EXPECT_LT(err.count('\n'), 4) << "the reason, not the whole help: " << err.toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << "no terminal opened";
    }
}
