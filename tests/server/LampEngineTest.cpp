/*
 * Drives CLampEngine from outside: connection answers go in, and question frames, timers and
 * status records come out through a fake host that only records them. The rule table and the dump
 * tests fill the engine's connection table directly and read back the dump: a begin record, the
 * device records and an end record. The poll tests play the exchange instead, feeding answers and
 * firing timers by hand to walk the cycle of status on, bitmap, one question per connection, dump
 * and next cycle. No real time passes; an armed timer just sits in the host until a test calls
 * OnTimer.
 */
#include "server/LampEngine.h"
#include "tests/common/CaseName.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Keeps calls in separate containers so that a test can look at each kind after any step. The log
// adds what those can't show: the order of open, records and close.
class FakeLampHost : public ILampEngineHost
{
public:
    void SendStatusFrame(const QByteArray &payload) override { frames.append(payload); }
    // Arming an id again replaces its interval, and firing does not remove it. An entry goes away
    // only when the engine calls KillTimer, which is how tests see that a timer was stopped.
    void SetTimer(int id, int ms) override { timers.insert(id, ms); }
    void KillTimer(int id) override { timers.remove(id); }
    void OpenDump() override { log.append("open"); }
    void SendToMonitors(const ServerMessage &m) override
    {
        sent.append(m);
        // Decimal text, so begin, device and end records read as 14, 15 and 16 in the log.
        log.append(QString::number(m.type));
    }
    void CloseDump() override { log.append("close"); }
    void BroadcastNoConnect() override { ++noConnect; }

    QList<QByteArray> frames;
    QMap<int, int> timers;
    QList<ServerMessage> sent;
    QStringList log;
    int noConnect = 0;
};

// Lets the pauses between the records of a dump elapse; returns how many there were.
int FinishDump(CLampEngine &engine, FakeLampHost &host)
{
    int pauses = 0;
    // Ends only because the engine kills the pause timer itself. A dump of 20 device records takes
    // 20 turns, the last of which sends the end record.
    while (host.timers.contains(CLampEngine::TimerDumpPause)) {
        EXPECT_EQ(host.timers.value(CLampEngine::TimerDumpPause), 10);
        EXPECT_TRUE(engine.OnTimer(CLampEngine::TimerDumpPause));
        ++pauses;
    }
    return pauses;
}

// One connection as the exchange describes it in a connection answer.
struct Conn
{
    // The rule table fills these fields by position, so moving one or adding one in the middle
    // changes what the rows mean.
    int index;
    int kind;
    unsigned char a;
    // 0xFF means no device; a row for a kind that needs only A can stop after a.
    unsigned char b = 0xFF;
    // The rows use only the value 1. For kind 7 it switches the reported block from A (clear) to B
    // (set).
    unsigned char flags = 0;
    std::array<unsigned char, 4> bitmap{};
    unsigned char linked = 0; // payload byte 12 (kind 17)
    bool blockAAbsent = false;
};

// Byte 0 counts the 73 bytes after it, and byte 1 is the sub-code 4 of a connection answer. The
// blocks are 26 bytes each, at 10 to 35 and 37 to 62, filled with different letters so that a
// record shows which one it was given.
QByteArray ConnectionAnswer(const Conn &c)
{
    QByteArray p(74, '\0');
    p[0] = char(73);
    p[1] = 4;
    p[2] = char(c.index);
    p[3] = char(c.kind);
    p[5] = char(c.a);
    p[6] = char(c.b);
    p.replace(10, 26, QByteArray(26, 'a'));
    p.replace(37, 26, QByteArray(26, 'b'));
    // 0xFF in the first byte alone marks the block as absent. The letters behind it stay, so an
    // engine that missed the mark would copy them and fail the row.
    if (c.blockAAbsent)
        p[10] = char(0xFF);
    // Must come after the fill, which would overwrite it. In other rows it leaves a zero at offset
    // 2 of the block, while ToRec looks at offset 1.
    p[12] = char(c.linked); // inside block A, as on the wire
    for (int k = 0; k < 4; ++k)
        p[68 + k] = char(c.bitmap[size_t(k)]);
    p[73] = char(c.flags);
    return p;
}

// A status record as the tests compare it.
struct Rec
{
    int device;
    int index;
    int state;
    char block = 0; // 'a', 'b' or 0 for zeros
    int related = 255;
    int partner = 255;
    // Bitmap and sequence number are not part of Rec; tests that care about bytes 31 to 39 read
    // the payload themselves.
    bool operator==(const Rec &o) const
    {
        return device == o.device && index == o.index && state == o.state && block == o.block
               && related == o.related && partner == o.partner;
    }
};

// GoogleTest picks this up to print a Rec when a comparison fails. Only the device is in hex: a
// partner of 0xB2 shows as 178.
std::ostream &operator<<(std::ostream &os, const Rec &r)
{
    return os << std::hex << "{dev " << r.device << std::dec << ", idx " << r.index << ", state " << r.state
              << ", block " << (r.block ? r.block : '0') << ", rel " << r.related << ", partner " << r.partner
              << "}";
}

// Expects a whole device record, as the length is not checked here: device, index and state in
// bytes 0 to 2, the block in 3 to 28, related in 29 and partner in 30.
Rec ToRec(const ServerMessage &m)
{
    const auto *u = reinterpret_cast<const unsigned char *>(m.payload.data());
    Rec r{u[0], u[1], u[2]};
    bool zeros = true;
    for (int k = 3; k < 29; ++k)
        zeros = zeros && u[k] == 0;
    if (!zeros)
        r.block = char(u[4]); // byte 3 may be the index of kind 17; byte 4 is plain fill
    r.related = u[29];
    r.partner = u[30];
    return r;
}

// Runs one dump over these connections and returns its device records.
QList<Rec> Dump(const QList<Conn> &conns, FakeLampHost *host = nullptr)
{
    FakeLampHost local;
    // A caller that wants the raw payloads passes its own host. The local one is declared before
    // the engine so that it is destroyed after it.
    FakeLampHost *h = host ? host : &local;
    CLampEngine engine(h);
    for (const Conn &c : conns) {
        const QByteArray p = ConnectionAnswer(c);
        // Bypasses the poll: with each answer stored and its index marked active, SendLampStates
        // finds the table as if a round of questions had just been answered.
        EXPECT_TRUE(engine.StoreConnection(reinterpret_cast<const unsigned char *>(p.constData()), int(p.size())));
        engine.SetActive(c.index, true);
    }
    engine.SendLampStates();
    FinishDump(engine, *h);
    QList<Rec> recs;
    // first() and last() need a non-empty list, so a dump that never got going is reported here
    // and not read.
    if (h->sent.size() < 2) {
        ADD_FAILURE() << "no whole dump: " << h->sent.size() << " records";
        return recs;
    }
    EXPECT_EQ(h->sent.first().type, MSG_STATUS_BEGIN);
    EXPECT_EQ(h->sent.last().type, MSG_STATUS_END);
    for (int k = 1; k + 1 < h->sent.size(); ++k) {
        EXPECT_EQ(h->sent[k].type, MSG_STATUS_DEVICE);
        EXPECT_EQ(h->sent[k].length, 40);
        recs.append(ToRec(h->sent[k]));
    }
    // The table is empty after a dump.
    for (int i = 0; i < CLampEngine::kConnections; ++i)
        EXPECT_EQ(engine.GetEntry(i).active, 0);
    return recs;
}

struct RuleCase
{
    const char *what;
    QList<Conn> conns;
    QList<Rec> records; // the records before the idle ones, in order
};

// A row with connections but no records shows that a kind must leave the devices idle. Kind 6 from
// 0xB2 to 0xB7 depends on its surroundings: if connection 1 also has 0xB2, then 0xB7 gets state 3
// with partner 0xB2; alone, 0xB2 becomes the related device and gets a busy record itself.
class LampRules : public ::testing::TestWithParam<RuleCase>
{};

// Devices a row does not name are expected idle, with index 255 and state 0, after the named ones
// and in kDevices order. A row with one record thus stands for 20: that one and 19 idle ones.
TEST_P(LampRules, Dump)
{
    const RuleCase &c = GetParam();
    const QList<Rec> got = Dump(c.conns);
    QList<Rec> expected = c.records;
    // A set, because kind 18 gives one device several records and it must still count as reported
    // once.
    QSet<int> reported;
    for (const Rec &r : c.records)
        reported.insert(r.device);
    for (unsigned char d : CLampEngine::kDevices) {
        if (!reported.contains(d))
            expected.append(Rec{d, 255, 0});
    }
    // Must stop the test on a mismatch, since the loop below uses the size of got to index
    // expected.
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (int k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], expected[k]) << c.what << ", record " << k;
}

using B4 = std::array<unsigned char, 4>;

// Bitmap bits name devices from the top bit down: in byte 1, 0x80 is 0xB1, 0x40 is 0xB2, 0x08 is
// 0xB5 and 0x01 is 0xB8. A device known only from there gets index 255 and state 4, after the
// connection records. In the kind 18 row, connections 3 and 5 each share one device with
// connection 0, and both 0xB1 and 0xB2 then get a record for each of the two. In the last row 0xB3
// takes connection 4, although 9 was stored first.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LampRules,
    ::testing::Values(
        RuleCase{"no connection", {}, {}}, RuleCase{"kind 2 lights its A device", {{7, 2, 0xB3, 0xB4}}, {{0xB3, 7, 1}}},
        RuleCase{"kinds 20, 21, 28 only look at A",
                 {{1, 20, 0xB1}, {2, 21, 0x51}, {3, 28, 0xB9, 0xB2}},
                 {{0xB1, 1, 1}, {0xB9, 3, 1}, {0x51, 2, 1}}},
        RuleCase{"kind 9 lights A and B", {{4, 9, 0xB2, 0x52}}, {{0xB2, 4, 1}, {0x52, 4, 1}}},
        RuleCase{"kind 3 on an operator lights the console",
                 {{5, 3, 0x82, 0xB6}},
                 {{0x80, 5, 2}, {0x82, 5, 1}, {0xB6, 5, 2}}},
        RuleCase{"kind 3 block A for A with flag clear", {{6, 22, 0xB4, 0xB6}}, {{0xB4, 6, 2, 'a'}, {0xB6, 6, 2}}},
        RuleCase{"kind 44 block B for B with flag set", {{6, 44, 0xB4, 0xB6, 1}}, {{0xB4, 6, 2}, {0xB6, 6, 2, 'b'}}},
        RuleCase{"an absent block is zeros", {{{6, 5, 0xB4, 0xB6, 0, {}, 0, true}}}, {{0xB4, 6, 2}, {0xB6, 6, 2}}},
        RuleCase{"kind 4 extension: block A, bitmap busy",
                 {{2, 4, 0xB5, 0xFF, 0, B4{0x00, 0x00, 0x10, 0x00}}},
                 {{0xB5, 2, 1, 'a'}, {0xBC, 255, 4}}},
        RuleCase{"kind 4 line: block B", {{2, 4, 0x52}}, {{0x52, 2, 1, 'b'}}},
        RuleCase{"kind 6 with A elsewhere: partner A",
                 {{0, 6, 0xB2, 0xB7}, {1, 2, 0xB2}},
                 {{0xB2, 1, 1}, {0xB7, 0, 3, 0, 255, 0xB2}}},
        RuleCase{"kind 6 with B elsewhere: partner A",
                 {{0, 6, 0xB2, 0xB7}, {1, 19, 0x51, 0xB7}},
                 {{0xB7, 0, 3, 0, 255, 0xB2}, {0x51, 1, 2}}},
        RuleCase{"kind 6 alone with an extension A: related A, A busy",
                 {{0, 6, 0xB2, 0xB7}},
                 {{0xB7, 0, 3, 0, 0xB2}, {0xB2, 255, 4}}},
        RuleCase{
            "kind 6 on an operator reports the console", {{9, 6, 0xB3, 0x81}}, {{0x80, 9, 3, 0, 0xB3}, {0xB3, 255, 4}}},
        RuleCase{"kind 6 with a line A and no partner: nothing", {{0, 6, 0x51, 0xB7}}, {}},
        RuleCase{"kind 6 with no A: nothing", {{0, 6, 0xFF, 0xB7}}, {}},
        RuleCase{"kind 7 flag set: index 255, block B, related itself",
                 {{3, 7, 0xB1, 0xB5, 1}},
                 {{0xB5, 255, 3, 'b', 0xB5}}},
        RuleCase{"kind 7 flag clear: block A", {{3, 7, 0xB1, 0xB5, 0}}, {{0xB5, 255, 3, 'a', 0xB5}}},
        RuleCase{"kinds 10 and 48: block B", {{1, 10, 0xB1}, {2, 48, 0xB2}}, {{0xB1, 1, 1, 'b'}, {0xB2, 2, 1, 'b'}}},
        RuleCase{"kind 11: block B and bitmap",
                 {{1, 11, 0xB2, 0xFF, 0, B4{0x00, 0x80, 0x00, 0x00}}},
                 {{0xB2, 1, 1, 'b'}, {0xB1, 255, 4}}},
        RuleCase{"kind 13 adds busy bits but no record",
                 {{1, 13, 0xB1, 0xFF, 0, B4{0x00, 0x01, 0x00, 0x00}}},
                 {{0xB8, 255, 4}}},
        RuleCase{"kind 15 related from byte 0",
                 {{1, 15, 0xB1, 0xFF, 0, B4{0x20, 0x00, 0x00, 0x00}}},
                 {{0xB1, 1, 1, 0, 35}, {0x53, 255, 4}}},
        RuleCase{"kind 15 related from byte 1",
                 {{1, 15, 0xB1, 0xFF, 0, B4{0x00, 0x40, 0x00, 0x00}}},
                 {{0xB1, 1, 1, 0, 252}, {0xB2, 255, 4}}},
        RuleCase{"kind 15 related 255 from a bit of byte 1",
                 {{1, 15, 0xB1, 0xFF, 0, B4{0x00, 0x08, 0x00, 0x00}}},
                 {{0xB1, 1, 1, 0, 255}, {0xB5, 255, 4}}},
        RuleCase{"kind 15 related from byte 3",
                 {{1, 15, 0xB1, 0xFF, 0, B4{0x00, 0x00, 0x00, 0x80}}},
                 {{0xB1, 1, 1, 0, 10}, {0x80, 255, 4}}},
        RuleCase{"kind 15 with no bit", {{1, 15, 0xB1}}, {{0xB1, 1, 1}}},
        RuleCase{"kind 17 takes the linked index", {{{4, 17, 0xB1, 0xB2, 0, {}, 33}}}, {{0xB1, 33, 2}}},
        RuleCase{"kind 17 without B: nothing", {{{4, 17, 0xB1, 0xFF, 0, {}, 33}}}, {}},
        RuleCase{"kind 17 linked index out of range: nothing", {{{4, 17, 0xB1, 0xB2, 0, {}, 200}}}, {}},
        RuleCase{"kind 18 reports every kind-19 partner",
                 {{0, 18, 0xB1, 0xB2}, {3, 19, 0xB2, 0x51}, {5, 19, 0xB9, 0xB1}},
                 {{0xB1, 3, 2}, {0xB1, 5, 2}, {0xB2, 3, 2}, {0xB2, 5, 2}, {0xB9, 5, 2}, {0x51, 3, 2}}},
        RuleCase{"kind 18 without partner: nothing", {{0, 18, 0xB1, 0xB2}}, {}},
        RuleCase{"kinds 19 and 23 light A and B", {{2, 23, 0xB3, 0x53}}, {{0xB3, 2, 2}, {0x53, 2, 2}}},
        RuleCase{"an unknown kind: nothing", {{2, 99, 0xB3, 0xB4}}, {}},
        RuleCase{
            "first connection in index order wins", {{9, 2, 0xB3}, {4, 9, 0xA3, 0xB3}}, {{0xA3, 4, 1}, {0xB3, 4, 1}}}),
    testsupport::NameByWhat());

TEST(LampDump, IdleDumpInTableOrderWithSequenceNumbers)
{
    FakeLampHost host;
    const QList<Rec> recs = Dump({}, &host);
    ASSERT_EQ(recs.size(), 20);
    EXPECT_EQ(recs.first().device, 0xA3);
    EXPECT_EQ(recs.last().device, 0x53);
    for (int k = 0; k < 20; ++k) {
        // Index 0 is the begin record, so device record k sits at k + 1.
        const ServerMessage &m = host.sent[k + 1];
        const auto *u = reinterpret_cast<const unsigned char *>(m.payload.data());
        // Little-endian, and counted over the device records alone: the first has 0 and the last
        // 19.
        const int seq = u[36] | (u[37] << 8) | (u[38] << 16) | (u[39] << 24);
        EXPECT_EQ(seq, k);
        EXPECT_EQ(u[31] | u[32] | u[33] | u[34] | u[35], 0);
    }
}

TEST(LampDump, EachStatusRecordIsFollowedByItsPauseOnATimer)
{
    FakeLampHost host;
    CLampEngine engine(&host);
    engine.SendLampStates();
    // The begin and the first record at once; then one record per 10 ms pause.
    EXPECT_EQ(host.log, (QStringList{"open", "14", "15"}));
    EXPECT_TRUE(engine.IsSendingDump());
    // The first record is already out, so k starts at 2 and each turn leaves k device records plus
    // the begin. Record 20 leaves on the 19th turn; the 20th, after the loop, brings the end.
    for (int k = 2; k <= 20; ++k) {
        ASSERT_EQ(host.timers.value(CLampEngine::TimerDumpPause), 10);
        ASSERT_TRUE(engine.OnTimer(CLampEngine::TimerDumpPause));
        EXPECT_EQ(host.sent.size(), 1 + k);
    }
    // The end follows the last record's pause.
    EXPECT_EQ(host.sent.last().type, MSG_STATUS_DEVICE);
    ASSERT_TRUE(engine.OnTimer(CLampEngine::TimerDumpPause));
    EXPECT_EQ(host.log.mid(host.log.size() - 2), (QStringList{"16", "close"}));
    EXPECT_FALSE(engine.IsSendingDump());
    EXPECT_FALSE(host.timers.contains(CLampEngine::TimerDumpPause));
    EXPECT_FALSE(host.timers.contains(CLampEngine::TimerNextCycle)) << "no poll is running";
}

TEST(LampDump, RecordsCarryTheBitmapAccumulatedSoFar)
{
    FakeLampHost host;
    Dump({{1, 11, 0xB2, 0xFF, 0, B4{0x00, 0x80, 0x00, 0x00}}, {2, 12, 0xB4, 0xFF, 0, B4{0x80, 0x00, 0x00, 0x00}}},
         &host);
    // B2's record sees only its own bits; B4's sees both; the busy record none.
    auto bitmap = [&](int k) { return QByteArray(host.sent[k].payload.data() + 31, 4); };
    // The length is passed because the literal starts with a zero byte; without it the array would
    // be empty.
    EXPECT_EQ(bitmap(1), QByteArray("\x00\x80\x00\x00", 4));
    EXPECT_EQ(bitmap(2), QByteArray("\x80\x80\x00\x00", 4));
    // Busy records follow the bitmap, not kDevices: 0x51 comes from byte 0 and 0xB1 from byte 1,
    // though connection records put 0xB1 first.
    EXPECT_EQ(ToRec(host.sent[3]), (Rec{0x51, 255, 4}));
    EXPECT_EQ(ToRec(host.sent[4]), (Rec{0xB1, 255, 4}));
    EXPECT_EQ(bitmap(3), QByteArray(4, '\0'));
}

// Gives the fields different values so that a swap shows. The sum 3 + 26 + 2 + 4 + 5 is the 40
// bytes of a device record; the last five, byte 35 and the sequence number, are zero because
// MakeDeviceStatus is given no number.
TEST(LampDump, DeviceStatusGoldenBytes)
{
    const QByteArray blk(26, '\x11');
    const QByteArray bits("\x01\x02\x03\x04", 4);
    const QByteArray r = CLampEngine::MakeDeviceStatus(
        0xB5, 7, 2, reinterpret_cast<const unsigned char *>(blk.constData()), 0x51, 0x80,
        reinterpret_cast<const unsigned char *>(bits.constData()));
    QByteArray expected;
    expected += "\xB5\x07\x02";
    expected += blk;
    expected += "\x51\x80";
    expected += bits;
    expected += QByteArray(5, '\0');
    EXPECT_EQ(r, expected);
}

// ---- the poll ----

class LampPoll : public ::testing::Test
{
protected:
    // Delivers one frame as from the exchange: byte 0 counts the bytes after it, byte 1 is the
    // sub-code (2 status on, 3 bitmap, 4 connection), then the data.
    void Answer(const QByteArray &p)
    {
        engine.OnStatusAnswer(reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()));
    }
    void AnswerConn(const Conn &c) { Answer(ConnectionAnswer(c)); }
    // Empty if nothing was sent, so a comparison with a question fails instead of reading an empty
    // list.
    QByteArray LastFrame() const { return host.frames.isEmpty() ? QByteArray() : host.frames.last(); }

    // Must stay above engine: members are built in this order and destroyed in reverse, and the
    // engine holds the host's address.
    FakeLampHost host;
    CLampEngine engine{&host};
};

const QByteArray kStatusOn("\x01\x01", 2);
const QByteArray kBitmapQuery("\x01\x03", 2);

TEST_F(LampPoll, OneCycleAsksEachActiveConnectionThenDumps)
{
    engine.StartPoll();
    EXPECT_EQ(LastFrame(), kStatusOn);
    // Each question has its own timer: 13 for status on, 11 for the bitmap and 12 for a
    // connection. Timer 14 starts the next cycle.
    EXPECT_EQ(host.timers.value(13), 1000);

    Answer(QByteArray("\x02\x02\x01", 3));
    EXPECT_FALSE(host.timers.contains(13));
    EXPECT_EQ(LastFrame(), kBitmapQuery);
    EXPECT_EQ(host.timers.value(11), 1000);

    // Connections 0 and 9 are active.
    Answer(QByteArray("\x03\x03\x80\x40", 4));
    EXPECT_FALSE(host.timers.contains(11));
    // Bits count from the top: 0x80 in byte 0 is connection 0, and 0x40 in byte 1 is 8 + 1 = 9.
    // They are asked in index order, one at a time.
    EXPECT_EQ(LastFrame(), QByteArray("\x02\x04\x00", 3));
    EXPECT_EQ(host.timers.value(12), 500);
    EXPECT_EQ(engine.GetQueryState(), CLampEngine::QueryConnection);

    AnswerConn({0, 2, 0xB1});
    EXPECT_EQ(LastFrame(), QByteArray("\x02\x04\x09", 3));
    // No record may leave before the last active connection has answered, or its devices would be
    // shown as idle.
    EXPECT_TRUE(host.sent.isEmpty());

    AnswerConn({9, 2, 0xB2});
    EXPECT_FALSE(host.timers.contains(12));
    EXPECT_FALSE(host.timers.contains(14)) << "the next cycle is armed once the dump is out";
    EXPECT_EQ(FinishDump(engine, host), 20);
    ASSERT_EQ(host.sent.size(), 22);
    EXPECT_EQ(ToRec(host.sent[1]), (Rec{0xB1, 0, 1}));
    EXPECT_EQ(ToRec(host.sent[2]), (Rec{0xB2, 9, 1}));
    EXPECT_EQ(host.timers.value(14), 1000);
}

TEST_F(LampPoll, IdleExchangeGivesTheMonitorsAnIdleDumpEveryCycle)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    // Two cycles are the limit here: the third firing of timer 14 asks status on instead of the
    // bitmap and would fail the last check.
    for (int cycle = 0; cycle < 2; ++cycle) {
        host.sent.clear();
        host.frames.clear();
        // The bitmap reports no connection: nothing to ask, the dump goes out all the same.
        Answer(QByteArray("\x03\x03\x00\x00", 4));
        EXPECT_TRUE(host.frames.isEmpty()) << "no connection is asked";
        EXPECT_FALSE(host.timers.contains(14));
        FinishDump(engine, host);
        ASSERT_EQ(host.sent.size(), 22) << "cycle " << cycle;
        EXPECT_EQ(host.sent.first().type, MSG_STATUS_BEGIN);
        EXPECT_EQ(host.sent.last().type, MSG_STATUS_END);
        for (int k = 1; k <= 20; ++k)
            EXPECT_EQ(ToRec(host.sent[k]), (Rec{CLampEngine::kDevices[size_t(k - 1)], 255, 0}));
        EXPECT_EQ(host.timers.value(14), 1000);
        EXPECT_EQ(engine.GetConnectionIndex(), 0);
        ASSERT_TRUE(engine.OnTimer(14));
        EXPECT_EQ(LastFrame(), kBitmapQuery);
    }
}

TEST_F(LampPoll, APollStoppedDuringADumpIsNotStartedAgainByIt)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    Answer(QByteArray("\x03\x03\x00\x00", 4));
    // The pause timer has to survive this call, since nothing else moves the dump on. All 20
    // pauses are still ahead.
    engine.StopPoll();
    // The dump already begun reaches its end; the stopped poll stays stopped.
    EXPECT_EQ(FinishDump(engine, host), 20);
    EXPECT_EQ(host.sent.last().type, MSG_STATUS_END);
    EXPECT_TRUE(host.timers.isEmpty());
    EXPECT_TRUE(engine.IsIdle());
}

TEST_F(LampPoll, EndedConnectionIsAskedOnceMoreFromTheCachedBitmap)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    Answer(QByteArray("\x02\x03\x20", 3)); // connection 2
    AnswerConn({2, 2, 0xB1});
    // The dump's pauses have not been run, so timer 14 is not armed yet; the test relies on
    // OnTimer accepting the id all the same.
    ASSERT_TRUE(engine.OnTimer(14));
    EXPECT_EQ(LastFrame(), kBitmapQuery);
    host.frames.clear();
    Answer(QByteArray("\x02\x03\x00", 3)); // connection 2 ended
    // The bitmap is empty now, but the one before had 0x20, which is connection 2, and that is
    // enough for one more question. In the next cycle both are empty.
    EXPECT_EQ(LastFrame(), QByteArray("\x02\x04\x02", 3));
    AnswerConn({2, 0, 0});
    host.frames.clear();
    ASSERT_TRUE(engine.OnTimer(14));
    Answer(QByteArray("\x02\x03\x00", 3));
    EXPECT_EQ(host.frames, QList<QByteArray>{kBitmapQuery}) << "asked only once after it ended";
}

TEST_F(LampPoll, BitmapAnswersAreBoundedByWhatArrivedAnd128Connections)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    // The length byte claims 30 bitmap bytes; only 2 arrived.
    Answer(QByteArray("\x1F\x03\x00\x01", 4));
    // 0x1F is 31, the sub-code and 30 bitmap bytes. In the second byte that did arrive, 0x01 is
    // connection 8 + 7 = 15.
    EXPECT_EQ(LastFrame(), QByteArray("\x02\x04\x0F", 3));
    AnswerConn({15, 0, 0});
    ASSERT_TRUE(engine.OnTimer(14));
    // 20 bytes announce 160 connections; bits past 127 are not used.
    QByteArray big("\x15\x03", 2);
    big += QByteArray(16, '\0');
    big += QByteArray(4, '\xFF');
    host.frames.clear();
    Answer(big);
    EXPECT_EQ(LastFrame(), QByteArray("\x02\x04\x0F", 3)) << "only the cached connection 15";
    AnswerConn({15, 0, 0});
    // The frames were cleared before the big bitmap, so a second one would mean that an index past
    // 127 was asked.
    EXPECT_EQ(host.frames.size(), 1);
}

TEST_F(LampPoll, MismatchedAnswersAreIgnored)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x03\x80", 3)); // a bitmap while status on is asked
    EXPECT_EQ(host.frames.size(), 1);
    EXPECT_FALSE(host.timers.contains(13)) << "status on is answered, however";
    EXPECT_EQ(engine.GetQueryState(), CLampEngine::QueryStatusOn);

    // Needed to go on: the wrong answer stopped timer 13 without moving the poll forward, so
    // nothing would ask again.
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    Answer(QByteArray("\x02\x05\x80", 3)); // wrong sub-code: timer 11 keeps running
    EXPECT_EQ(host.timers.value(11), 1000);
    Answer(QByteArray("\x02\x03\x80", 3));
    // Emptied so that the entry for timer 14 can only come from the next answer.
    host.timers.clear();
    Answer(QByteArray("\x02\x04\xC8", 3)); // index 200 does not fit
    EXPECT_EQ(host.timers.value(14), 1000);
    Answer(QByteArray());
    EXPECT_EQ(engine.GetQueryState(), CLampEngine::QueryConnection);
}

TEST_F(LampPoll, ThreeUnansweredStatusOnQueriesSendNoConnect)
{
    engine.StartPoll();
    ASSERT_TRUE(engine.OnTimer(13));
    ASSERT_TRUE(engine.OnTimer(13));
    // StartPoll sent the first question and two firings of timer 13 the others; the third firing
    // gives up instead of asking.
    EXPECT_EQ(host.frames, QList<QByteArray>(3, kStatusOn));
    EXPECT_EQ(host.noConnect, 0);
    ASSERT_TRUE(engine.OnTimer(13));
    EXPECT_EQ(host.noConnect, 1);
    EXPECT_TRUE(engine.IsIdle());
    // Silent until the slow question: 10 to 30 s, far more than the 2 s the rule asks.
    EXPECT_EQ(host.timers.keys(), QList<int>{CLampEngine::TimerAskAgain});
    EXPECT_GE(host.timers.value(CLampEngine::TimerAskAgain), 10000);
    EXPECT_LE(host.timers.value(CLampEngine::TimerAskAgain), 30000);
    EXPECT_EQ(host.frames.size(), 3);
}

// After NO_CONNECT the exchange is asked again at a slow pace, never told NO_CONNECT
// again while silent; its answer starts the poll again.
TEST_F(LampPoll, AfterNoConnectTheExchangeIsAskedAgainSlowlyAndItsAnswerRestartsThePoll)
{
    engine.StartPoll();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(engine.OnTimer(CLampEngine::TimerStatusOn));
    ASSERT_EQ(host.noConnect, 1);
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(host.timers.contains(CLampEngine::TimerAskAgain));
        ASSERT_TRUE(engine.OnTimer(CLampEngine::TimerAskAgain));
        EXPECT_EQ(LastFrame(), kStatusOn);
        EXPECT_FALSE(host.timers.contains(CLampEngine::TimerStatusOn)) << "one question a turn";
    }
    // Three from the first tries and one from each slow turn.
    EXPECT_EQ(host.frames.size(), 6);
    EXPECT_EQ(host.noConnect, 1);

    // The engine has been idle since NO_CONNECT, yet it must still accept this answer.
    Answer(QByteArray("\x02\x02\x01", 3));
    EXPECT_EQ(LastFrame(), kBitmapQuery);
    EXPECT_FALSE(host.timers.contains(CLampEngine::TimerAskAgain));
    EXPECT_TRUE(host.timers.contains(CLampEngine::TimerBitmap));
    EXPECT_EQ(engine.GetMissCount(), 0) << "three more misses before the next NO_CONNECT";

    engine.StopPoll();
    EXPECT_TRUE(host.timers.isEmpty()) << "the last monitor gone: asked no more";
}

TEST_F(LampPoll, EveryThirdCycleStartsAgainWithStatusOn)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    QList<QByteArray> cycleStarts;
    for (int cycle = 0; cycle < 4; ++cycle) {
        Answer(QByteArray("\x02\x03\x00", 3)); // bitmap: nothing active
        host.frames.clear();
        ASSERT_TRUE(engine.OnTimer(14));
        cycleStarts.append(LastFrame());
        // Without this answer the engine would still be waiting for status on and would ignore the
        // bitmap at the top of the loop.
        if (LastFrame() == kStatusOn)
            Answer(QByteArray("\x02\x02\x01", 3));
    }
    // The status on of StartPoll is not in the list. After it two cycles begin with the bitmap and
    // the third with status on, which starts the count anew.
    EXPECT_EQ(cycleStarts, (QList<QByteArray>{kBitmapQuery, kBitmapQuery, kStatusOn, kBitmapQuery}));
}

TEST_F(LampPoll, UnansweredConnectionIsAskedAgainThenTheCycleRestarts)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    Answer(QByteArray("\x02\x03\x01", 3)); // connection 7
    host.frames.clear();
    ASSERT_TRUE(engine.OnTimer(12));
    ASSERT_TRUE(engine.OnTimer(12));
    // Two repeats for connection 7, the lowest bit of byte 0; with the question sent before the
    // clear that makes three tries.
    EXPECT_EQ(host.frames, QList<QByteArray>(2, QByteArray("\x02\x04\x07", 3)));
    EXPECT_EQ(host.timers.value(12), 500);
    ASSERT_TRUE(engine.OnTimer(12));
    EXPECT_EQ(LastFrame(), kStatusOn);
    EXPECT_EQ(host.timers.value(13), 1000);
    // Misses on a connection do not carry over, so status on again gets its full three tries
    // before NO_CONNECT.
    EXPECT_EQ(engine.GetMissCount(), 0);
}

TEST_F(LampPoll, UnansweredBitmapIsAskedAgainThenStatusOn)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    host.frames.clear();
    ASSERT_TRUE(engine.OnTimer(11));
    ASSERT_TRUE(engine.OnTimer(11));
    ASSERT_TRUE(engine.OnTimer(11));
    // The same limit as for a connection: the first question and two repeats, then back to status
    // on.
    EXPECT_EQ(host.frames, (QList<QByteArray>{kBitmapQuery, kBitmapQuery, kStatusOn}));
}

TEST_F(LampPoll, StoppingForTheLastMonitorSendsStatusOffAndKillsTimers)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    engine.StopForLastMonitor();
    // Status off is sent once and no timer waits for an answer to it.
    EXPECT_EQ(LastFrame(), QByteArray("\x01\x05", 2));
    EXPECT_TRUE(engine.IsIdle());
    EXPECT_TRUE(host.timers.isEmpty());
    EXPECT_FALSE(engine.OnTimer(16));
}

TEST_F(LampPoll, StatusOnRestartsTheSequenceNumbers)
{
    engine.StartPoll();
    Answer(QByteArray("\x02\x02\x01", 3));
    Answer(QByteArray("\x02\x03\x80", 3));
    AnswerConn({0, 2, 0xB1});
    // Already 20 although only the first record has left: the numbers are given out when the dump
    // is built, not as its records are sent.
    EXPECT_EQ(engine.GetSequence(), 20);
    engine.RestartAfterFramed();
    EXPECT_EQ(engine.GetSequence(), 0);
    EXPECT_EQ(LastFrame(), kStatusOn);
}

} // namespace
