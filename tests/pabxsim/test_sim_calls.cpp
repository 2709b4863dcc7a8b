// The exchange's connection table, call log and bulk image: what the status poll,
// the call-log query, the broadcasts and the bulk requests get back on the line.
#include "pabxsim/PabxSimulator.h"
#include "pabxsim/SimRunner.h"
#include "pabxsim/SimScript.h"
#include "platform/core/SerialPort.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pabxsim;

namespace {

using testsupport::Bytes;

// A framed exchange asked with frames of any kind.
struct Framed
{
    PabxSimulator sim;
    explicit Framed(const SimOptions &o = {}) : sim(o) { EXPECT_TRUE(sim.Input("\rATD CONFIG\r").contains("OK\r")); }
    QList<Frame> ask(unsigned char kind, unsigned char id, const QByteArray &payload)
    {
        Deframer d;
        d.Feed(sim.Input(EncodeFrame(kind, id, payload)));
        const QList<Frame> frames = d.TakeFrames();
        for (const Frame &f : frames) {
            EXPECT_EQ(f.kind, kind);
            EXPECT_EQ(f.identity, id);
        }
        return frames;
    }
};

} // namespace

TEST(SimCalls, StatusQueriesAnswerFromTheConnectionTable)
{
    SimOptions o;
    o.calls = QStringList{"0:2:B3", "9:7:FF:B5:1:00800000", "17:17:B1:B2:0:0:9"};
    Framed f(o);
    QList<Frame> a = f.ask(2, 255, Bytes({1, 1}));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].payload, Bytes({2, 2, 1}));

    a = f.ask(2, 255, Bytes({1, 3}));
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(a[0].payload.size(), 18);
    EXPECT_EQ(a[0].payload.left(2), Bytes({17, 3}));
    EXPECT_EQ(a[0].payload.mid(2, 3), Bytes({0x80, 0x40, 0x40})) << "connections 0, 9 and 17";

    a = f.ask(2, 255, Bytes({2, 4, 9}));
    ASSERT_EQ(a.size(), 1);
    const QByteArray r = a[0].payload;
    ASSERT_EQ(r.size(), 74);
    EXPECT_EQ(r.left(4), Bytes({73, 4, 9, 7}));
    EXPECT_EQ(quint8(r[5]), 0xFF);
    EXPECT_EQ(quint8(r[6]), 0xB5);
    EXPECT_EQ(r.mid(10, 26), SimConnection::Block(9, false));
    EXPECT_EQ(r.mid(37, 26), SimConnection::Block(9, true));
    EXPECT_NE(SimConnection::Block(9, false), SimConnection::Block(9, true));
    EXPECT_EQ(r.mid(68, 4), Bytes({0x00, 0x80, 0x00, 0x00}));
    EXPECT_EQ(quint8(r[73]), 1);

    EXPECT_EQ(quint8(f.ask(2, 255, Bytes({2, 4, 17}))[0].payload[12]), 9) << "kind 17 names its related connection";

    // A connection that ended since the bitmap was read is answered empty; status off gets no answer.
    f.sim.WithCalls([](SimCalls &c) { c.HangUp(0); });
    a = f.ask(2, 255, Bytes({2, 4, 0}));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].payload[3], 0);
    EXPECT_EQ(quint8(a[0].payload[10]), 0xFF);
    EXPECT_TRUE(f.ask(2, 255, Bytes({1, 5})).isEmpty());
    EXPECT_TRUE(f.ask(2, 255, Bytes({2, 4, 200})).isEmpty()) << "no index past 127";
}

TEST(SimCalls, CallRecordsHaveTheirByteLayout)
{
    SimCallRecord rec;
    ASSERT_TRUE(ParseCallRecord("12:40:0612*3#:2:3725:86401", &rec, nullptr));
    rec.transferred = true;
    EXPECT_EQ(rec.Bytes().toHex(), QByteArray("0c28" "0612a3cfffffffffffffffffffff" "00015181" "02" "000e8d" "00" "04"));
}

TEST(SimCalls, CallLogQueryIsAcceptedThenAnsweredByRecordsWhichGetAcknowledged)
{
    SimOptions o;
    o.records = QStringList{"12:40:0612:2:60", "50:13:0456:1:30", "51:0:0789:5"};
    Framed f(o);
    // All extensions, incoming and unanswered (kind code 6).
    QList<Frame> a = f.ask(3, 7, Bytes({0x0B, 1, 0, 1, 0, 0, 4, 0, 6, 0, 0, 0}));
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].payload, Bytes({7, 2}));
    EXPECT_EQ(a[1].payload.left(4), Bytes({7, 3, 50, 13}));
    EXPECT_EQ(a[2].payload.left(4), Bytes({7, 3, 51, 0}));
    EXPECT_EQ(a[1].payload.size(), 28);
    // One extension (plan index 12), every kind.
    a = f.ask(3, 7, Bytes({0x0B, 1, 0, 2, 0, 0, 0, 0, 12, 4, 0, 8}));
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1].payload.left(3), Bytes({7, 3, 12}));
    EXPECT_EQ(f.ask(3, 7, "what").at(0).payload, Bytes({7, 5})) << "another query is refused";

    EXPECT_TRUE(f.ask(3, 255, Bytes({1, 4})).isEmpty());
    EXPECT_TRUE(f.ask(3, 7, Bytes({1, 4})).isEmpty());
    f.sim.WithCalls([](SimCalls &c) { EXPECT_EQ(c.Acknowledgements(), 2); });

    SimCallRecord rec;
    rec.partyA = 3;
    Deframer d;
    d.Feed(f.sim.BroadcastCallRecord(rec));
    const QList<Frame> b = d.TakeFrames();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].kind, 3);
    EXPECT_EQ(b[0].identity, 255);
    EXPECT_EQ(b[0].payload, Bytes({255, 3}) + rec.Bytes());

    PabxSimulator unframed;
    EXPECT_TRUE(unframed.BroadcastCallRecord(rec).isEmpty()) << "nothing unasked before framed mode";
}

TEST(SimCalls, BulkBlocksComeInChunksThatMakeUpTheImage)
{
    Framed f;
    QByteArray image;
    f.sim.WithCalls([&](SimCalls &c) { image = c.BulkImage(); });
    int blocks = 0;
    f.sim.WithCalls([&](SimCalls &c) { blocks = c.BulkBlocks(); });
    ASSERT_GE(blocks, 2);
    QByteArray whole;
    for (int block = 0; block < blocks; ++block) {
        const QList<Frame> chunks = f.ask(4, 9, Bytes({block}));
        ASSERT_GE(chunks.size(), 2);
        QByteArray stream;
        for (const Frame &c : chunks) {
            const int L = quint8(c.payload[0]);
            ASSERT_EQ(c.payload.size(), L + 1) << "the count covers the header bytes and the chunk";
            EXPECT_EQ(quint8(c.payload[1]), block);
            EXPECT_EQ(quint8(c.payload[2]), L - 2);
            stream += c.payload.mid(3);
        }
        ASSERT_EQ(stream.size(), SimCalls::kBulkBlock + 1);
        EXPECT_EQ(stream[0], 2) << "a block opens with the marker 2";
        whole += stream.mid(1);
    }
    EXPECT_EQ(whole.left(image.size()), image);
    EXPECT_EQ(whole.mid(image.size()), QByteArray(whole.size() - image.size(), '\0'));
    const QList<Frame> end = f.ask(4, 9, Bytes({blocks}));
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(end[0].payload, Bytes({3, blocks, 1, 4}));
}

TEST(SimCalls, SpecsAndScriptsAreCheckedBeforeUse)
{
    struct Case { const char *spec; bool ok; };
    for (const Case &c : {Case{"0:2:B3", true}, Case{"127:6:B1:B2:1:FFFFFFFF:3", true}, Case{"128:2:B3", false},
                          Case{"0:2", false}, Case{"0:2:XY", false}, Case{"0:2:B3:B4:1:100000000", false},
                          Case{"0:2:B3:1:2:3:4:5", false}}) {
        SimConnection conn;
        EXPECT_EQ(ParseConnection(c.spec, &conn, nullptr), c.ok) << c.spec;
    }
    for (const Case &c : {Case{"1:2:0612:2", true}, Case{"1:2::5:0:0", true}, Case{"1:2:06A:2", false},
                          Case{"1:2:3", false}, Case{"1:300:0:2", false}}) {
        SimCallRecord r;
        EXPECT_EQ(ParseCallRecord(c.spec, &r, nullptr), c.ok) << c.spec;
    }
    QList<ScriptStep> steps;
    QString error;
    ASSERT_TRUE(
        ParseScript("# lamps\n500 hangup 3\n0 call 3:2:B3\n\n900 record 1:2:33:2\n1000 drop\n1500 return\n700 clear\n"
                    "2000 pause 1500\n",
                    &steps, &error))
        << error.toStdString();
    ASSERT_EQ(steps.size(), 7);
    EXPECT_EQ(steps[0].op, ScriptStep::Call);
    EXPECT_EQ(steps[1].op, ScriptStep::HangUp);
    EXPECT_EQ(steps[2].op, ScriptStep::Clear);
    EXPECT_EQ(steps[5].op, ScriptStep::Return);
    EXPECT_EQ(steps[6].op, ScriptStep::Pause);
    EXPECT_EQ(steps[6].index, 1500);
    EXPECT_FALSE(ParseScript("0 pause 0\n", &steps, &error));
    EXPECT_FALSE(ParseScript("0 pause\n", &steps, &error));
    EXPECT_FALSE(ParseScript("0 call 3:2:B3\nsoon drop\n", &steps, &error));
    EXPECT_EQ(error.left(7), "line 2:");
    EXPECT_FALSE(ParseScript("0 explode\n", &steps, &error));
    EXPECT_FALSE(ParseScript("0 hangup 300\n", &steps, &error));

    SimOptions o;
    EXPECT_TRUE(ParseOptions({"--call", "0:2:B3", "--record", "1:2:33:2", "--script", "x"}, &o, &error));
    EXPECT_EQ(o.calls, QStringList{"0:2:B3"});
    EXPECT_FALSE(ParseOptions({"--call", "0:2"}, &o, &error));
}

TEST(SimCalls, ACallCarriesTheNumberItIsGivenInBothBlocks)
{
    struct Case { const char *spec; bool ok; const char *number; };
    for (const Case &c : {Case{"1:3:B3:51=0612345678", true, "0612345678"}, Case{"0:2:B3=*31#42", true, "*31#42"},
                          Case{"0:2:B3=", false, ""}, Case{"0:2:B3=06 123", false, ""}, Case{"0:2:B3=0612A", false, ""},
                          Case{"0:2:B3=123456789012345678901", false, ""}, Case{"0:2=0612", false, ""}}) {
        SimConnection conn;
        ASSERT_EQ(ParseConnection(c.spec, &conn, nullptr), c.ok) << c.spec;
        if (!c.ok)
            continue;
        EXPECT_EQ(conn.number, QByteArray(c.number)) << c.spec;
        // Block byte 1 on is the status text the server hands the monitors, NUL-ended.
        const QByteArray r = conn.Record();
        for (int at : {10, 37}) {
            const QByteArray block = r.mid(at, 26);
            EXPECT_EQ(block.mid(1, qstrlen(c.number) + 1), QByteArray(c.number, int(qstrlen(c.number)) + 1)) << c.spec;
            EXPECT_EQ(block.mid(1).indexOf('\0'), int(qstrlen(c.number))) << c.spec;
        }
    }
    QList<ScriptStep> steps;
    QString error;
    ASSERT_TRUE(ParseScript("200 call 4:3:B2:52=0421555123\n", &steps, &error)) << error.toStdString();
    EXPECT_EQ(steps[0].call.number, "0421555123");
    EXPECT_FALSE(ParseScript("200 call 4:3:B2:52=042-555\n", &steps, &error));
    SimOptions o;
    EXPECT_TRUE(ParseOptions({"--call", "1:3:B3:51=0612345678"}, &o, &error)) << error.toStdString();
}

TEST(SimLine, BroadcastsAreWrittenUnaskedAndTheLineDropsAndReturns)
{
    SimOptions o;
    o.linkPath = testsupport::tempRoot() + "/ketra";
    SimRunner sim(o);
    ASSERT_TRUE(sim.Start());
    const QString first = sim.SlavePath();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(o.linkPath, 115200));
    ASSERT_TRUE(port.write(QByteArray("\rATD CONFIG\r")));
    QByteArray got;
    ASSERT_TRUE(testsupport::waitFor([&] { return (got += port.read(4096, 10)).contains("OK\r"); }));

    SimCallRecord rec;
    rec.number = "0612";
    sim.BroadcastCallRecord(rec);
    const QByteArray frame = EncodeFrame(3, 255, SimCalls::BroadcastPayload(rec));
    got.clear();
    ASSERT_TRUE(testsupport::waitFor([&] { return (got += port.read(4096, 10)).contains(frame); }));

    sim.DropLine();
    EXPECT_FALSE(sim.IsLineUp());
    bool closed = false;
    ASSERT_TRUE(testsupport::waitFor([&] {
        port.read(64, 10, &closed);
        return closed;
    })) << "the server's side hangs up";
    EXPECT_TRUE(QFileInfo(o.linkPath).isSymLink()) << "the device name stays, pointing nowhere";
    EXPECT_FALSE(QFileInfo::exists(o.linkPath));
    port.close();

    ASSERT_TRUE(sim.ReturnLine());
    EXPECT_TRUE(sim.IsLineUp());
    EXPECT_EQ(QFileInfo(o.linkPath).symLinkTarget(), sim.SlavePath());
    ASSERT_TRUE(port.open(o.linkPath, 115200));
    EXPECT_FALSE(sim.Simulator().IsFramed()) << "the exchange starts again in the text phase";
    ASSERT_TRUE(port.write(QByteArray("\rATI0\r")));
    got.clear();
    ASSERT_TRUE(testsupport::waitFor([&] { return (got += port.read(4096, 10)).contains("4850"); }));
    (void)first;
    sim.Stop();
    EXPECT_FALSE(QFileInfo(o.linkPath).isSymLink());
}
