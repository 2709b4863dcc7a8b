// The handheld's engine and infrared port against the substitute exchange over a
// pseudo-terminal. Ticks are driven by the test; after each tick the test waits
// until the line is quiet (every frame written was handled, every answer taken in),
// so the time-out counts ticks, never wall-clock time.
#include "handheld/AppTitle.h"
#include "handheld/IrdaPort.h"
#include "handheld/PabxImage.h"
#include "pabxsim/ir/IrExchange.h"
#include "platform/core/AppMessage.h"
#include "tests/handheld/IrLine.h"
#include "tests/handheld/MessageRecorder.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pp;
using pabxsim::ir::IrExchange;
using pabxsim::ir::IrFaults;
using pabxsim::ir::IrOptions;
using pabxsim::ir::IrStore;

namespace {

using Bytes = std::vector<uint8_t>;


// Turns the exchange's char data into uint8_t, so both sides of a comparison have the same type.
Bytes toBytes(const QByteArray &a)
{
    return Bytes(a.begin(), a.end());
}

// Sets up a full link for each test: a pseudo-terminal, the exchange on its master end, the engine
// with the image, and the port that works on the engine. The three recorders stand in for the
// windows and keep the messages the engine sends, which the tests count or search.
class HandheldLink : public ::testing::Test
{
protected:
    void SetUp() override { startExchange({}); }

    void startExchange(const IrOptions &options)
    {
        ASSERT_TRUE(pty.open());
        sim = std::make_unique<IrExchange>(pty.master, options);
        sim->start();
        // The engine needs its targets before the port starts, since the login result is reported
        // through them.
        engine.setTargets(&login, &session, &clock);
        engine.sessionPageCurrent = true;
        port = std::make_unique<CIrdaPort>(engine);
        testsupport::clearMessageBoxes();
    }

    // The order matters: the port goes first, then the exchange, and the pseudo-terminal both of
    // them use is closed last.
    void TearDown() override
    {
        port.reset();
        sim.reset();
        pty.close();
    }

    // CONNECT: open COM3, pack the password, start the threads, ask for the login.
    bool connect(const QString &password)
    {
        if (!port->Open(CIrdaPort::kHandheldPort))
            return false;
        // The login request is in place before the threads start, so they find it waiting.
        engine.StartLogin(password);
        port->StartThreads();
        return true;
    }

    LinkTicker ticker() { return {engine, *port, *sim}; }
    bool quiet() { return ticker().quiet(); }
    void step() { ticker().step(); }
    bool runUntil(const std::function<bool()> &pred, int maxTicks = 2000) { return ticker().runUntil(pred, maxTicks); }

    bool loggedIn() const { return login.count({WM_PP_LOGIN, 1, 0}) > 0; }
    // Compares with the count before connecting rather than asking for any login message. In a
    // test that connects twice, the first login's message would otherwise satisfy the second wait
    // at once.
    bool connectAndLogin(const QString &password = QStringLiteral("1234"))
    {
        const int before = login.count({WM_PP_LOGIN, 1, 0});
        return connect(password) && runUntil([&] { return login.count({WM_PP_LOGIN, 1, 0}) > before; });
    }
    // Searches everything recorded so far, so a test that waits for a code must clear session.got
    // if an earlier run may have left the same one.
    bool completed(int code) const
    {
        for (const auto &m : session.got) {
            if (m.message == WM_PP_STATUS && m.w == code)
                return true;
        }
        return false;
    }
    // Needs both signs, as the port closing and the box appearing are separate events.
    bool closedWithBox()
    {
        return !port->isOpen() && !testsupport::messageBoxes().isEmpty();
    }
    Bytes imageAt(int offset, int n) const { return Bytes(engine.image + offset, engine.image + offset + n); }
    std::vector<Recorder::Msg> statusOf(int message) const
    {
        std::vector<Recorder::Msg> out;
        for (const auto &m : session.got) {
            if (m.message == message)
                out.push_back(m);
        }
        return out;
    }

    IrPty pty;
    PabxImage engine;
    Recorder login, session, clock;
    std::unique_ptr<IrExchange> sim;
    std::unique_ptr<CIrdaPort> port;
};

// The present extensions arrive as a 16-bit mask, low byte first: 0x0A5F becomes 0x5F, 0x0A,
// followed by the lines and the doorphone kind.
TEST_F(HandheldLink, LoginReportsHardwareAndRelease)
{
    IrStore s = sim->store();
    s.extensionsPresent = 0x0A5F;
    s.linesPresent = 0x05;
    s.doorphoneKind = 4;
    s.release = QStringLiteral("0137");
    sim->setStore(s);
    ASSERT_TRUE(connectAndLogin());
    EXPECT_TRUE(sim->loggedIn());
    EXPECT_EQ(imageAt(22 + 6, 4), (Bytes{0x5F, 0x0A, 0x05, 4}));
    EXPECT_EQ(img::UnpackDigits(engine.image + img::kRelease, 4), QStringLiteral("0137"));
    EXPECT_EQ(engine.requestBits, 0u);
}

// Puts distinct values into the exchange's store, reads everything and compares each record with
// the image. The store keeps lines and extensions from index 0, but classes and lists under their
// own number.
TEST_F(HandheldLink, ReadsEveryBlock)
{
    IrStore s = sim->store();
    s.system[10] = char(0x2C);
    s.system[11] = 0x01;
    s.system.replace(34, 2, QByteArray("\x15\xF0", 2));
    s.lines[1][3] = char(0x71);
    s.extensions[4].replace(34, 9, "Reception");
    // Explicit lengths keep each replacement at the intended size. These three bytes are the
    // digits "12345", low nibble first.
    s.doorphone.replace(8, 3, QByteArray("\x21\x43\xF5", 3));
    s.classes[3][3] = 0x55;
    s.lists[7].replace(4 + 14 * 4, 2, QByteArray("\x60\x21", 2));
    s.lists[7][2] = 1;
    s.lists[10].replace(4 + 14 * 9, 13, QByteArray(13, 0x77)); // 26 digits
    s.lists[10][2] = 1;
    s.lists[10][3] = 1;
    sim->setStore(s);

    ASSERT_TRUE(connectAndLogin());
    // Drops what the login reported, so that only messages of this read are counted below.
    session.got.clear();
    ASSERT_TRUE(engine.StartRead(ReqBlocks));
    ASSERT_TRUE(runUntil([&] { return completed(kReadDone); }));

    int progress = 0;
    for (const auto &m : statusOf(WM_PP_STATUS))
        progress += (m.w >= 2 && m.w <= 7) ? 1 : 0;
    // One message per record: system, three lines, twelve extensions, doorphone, nine classes and
    // lists 1 to 11, 37 in all. List 0 is not transferred.
    EXPECT_EQ(progress, 1 + 3 + 12 + 1 + 9 + 11);
    EXPECT_EQ(statusOf(WM_PP_STATUS).back(), (Recorder::Msg{WM_PP_STATUS, kReadDone, 0}));
    // The done message is the single one besides progress, which rules out a reported failure or a
    // second end.
    EXPECT_EQ(int(statusOf(WM_PP_STATUS).size()), progress + 1);

    s = sim->store();
    EXPECT_EQ(imageAt(22, 80), toBytes(s.system));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(imageAt(img::lineOffset(n), 10), toBytes(s.lines[n - 1])) << "line " << n;
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(imageAt(img::extensionOffset(n), 50), toBytes(s.extensions[n - 1])) << "extension " << n;
    EXPECT_EQ(imageAt(732, 22), toBytes(s.doorphone));
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(imageAt(img::classOffset(k), 6), toBytes(s.classes[k])) << "class " << k;
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(imageAt(img::listOffset(n), 144), toBytes(s.lists[n])) << "list " << n;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(engine.image + img::extensionOffset(5) + 34), 9),
              QByteArray("Reception"));
    EXPECT_TRUE(port->isOpen());
}

// The mirror of the read test: edits the image after the login, writes everything and compares the
// exchange's store with it.
TEST_F(HandheldLink, WritesEveryBlock)
{
    ASSERT_TRUE(connectAndLogin());
    uint8_t *im = engine.image;
    std::memcpy(im + img::extensionOffset(3) + 34, "Magazzino", 9);
    // Entries 3 and 7 are filled with gaps between them, and the count is 2: it gives how many
    // numbers there are, not the last position used.
    img::PackDigits(QStringLiteral("0212345678"), im + img::listOffset(2) + 4 + 14 * 3, 13);
    img::PackDigits(QStringLiteral("335"), im + img::listOffset(2) + 4 + 14 * 7, 13);
    im[img::listOffset(2) + 2] = 2;
    img::PackDigits(QStringLiteral("39"), im + img::listOffset(8) + 4, 2);
    im[img::classOffset(2) + 3] = 0x4F;
    im[732 + 2] = 45;
    im[img::lineOffset(1) + 9] = 2;
    im[22 + 25] = 0x31;
    session.got.clear();
    ASSERT_TRUE(engine.StartWrite(ReqBlocks));
    ASSERT_TRUE(runUntil([&] { return completed(kWriteDone); }));

    const IrStore s = sim->store();
    EXPECT_EQ(toBytes(s.system), imageAt(22, 80));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(toBytes(s.lines[n - 1]), imageAt(img::lineOffset(n), 10)) << "line " << n;
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(toBytes(s.extensions[n - 1]), imageAt(img::extensionOffset(n), 50)) << "extension " << n;
    EXPECT_EQ(toBytes(s.doorphone), imageAt(732, 22));
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(toBytes(s.classes[k]), imageAt(img::classOffset(k), 6)) << "class " << k;
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(toBytes(s.lists[n]), imageAt(img::listOffset(n), 144)) << "list " << n;
    EXPECT_EQ(s.extensions[2].mid(34, 9), QByteArray("Magazzino"));
    // Codes from 0x100 up report failures, so a clean write has none.
    for (const auto &m : statusOf(WM_PP_STATUS))
        EXPECT_LT(m.w, 0x100);
}

TEST_F(HandheldLink, RetrySucceeds)
{
    ASSERT_TRUE(connectAndLogin());
    // One answer with a wrong SUM, limited to requests of type 0x04, which read the extensions.
    // The engine must ask again without the user noticing.
    IrFaults f;
    f.badSumAnswers = 1;
    f.onlyType = 0x04;
    sim->setFaults(f);
    // The login has already used requests, so the difference is what counts.
    const unsigned before = sim->requestsHandled();
    session.got.clear();
    ASSERT_TRUE(engine.StartRead(ReqExtensions));
    ASSERT_TRUE(runUntil([&] { return completed(kReadDone); }));
    EXPECT_EQ(sim->requestsHandled() - before, 13u); // twelve records, one of them twice
    for (const auto &m : statusOf(WM_PP_STATUS))
        EXPECT_LT(m.w, 0x100);
    EXPECT_TRUE(port->isOpen());
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

// One repeat is allowed: with two requests left unanswered the session ends. The engine reports
// the failure, closes the port, shows a single box and tells the login window.
TEST_F(HandheldLink, TwoFailuresDisconnect)
{
    ASSERT_TRUE(connectAndLogin());
    IrFaults f;
    f.silentRequests = 2;
    f.onlyType = 0x03;
    sim->setFaults(f);
    session.got.clear();
    ASSERT_TRUE(engine.StartRead(ReqLines));
    // The limit is in ticks. It has to leave room for two full time-outs.
    ASSERT_TRUE(runUntil([&] { return closedWithBox(); }, 400));
    EXPECT_EQ(session.count({WM_PP_STATUS, 0x100 + 0x83, 1}), 1);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Session Closed!"));
    EXPECT_EQ(testsupport::messageBoxes()[0].title, AppTitle());
    EXPECT_EQ(login.count({WM_PP_LINKCLOSED, 0, 0}), 1);
    EXPECT_FALSE(sim->loggedIn()); // the disconnect reached the exchange
}

// A refusal is an answer, so no time-out has to pass. It is also tried twice before the session
// closes, but with a box of its own that tells a data error from a silent line.
TEST_F(HandheldLink, RefusalReportsItsReason)
{
    ASSERT_TRUE(connectAndLogin());
    IrFaults f;
    f.refusals = 2;
    f.refusalReason = 2;
    f.onlyType = 'B';
    sim->setFaults(f);
    session.got.clear();
    ASSERT_TRUE(engine.StartWrite(ReqSystem));
    ASSERT_TRUE(runUntil([&] { return closedWithBox(); }, 100));
    EXPECT_EQ(session.count({WM_PP_STATUS, 0x100 + 0xB2, 0}), 1);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Data Error, Session Closed!!"));
    EXPECT_EQ(testsupport::messageBoxes()[0].title, QStringLiteral("PABX Error"));
}

// The password differs from the "1234" the other logins use. Both attempts are refused, and no
// successful login may be reported.
TEST_F(HandheldLink, WrongPasswordIsRefusedTwice)
{
    ASSERT_TRUE(connect(QStringLiteral("9999")));
    ASSERT_TRUE(runUntil([&] { return closedWithBox(); }, 100));
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(sim->requestsHandled(), 3u); // login, login again, disconnect
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Password Error, Session Closed!"));
}

TEST_F(HandheldLink, SilentExchangeEndsTheLogin)
{
    IrFaults f;
    // More than the login sends, so not one request gets an answer.
    f.silentRequests = 100;
    sim->setFaults(f);
    ASSERT_TRUE(connect(QStringLiteral("1234")));
    ASSERT_TRUE(runUntil([&] { return closedWithBox(); }, 400));
    // Unanswered requests count as handled too: two logins and the disconnect.
    EXPECT_EQ(sim->requestsHandled(), 3u);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Session Closed!"));
}

// Here the exchange ends the session unasked. The test then checks that ticks on the closed port
// do nothing and that the same port and engine can log in again.
TEST_F(HandheldLink, ExchangeClosesSessionAndConnectStartsAfresh)
{
    ASSERT_TRUE(connectAndLogin());
    sim->closeSession();
    // waitFor rather than runUntil: the close has to be noticed without a tick being driven.
    ASSERT_TRUE(testsupport::waitFor([&] { return closedWithBox(); }));
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Session Closed!"));
    // The message to the login window can come after the box, so it is waited for as well.
    ASSERT_TRUE(testsupport::waitFor([&] { return login.count({WM_PP_LOGIN, 0, 0}) == 1; }));
    testsupport::clearMessageBoxes();
    // Ticks of the closed port: nothing counted, built, written or said, and it stays closed.
    const uint32_t ticks = engine.elapsedTicks;
    const int keepAlive = engine.keepAliveTicks;
    const unsigned built = engine.framesBuilt, written = engine.framesWritten, handled = sim->requestsHandled();
    const size_t said = login.got.size() + session.got.size() + clock.got.size();
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(engine.elapsedTicks, ticks);
    EXPECT_EQ(engine.keepAliveTicks, keepAlive);
    EXPECT_EQ(engine.framesBuilt, built);
    EXPECT_EQ(engine.framesWritten, written);
    EXPECT_EQ(sim->requestsHandled(), handled);
    EXPECT_EQ(login.got.size() + session.got.size() + clock.got.size(), said);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    ASSERT_TRUE(connectAndLogin());
    EXPECT_TRUE(sim->loggedIn());
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

// Neither a port number beyond the list nor a listed device that is missing may open. A tick with
// a login pending must then build no frame.
TEST_F(HandheldLink, PortThatDoesNotExistStaysClosed)
{
    qputenv("VELDMARK_SERIAL_PORTS", "/nonexistent/ttyIR0");
    EXPECT_FALSE(port->Open(CIrdaPort::kHandheldPort)); // no third port in the list
    EXPECT_FALSE(port->Open(1));                        // listed, but not there
    EXPECT_FALSE(port->isOpen());
    engine.StartLogin(QStringLiteral("1234"));
    ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_EQ(engine.framesBuilt, 0u);
}

// Stops the exchange before its end of the pseudo-terminal is closed, so nothing is still using
// the descriptor. The port sees the line drop and shows another box than for a closed session.
TEST_F(HandheldLink, LineLostIsConnectionError)
{
    ASSERT_TRUE(connectAndLogin());
    sim->stop();
    pty.closeMaster();
    ASSERT_TRUE(testsupport::waitFor([&] { return closedWithBox(); }));
    EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("Connection Error"));
    EXPECT_EQ(testsupport::messageBoxes()[0].title, QStringLiteral("PABX Error"));
    EXPECT_TRUE(testsupport::waitFor([&] { return login.count({WM_PP_LINKCLOSED, 0, 0}) == 1; }));
}

// Runs the short requests one after another in a single session, each waiting until the one before
// is finished.
TEST_F(HandheldLink, ResetRelayClockAndKeepAlive)
{
    IrStore s = sim->store();
    // Cleared so that the reset has something visible to restore: the byte must be 7 again
    // afterwards.
    s.classes[4][2] = 0;
    sim->setStore(s);
    ASSERT_TRUE(connectAndLogin());

    EXPECT_FALSE(engine.StartReset(-1));
    ASSERT_TRUE(engine.StartReset(2));
    ASSERT_TRUE(runUntil([&] { return completed(kResetDone); }));
    EXPECT_EQ(sim->resets(), QList<int>{2});
    EXPECT_EQ(sim->store().classes[4][2], 7);

    ASSERT_TRUE(engine.StartRelayTest(4));
    // The mask alone shows that the request arrived; requestBits going to zero shows that the
    // engine has finished with it.
    ASSERT_TRUE(runUntil([&] { return sim->lastRelayMask() == 4 && engine.requestBits == 0; }));
    EXPECT_EQ(engine.image[2541], 1);

    ASSERT_TRUE(engine.StartClockRead());
    ASSERT_TRUE(runUntil([&] { return !clock.got.empty(); }));
    EXPECT_EQ(imageAt(2542, 8), toBytes(sim->store().clock));
    // Changes two clock bytes, so the comparison after the write cannot pass on the values read
    // just before.
    engine.image[2544] = 30;
    engine.image[2547] = 17;
    ASSERT_TRUE(engine.StartClockWrite());
    ASSERT_TRUE(runUntil([&] { return engine.requestBits == 0; }));
    EXPECT_EQ(toBytes(sim->store().clock), imageAt(2542, 8));

    const unsigned before = sim->requestsHandled();
    // Two ticks more than the idle period: enough for one keep-alive to go out and be answered,
    // and exactly one is expected.
    for (int t = 0; t < kKeepAliveTicks + 2; ++t)
        step();
    EXPECT_EQ(sim->requestsHandled(), before + 1);
    EXPECT_EQ(engine.requestBits, 0u);
    EXPECT_TRUE(port->isOpen());
}

// Runs the same link with the exchange paced at 9600 baud and with another password.
class HandheldPacedLink : public HandheldLink
{
protected:
    void SetUp() override
    {
        IrOptions o;
        o.baud = 9600;
        o.password = QStringLiteral("4321");
        // Replaces the base SetUp instead of extending it, as that would start an exchange with
        // default options. A failed ASSERT inside startExchange only leaves that function, so the
        // wrapper is needed to stop here as well.
        ASSERT_NO_FATAL_FAILURE(startExchange(o));
    }
};

TEST_F(HandheldPacedLink, LoginAndReadAtLineRate)
{
    ASSERT_TRUE(connectAndLogin(QStringLiteral("4321")));
    // Request bits can be combined; one done message closes the whole read.
    ASSERT_TRUE(engine.StartRead(ReqSystem | ReqDoorphone));
    ASSERT_TRUE(runUntil([&] { return completed(kReadDone); }));
    EXPECT_EQ(imageAt(22, 80), toBytes(sim->store().system));
}

} // namespace
