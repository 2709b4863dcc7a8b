// The protocol engine on a link stand-in: order of service, frame building, answer
// handling, retries, time-out and keep-alive, driven tick by tick.
#include "handheld/PabxImage.h"
#include "pabxsim/ir/IrExchange.h"
#include "platform/core/AppMessage.h"
#include "tests/handheld/MessageRecorder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace pp;

namespace {

using Bytes = std::vector<uint8_t>;

// Plays the infrared line without threads: txReady is constantly true and signalTransmit decodes
// the frame at once, so a test finds the payload in sent as soon as OnLinkTimer returns.
struct FakeLink : IrLink {
    PabxImage *engine = nullptr;
    std::vector<Bytes> sent; // payloads
    bool open = true;
    int closedByPabx = 0;
    bool isOpen() const override { return open; }
    bool txReady() const override { return true; }
    // Runs inside the engine's tick. Sending the bytes back through the deframer checks framing
    // and checksum of whatever a test makes the engine send.
    void signalTransmit() override
    {
        ir::Deframer d;
        uint8_t buf[ir::kBufferSize];
        int count = 0;
        for (int i = 0; i < engine->txLength; ++i) {
            if (d.feed(engine->txBuffer[i], buf, count) == ir::Deframer::Frame) {
                EXPECT_TRUE(ir::VerifyFrame(buf, count));
                // buf[1] is the payload length and the payload starts at buf[2], so header and
                // checksum stay out of the comparisons.
                sent.emplace_back(buf + 2, buf + 2 + buf[1]);
                count = 0;
            }
        }
        // Marks the transmit buffer as taken; the transmit side has to do this, as no writer
        // thread runs here.
        engine->txLength = 0;
    }
    // Counts the call but leaves open as it is, so a test can tell one close from several.
    void closeFromPabx() override { ++closedByPabx; }
};


// Drives one engine on the test's own thread: tickSent advances the link timer and returns what
// went out, answer puts the reply in. The recorders stand for the three pages, so a message sent
// to the wrong page shows up.
class HandheldEngine : public ::testing::Test
{
protected:
    HandheldEngine()
    {
        link.engine = &engine;
        engine.setLink(&link);
        engine.setTargets(&login, &session, &clock);
    }
    // Hands the exchange's answer (encoded by the exchange side) to the engine.
    void answer(const Bytes &payload, bool badSum = false)
    {
        // Encoding with the exchange's code instead of the engine's makes the two sides' framing
        // check each other.
        QByteArray wire = pabxsim::ir::IrExchange::encode(
            QByteArray(reinterpret_cast<const char *>(payload.data()), qsizetype(payload.size())));
        // One flipped bit in the last byte still leaves a complete frame for the deframer, so it
        // is OnFrameReceived that has to notice the damage.
        if (badSum)
            wire[wire.size() - 1] = char(uint8_t(wire.back()) ^ 0x40);
        ir::Deframer d;
        for (char c : wire) {
            // Fills the engine's own receive buffer because OnFrameReceived takes no arguments and
            // reads the frame there. The count must return to 0 afterwards, or the next frame
            // would be appended to this one.
            if (d.feed(uint8_t(c), engine.rxBuffer, engine.rxCount) == ir::Deframer::Frame) {
                engine.OnFrameReceived();
                engine.rxCount = 0;
            }
        }
    }
    // Comparing sizes keeps an earlier frame from being taken for this tick's; a tick that sends
    // nothing gives an empty payload.
    Bytes tickSent()
    {
        const size_t before = link.sent.size();
        engine.OnLinkTimer();
        return link.sent.size() > before ? link.sent.back() : Bytes{};
    }
    Bytes imageAt(int offset, int n) const { return Bytes(engine.image + offset, engine.image + offset + n); }

    PabxImage engine;
    FakeLink link;
    Recorder login, session, clock;
};

// Every request bit set at once is served in the fixed order.
TEST_F(HandheldEngine, OrderOfService)
{
    engine.recordCounters[1] = 1;
    engine.recordCounters[2] = 1;
    engine.recordCounters[4] = 1;
    engine.recordCounters[5] = 2;
    // Has to come before the assignment below, which replaces the whole word of request bits and
    // names ReqRelayTest again.
    engine.StartRelayTest(4);
    engine.requestBits = ReqBlocks | ReqRelayTest | ReqDateTime | ReqKeepAlive | ReqReset;
    const struct {
        uint8_t sent;
        int record;
        Bytes reply;
    } order[] = {
        {'B', 0, {0xB2, 0}}, {'C', 3, {0xB3, 3}}, {'D', 12, {0xB4, 12}}, {'E', 0, {0xB5, 0}},
        {'F', 8, {0xB6, 8}}, {'G', 11, {0xB7, 11}}, {0x08, 0, {0x88, 0, 4, 1}}, {'I', 0, {0xB9, 0}},
        {'1', 1, {0xD1, 1}}, {'R', 0, {0xD2, 0}},
    };
    // Each request needs its reply before the next tick, as the engine sends nothing new while it
    // waits. A block write is answered by its letter plus 0x70 ('B' is 0x42, answered by 0xB2),
    // the relay test by its code plus 0x80 (0x08, answered by 0x88).
    for (const auto &o : order) {
        SCOPED_TRACE(o.sent);
        const Bytes p = tickSent();
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p[0], o.sent);
        EXPECT_EQ(p[1], o.record);
        answer(o.reply);
    }
    EXPECT_EQ(engine.requestBits & ReqAll, 0u);
    EXPECT_TRUE(tickSent().empty());
    EXPECT_EQ(engine.image[2541], 1); // relay answer byte

    // Bits that compete for the same tick, of which the first frame shows the winner. ReqRead in
    // the third case turns the clock request into its read form, 0x09 instead of 'I', and it still
    // goes ahead of the login.
    const struct {
        uint32_t bits;
        uint8_t first;
    } pairs[] = {
        {ReqLogin | ReqDisconnect | ReqKeepAlive | ReqReset, 0x01},
        {ReqDisconnect | ReqKeepAlive | ReqReset, 'A'},
        {ReqDateTime | ReqLogin | ReqRead, 0x09},
        {ReqRelayTest | ReqDateTime, 0x08},
        {ReqKeepAlive | ReqReset, '1'},
    };
    for (const auto &c : pairs) {
        PabxImage e;
        FakeLink l;
        l.engine = &e;
        e.setLink(&l);
        e.requestBits = c.bits;
        e.OnLinkTimer();
        ASSERT_EQ(l.sent.size(), 1u);
        EXPECT_EQ(l.sent[0][0], c.first) << std::hex << c.bits;
    }
}

TEST_F(HandheldEngine, WriteFramesCarryTheImage)
{
    // Terminators are forced to 0 before the write.
    engine.image[22 + 51] = 0x99;
    // Byte 33 of extension 5: extensions start at 132 and take 50 bytes each, so twelve of them
    // end at 732, where the doorphone record begins.
    engine.image[132 + 50 * 4 + 33] = 0x99;
    engine.image[732 + 21] = 0x99;
    ASSERT_TRUE(engine.StartWrite(ReqSystem | ReqExtensions | ReqDoorphone));
    Bytes p = tickSent();
    ASSERT_EQ(p.size(), 80u);
    // The image is read after the tick, so equality also shows that the terminator was cleared in
    // the image itself and not just in the frame.
    EXPECT_EQ(p, imageAt(22, 80));
    EXPECT_EQ(p[51], 0);
    answer({0xB2, 0});
    for (int rec = 1; rec <= 12; ++rec) {
        p = tickSent();
        ASSERT_EQ(p.size(), 50u);
        EXPECT_EQ(p[1], rec);
        EXPECT_EQ(p, imageAt(132 + 50 * (rec - 1), 50));
        answer({0xB4, uint8_t(rec)});
    }
    EXPECT_EQ(engine.image[132 + 50 * 4 + 33], 0);
    p = tickSent();
    ASSERT_EQ(p.size(), 22u);
    EXPECT_EQ(p[21], 0);
    answer({0xB5, 0});
    // One completion for the whole batch, after its last block. The list can be compared exactly
    // because sessionPageCurrent is not set here, so no activity notices are mixed in.
    EXPECT_EQ(session.take(), (std::vector<Recorder::Msg>{{WM_PP_STATUS, kWriteDone, 0}}));
}

TEST_F(HandheldEngine, ListsGoOutCompressed)
{
    // A list record is a 4-byte header and ten slots of 14 bytes. Digits are packed low nibble
    // first and padded with F, so "123" becomes 0x21 0xF3.
    img::PackDigits(QStringLiteral("123"), engine.image + img::listOffset(1) + 4, 13);
    engine.image[img::listOffset(1) + 2] = 1;
    engine.image[img::listOffset(1) + 3] = 1;
    // Bytes 18 to 143 are slots 1 to 9; filled with 0xFF they count as empty and shrink to a
    // single terminator each in the frame.
    std::fill(engine.image + img::listOffset(1) + 18, engine.image + img::listOffset(1) + 144, 0xFF);
    // A prefix list holding more than four digits still sends two bytes a number.
    img::PackDigits(QStringLiteral("123456"), engine.image + img::listOffset(6) + 4, 13);
    // The longest number, 26 digits in 13 bytes, in the last slot of list 2.
    img::PackDigits(QStringLiteral("12345678901234567890123456"), engine.image + img::listOffset(2) + 4 + 14 * 9, 13);
    engine.image[img::listOffset(2) + 4 + 14 * 9 + 13] = 0x00; // a stray byte behind 13 is never sent

    ASSERT_TRUE(engine.StartWrite(ReqLists));
    std::vector<Bytes> lists;
    for (int n = 1; n <= 11; ++n) {
        const Bytes p = tickSent();
        ASSERT_FALSE(p.empty());
        ASSERT_EQ(p[1], n);
        lists.push_back(p);
        answer({0xB7, uint8_t(n)});
    }
    EXPECT_TRUE(tickSent().empty()); // list 0 is never written
    Bytes list1 = {'G', 1, 1, 1, 0x21, 0xF3, 0xFF};
    list1.insert(list1.end(), 9, 0xFF);
    EXPECT_EQ(lists[0], list1); // LEN 4 + 2 + 10 = 16
    Bytes list6 = {'G', 6, 0, 0, 0x21, 0x43, 0xFF};
    list6.insert(list6.end(), 9, 0xFF);
    EXPECT_EQ(lists[5], list6);
    ASSERT_EQ(lists[1].size(), 4u + 13u + 10u);
    // The header takes 4 bytes and the nine empty slots one each, so slot 9 starts at 13 and its
    // last byte is at 25. It holds digits "56", low nibble first: 0x65.
    EXPECT_EQ(lists[1][4 + 9 + 12], 0x65);
    EXPECT_EQ(lists[1].back(), 0xFF);
}

TEST_F(HandheldEngine, ListAnswerRebuildsTheRecord)
{
    ASSERT_TRUE(engine.StartRead(ReqLists));
    ASSERT_EQ(tickSent(), (Bytes{0x07, 1}));
    // The compressed form in reverse: "123" with its terminator, a lone 0xFF for empty slot 1,
    // "9999" with its terminator, then seven more empty slots to make ten.
    Bytes reply = {0x87, 1, 2, 1, 0x21, 0xF3, 0xFF, 0xFF, 0x99, 0x99, 0xFF};
    reply.insert(reply.end(), 7, 0xFF);
    answer(reply);
    const int r = img::listOffset(1);
    // The answer code 0x87 is stored as 'G', so the record in the image is ready to be written
    // back as it stands.
    EXPECT_EQ(imageAt(r, 4), (Bytes{'G', 1, 2, 1}));
    EXPECT_EQ(img::UnpackDigits(engine.image + r + 4, 26), QStringLiteral("123"));
    EXPECT_EQ(imageAt(r + 4 + 14, 14), Bytes(14, 0xFF)); // slot 1 empty
    EXPECT_EQ(img::UnpackDigits(engine.image + r + 4 + 28, 26), QStringLiteral("9999"));
    EXPECT_EQ(imageAt(r + 4 + 42, 98), Bytes(98, 0xFF));
    EXPECT_EQ(tickSent(), (Bytes{0x07, 2}));
}

// An answer naming a record outside its block, or too short for its record, is
// refused as a failed frame and never stored.
TEST_F(HandheldEngine, AnswersOutsideTheImageAreRefused)
{
    // Valid numbers run from 1 to 3 for lines, 1 to 12 for extensions and 0 to 8 for classes; the
    // cases step just past them. The list cut short ends inside its second number, with no
    // terminator and eight slots absent.
    const struct {
        const char *name;
        uint32_t block;
        Bytes reply;
    } cases[] = {
        {"line 0", ReqLines, [] { Bytes b(10, 0x5A); b[0] = 0x83; b[1] = 0; return b; }()},
        {"line 4", ReqLines, [] { Bytes b(10, 0x5A); b[0] = 0x83; b[1] = 4; return b; }()},
        {"extension 13", ReqExtensions, [] { Bytes b(50, 0x5A); b[0] = 0x84; b[1] = 13; return b; }()},
        {"extension 200", ReqExtensions, [] { Bytes b(50, 0x5A); b[0] = 0x84; b[1] = 200; return b; }()},
        {"class 9", ReqClasses, [] { Bytes b(6, 0x5A); b[0] = 0x86; b[1] = 9; return b; }()},
        {"list 12", ReqLists, [] { Bytes b(14, 0xFF); b[0] = 0x87; b[1] = 12; return b; }()},
        {"short system", ReqSystem, [] { Bytes b(20, 0x5A); b[0] = 0x82; return b; }()},
        {"short extension", ReqExtensions, [] { Bytes b(20, 0x5A); b[0] = 0x84; b[1] = 1; return b; }()},
        {"list cut short", ReqLists, Bytes{0x87, 1, 3, 0, 0x21, 0xFF, 0x43}},
        {"login answer short", ReqLogin, Bytes{0x81, 1, 0xFF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PabxImage e;
        FakeLink l;
        l.engine = &e;
        e.setLink(&l);
        if (c.block == ReqLogin)
            e.StartLogin(QStringLiteral("1234"));
        else
            e.StartRead(c.block);
        // Armed by hand so that the drop to 0 below proves the refusal used up the retry.
        e.retryArmed = 1;
        e.OnLinkTimer();
        ASSERT_EQ(l.sent.size(), 1u);
        // Taken after the request went out, so whatever starting it changed in the image is not
        // blamed on the answer.
        const Bytes before(e.image, e.image + img::kImageSize);
        QByteArray wire = pabxsim::ir::IrExchange::encode(
            QByteArray(reinterpret_cast<const char *>(c.reply.data()), qsizetype(c.reply.size())));
        ir::Deframer d;
        for (char ch : wire) {
            if (d.feed(uint8_t(ch), e.rxBuffer, e.rxCount) == ir::Deframer::Frame) {
                e.OnFrameReceived();
                e.rxCount = 0;
            }
        }
        EXPECT_EQ(Bytes(e.image, e.image + img::kImageSize), before);
        EXPECT_EQ(e.retryArmed, 0);          // counted as a failure
        EXPECT_EQ(e.linkState, LinkIdle);    // the same request goes again
        e.OnLinkTimer();
        ASSERT_EQ(l.sent.size(), 2u);
        EXPECT_EQ(l.sent[1], l.sent[0]);
    }
}

// Follows a login nobody answers: 150 quiet ticks, the time-out on tick 151, one retry, a second
// time-out, then a disconnect in place of the login.
TEST_F(HandheldEngine, SilenceRetriesOnceThenDisconnects)
{
    engine.sessionPageCurrent = true;
    engine.StartLogin(QStringLiteral("4850"));
    // The code is packed high digit first, "4850" as 0x48 0x50, unlike the numbers in the lists.
    EXPECT_EQ(tickSent(), (Bytes{0x01, 0x01, 0x00, 0x00, 0x48, 0x50}));
    for (int t = 0; t < kAnswerTimeoutTicks; ++t)
        ASSERT_TRUE(tickSent().empty());
    EXPECT_EQ(engine.linkState, LinkWaiting);
    EXPECT_TRUE(tickSent().empty()); // tick 151: the time-out
    EXPECT_TRUE(engine.discardPartialFrame);
    EXPECT_EQ(engine.linkState, LinkIdle);
    const Bytes retry = tickSent();
    ASSERT_FALSE(retry.empty());
    EXPECT_EQ(retry[0], 0x01); // the retry
    // One tick more than the loop above, so this one includes the time-out itself. It sends
    // nothing; the disconnect goes out on the following tick.
    for (int t = 0; t <= kAnswerTimeoutTicks; ++t)
        ASSERT_TRUE(tickSent().empty());
    EXPECT_EQ(engine.requestBits, ReqDisconnect);
    EXPECT_EQ(tickSent(), (Bytes{'A', 0x01}));
    EXPECT_EQ(engine.linkState, LinkDisconnectSent);
    const auto msgs = session.take();
    // Errors are 0x100 plus the answer code that was expected, here 0x81. A count of one means the
    // first time-out, which is still retried, reports nothing.
    const Recorder::Msg failure{WM_PP_STATUS, 0x100 + 0x81, 1}; // record byte of the login
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), failure), 1);
}

TEST_F(HandheldEngine, RetrySucceedsAndBatchGoesOn)
{
    engine.sessionPageCurrent = true;
    ASSERT_TRUE(engine.StartRead(ReqLines));
    EXPECT_EQ(tickSent(), (Bytes{0x03, 1}));
    answer({0x83, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(tickSent(), (Bytes{0x03, 2}));
    answer({0x83, 2, 1, 2, 3, 4, 5, 6, 7, 8}, /*badSum=*/true);
    EXPECT_EQ(engine.retryArmed, 0);
    EXPECT_EQ(imageAt(img::lineOffset(2) + 2, 2), (Bytes{0x01, 0})); // nothing stored
    EXPECT_EQ(tickSent(), (Bytes{0x03, 2}));
    answer({0x83, 2, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(engine.retryArmed, 1);
    EXPECT_EQ(tickSent(), (Bytes{0x03, 3}));
    answer({0xBE, 2}); // a refusal is a failure like any other, retried
    EXPECT_EQ(tickSent(), (Bytes{0x03, 3}));
    answer({0x83, 3, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(imageAt(img::lineOffset(2), 10), (Bytes{'C', 2, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(engine.requestBits & ReqAll, 0u);
    const auto msgs = session.take();
    const Recorder::Msg done{WM_PP_STATUS, kReadDone, 0};
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), done), 1);
    for (const auto &m : msgs)
        EXPECT_LT(m.w, 0x100) << "no error reported";
}

// The activity pictures follow the frame: built, written, answered. An answer that
// overtakes the transmit thread's write notice leaves no "waiting" behind it.
TEST_F(HandheldEngine, ActivityNoticesStayInOrder)
{
    engine.sessionPageCurrent = true;
    // Draining the recorder on each call limits the result to the notices since the previous call.
    auto activity = [&] {
        std::vector<qintptr> out;
        for (const auto &m : session.take()) {
            if (m.message == WM_PP_ACTIVITY)
                out.push_back(m.w);
        }
        return out;
    };
    ASSERT_TRUE(engine.StartRead(ReqLines));
    tickSent();
    // FakeLink never reports a write, so the test plays the transmit thread and decides whether
    // the notice comes before or after the answer.
    engine.OnFrameWritten();
    answer({0x83, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(activity(), (std::vector<qintptr>{0, 1, 2}));
    tickSent();
    answer({0x83, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    engine.OnFrameWritten(); // late
    EXPECT_EQ(activity(), (std::vector<qintptr>{0, 2}));
}

TEST_F(HandheldEngine, AnswerForAnotherRecordEndsAsTimeOut)
{
    ASSERT_TRUE(engine.StartRead(ReqClasses));
    EXPECT_EQ(tickSent(), (Bytes{0x06, 0}));
    answer({0x86, 5, 1, 2, 3, 4}); // stored, but not the record asked for
    EXPECT_EQ(imageAt(img::classOffset(5), 6), (Bytes{'F', 5, 1, 2, 3, 4}));
    // Nine classes are still owed, so record 0 remains the one asked for. The stray answer does
    // not end the wait, and the answer time-out goes on applying.
    EXPECT_EQ(engine.recordCounters[4], 9);
    EXPECT_EQ(engine.linkState, LinkWaiting);
}

// A good frame nobody asked for is stored but starts no request, while a damaged one uses up the
// retry even on an idle link.
TEST_F(HandheldEngine, IdleFramesTouchOnlyTheImage)
{
    Bytes sys(80, 0x33);
    sys[0] = 0x82;
    answer(sys);
    EXPECT_EQ(engine.image[22 + 40], 0x33);
    EXPECT_EQ(engine.requestBits, 0u);
    EXPECT_EQ(engine.linkState, LinkIdle);
    engine.retryArmed = 1;
    answer({0xD1, 1}, /*badSum=*/true);
    EXPECT_EQ(engine.retryArmed, 0);
}

TEST_F(HandheldEngine, KeepAliveEveryFiveHundredTicksAfterTheBatch)
{
    engine.StartLogin(QStringLiteral("1234"));
    tickSent();
    // Bytes 2 to 5 land in the system record at 28, and the next two are the release, low nibble
    // first: 0x10 0x02 reads "0120".
    answer({0x81, 1, 0xFF, 0x0F, 0x07, 2, 0x10, 0x02, 0, 0});
    EXPECT_EQ(login.take(), (std::vector<Recorder::Msg>{{WM_PP_LOGIN, 1, 0}}));
    EXPECT_EQ(imageAt(22 + 6, 4), (Bytes{0xFF, 0x0F, 0x07, 2}));
    EXPECT_EQ(img::UnpackDigits(engine.image + img::kRelease, 4), QStringLiteral("0120"));
    // The extra tick is the one that raises the keep-alive bit; it sends nothing itself, so the
    // frame would leave on the next tick.
    for (int t = 0; t < kKeepAliveTicks + 1; ++t)
        ASSERT_TRUE(tickSent().empty()) << t;
    EXPECT_EQ(engine.requestBits, ReqKeepAlive);
    // A batch started now goes first; the keep-alive waits behind it.
    ASSERT_TRUE(engine.StartWrite(ReqDoorphone));
    EXPECT_EQ(tickSent()[0], 'E');
    answer({0xB5, 0});
    EXPECT_EQ(tickSent(), (Bytes{'1', 0x01}));
    answer({0xD1, 1});
    EXPECT_EQ(engine.requestBits, 0u);
}

TEST_F(HandheldEngine, CallersAndTheirChecks)
{
    EXPECT_FALSE(engine.StartReset(-1)); // nothing chosen in the list
    EXPECT_FALSE(engine.StartReset(6));
    EXPECT_EQ(engine.requestBits, 0u);
    EXPECT_TRUE(tickSent().empty());

    EXPECT_FALSE(engine.StartRead(0)); // no block: only the read mark
    EXPECT_EQ(engine.requestBits, ReqRead);
    EXPECT_TRUE(tickSent().empty());

    // A pending keep-alive does not make the engine busy, otherwise a page would be refused now
    // and then for no visible reason.
    engine.requestBits = ReqKeepAlive;
    EXPECT_FALSE(engine.isBusy());
    ASSERT_TRUE(engine.StartReset(3));
    EXPECT_FALSE(engine.StartRead(ReqSystem)); // busy
    // Keep-alive goes ahead of reset when both bits are set, so 'R' coming first shows that
    // StartReset drops the pending keep-alive. StartWrite, by contrast, keeps it.
    EXPECT_EQ(tickSent(), (Bytes{'R', 3}));
    answer({0xD2, 3});
    EXPECT_EQ(session.take(), (std::vector<Recorder::Msg>{{WM_PP_STATUS, kResetDone, 0}}));

    EXPECT_FALSE(engine.StartRelayTest(0));
    EXPECT_EQ(engine.requestBits, 0u);

    engine.image[2544] = 24;
    ASSERT_TRUE(engine.StartClockWrite());
    EXPECT_EQ(tickSent(), imageAt(2542, 8));
    answer({0xB9, 0});
    ASSERT_TRUE(engine.StartClockRead());
    EXPECT_EQ(tickSent(), (Bytes{0x09, 0}));
    answer({0x89, 7, 25, 12, 31, 23, 59, 8});
    // As with the other blocks, the answer code is replaced by the write letter: 0x89 is stored as
    // 'I'.
    EXPECT_EQ(imageAt(2542, 8), (Bytes{'I', 7, 25, 12, 31, 23, 59, 8}));
    // The clock write and the clock read together leave a single notice here.
    EXPECT_EQ(clock.take(), (std::vector<Recorder::Msg>{{WM_PP_CLOCK, 0, 0}}));
    EXPECT_TRUE(session.take().empty()); // no completion for relay or clock
}

TEST_F(HandheldEngine, SessionClosedByPabx)
{
    // Arrives with no request under way: the exchange may end the session unasked, and the engine
    // must pass that on to the link.
    answer({0xB1, 0});
    EXPECT_EQ(link.closedByPabx, 1);
}

// Pages set bits on the UI thread while the receive thread clears finished ones:
// neither may lose the other's update.
TEST(HandheldEngineBits, UpdatesAreNotLost)
{
    PabxImage engine;
    std::atomic<int> lost{0};
    // Each thread owns one bit and looks at it right after each change. Were the update a plain
    // read, modify and write, the other thread could store an old word in between and undo it.
    auto worker = [&](uint32_t bit) {
        for (int i = 0; i < 200000; ++i) {
            engine.setRequestBits(bit);
            if (!(engine.requestBits & bit))
                ++lost;
            engine.clearRequestBits(bit);
            if (engine.requestBits & bit)
                ++lost;
        }
    };
    {
        // The jthreads join at the closing brace, so both workers are done before the counter and
        // the final bits are read.
        std::jthread a(worker, ReqSystem), b(worker, ReqKeepAlive);
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(engine.requestBits, 0u);
}

} // namespace
