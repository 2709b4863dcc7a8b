// The substitute exchange's debug console: entering and leaving it, the download
// addresses, the XMODEM reception with its checks and faults, the restart after a
// firmware file; and the reset, relay and power texts of framed mode.
#include "pabxsim/PabxSimulator.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pabxsim;

namespace {

quint16 crc(const QByteArray &data)
{
    quint16 c = 0;
    for (char ch : data) {
        c ^= quint16(quint8(ch) << 8);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
    }
    return c;
}

// An XMODEM packet as a sender builds it, written here independently of the client.
QByteArray packet(unsigned char block, const QByteArray &data, int size = 1024)
{
    QByteArray body = data.left(size);
    body.append(QByteArray(size - body.size(), char(0xFF)));
    QByteArray p;
    p.append(char(size == 1024 ? 0x02 : 0x01)).append(char(block)).append(char(255 - block)).append(body);
    const quint16 c = crc(body);
    p.append(char(c >> 8)).append(char(c & 0xFF));
    return p;
}

const QByteArray ACK(1, 0x06);
const QByteArray NAK(1, 0x15);
const QByteArray EOT(1, 0x04);

QByteArray pattern(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 7 + i / 256) & 0xFF));
    return b;
}

struct Console
{
    PabxSimulator sim;
    explicit Console(const SimOptions &o = {}) : sim(o)
    {
        EXPECT_TRUE(sim.Input("\rATD CONFIG\r").contains("OK\r"));
        // In framed mode the raw pass-through brings the console's command as loose text.
        EXPECT_TRUE(sim.Input("\ratd debug\r").endsWith("4850>"));
    }
    ReceivedFile file(int i)
    {
        ReceivedFile f;
        sim.WithConsole([&](SimConsole &c) { f = c.Files().value(i); });
        return f;
    }
};

} // namespace

TEST(SimConsole, AddressesAndLeavingTheConsole)
{
    Console c;
    const QByteArray reply = c.sim.Input("\rgetaddr\r");
    EXPECT_TRUE(reply.contains("FwVer=02.31\r\n"));
    EXPECT_TRUE(reply.contains("Frasi=0x0C0000\r\n"));
    EXPECT_TRUE(reply.contains("MusicPC=0x200000\r\n"));
    EXPECT_TRUE(reply.contains("DisaPC=0x1E0000\r\n"));
    EXPECT_TRUE(reply.contains("RispoMsg5=0x2A0000\r\n"));
    EXPECT_TRUE(reply.endsWith("4850>"));
    EXPECT_TRUE(c.sim.Input("foo\r").contains("unknown command"));
    c.sim.Input("\rq\r");
    EXPECT_FALSE(c.sim.IsFramed());
    EXPECT_TRUE(c.sim.Input("\rATD CONFIG\r").contains("OK\r"));
    EXPECT_TRUE(c.sim.IsFramed());
}

TEST(SimConsole, ReceivesAFileWithEveryPacketChecked)
{
    Console c;
    EXPECT_TRUE(c.sim.Input("xmodem 0x0C0000\r").endsWith("CCC"));
    const QByteArray data = pattern(1500);
    EXPECT_EQ(c.sim.Input(packet(1, data)), ACK);
    // A packet split over reads is put together.
    const QByteArray second = packet(2, data.mid(1024));
    EXPECT_EQ(c.sim.Input(second.left(100)), QByteArray());
    EXPECT_EQ(c.sim.Input(second.mid(100)), ACK);
    // The same packet again (its ACK was lost) is acknowledged, not kept twice.
    EXPECT_EQ(c.sim.Input(second), ACK);
    struct Bad { const char *what; QByteArray bytes; };
    QByteArray badCrc = packet(3, "x");
    badCrc[1027] = char(badCrc.at(1027) ^ 1);
    QByteArray badComplement = packet(3, "x");
    badComplement[2] = 0;
    const Bad bad[] = {{"crc", badCrc}, {"complement", badComplement}, {"block skipped", packet(4, "x")}};
    for (const Bad &b : bad)
        EXPECT_EQ(c.sim.Input(b.bytes), NAK) << b.what;
    EXPECT_EQ(c.sim.Input(EOT), ACK + "\r\n4850>");
    const ReceivedFile f = c.file(0);
    EXPECT_EQ(f.target, "0x0C0000");
    EXPECT_TRUE(f.complete);
    EXPECT_EQ(f.data, data + QByteArray(2048 - 1500, char(0xFF)));
}

TEST(SimConsole, BlockNumbersWrapAfter255)
{
    Console c;
    c.sim.Input("xmodem 0x0E0000\r");
    const QByteArray data = pattern(128 * 257);
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(c.sim.Input(packet(quint8(i + 1), data.mid(i * 128, 128), 128)), ACK) << i;
    c.sim.Input(EOT);
    EXPECT_EQ(c.file(0).data, data);
}

TEST(SimConsole, FaultsOnRequest)
{
    struct Case { const char *name; ConsoleFaults faults; QByteArray first; };
    ConsoleFaults drop, damage, nak;
    drop.dropPacket = 2;
    damage.damagePacket = 2;
    nak.nakPacket = 2;
    const Case cases[] = {{"lost", drop, QByteArray()}, {"damaged", damage, NAK}, {"refused", nak, NAK}};
    const QByteArray data = pattern(3000);
    for (const Case &k : cases) {
        SimOptions o;
        o.faults.console = k.faults;
        Console c(o);
        c.sim.Input("xmodem 0x200000\r");
        EXPECT_EQ(c.sim.Input(packet(1, data)), ACK) << k.name;
        EXPECT_EQ(c.sim.Input(packet(2, data.mid(1024))), k.first) << k.name;
        EXPECT_EQ(c.sim.Input(packet(2, data.mid(1024))), ACK) << k.name; // sent again
        EXPECT_EQ(c.sim.Input(packet(3, data.mid(2048))), ACK) << k.name;
        c.sim.Input(EOT);
        EXPECT_EQ(c.file(0).data.left(3000), data) << k.name;
    }
    SimOptions o;
    o.faults.console.silentAfter = 1;
    Console c(o);
    c.sim.Input("xmodem 0x200000\r");
    EXPECT_EQ(c.sim.Input(packet(1, data)), ACK);
    EXPECT_EQ(c.sim.Input(packet(2, data.mid(1024))), QByteArray());
    EXPECT_EQ(c.sim.Input("\rq\r"), QByteArray());
}

TEST(SimConsole, FirmwareRestartsTheExchangeAndFilesAreKept)
{
    QTemporaryDir dir;
    SimOptions o;
    o.receivedDir = dir.path();
    Console c(o);
    EXPECT_TRUE(c.sim.Input("c\r").endsWith("CCC"));
    EXPECT_EQ(c.sim.Input(packet(1, "firmware")), ACK);
    const QByteArray restart = c.sim.Input(EOT);
    EXPECT_TRUE(restart.startsWith(ACK));
    EXPECT_TRUE(QRegularExpression("CRC=[0-9A-F]{4} EF=0000 EC=0000\r\n").match(QString::fromLatin1(restart)).hasMatch())
        << restart.toStdString();
    // The console is gone: the exchange answers in its text phase.
    EXPECT_TRUE(c.sim.Input("\rATI0\r").contains("4850"));
    QFile kept(dir.filePath("1-firmware.bin"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().left(8), QByteArray("firmware"));
    // Typed text ends a reception that has not begun.
    EXPECT_TRUE(c.sim.Input("\ratd debug\r").endsWith("4850>"));
    c.sim.Input("xmodem 0x0E0000\r");
    EXPECT_TRUE(c.sim.Input("\rq\r").contains("cancelled"));
    EXPECT_FALSE(c.sim.IsFramed());
}

TEST(SimControl, ResetRelaysAndPowerAnswerByAccess)
{
    SimOptions o;
    o.powerValue[1] = 24500;
    o.powerValue[2] = 0;
    o.powerState[2] = 0;
    o.extensionPasswords.insert("11", "1234");
    PabxSimulator sim(o);
    sim.Input("\rATD CONFIG\r");
    auto ask = [&](unsigned char id, const QByteArray &text) {
        Deframer d;
        d.Feed(sim.Input(EncodeFrame(1, id, text)));
        const QList<Frame> frames = d.TakeFrames();
        return frames.size() == 1 ? frames[0].payload : QByteArray("<none>");
    };
    ASSERT_EQ(ask(1, "*PWDP*7482#"), "*PRIMARY#");
    ASSERT_EQ(ask(2, "*PWDS*11*1234#"), "*SECONDARY#");
    struct Case { unsigned char id; const char *text; const char *answer; };
    const Case cases[] = {
        {1, "*999#", "*999#"},           {1, "*944#", "*944#"},         {2, "*988#", "*ER*03#"},
        {1, "*RELAY*11#", "*RELAY*11#"}, {2, "*RELAY*41#", "*RELAY*41#"}, {1, "*RELAY*51#", "*ER*01#"},
        {1, "*POWER1#", "*POWER1*12045*1#"}, {2, "*POWER2#", "*POWER2*24500*1#"}, {1, "*POWER3#", "*POWER3*0*0#"},
        {3, "*RELAY*11#", "*NO PASSWORD#"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ask(k.id, k.text), QByteArray(k.answer)) << k.text;
    EXPECT_EQ(sim.Resets(), QStringList({"*999#", "*944#"}));
    EXPECT_EQ(sim.RelayState(1), 1);
    EXPECT_EQ(sim.RelayState(4), 1);
    EXPECT_EQ(sim.RelayState(2), 0);
}
