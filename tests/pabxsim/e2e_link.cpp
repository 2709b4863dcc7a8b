// The server's link and the substitute exchange over a real pseudo-terminal: identify,
// switch to framed mode, log in, read and write codes, and survive line faults.
#include "pabxsim/SimRunner.h"
#include "server/PabxLink.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct Owner : CPabxLinkOwner
{
    QList<QByteArray> units;
    void OnLinkData(const unsigned char *bytes, int count) override
    {
        // The bytes are copied here, so a stored unit does not depend on the link's buffer after
        // the call.
        units.append(QByteArray(reinterpret_cast<const char *>(bytes), count));
    }
    void OnModemLine(int, int) override {}
};

class LinkToSim : public ::testing::Test
{
protected:
    // The order matters: the terminal's path is asked for only once the simulator has started, and
    // the variable must name it before the link is configured and started.
    void start(const pabxsim::SimOptions &options = {})
    {
        sim = std::make_unique<pabxsim::SimRunner>(options);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("VELDMARK_SERIAL_PORTS", sim->SlavePath().toLocal8Bit());
        link.SetOwner(&owner);
        ASSERT_TRUE(link.Configure(1, 115200, 'N', 8, 1, 1));
        ASSERT_TRUE(link.Start());
    }
    // Runs even when start() failed halfway, so sim may be null. The link stops first, while the
    // other end of its line still exists.
    void TearDown() override
    {
        link.Stop();
        if (sim)
            sim->Stop();
    }
    // Waits for the next unit the link hands over.
    QByteArray next()
    {
        // On a timeout taken stays put and a placeholder goes back to the caller, so a missing
        // unit fails a comparison instead of reading past the list.
        if (!testsupport::waitFor([&] { return owner.units.size() > taken; }))
            return "<nothing>";
        return owner.units.at(taken++);
    }
    void enterFramedMode()
    {
        link.SetMode(CPabxLink::RX_TEXT);
        link.SendRaw(QByteArray("\rATI0\r"));
        ASSERT_TRUE(next().contains("4850"));
        link.SendRaw(QByteArray("\rATD CONFIG\r"));
        ASSERT_TRUE(next().startsWith("OK"));
        // Framed reception starts only after the OK, which still comes as plain text.
        link.SetMode(CPabxLink::RX_FRAMED);
    }
    // Sends 0x01, the id and the text, and strips the same two bytes from the reply: for id 3 and
    // *340# a reply of 01 03 *340*1# comes back as *340*1#.
    QByteArray ask(unsigned char id, const QByteArray &text)
    {
        link.SendFrame(QByteArray(1, '\x01') + char(id) + text);
        const QByteArray reply = next();
        if (reply.size() < 2 || reply[0] != '\x01' || reply[1] != char(id))
            return "<bad frame " + reply.toHex() + ">";
        return reply.mid(2);
    }

    std::unique_ptr<pabxsim::SimRunner> sim;
    // Declared before link and so destroyed after it: link was given a pointer to owner.
    Owner owner;
    CPabxLink link;
    qsizetype taken = 0;
};

} // namespace

TEST_F(LinkToSim, IdentifyFramedModeLoginReadAndWrite)
{
    start();
    ASSERT_NO_FATAL_FAILURE(enterFramedMode());
    EXPECT_EQ(ask(3, "*340#"), "*NO PASSWORD#");
    EXPECT_EQ(ask(3, "*PWDP*7482#"), "*PRIMARY#");
    EXPECT_EQ(ask(3, "*340#"), "*340*1#");
    EXPECT_EQ(ask(3, "*351#"), "*351*00#");
    EXPECT_EQ(ask(3, "*400*011#"), "*400*011*8888#");
    EXPECT_EQ(ask(3, "*340*0#"), "*340*0#");
    EXPECT_EQ(ask(3, "*541*A21CB3#"), "*541*A21CB3#");
    EXPECT_EQ(ask(3, "*340#"), "*340*0#");
    EXPECT_EQ(ask(3, "*541#"), "*541*A21CB3#");
    // Payload bytes that need escaping cross both codecs intact.
    EXPECT_EQ(ask(0x7E, "*PWDP*7482#"), "*PRIMARY#");
    EXPECT_EQ(ask(0x7D, "*PWDP*\x7E\x7D#"), "*ER*02#");
    EXPECT_EQ(ask(3, "*777#"), "*ER*01#");
    link.SendFrame(QByteArray("\x01\x03*EXIT#"));
    // Nothing waits for an answer to *EXIT#, so one would turn up here and fail the check.
    EXPECT_EQ(ask(3, "*340#"), "*NO PASSWORD#");
    QString stored;
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value("541", QString(), &stored); });
    EXPECT_EQ(stored, "A21CB3");
}

TEST_F(LinkToSim, BadCrcAndGarbageAreDroppedAndTheLinkGoesOn)
{
    pabxsim::SimOptions o;
    o.faults.badCrcEvery = 2;
    o.faults.garbageEvery = 3;
    start(o);
    ASSERT_NO_FATAL_FAILURE(enterFramedMode());
    // Frames 1, 3 and 5 arrive (3 behind garbage); 2 and 4 fail their CRC.
    link.SendFrame(QByteArray("\x01\x09*PWDP*7482#"));
    // SendFrame and not ask(), which would wait in vain for the answers to frames 2 and 4.
    for (int i = 0; i < 4; ++i)
        link.SendFrame(QByteArray("\x01\x09*340#"));
    EXPECT_EQ(next(), QByteArray("\x01\x09*PRIMARY#"));
    EXPECT_EQ(next(), QByteArray("\x01\x09*340*1#"));
    EXPECT_EQ(next(), QByteArray("\x01\x09*340*1#"));
    // Frame 6 fails its CRC too, frame 7 arrives: the next unit is its answer.
    link.SendFrame(QByteArray("\x01\x09*351#"));
    link.SendFrame(QByteArray("\x01\x09*340#"));
    EXPECT_EQ(next(), QByteArray("\x01\x09*340*1#")) << "the corrupted frames never reach the owner";
    // One login, four reads and two more make 7: corrupted frames count as sent.
    EXPECT_EQ(sim->Simulator().FramesSent(), 7);
}

TEST_F(LinkToSim, SilentExchangeAnswersNothing)
{
    pabxsim::SimOptions o;
    o.faults.silent = true;
    start(o);
    link.SetMode(CPabxLink::RX_TEXT);
    link.SendRaw(QByteArray("\rATI0\r"));
    // Waiting for a withheld answer proves that the question arrived; otherwise the empty list
    // below would prove nothing.
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->Simulator().AnswersWithheld() > 0; }));
    EXPECT_EQ(sim->BytesOut(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.units.isEmpty());
}
