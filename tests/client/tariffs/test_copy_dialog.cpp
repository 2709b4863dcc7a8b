// The copy dialog against a stand-in file service: the blocks it sends and how it
// acknowledges, and every way the server can stay silent, refuse or answer badly.
#include "platform/core/ProcessWide.h"
#include "FileServerStub.h"
#include "client/link/ServerLink.h"
#include "client/tariffs/CopiaDlg.h"
#include "settings/Utility.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/RoundTrip.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

using testsupport::waitFor;

namespace {

QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class CopyDialogTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(waitFor([&] { return theServerLink().IsConnected(); }));
    }
    void TearDown() override
    {
        theServerLink().Close();
        theServerLink().SetReceiver(nullptr);
    }
    QString local(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Starts the dialog and waits until it ended or `blocks` blocks reached the server.
    void run(CCopiaDlg &dlg, int blocks = -1)
    {
        dlg.Create();
        EXPECT_TRUE(waitFor([&] { return dlg.Result() != 0 || (blocks >= 0 && server.blocks.size() >= blocks); },
                            testsupport::kUntilTheBound))
            << "the copy ended, or " << blocks << " blocks came";
    }
    // The file service's happy answer to every data block.
    static QList<QByteArray> acceptAll(const FileServerStub::Block &) { return {FileServerStub::Answer(0, 1)}; }

    QTemporaryDir dir;
    FileServerStub server;
};

TEST_F(CopyDialogTest, FilesTravelInBlocksOfUpTo1024Bytes)
{
    struct Case {
        int size;
        QList<int> counts; // data bytes of each block
    } cases[] = {{2500, {1024, 1024, 452, 0}}, {1024, {1024, 0}}, {0, {0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        server.blocks.clear();
        server.handler = acceptAll;
        const QByteArray content = pattern(c.size);
        CCopiaDlg dlg;
        ASSERT_EQ(dlg.SetDirection(CCopiaDlg::Send), 1);
        ASSERT_EQ(dlg.AddFile(local("Tariffazione.trf", content)), 1);
        run(dlg);
        EXPECT_EQ(dlg.Result(), platform::IDOK);
        ASSERT_EQ(server.blocks.size(), c.counts.size());
        QByteArray sent;
        for (int i = 0; i < c.counts.size(); ++i) {
            const auto &b = server.blocks[i];
            EXPECT_EQ(b.length, 1160);
            EXPECT_EQ(b.op(), 0);
            EXPECT_EQ(b.seq(), i + 1);
            EXPECT_EQ(b.name(), "Tariffazione.trf"); // the name without its folder
            EXPECT_EQ(b.count(), c.counts[i]);
            sent += b.data();
        }
        EXPECT_EQ(sent, content);
        EXPECT_EQ(dlg.CopiedFiles().size(), 1);
    }
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(CopyDialogTest, ASilentServerGetsEachBlockFourTimesThenTheCopyFails)
{
    CCopiaDlg dlg;
    dlg.SetDirection(CCopiaDlg::Send);
    dlg.AddFile(local("t.trf", pattern(100)));
    run(dlg, 1);
    ASSERT_EQ(server.blocks.size(), 1);
    EXPECT_EQ(dlg.Timers().Interval(CCopiaDlg::kTimer), 6000);
    snapshot(dlg, "tariff-copy-dialog");
    for (int fire = 0; fire < 2; ++fire) {
        ASSERT_TRUE(dlg.Timers().Fire(CCopiaDlg::kTimer));
        ASSERT_TRUE(waitFor([&] { return server.blocks.size() == 2 + fire; }));
    }
    // Cancel during the third send gives the block its three resends again.
    dlg.SendCommand(platform::IDCANCEL);
    EXPECT_EQ(dlg.Result(), 0);
    for (int fire = 0; fire < 4; ++fire)
        ASSERT_TRUE(dlg.Timers().Fire(CCopiaDlg::kTimer));
    EXPECT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
    EXPECT_EQ(dlg.Result(), platform::IDABORT);
    EXPECT_EQ(dlg.GetFailure(), CCopiaDlg::Failure::Silent);
    ASSERT_TRUE(waitFor([&] { return server.blocks.size() >= 6; }));
    ASSERT_TRUE(testsupport::roundTrip(net::theServerLink())); // a seventh would arrive first
    EXPECT_EQ(server.blocks.size(), 6);
    for (const auto &b : server.blocks)
        EXPECT_EQ(b.seq(), 1);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].title, "Download");
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.startsWith("Si sono verificati troppi errori"));
}

TEST_F(CopyDialogTest, RefusalsOfTheServerFailTheCopyAndTheNextFileStillGoes)
{
    // The first file is refused at once, the second one's last block cannot be finished
    // on the server, the third is copied.
    server.handler = [](const FileServerStub::Block &b) -> QList<QByteArray> {
        if (b.name() == "uno.trf")
            return {FileServerStub::Answer(0, 0)};
        if (b.name() == "due.trf" && b.count() == 0)
            return {FileServerStub::Answer(0, 0)};
        return {FileServerStub::Answer(0, 1)};
    };
    CCopiaDlg dlg;
    dlg.SetDirection(CCopiaDlg::Send);
    dlg.AddFile(local("uno.trf", "1"));
    dlg.AddFile(local("due.trf", "22"));
    dlg.AddFile(dir.filePath("manca.trf"));
    dlg.AddFile(local("tre.trf", "333"));
    run(dlg);
    EXPECT_EQ(dlg.Result(), platform::IDABORT);
    EXPECT_EQ(dlg.CopiedFiles(), QStringList{dir.filePath("tre.trf")});
    QList<QByteArray> names;
    for (const auto &b : server.blocks)
        names << b.name();
    EXPECT_EQ(names, (QList<QByteArray>{"uno.trf", "due.trf", "due.trf", "tre.trf", "tre.trf"}));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    const QString shown = testsupport::messageBoxes()[0].text;
    EXPECT_TRUE(shown.startsWith("Errore in fase di copia dei file: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("uno.trf") && shown.contains("due.trf") && shown.contains("manca.trf"));
}

// A file larger than the server takes is not sent at all: the box names it and the
// limit; the largest the server takes goes whole, and so does the next file.
TEST_F(CopyDialogTest, AFileTooLargeForTheServerIsNotSentAndTheLimitIsSaid)
{
    server.handler = acceptAll;
    CCopiaDlg dlg;
    dlg.SetDirection(CCopiaDlg::Send);
    dlg.AddFile(local("grande.trf", pattern(int(CCopiaDlg::kMaxSend) + 1)));
    dlg.AddFile(local("massimo.trf", pattern(int(CCopiaDlg::kMaxSend))));
    run(dlg);
    EXPECT_EQ(dlg.Result(), platform::IDABORT);
    EXPECT_EQ(dlg.CopiedFiles(), QStringList{dir.filePath("massimo.trf")});
    ASSERT_EQ(server.blocks.size(), 254 + 1) << "the largest file's blocks of data and its end";
    for (const auto &b : server.blocks)
        EXPECT_EQ(b.name(), "massimo.trf");
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    const QString shown = testsupport::messageBoxes()[0].text;
    EXPECT_TRUE(shown.contains("il file grande.trf è troppo grande: il server accetta file fino a 254 KB"))
        << shown.toStdString();
}

TEST_F(CopyDialogTest, NothingToCopyIsNoSuccess)
{
    CCopiaDlg dlg;
    EXPECT_EQ(dlg.SetDirection(2), 0);
    EXPECT_EQ(dlg.AddFile(""), 0);
    dlg.SetDirection(CCopiaDlg::Receive);
    run(dlg);
    EXPECT_EQ(dlg.Result(), platform::IDABORT);
    EXPECT_EQ(dlg.GetFailure(), CCopiaDlg::Failure::NoFiles);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Errore in fase di copia dei file: nessun file da trasferire");
}

TEST_F(CopyDialogTest, ReceivedBlocksAreWrittenOnceAndKeptOnlyWhenWhole)
{
    const QByteArray part1 = pattern(1024), part2 = "fine";
    // The server sends block 1 twice, then 2, then the empty end; its blocks name
    // another folder, which the client does not follow.
    int sent = 0;
    server.handler = [&](const FileServerStub::Block &) -> QList<QByteArray> {
        const QByteArray evil = "../../evil.trf";
        switch (sent++) {
        case 0: return {FileServerStub::DataBlock(1, evil, part1)};
        case 1: return {FileServerStub::DataBlock(1, evil, part1)};
        case 2: return {FileServerStub::DataBlock(2, evil, part2)};
        case 3: return {FileServerStub::DataBlock(3, evil, {})};
        default: return {};
        }
    };
    CCopiaDlg dlg;
    dlg.SetDirection(CCopiaDlg::Receive);
    dlg.AddFile("Tariffazione.trf");
    run(dlg);
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    ASSERT_TRUE(waitFor([&] { return server.blocks.size() >= 5; })); // the last acknowledgement is on its way
    ASSERT_TRUE(testsupport::roundTrip(net::theServerLink()));
    ASSERT_EQ(server.blocks.size(), 5);
    EXPECT_EQ(server.blocks[0].op(), 1);
    EXPECT_EQ(server.blocks[0].name(), "Tariffazione.trf");
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(server.blocks[i].length, 2);
        EXPECT_EQ(server.blocks[i].payload, FileServerStub::Answer(0, 1));
    }
    EXPECT_EQ(readFile(CUtility::GetTmpFileFolder() + "Tariffazione.trf"), part1 + part2);
    EXPECT_FALSE(QFile::exists(CUtility::GetTmpFileFolder() + "../../evil.trf"));
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST_F(CopyDialogTest, AReceiveThatStopsOrIsRefusedKeepsTheOldCopy)
{
    const QString target = CUtility::GetTmpFileFolder() + "Tariffazione.trf";
    struct Case {
        const char *name;
        std::function<QList<QByteArray>(int)> reply; // by the block count so far
        int silentAfter; // blocks the client sends before the server falls silent; -1: never
        CCopiaDlg::Failure failure;
        int boxes;
    } cases[] = {
        {"refused", [](int) { return QList<QByteArray>{FileServerStub::Answer(1, 0)}; }, -1,
         CCopiaDlg::Failure::NotOnServer, 0},
        {"silent after a block",
         [](int n) { return n == 0 ? QList<QByteArray>{FileServerStub::DataBlock(1, "x", "nuovo")} : QList<QByteArray>{}; },
         2, CCopiaDlg::Failure::Silent, 1},
        {"silent from the start", [](int) { return QList<QByteArray>{}; }, 1, CCopiaDlg::Failure::Silent, 1},
        {"count beyond the block",
         [](int) {
             QByteArray b = FileServerStub::DataBlock(1, "x", "abc");
             qToLittleEndian<qint32>(5000, b.data() + 132);
             return QList<QByteArray>{b};
         },
         -1, CCopiaDlg::Failure::BadReply, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("vecchio");
        }
        testsupport::clearMessageBoxes();
        server.blocks.clear();
        server.handler = [&](const FileServerStub::Block &) { return c.reply(int(server.blocks.size()) - 1); };
        CCopiaDlg dlg;
        dlg.SetDirection(CCopiaDlg::Receive);
        dlg.AddFile("Tariffazione.trf");
        run(dlg, c.silentAfter);
        if (c.silentAfter >= 0) {
            EXPECT_EQ(dlg.Result(), 0);
            EXPECT_EQ(dlg.Timers().Interval(CCopiaDlg::kTimer), 6000);
            ASSERT_TRUE(dlg.Timers().Fire(CCopiaDlg::kTimer));
        }
        EXPECT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
        EXPECT_EQ(dlg.Result(), platform::IDABORT);
        EXPECT_EQ(dlg.GetFailure(), c.failure);
        EXPECT_EQ(readFile(target), "vecchio");
        EXPECT_EQ(testsupport::messageBoxes().size(), c.boxes);
    }
}

TEST_F(CopyDialogTest, AClosedConnectionEndsTheCopyAsFailed)
{
    CCopiaDlg dlg;
    dlg.SetDirection(CCopiaDlg::Send);
    dlg.AddFile(local("t.trf", pattern(3000)));
    run(dlg, 1);
    server.Close();
    EXPECT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
    EXPECT_EQ(dlg.Result(), platform::IDABORT);
    EXPECT_EQ(dlg.GetFailure(), CCopiaDlg::Failure::Disconnected);
}

TEST(CopyDialogNames, ReceivedFilesStayInTheTmpFileFolder)
{
    const QString tmp = CUtility::GetTmpFileFolder();
    EXPECT_EQ(CCopiaDlg::ReceivedPath("Tariffazione.trf"), tmp + "Tariffazione.trf");
    EXPECT_EQ(CCopiaDlg::ReceivedPath("../../x.trf"), tmp + "x.trf");
    EXPECT_EQ(CCopiaDlg::ReceivedPath("C:\\dati\\y.trf"), tmp + "y.trf");
    EXPECT_EQ(CCopiaDlg::ReceivedPath(".."), QString());
    EXPECT_EQ(CCopiaDlg::ReceivedPath("cartella/"), QString());
}

} // namespace
