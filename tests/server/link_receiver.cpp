#include "server/PabxFrame.h"
#include "server/PabxReceiver.h"
#include "server/SerialPacket.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

namespace {

QByteArray frame(const QByteArray &contents)
{
    CSerialPacket p;
    EXPECT_TRUE(p.BuildFrame(reinterpret_cast<const unsigned char *>(contents.constData()), int(contents.size())));
    return QByteArray(reinterpret_cast<const char *>(p.GetData()), p.GetLength());
}

struct Rx
{
    QList<QByteArray> units;
    QList<bool> frames; // each unit a frame (UnitIsFrame)
    CPabxReceiver receiver{[this](const unsigned char *d, int n) {
        EXPECT_EQ(d[n], 0) << "a 0 byte follows every unit";
        units.append(QByteArray(reinterpret_cast<const char *>(d), n));
        frames.append(receiver.UnitIsFrame());
    }};
    explicit Rx(int mode) { receiver.SetMode(mode); }

    // Feeds everything, carrying on after each stop the way the link does.
    QList<CPabxReceiver::Stop> feedAll(const QByteArray &bytes)
    {
        QList<CPabxReceiver::Stop> stops;
        std::size_t at = 0;
        while (at < std::size_t(bytes.size())) {
            const auto r = receiver.Feed(reinterpret_cast<const unsigned char *>(bytes.constData()) + at,
                                         std::size_t(bytes.size()) - at);
            at += r.used;
            if (r.stop != CPabxReceiver::StopConsumed)
                stops.append(r.stop);
            if (r.used == 0)
                break;
        }
        return stops;
    }
};

const QByteArray kText("\x01\x03*340*1#", 9);
const QByteArray kOther("\x03\xFF\x02\x7E\x7D", 5);

} // namespace

TEST(PabxReceiver, FramedCases)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QList<QByteArray> expected;
    };
    const QByteArray a = frame(kText), b = frame(kOther);
    QByteArray badCrc = a;
    badCrc[badCrc.size() - 2] = char(badCrc[badCrc.size() - 2] ^ 0x01);
    const QByteArray shared = a + b.mid(1); // the second frame borrows the first's closing flag

    const Case cases[] = {
        {"runs of flags, then one frame and one flag", "\x7E\x7E\x7E\x7E" + a + "\x7E", {kText}},
        {"noise before the first flag is dropped", "garbage" + a, {kText}},
        {"two frames each with its own flags", a + b, {kText, kOther}},
        {"a shared flag delivers only the first", shared, {kText}},
        {"bad CRC dropped, next frame received", badCrc + b, {kOther}},
        {"escaped 0x7E and 0x7D come back as they were", b, {kOther}},
        {"a 1-byte frame passes no check", QByteArray("\x7E\x00\x7E", 3), {}},
        {"kind and CRC alone are too short", QByteArray("\x7E\x01\x10\x21\x7E", 5), {}},
        {"empty contents between flags", QByteArray("\x7E\x7E\x7E"), {}},
    };
    for (const Case &c : cases) {
        Rx rx(CPabxReceiver::ModeFramed);
        rx.feedAll(c.bytes);
        EXPECT_EQ(rx.units, c.expected) << c.name;
    }
}

TEST(PabxReceiver, FramesSplitAtEveryByteArriveWhole)
{
    const QByteArray stream = frame(kText) + frame(kOther) + frame(kText);
    for (int cut = 1; cut < stream.size(); ++cut) {
        Rx rx(CPabxReceiver::ModeFramed);
        rx.feedAll(stream.left(cut));
        rx.feedAll(stream.mid(cut));
        ASSERT_EQ(rx.units, (QList<QByteArray>{kText, kOther, kText})) << cut;
    }
}

TEST(PabxReceiver, OversizeFrameIsAbandonedAndTheNextOneReceived)
{
    Rx rx(CPabxReceiver::ModeFramed);
    QByteArray big("\x7E");
    big += QByteArray(CPabxReceiver::kBufferSize + 10, 'x');
    big += "\x7E";
    rx.feedAll(big + frame(kText));
    EXPECT_EQ(rx.units, QList<QByteArray>{kText});
    EXPECT_EQ(rx.receiver.GetState(), CPabxReceiver::StateHunting);

    // The largest frame whose escaped contents fill the buffer exactly still arrives.
    const QByteArray fits = QByteArray("\x01\x02") + QByteArray(CPabxReceiver::kBufferSize - 4, 'p');
    Rx exact(CPabxReceiver::ModeFramed);
    exact.feedAll(frame(fits));
    ASSERT_EQ(exact.units.size(), 1);
    EXPECT_EQ(exact.units[0], fits);
}

TEST(PabxReceiver, FrameWith700AsksForThePauseBeforeTheRest)
{
    Rx rx(CPabxReceiver::ModeFramed);
    const QByteArray with700 = frame(QByteArray("\x01\x02*700*1#"));
    const QByteArray stream = with700 + frame(kText);
    const auto r = rx.receiver.Feed(reinterpret_cast<const unsigned char *>(stream.constData()), std::size_t(stream.size()));
    EXPECT_EQ(r.stop, CPabxReceiver::StopPause);
    EXPECT_EQ(r.used, std::size_t(with700.size())) << "stops right after that frame";
    EXPECT_EQ(rx.units.size(), 1);

    // "700" after a 0 byte is not text of the frame; a bad frame never pauses.
    Rx other(CPabxReceiver::ModeFramed);
    QByteArray bad = with700;
    bad[3] = 'X';
    EXPECT_TRUE(other.feedAll(frame(QByteArray("\x01\x02\x00" "700", 6)) + bad).isEmpty());
    EXPECT_EQ(other.units.size(), 1);
}

TEST(PabxReceiver, TextLinesDropEchoesAndStopAfterEachLine)
{
    Rx rx(CPabxReceiver::ModeText);
    const QByteArray input("\rATD CONFIG\r\rOK\rNEXT\r");
    const auto first = rx.receiver.Feed(reinterpret_cast<const unsigned char *>(input.constData()), std::size_t(input.size()));
    EXPECT_EQ(first.stop, CPabxReceiver::StopLine);
    EXPECT_EQ(first.used, std::size_t(QByteArray("\rATD CONFIG\r\rOK\r").size()));
    EXPECT_EQ(rx.units, QList<QByteArray>{"OK"});

    Rx all(CPabxReceiver::ModeText);
    all.feedAll("ATI0\rKetra 4850 v2\ratd debug\rATD DEBUG\r4850>\ratd config\rATD\r");
    EXPECT_EQ(all.units, (QList<QByteArray>{"Ketra 4850 v2", "4850>", "ATD"}));

    // A line feed is an ordinary byte: it starts the next line.
    Rx lf(CPabxReceiver::ModeText);
    lf.feedAll("A\r\nB\r");
    EXPECT_EQ(lf.units, (QList<QByteArray>{"A", "\nB"}));

    // An overlong line starts again after 2048 bytes.
    Rx longLine(CPabxReceiver::ModeText);
    longLine.feedAll(QByteArray(2048, 'a') + "bc\r");
    EXPECT_EQ(longLine.units, QList<QByteArray>{"bc"});
}

TEST(PabxReceiver, RawChunksPassUnchangedAndModeChangeResets)
{
    Rx rx(CPabxReceiver::ModeRaw);
    const QByteArray bytes("\x7E\x00\r\x7D" "C", 5);
    rx.feedAll(bytes);
    EXPECT_EQ(rx.units, QList<QByteArray>{bytes});

    Rx framed(CPabxReceiver::ModeFramed);
    const QByteArray a = frame(kText);
    framed.feedAll(a.left(5));
    EXPECT_EQ(framed.receiver.GetState(), CPabxReceiver::StateInFrame);
    EXPECT_EQ(framed.receiver.SetMode(CPabxReceiver::ModeFramed), CPabxReceiver::ModeFramed);
    EXPECT_EQ(framed.receiver.GetState(), CPabxReceiver::StateHunting);
    EXPECT_EQ(framed.receiver.GetCount(), 0);
    framed.feedAll(a.mid(5) + a);
    EXPECT_EQ(framed.units, QList<QByteArray>{kText}) << "the cut frame is gone, the next arrives";
}

// While the exchange is asked into frames both count: its frames and the lines between
// them, each handed over before the rest is read (it may end the switch). An echo, and
// what came before a frame's flag without ending a line, are no line. Between framed
// and switching a frame half received goes on; to text it is dropped.
TEST(PabxReceiver, WhileSwitchingFramesAndTheLinesBetweenThemBothCount)
{
    const QByteArray a = frame(kText), b = frame(kOther);
    Rx rx(CPabxReceiver::ModeSwitch);
    const QList<CPabxReceiver::Stop> stops = rx.feedAll("\rATD CONFIG\r" + a + "OK\r" + "xy" + b + "ERROR\r");
    EXPECT_EQ(rx.units, (QList<QByteArray>{kText, "OK", kOther, "ERROR"}));
    EXPECT_EQ(rx.frames, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(stops, QList<CPabxReceiver::Stop>(4, CPabxReceiver::StopLine));

    struct Case {
        const char *what;
        int from, to;
        bool goesOn;
    };
    const Case cases[] = {{"switching to framed", CPabxReceiver::ModeSwitch, CPabxReceiver::ModeFramed, true},
                          {"framed to switching", CPabxReceiver::ModeFramed, CPabxReceiver::ModeSwitch, true},
                          {"switching to text", CPabxReceiver::ModeSwitch, CPabxReceiver::ModeText, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rx half(c.from);
        half.feedAll(a.left(5));
        half.receiver.SetMode(c.to);
        half.feedAll(a.mid(5) + "\r");
        EXPECT_EQ(half.units.contains(kText), c.goesOn);
    }
}
