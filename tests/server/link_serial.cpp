// The link on a real pseudo-terminal: the test holds the master side.
#include "server/PabxLink.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

QByteArray frame(const QByteArray &contents)
{
    CSerialPacket p;
    EXPECT_TRUE(p.BuildFrame(reinterpret_cast<const unsigned char *>(contents.constData()), int(contents.size())));
    return QByteArray(reinterpret_cast<const char *>(p.GetData()), p.GetLength());
}

struct Owner : CPabxLinkOwner
{
    QList<QByteArray> units;
    QList<QPair<int, int>> modem;
    int rxLamps = 0, txLamps = 0;
    bool offThread = false;
    std::function<void(const QByteArray &)> onUnit;
    void OnLinkData(const unsigned char *bytes, int count) override
    {
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        EXPECT_EQ(bytes[count], 0);
        units.append(QByteArray(reinterpret_cast<const char *>(bytes), count));
        if (onUnit)
            onUnit(units.last());
    }
    void OnModemLine(int line, int state) override { modem.append({line, state}); }
    void FlashPabxRxLamp() override { ++rxLamps; }
    void FlashPabxTxLamp() override { ++txLamps; }
};

class PabxLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        qputenv("VELDMARK_SERIAL_PORTS", QByteArray("/nonexistent/ttyS0:") + ptsname(master));
        link.SetOwner(&owner);
        ASSERT_TRUE(link.Configure(2, 115200, 'N', 8, 1, 1));
        ASSERT_TRUE(link.Start()) << link.GetLastError().toStdString();
    }
    void TearDown() override
    {
        link.Stop();
        if (master >= 0)
            close(master);
    }
    void put(const QByteArray &bytes) { ASSERT_EQ(write(master, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // Nobody reads the master: the pseudo-terminal fills up and the queue behind it with
    // frames of kilobyte's contents; the last one's number.
    quint64 fillQueue()
    {
        while (!link.IsQueueFull()) {
            if (link.SendFrame(kilobyte) == 0) {
                ADD_FAILURE() << "a frame refused before the queue was full";
                break;
            }
        }
        return link.LastQueued();
    }

    // The far end reads until the line carries all the link wrote and nothing waits.
    [[nodiscard]] bool readAllWritten(QByteArray *got)
    {
        return testsupport::waitFor([&] {
            char buf[65536];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                got->append(buf, n);
            return link.WaitUntilSent(0) && got->size() == link.BytesWritten();
        });
    }

    const QByteArray kilobyte = QByteArray("\x01\x05", 2) + QByteArray(998, 'x');
    const qint64 kilobyteOnTheLine = frame(kilobyte).size();
    QByteArray take(qsizetype n)
    {
        QByteArray got;
        for (int i = 0; i < 200 && got.size() < n; ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 25) > 0) {
                char buf[4096];
                const ssize_t r = read(master, buf, sizeof buf);
                if (r > 0)
                    got.append(buf, r);
            }
        }
        return got;
    }

    int master = -1;
    Owner owner;
    CPabxLink link;
};

} // namespace

TEST_F(PabxLinkTest, ComNumberMapsToThePseudoTerminalAndFramesGoOutInOrder)
{
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.GetPortPath(), QString::fromLocal8Bit(ptsname(master)));
    const QByteArray a("\x01\x07*940#", 7);
    const QByteArray b("\x01\x07*EXIT#", 8);
    EXPECT_EQ(link.SendRaw(QByteArray("\rATD CONFIG\r")), 12);
    EXPECT_EQ(link.SendFrame(a), 7);
    EXPECT_EQ(link.SendFrame(b), 8);
    EXPECT_EQ(link.SendFrame(QByteArray(2048, '\x01')), 0);
    EXPECT_EQ(owner.txLamps, 3);
    const QByteArray expected = "\rATD CONFIG\r" + frame(a) + frame(b);
    EXPECT_EQ(take(expected.size()).toHex(' '), expected.toHex(' '));
}

TEST_F(PabxLinkTest, FramesArriveOnTheUiThreadInOrder)
{
    QList<QByteArray> sent;
    QByteArray stream = "noise\x7E\x7E";
    for (int i = 0; i < 40; ++i) {
        sent.append(QByteArray("\x01\x05", 2) + "*" + QByteArray::number(300 + i) + "*\x7E\x7D#");
        stream += frame(sent.last());
    }
    // Written in uneven pieces, as a line delivers them.
    for (qsizetype at = 0; at < stream.size(); at += 37)
        put(stream.mid(at, 37));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() == sent.size(); }));
    EXPECT_EQ(owner.units, sent);
    EXPECT_FALSE(owner.offThread);
    EXPECT_EQ(owner.rxLamps, sent.size());
}

TEST_F(PabxLinkTest, FramesReachTheOwnerWithoutThePortsEventThread)
{
    // The event thread is held inside its look at the modem lines; the frames still
    // arrive, read by the owner's own thread. The thread goes on calling the reader
    // after this body ends, until TearDown stops the link: what it touches is shared.
    struct Hold {
        std::binary_semaphore held{0}, release{0};
        std::atomic<bool> holding{true};
    };
    const auto hold = std::make_shared<Hold>();
    link.SetModemLineReader([hold](unsigned *lines) {
        *lines = 0;
        if (hold->holding.exchange(false)) {
            hold->held.release();
            hold->release.acquire();
        }
        return true;
    });
    struct Releaser
    {
        std::binary_semaphore &s;
        ~Releaser() { s.release(); }
    } releaser{hold->release};
    ASSERT_TRUE(hold->held.try_acquire_for(std::chrono::seconds(5)));
    const QByteArray a("\x01\x05*340*1#", 10), b("\x01\x05*EXIT#", 8);
    ASSERT_NO_FATAL_FAILURE(put(frame(a) + frame(b)));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() == 2; }, testsupport::kUntilTheBound));
    EXPECT_EQ(owner.units, (QList<QByteArray>{a, b}));
    EXPECT_FALSE(owner.offThread);
}

TEST_F(PabxLinkTest, TextLineIsHandledBeforeTheBytesBehindIt)
{
    // The owner switches to framed mode on "OK"; the frame that came in the same read
    // must be read in that new mode, not as text.
    link.SetMode(CPabxLink::RX_TEXT);
    owner.onUnit = [&](const QByteArray &unit) {
        if (unit.startsWith("OK"))
            link.SetMode(CPabxLink::RX_FRAMED);
    };
    const QByteArray f("\x01\x05*PRIMARY#", 11);
    ASSERT_NO_FATAL_FAILURE(put("\rATD CONFIG\rOK\r" + frame(f)));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() == 2; }));
    EXPECT_EQ(owner.units, (QList<QByteArray>{"OK", f}));
}

TEST_F(PabxLinkTest, RawModePassesBytesAndNoOwnerMeansNothingDelivered)
{
    link.SetMode(CPabxLink::RX_RAW);
    ASSERT_NO_FATAL_FAILURE(put(QByteArray("4850>\x7E\x00\x15", 8)));
    QByteArray got;
    ASSERT_TRUE(testsupport::waitFor([&] {
        got.clear();
        for (const QByteArray &u : owner.units)
            got += u;
        return got.size() >= 8;
    }));
    EXPECT_EQ(got, QByteArray("4850>\x7E\x00\x15", 8));
    EXPECT_EQ(owner.rxLamps, 0) << "raw chunks do not flash the receive lamp";

    link.SetOwner(nullptr);
    link.SetMode(CPabxLink::RX_FRAMED);
    // A frame with "700": the pause after it shows that it was handed over (to no one).
    std::atomic<bool> paused{false};
    link.SetSleeper([&](int) { paused = true; });
    ASSERT_NO_FATAL_FAILURE(put(frame(QByteArray("\x01\x05*700*1#"))));
    ASSERT_TRUE(testsupport::waitFor([&] { return paused.load(); }));
    QCoreApplication::sendPostedEvents(); // the hand-over was queued before the pause
    link.SetOwner(&owner);
    const qsizetype before = owner.units.size();
    ASSERT_NO_FATAL_FAILURE(put(frame(QByteArray("\x01\x05*B#"))));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() > before; }));
    EXPECT_EQ(owner.units.mid(before), QList<QByteArray>{QByteArray("\x01\x05*B#")});
}

TEST_F(PabxLinkTest, FrameWith700HoldsTheNextBytesThroughTheClockSeam)
{
    std::binary_semaphore release(0);
    std::atomic<int> pausedMs{0};
    link.SetSleeper([&](int ms) {
        pausedMs = ms;
        release.acquire();
    });
    const QByteArray first("\x01\x05*700*1#", 10), second("\x01\x05*701*0#", 10);
    ASSERT_NO_FATAL_FAILURE(put(frame(first) + frame(second)));
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() == 1 && pausedMs == 100; }));
    // The reading thread waits in the pause: what it handed over before is queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.units.size(), 1) << "nothing after the 700 frame while paused";
    release.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.units.size() == 2; }));
    EXPECT_EQ(owner.units[1], second);
}

TEST_F(PabxLinkTest, ModemLineChangesReachTheOwner)
{
    std::atomic<unsigned> lines{0};
    link.SetModemLineReader([&](unsigned *out) {
        *out = lines;
        return true;
    });
    lines = platform::SerialPort::CTS;
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.modem.size() == 1; }));
    lines = platform::SerialPort::CTS | platform::SerialPort::DSR;
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.modem.size() == 2; }));
    lines = platform::SerialPort::DSR;
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.modem.size() == 3; }));
    EXPECT_EQ(owner.modem, (QList<QPair<int, int>>{{0, 1}, {1, 1}, {0, 0}}));
}

TEST_F(PabxLinkTest, ClosedPortSendsNothingAndBadSettingsAreRefused)
{
    link.Stop();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.SendFrame(QByteArray("\x01\x05*A#")), 0);
    EXPECT_EQ(link.SendRaw(QByteArray("\rATI0\r")), 0);
    EXPECT_EQ(link.QueuedPackets(), 0);
    EXPECT_FALSE(link.Configure(2, 115200, 'E', 8, 1, 1));
    EXPECT_FALSE(link.Configure(2, 12345, 'N', 8, 1, 1));
    EXPECT_EQ(link.GetBaudRate(), 115200);
    ASSERT_TRUE(link.Configure(1, 115200, 'N', 8, 1, 1));
    EXPECT_FALSE(link.Start()) << "COM1 is a path that does not exist";
    ASSERT_TRUE(link.Configure(2, 115200, 'n', 8, 1, 1));
    EXPECT_TRUE(link.Start());
}

TEST_F(PabxLinkTest, QueueIsBoundedAndStopWritesNothingMore)
{
    // Nobody reads the master: the pseudo-terminal fills up, the writer stalls and the
    // queue fills behind it.
    const QByteArray contents = QByteArray("\x01\x05", 2) + QByteArray(1998, 'x');
    const int wire = int(frame(contents).size());
    qint64 accepted = 0;
    int refusedAt = -1;
    for (int i = 0; i < 10000 && refusedAt < 0; ++i) {
        if (link.SendFrame(contents) == 0)
            refusedAt = i;
        else
            accepted += wire;
    }
    ASSERT_GE(refusedAt, 0) << "a full queue refuses";
    EXPECT_TRUE(link.IsQueueFull());
    EXPECT_EQ(link.QueueLimitBytes(), 3 * 11520);
    EXPECT_LE(link.QueuedBytes(), link.QueueLimitBytes() + wire) << "a packet holds its frame's bytes only";
    EXPECT_EQ(link.SendRaw(QByteArray("\rATI0\r")), 0);

    link.Stop();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.QueuedPackets(), 0);
    EXPECT_EQ(link.QueuedBytes(), 0);
    // The line carries what was written before the stop, and nothing of the queue.
    QByteArray got;
    for (;;) {
        char buf[65536];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    EXPECT_EQ(got.size(), link.BytesWritten());
    EXPECT_LT(link.BytesWritten(), accepted);
}

// A flush drops what is queued but the rest of a packet begun on the line: no frame is
// cut there. Each packet is numbered, and the link tells which of them never had a byte
// on the line (so never reached the other end) from the ones that did.
TEST_F(PabxLinkTest, AFlushSaysWhichPacketsNeverReachedTheLine)
{
    const qint64 wire = kilobyteOnTheLine;
    const quint64 last = fillQueue();
    ASSERT_GT(link.QueuedPackets(), 1);
    link.FlushQueue();
    EXPECT_LE(link.QueuedPackets(), 1);
    // The far end reads: the packet begun goes whole, nothing else of the queue does.
    QByteArray got;
    ASSERT_TRUE(readAllWritten(&got));
    ASSERT_EQ(got.size() % wire, 0) << "whole frames only";
    const quint64 reached = quint64(got.size() / wire);
    ASSERT_LT(reached, last);
    for (quint64 n = 1; n <= last; ++n)
        EXPECT_EQ(link.NeverWritten(n), n > reached) << n;
}

// A restart's flush never cuts a frame: the rest of one begun on the line, still waiting
// for the send thread, goes whole; what was queued behind it is said never written.
TEST_F(PabxLinkTest, AFlushNeverCutsAFrameBegunOnTheLine)
{
    const qint64 wire = kilobyteOnTheLine;
    // The send thread slow to come: the idle line takes what it can at once, the first
    // frames whole and then part of one, whose rest waits first in the queue.
    link.HoldSending(true);
    while (link.QueuedPackets() < 3)
        ASSERT_GT(link.SendFrame(kilobyte), 0);
    const qint64 written = link.BytesWritten();
    ASSERT_NE(written % wire, 0) << "a frame begun on the line";
    const quint64 begun = quint64(written / wire) + 1;
    const quint64 last = link.LastQueued();
    link.FlushQueue();
    EXPECT_EQ(link.QueuedPackets(), 1) << "the rest of the frame begun";
    link.HoldSending(false);
    QByteArray got;
    ASSERT_TRUE(readAllWritten(&got));
    EXPECT_EQ(got.size(), qint64(begun) * wire) << "the frame begun went whole, nothing after it";
    for (quint64 n = 1; n <= last; ++n)
        EXPECT_EQ(link.NeverWritten(n), n > begun) << n;
}

// The far end hangs up with frames queued: each one whose write then fails at once, not
// a byte of it on the line, is said never written; the one under way is not.
TEST_F(PabxLinkTest, FramesALineThatHungUpNeverTookAreSaidNeverWritten)
{
    const qint64 wire = kilobyteOnTheLine;
    const quint64 last = fillQueue();
    close(master);
    master = -1;
    ASSERT_TRUE(testsupport::waitFor([&] { return link.QueuedPackets() == 0 && link.WaitUntilSent(0); }));
    const quint64 reached = quint64((link.BytesWritten() + wire - 1) / wire);
    ASSERT_LT(reached, last);
    for (quint64 n = 1; n <= last; ++n)
        EXPECT_EQ(link.NeverWritten(n), n > reached) << n;
}

namespace {

// A pseudo-terminal's far end, its path in *path (-1 when none could be made).
int NewPseudoTerminal(QByteArray *path)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return -1;
    }
    *path = ptsname(master);
    return master;
}

} // namespace

// A pseudo-terminal's path names no device: once its other end is gone the port never
// opens that path again, whatever pseudo-terminal the system gives that number next.
// A name that links to the line (a device's own name, the substitute's link) is opened
// again once it leads to a line.
TEST(SerialPortLine, AnEndedPseudoTerminalIsNeverOpenedAgainAndALinkedNameIs)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to it" : "the pseudo-terminal itself");
        QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/line-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("ketra")));
        QByteArray path;
        int master = NewPseudoTerminal(&path);
        ASSERT_GE(master, 0);
        if (linked) {
            ASSERT_EQ(symlink(path.constData(), link.constData()), 0);
        }
        qputenv("VELDMARK_SERIAL_PORTS", linked ? link : path);
        CSerialPort port;
        ASSERT_TRUE(port.Configure(1, 115200, 'N', 8, 1, 1));
        ASSERT_TRUE(port.Open()) << port.GetLastError().toStdString();
        close(master);
        ASSERT_TRUE(testsupport::waitFor([&] { return port.IsLineLost(); }, testsupport::kUntilTheBound));
        EXPECT_EQ(port.IsLineEnded(), !linked);
        port.Close();
        // The next pseudo-terminal: the system gives it the lowest number free, most
        // often the one just left.
        QByteArray next;
        master = NewPseudoTerminal(&next);
        ASSERT_GE(master, 0);
        if (linked) {
            ASSERT_EQ(unlink(link.constData()), 0);
            ASSERT_EQ(symlink(next.constData(), link.constData()), 0);
        }
        const bool opened = port.Open();
        EXPECT_EQ(opened, linked) << next.constData() << " after " << path.constData();
        EXPECT_EQ(port.IsLineEnded(), !linked);
        if (opened) {
            const unsigned char byte = 'x';
            EXPECT_EQ(port.Write(&byte, 1), 1);
            pollfd p{master, POLLIN, 0};
            EXPECT_EQ(poll(&p, 1, 5000), 1) << "the linked name leads to the new line";
        } else {
            pollfd p{master, POLLIN, 0};
            EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing reached whoever has that number now";
        }
        port.Close();
        close(master);
        qunsetenv("VELDMARK_SERIAL_PORTS");
    }
}
