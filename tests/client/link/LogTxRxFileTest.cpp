// The traffic log's lines, byte for byte, and its file.
#include "client/link/LogTxRxFile.h"
#include "wire/ServerMessage.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace net;

namespace {

// Builds a record through MakeData, as a sender would. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
ServerMessage record(int type, const QByteArray &payload)
{
    ServerMessage m;
    EXPECT_TRUE(ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m));
    return m;
}

QString blanks(int n)
{
    return QString(n, u' ');
}

// One record and the lines it must produce. The sent flag picks ">> " or "<< " as the prefix, and
// an empty list means the record leaves no line.
struct LineCase {
    const char *name;
    int type;
    QByteArray payload;
    bool sent;
    QStringList lines;
};

TEST(LogTxRxLine, GoldenLinesPerType)
{
    // A raw line has four columns of four bytes, each 11 characters wide ("0X", eight hex digits,
    // a blank), then 5 blanks and the text. With five bytes, "0X07" takes 4 characters and is
    // padded by 7, and the two missing columns become 11 blanks each. In the text "%" and "\" are
    // doubled and unprintable bytes become dots.
    const QList<LineCase> cases = {
        {"sent command", 1, "*340#", true, {">> *340#"}},
        {"received reply", 1, "*340*1#", false, {"<< *340*1#"}},
        {"server command", 3, "*CMDSERV*STARTRX#", true, {">> *CMDSERV*STARTRX#"}},
        {"info", 6, "*CLIENTRX*START*x#", false, {"<< INFO FROM SERVER   *CLIENTRX*START*x#"}},
        {"busy", 8, "", false, {"<< SERVER BUSY      Empty message"}},
        {"reserve", 9, "R", true, {">> RESERV SERVER    R"}},
        {"release", 10, "R", true, {">> RELEASE SERVER   R"}},
        {"pabx disconnect", 18, "x", false, {"<< PABX DISCONNECT  x"}},
        {"pabx connect", 19, "x", false, {"<< PABX CONNECT     x"}},
        {"empty text", 1, "", false, {"<< Empty message"}},
        {"text stops at NUL", 4, QByteArray("ab\0cd", 5), true, {">> ab"}},
        {"monitor hello: prefix alone", 12, "hello", true, {">> "}},
        {"raw ack", 11, "\x06", false, {"<< ACK "}},
        {"raw empty: no line", 11, "", false, {}},
        {"raw five bytes", 11, "AB%\\\x07", true,
         {">> 0X4142255c 0X07" + blanks(7) + blanks(11) + blanks(11) + blanks(5) + "AB%%\\\\."}},
        {"raw two lines", 11, "0123456789abcdefXY", false,
         {"<< 0X30313233 0X34353637 0X38396162 0X63646566 " + blanks(5) + "0123456789abcdef",
          "<< 0X5859" + blanks(5) + blanks(11) + blanks(11) + blanks(11) + blanks(5) + "XY"}},
        {"raw high bytes are dots", 11, "\x7f\x80\x1f ", true,
         {">> 0X7f801f20 " + blanks(33) + blanks(5) + "... "}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLogTxRxFile::FormatMessage(record(c.type, c.payload), c.sent), c.lines);
    }
}

TEST(LogTxRxLine, PasswordsAreMasked)
{
    // The mask is four x's whatever the length, so "1" and "7482" look alike in the log. The
    // command must match whole: "*9400*5#" keeps its digit although it begins like "*940".
    const QList<QPair<QString, QString>> cases = {
        {"*PWDP*7482#", "*PWDP*xxxx#"},
        {"*PWDP*1#", "*PWDP*xxxx#"},
        {"*PWDS*12*0042#", "*PWDS*12*xxxx#"},
        {"*PWDP*#", "*PWDP*#"}, // a login without password has nothing to hide
        {"*940*7482#", "*940*xxxx#"},
        {"*940#", "*940#"},
        {"*930*011*1234#", "*930*011*xxxx#"},
        {"*930*011#", "*930*011#"},
        {"*9400*5#", "*9400*5#"},
        {"*340*1#", "*340*1#"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        const QStringList lines = CLogTxRxFile::FormatMessage(record(1, c.first.toLatin1()), true);
        // An ASSERT, because the next line reads the first element and an empty list would stop
        // the whole run there.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], ">> " + c.second);
    }
}

TEST(LogTxRxLine, LengthFromThePeerIsBoundedByThePayload)
{
    // A text record whose length field claims more than the payload holds, without a NUL.
    QByteArray raw(ServerMessage::kRecordSize, 'Z');
    raw[0] = 1;
    // Clears the header bytes after the type, so that the length written at offset 8 is the only
    // other field with a value.
    for (int i = 1; i < 12; ++i)
        raw[i] = 0;
    const qint32 huge = 100000;
    memcpy(raw.data() + 8, &huge, 4);
    const ServerMessage text = ServerMessage::Decode(raw.constData());
    const QStringList lines = CLogTxRxFile::FormatMessage(text, false);
    ASSERT_EQ(lines.size(), 1);
    // The claimed 100000 is cut to the payload's size, and the line holds exactly that many
    // characters.
    EXPECT_EQ(lines[0], "<< " + QString(ServerMessage::kPayloadSize, u'Z'));

    // Only the type byte changes, so the raw dump meets the same oversized length. At 16 bytes a
    // line it must stop after kPayloadSize / 16 lines.
    raw[0] = 11;
    const QStringList dump = CLogTxRxFile::FormatMessage(ServerMessage::Decode(raw.constData()), false);
    EXPECT_EQ(dump.size(), ServerMessage::kPayloadSize / 16);

    // A negative length counts as no text, giving the same line as an empty record.
    const qint32 negative = -5;
    memcpy(raw.data() + 8, &negative, 4);
    raw[0] = 1;
    EXPECT_EQ(CLogTxRxFile::FormatMessage(ServerMessage::Decode(raw.constData()), false),
              QStringList{"<< Empty message"});
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which the test below
    // expects after OpenWrite().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(LogTxRxFile, WritesLinesWithCrLfAndReadsThemBack)
{
    const QString path = testsupport::tempRoot() + "/log.txt";
    {
        CLogTxRxFile log(path);
        // Writing before OpenWrite() fails and the line is dropped, as the file's content below
        // confirms.
        EXPECT_FALSE(log.WriteLine("lost\n")); // not open
        ASSERT_TRUE(log.OpenWrite());
        EXPECT_TRUE(log.WriteLine(">> *340#\n"));
        EXPECT_TRUE(log.WriteLine(QString::fromUtf8("<< città\n")));
        log.CloseWrite();
        // Each "\n" reaches the file as CR LF, and the accented letter as the single Latin-1 byte
        // e0, not as UTF-8's two bytes.
        EXPECT_EQ(readAll(path), QByteArray(">> *340#\r\n<< citt\xe0\r\n"));

        // Appending keeps the two earlier lines, while OpenWrite() further down starts the file
        // again from nothing.
        ASSERT_TRUE(log.OpenAppend());
        log.WriteLine("third\n");
        log.CloseWrite();
        ASSERT_TRUE(log.OpenRead());
        QString line;
        QStringList lines;
        while (log.ReadLine(line))
            lines.append(line);
        // ReadLine() hands the lines back without their ending and with the accented letter
        // restored.
        EXPECT_EQ(lines, (QStringList{">> *340#", QString::fromUtf8("<< città"), "third"}));
        log.CloseRead();

        ASSERT_TRUE(log.OpenWrite()); // empties the file
        log.CloseWrite();
        EXPECT_EQ(readAll(path), QByteArray());
    }
    EXPECT_FALSE(QFile::exists(path)); // a scratch file: gone with its object
}

TEST(LogTxRxFile, AReaderSeesEveryLineWrittenSoFar)
{
    const QString path = testsupport::tempRoot() + "/live.txt";
    CLogTxRxFile log(path);
    ASSERT_TRUE(log.OpenWrite());
    for (int k = 0; k < 50; ++k)
        ASSERT_TRUE(log.WriteLine(QStringLiteral(">> *%1#\n").arg(k)));
    // Still writing, and no pass of the event loop since: the reader sees them all.
    ASSERT_TRUE(log.OpenRead());
    QString line;
    int lines = 0;
    // The counter supplies the expected number and advances with each line, so a lost or swapped
    // line fails at its own position.
    while (log.ReadLine(line))
        EXPECT_EQ(line, QStringLiteral(">> *%1#").arg(lines++));
    EXPECT_EQ(lines, 50);
    log.CloseRead();
    log.WriteLine("<< last\n");
    // Nothing closes or reopens the log after the last line, so it is this pass of the event loop
    // that brings the line to the file.
    QCoreApplication::processEvents();
    EXPECT_TRUE(readAll(path).endsWith("<< last\r\n")) << "on the file once the event loop has run";
}

TEST(LogTxRxFile, LivesInTheClientsLogFolder)
{
    EXPECT_TRUE(CLogTxRxFile::DefaultPath().endsWith("/Veldmark2Net/Log/LogTxRxFile.txt"))
        << CLogTxRxFile::DefaultPath().toStdString();
    // The path must lie under the tests' temporary root, so that a run does not write into a
    // user's real log folder.
    EXPECT_TRUE(CLogTxRxFile::DefaultPath().startsWith(testsupport::tempRoot()));
}

} // namespace
