#include "platform/core/Profile.h"
#include "server/FileService.h"
#include "tests/server/Fakes.h"

#include <QDir>
#include <climits>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

ServerMessage Block(unsigned char op, unsigned char seq, const QByteArray &name, const QByteArray &data = {},
                    int count = INT_MIN, int length = CFileService::kBlockSize)
{
    ServerMessage m = ServerMessage::Empty(MSG_FILE_TRANSFER);
    m.payload[0] = char(op);
    m.payload[1] = char(seq);
    std::memcpy(m.payload.data() + 2, name.constData(), size_t(qMin<qsizetype>(name.size(), 130)));
    const int n = count == INT_MIN ? int(data.size()) : count;
    for (int k = 0; k < 4; ++k)
        m.payload[size_t(132 + k)] = char((quint32(n) >> (8 * k)) & 0xFF);
    std::memcpy(m.payload.data() + 136, data.constData(), size_t(qMin<qsizetype>(data.size(), 1024)));
    m.length = length;
    return m;
}

ServerMessage ReadRequest(const QByteArray &name)
{
    return Block(1, 0, name);
}

ServerMessage Ack(unsigned char status = 1, int length = 2)
{
    ServerMessage m = ServerMessage::Empty(MSG_FILE_TRANSFER);
    m.payload[0] = 0;
    m.payload[1] = char(status);
    m.length = length;
    return m;
}

struct DataBlock
{
    int op;
    int seq;
    QByteArray name;
    int count;
    QByteArray data;
};

DataBlock ParseBlock(const SentRecord &r)
{
    DataBlock b{};
    if (r.length != CFileService::kBlockSize || r.data.size() != CFileService::kBlockSize)
        return {-1, -1, {}, -1, {}};
    const auto *u = reinterpret_cast<const unsigned char *>(r.data.constData());
    b.op = u[0];
    b.seq = u[1];
    b.name = QByteArray(r.data.constData() + 2);
    b.count = int(u[132] | (u[133] << 8) | (u[134] << 16) | (quint32(u[135]) << 24));
    b.data = r.data.mid(136, qBound(0, b.count, 1024));
    return b;
}

QByteArray Answer(int op, int status)
{
    return QByteArray(1, char(op)) + char(status);
}

class FileServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("files");
        ASSERT_TRUE(QDir().mkpath(folder));
        service.SetFolder(folder);
    }
    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray LastAnswer(const FakeClient &c) { return c.sent.isEmpty() ? QByteArray() : c.sent.last().data; }

    QTemporaryDir root;
    QString folder;
    CFileService service{QDir::tempPath()};
    FakeClient a{1, CClientSocket::ModeConfig};
    FakeClient b{2, CClientSocket::ModeConfig};
};

TEST_F(FileServiceTest, DefaultFolderIsOwnedByTheServer)
{
    EXPECT_TRUE(CFileService::DefaultFolder().endsWith("/Velto Lirna/Veldmark2Net/ServerFiles/"));
    EXPECT_TRUE(QDir(CFileService::DefaultFolder()).exists());
}

TEST_F(FileServiceTest, ReadsAFileInBlocksAndEndsWithAnEmptyOne)
{
    QByteArray content(2048, '\0');
    for (int k = 0; k < content.size(); ++k)
        content[k] = char(k * 7);
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/Tariffazione.trf", content));

    service.ServeFile(&a, ReadRequest("Tariffazione.trf"));
    service.ServeFile(&a, Ack());
    service.ServeFile(&a, Ack());
    ASSERT_EQ(a.sent.size(), 3);
    QByteArray received;
    for (int k = 0; k < 3; ++k) {
        const DataBlock blk = ParseBlock(a.sent[k]);
        EXPECT_EQ(a.sent[k].type, MSG_FILE_TRANSFER);
        EXPECT_EQ(blk.op, 0);
        EXPECT_EQ(blk.seq, k + 1);
        EXPECT_EQ(blk.name, "Tariffazione.trf");
        EXPECT_EQ(blk.count, k < 2 ? 1024 : 0);
        received += blk.data;
    }
    EXPECT_EQ(received, content);
    EXPECT_FALSE(service.IsReading(1));
}

TEST_F(FileServiceTest, EmptyFileNeedsOneAcknowledgementBeforeTheClosingBlock)
{
    WriteFile(folder + "/empty.trf", {});
    service.ServeFile(&a, ReadRequest("empty.trf"));
    ASSERT_EQ(a.sent.size(), 1);
    EXPECT_EQ(ParseBlock(a.sent[0]).count, 0);
    EXPECT_TRUE(service.IsReading(1));
    service.ServeFile(&a, Ack());
    ASSERT_EQ(a.sent.size(), 2);
    EXPECT_EQ(ParseBlock(a.sent[1]).seq, 2);
    EXPECT_EQ(ParseBlock(a.sent[1]).count, 0);
    EXPECT_FALSE(service.IsReading(1));
}

TEST_F(FileServiceTest, AcknowledgementsWithoutLengthOrStatusSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/f.trf", QByteArray(3000, 'x')));
    service.ServeFile(&a, ReadRequest("f.trf"));
    service.ServeFile(&a, Ack(1, 0));
    service.ServeFile(&a, Ack(0, 2));
    ASSERT_EQ(a.sent.size(), 1);
    EXPECT_TRUE(service.IsReading(1));
    service.ServeFile(&a, Ack());
    EXPECT_EQ(ParseBlock(a.sent.last()).seq, 2);
}

TEST_F(FileServiceTest, MissingFileIsRefused)
{
    service.ServeFile(&a, ReadRequest("nothing.trf"));
    ASSERT_EQ(a.sent.size(), 1);
    EXPECT_EQ(a.sent[0].length, 2);
    EXPECT_EQ(LastAnswer(a), Answer(1, 0));
    EXPECT_FALSE(service.IsReading(1));
}

TEST_F(FileServiceTest, WritesBlocksOnceAndClosesOnTheEmptyOne)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/t.trf", "old contents that are longer"));
    service.ServeFile(&a, Block(0, 1, "t.trf", "abc"));
    service.ServeFile(&a, Block(0, 2, "t.trf", "def"));
    service.ServeFile(&a, Block(0, 2, "t.trf", "def")); // its answer was lost: sent again, the same bytes
    EXPECT_TRUE(service.IsWriting(1));
    service.ServeFile(&a, Block(0, 3, "t.trf", {}));
    EXPECT_FALSE(service.IsWriting(1));
    EXPECT_EQ(a.TextsOfType(MSG_FILE_TRANSFER).size(), 4);
    for (const SentRecord &r : a.sent)
        EXPECT_EQ(r.data, Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/t.trf"), "abcdef");
}

TEST_F(FileServiceTest, AnUploadBeyondTheLimitIsRefusedAndTheOldFileKept)
{
    EXPECT_EQ(service.UploadLimit(), 254 * 1024);
    service.SetUploadLimit(1024 * 1024);
    EXPECT_EQ(service.UploadLimit(), 254 * 1024) << "the sequence must not come back to 1";
    service.SetUploadLimit(2048);
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/t.trf", "old"));
    service.ServeFile(&a, Block(0, 1, "t.trf", QByteArray(1024, 'a')));
    service.ServeFile(&a, Block(0, 2, "t.trf", QByteArray(1024, 'b')));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1)) << "up to the limit";
    service.ServeFile(&a, Block(0, 3, "t.trf", QByteArray(1, 'c')));
    EXPECT_EQ(LastAnswer(a), Answer(0, 0)) << "the answer of a write error";
    EXPECT_FALSE(service.IsWriting(1));
    EXPECT_EQ(ReadFile(folder + "/t.trf"), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"t.trf"}) << "no partial copy is left";

    // A new upload starts from nothing; one of exactly the limit is taken.
    service.ServeFile(&a, Block(0, 1, "t.trf", QByteArray(1024, 'a')));
    service.ServeFile(&a, Block(0, 2, "t.trf", QByteArray(1024, 'b')));
    service.ServeFile(&a, Block(0, 3, "t.trf", {}));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/t.trf"), QByteArray(1024, 'a') + QByteArray(1024, 'b'));
}

TEST_F(FileServiceTest, TheFolderHoldsNoMoreThanItsLimitInAllAndOldFilesStay)
{
    EXPECT_EQ(service.FolderLimit(), 64 * 1024 * 1024);
    const int block = int(CFileService::kSpaceBlock);
    service.SetFolderLimit(5 * block);
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/kept.trf", QByteArray(block, 'k')));
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/t.trf", "old"));
    auto upload = [&](FakeClient &c, const QByteArray &name, const QByteArray &content) {
        int seq = 0;
        for (int at = 0; at < content.size(); at += 1024) {
            service.ServeFile(&c, Block(0, ++seq, name, content.mid(at, 1024)));
            if (LastAnswer(c) != Answer(0, 1))
                return false;
        }
        service.ServeFile(&c, Block(0, ++seq, name, {}));
        return LastAnswer(c) == Answer(0, 1);
    };
    EXPECT_TRUE(upload(a, "big.bin", QByteArray(3 * block, 'b'))) << "two blocks held, three more fit";
    EXPECT_FALSE(upload(a, "more.bin", "x")) << "past the limit: the write error";
    EXPECT_FALSE(upload(a, "empty.bin", {})) << "an empty file takes a block too";
    EXPECT_FALSE(QFile::exists(folder + "/more.bin"));
    EXPECT_FALSE(QFile::exists(folder + "/empty.bin"));
    // A replacement counts instead of the file it replaces.
    EXPECT_TRUE(upload(a, "t.trf", QByteArray(block, 'n')));
    EXPECT_FALSE(upload(a, "t.trf", QByteArray(block + 1, 'n')));
    EXPECT_EQ(ReadFile(folder + "/t.trf"), QByteArray(block, 'n')) << "a refused upload keeps the old file";
    EXPECT_EQ(ReadFile(folder + "/kept.trf"), QByteArray(block, 'k'));

    // Two uploads under way count together: the one that would pass the limit stops.
    ASSERT_TRUE(QFile::remove(folder + "/big.bin"));
    service.ServeFile(&a, Block(0, 1, "a.bin", QByteArray(1024, 'a')));
    service.ServeFile(&b, Block(0, 1, "b.bin", QByteArray(1024, 'b')));
    for (int seq = 2; seq <= 5; ++seq)
        service.ServeFile(&a, Block(0, seq, "a.bin", QByteArray(1024, 'a')));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1)) << "2 held + 2 of a + 1 of b";
    for (int seq = 2; seq <= 4; ++seq)
        service.ServeFile(&b, Block(0, seq, "b.bin", QByteArray(1024, 'b')));
    EXPECT_EQ(LastAnswer(b), Answer(0, 1)) << "b fills its one block";
    service.ServeFile(&b, Block(0, 5, "b.bin", "b"));
    EXPECT_EQ(LastAnswer(b), Answer(0, 0)) << "b's second block would make six";
    service.ServeFile(&a, Block(0, 6, "a.bin", {}));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/a.bin").size(), 5 * 1024);
    EXPECT_FALSE(QFile::exists(folder + "/b.bin"));
}

// A client that goes on sending after its upload was refused: none of its later blocks
// may open a file of their own and replace the old file with the upload's tail.
TEST_F(FileServiceTest, ARefusedUploadThatGoesOnKeepsTheOldFile)
{
    service.SetFolderLimit(1024 * 1024);
    QByteArray old(3 * 1024, '\0');
    for (int k = 0; k < old.size(); ++k)
        old[k] = char(k * 13);
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/keep.bin", old));
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/filler.bin", QByteArray(900 * 1024, 'f')));

    const int blocks = 300; // the sequence wraps past 255 while refused
    QList<QByteArray> answers;
    for (int k = 1; k <= blocks; ++k) {
        service.ServeFile(&a, Block(0, (unsigned char)k, "keep.bin", QByteArray(1024, char('A' + k % 26))));
        answers.append(LastAnswer(a));
    }
    service.ServeFile(&a, Block(0, (unsigned char)(blocks + 1), "keep.bin", {}));
    answers.append(LastAnswer(a));

    const qsizetype refusedAt = answers.indexOf(Answer(0, 0));
    ASSERT_GT(refusedAt, 0) << "the folder's limit refuses the upload on the way";
    const qsizetype firstTaken = answers.indexOf(Answer(0, 1), refusedAt);
    EXPECT_EQ(firstTaken, -1) << "block " << firstTaken + 1 << " taken after the refusal at block " << refusedAt + 1;
    EXPECT_FALSE(service.IsWriting(1));
    EXPECT_EQ(ReadFile(folder + "/keep.bin"), old);
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"filler.bin", "keep.bin"}));

    // A new upload from its first block is served again.
    service.ServeFile(&a, Block(0, 1, "keep.bin", "new"));
    service.ServeFile(&a, Block(0, 2, "keep.bin", {}));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/keep.bin"), "new");
}

// Only a whole sequence from the first block on makes a file; otherwise the old stays.
TEST_F(FileServiceTest, OnlyAWholeSequenceFromTheFirstBlockIsCommitted)
{
    struct Step {
        int seq;
        const char *name;
        QByteArray data;
    };
    struct Case {
        const char *what;
        QList<Step> steps;
        QByteArray expected;
        QByteArray lastAnswer;
    };
    // n blocks of 1024 bytes from sequence 1 on, each with the letter of its number.
    auto blocks = [](int n, char first = 'a') {
        QList<Step> steps;
        for (int k = 1; k <= n; ++k)
            steps.append({k & 0xFF, "t.trf", QByteArray(1024, char(first + k % 26))});
        return steps;
    };
    auto content = [&](const QList<Step> &steps) {
        QByteArray all;
        for (const Step &s : steps)
            all += s.data;
        return all;
    };
    // n one-byte blocks from sequence 1 on.
    auto tiny = [](int n) {
        QList<Step> steps;
        for (int k = 1; k <= n; ++k)
            steps.append({k & 0xFF, "t.trf", "x"});
        return steps;
    };
    const QList<Step> largest = blocks(254);
    auto twice = [](const QList<Step> &steps) {
        QList<Step> doubled;
        for (const Step &step : steps)
            doubled << step << step;
        return doubled;
    };
    const QList<Step> restart = {{1, "t.trf", "N1"}, {2, "t.trf", "N2"}, {3, "t.trf", "N3"}, {4, "t.trf", {}}};
    const QList<Case> cases = {
        {"starts mid-sequence", {{5, "t.trf", "x"}, {6, "t.trf", "y"}, {7, "t.trf", {}}}, "old", Answer(0, 0)},
        {"only an end block", {{9, "t.trf", {}}}, "old", Answer(0, 0)},
        {"a block missing", {{1, "t.trf", "x"}, {3, "t.trf", "y"}, {4, "t.trf", {}}}, "old", Answer(0, 0)},
        {"another name's block in between",
         {{1, "t.trf", "x"}, {2, "u.trf", "y"}, {3, "t.trf", {}}},
         "old",
         Answer(0, 0)},
        {"started again from the first block",
         {{1, "t.trf", "x"}, {2, "t.trf", "y"}, {1, "t.trf", "z"}, {2, "t.trf", {}}},
         "z",
         Answer(0, 1)},
        // Given up after its first block, as the client does after its resends, and
        // started again with new content: the new first block is not a resend of the old.
        {"started again after one block", QList<Step>{{1, "t.trf", "O1"}} + restart, "N1N2N3", Answer(0, 1)},
        {"a block sent again replaces its bytes",
         {{1, "t.trf", "a"}, {2, "t.trf", "b"}, {2, "t.trf", "B"}, {3, "t.trf", "c"}, {4, "t.trf", {}}},
         "aBc",
         Answer(0, 1)},
        {"the end block sent again after its lost answer",
         {{1, "t.trf", "x"}, {2, "t.trf", {}}, {2, "t.trf", {}}},
         "x",
         Answer(0, 1)},
        {"254 blocks, the largest upload, end with block 255", largest + QList<Step>{{255, "t.trf", {}}},
         content(largest), Answer(0, 1)},
        // A block sent again (its answer lost) is no new block: the largest upload still fits.
        {"254 blocks each sent twice, end with block 255", twice(largest) + QList<Step>{{255, "t.trf", {}}},
         content(largest), Answer(0, 1)},
        {"a 255th block of data is refused", blocks(255) + QList<Step>{{0, "t.trf", {}}}, "old", Answer(0, 0)},
        {"a 255th one-byte block is refused", tiny(255) + QList<Step>{{0, "t.trf", {}}}, "old", Answer(0, 0)},
        // Refused at its 255th block, the upload is started again: a file of its own.
        {"started again after 255 blocks", blocks(255) + restart, "N1N2N3", Answer(0, 1)},
        {"started again after 255 one-byte blocks", tiny(255) + restart, "N1N2N3", Answer(0, 1)},
        {"256 one-byte blocks, then started again: never appended", tiny(256) + restart, "old", Answer(0, 0)},
        {"started again after 254 blocks", blocks(254) + restart, "N1N2N3", Answer(0, 1)},
        // Going on past its refusal to a block 0: a block 1 after it could be block 257
        // or a restart, so neither is taken, the next try is.
        {"going on to block 256, then started again", blocks(256) + restart, "old", Answer(0, 0)},
        {"going on to block 256, then started again twice", blocks(256) + restart + restart, "N1N2N3", Answer(0, 1)},
        {"started again after 257 blocks", blocks(257) + restart, "N1N2N3", Answer(0, 1)},
        {"a refused upload going on past its 256th block", blocks(300) + QList<Step>{{301 & 0xFF, "t.trf", {}}}, "old",
         Answer(0, 0)},
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/t.trf", "old"));
        FakeClient client(7, CClientSocket::ModeConfig);
        for (const Step &s : c.steps)
            service.ServeFile(&client, Block(0, (unsigned char)s.seq, s.name, s.data));
        EXPECT_EQ(LastAnswer(client), c.lastAnswer) << c.what;
        EXPECT_EQ(ReadFile(folder + "/t.trf"), c.expected) << c.what;
        EXPECT_FALSE(QFile::exists(folder + "/u.trf")) << c.what;
        EXPECT_FALSE(service.IsWriting(7)) << c.what;
        service.ForgetClient(7);
    }
}

// Clients that send far ahead of the answers, side by side, past the folder's limit:
// every file in the folder afterwards is one whole upload.
TEST_F(FileServiceTest, ParallelUploadsPastTheLimitLeaveNoFragments)
{
    const int blocksEach = 16;
    service.SetFolderLimit(10 * CFileService::kSpaceBlock);
    std::vector<std::unique_ptr<FakeClient>> clients;
    for (int c = 0; c < 5; ++c)
        clients.push_back(std::make_unique<FakeClient>(10 + c, CClientSocket::ModeConfig));
    auto content = [](int c) { return QByteArray(blocksEach * 1024, char('0' + c)); };
    for (int seq = 1; seq <= blocksEach + 1; ++seq) {
        for (int c = 0; c < int(clients.size()); ++c) {
            const QByteArray name = "up" + QByteArray::number(c) + ".bin";
            service.ServeFile(clients[c].get(),
                              Block(0, (unsigned char)seq, name, content(c).mid((seq - 1) * 1024, 1024)));
        }
    }
    int whole = 0;
    for (int c = 0; c < int(clients.size()); ++c) {
        const QString path = folder + "/up" + QString::number(c) + ".bin";
        const bool done = LastAnswer(*clients[c]) == Answer(0, 1);
        EXPECT_EQ(QFile::exists(path), done) << c;
        if (QFile::exists(path)) {
            EXPECT_EQ(ReadFile(path), content(c)) << c;
            ++whole;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, int(clients.size())) << "the limit refused some";
}

TEST_F(FileServiceTest, TheFolderLimitComesFromTheServersProfile)
{
    platform::Profile profile("Veldmark2");
    struct Case { const char *value; qint64 limit; };
    const Case cases[] = {{nullptr, 64 * 1024 * 1024}, {"2", 2 * 1024 * 1024}, {"0", 64 * 1024 * 1024},
                          {"-3", 64 * 1024 * 1024}, {"x", 64 * 1024 * 1024}};
    for (const Case &c : cases) {
        if (c.value)
            profile.WriteProfileString("CONFIGURATION", "MAXFILESMB", c.value);
        service.SetFolderLimit(1);
        service.ReadFolderLimitSetting();
        EXPECT_EQ(service.FolderLimit(), c.limit) << (c.value ? c.value : "missing");
    }
}

TEST_F(FileServiceTest, EmptyFileSentAsTwoEmptyBlocks)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/e.trf", "old"));
    service.ServeFile(&a, Block(0, 1, "e.trf", {}));
    service.ServeFile(&a, Block(0, 2, "e.trf", {}));
    EXPECT_EQ(a.sent.size(), 2);
    EXPECT_EQ(LastAnswer(a), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/e.trf"), "");
}

// Every empty upload writes its empty file, also after an empty upload of the same
// name on the same connection: the file changed or went away meanwhile.
TEST_F(FileServiceTest, AnEmptyUploadAgainWritesItsFileAgain)
{
    auto emptyUpload = [&] {
        service.ServeFile(&a, Block(0, 1, "flag.txt", {}));
        service.ServeFile(&a, Block(0, 2, "flag.txt", {}));
        return LastAnswer(a);
    };
    ASSERT_EQ(emptyUpload(), Answer(0, 1));
    ASSERT_EQ(ReadFile(folder + "/flag.txt"), "");
    service.ServeFile(&b, Block(0, 1, "flag.txt", QByteArray(1024, 'b')));
    service.ServeFile(&b, Block(0, 2, "flag.txt", {}));
    ASSERT_EQ(ReadFile(folder + "/flag.txt"), QByteArray(1024, 'b'));
    EXPECT_EQ(emptyUpload(), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/flag.txt"), "") << "replaced by the empty upload answered done";

    ASSERT_TRUE(QFile::remove(folder + "/flag.txt"));
    EXPECT_EQ(emptyUpload(), Answer(0, 1));
    EXPECT_EQ(ReadFile(folder + "/flag.txt"), "") << "made by the empty upload answered done";
}

// An upload refused at its first block (the folder full) is served on the same
// connection once the cause is gone: the client sends the same name again from block 1.
TEST_F(FileServiceTest, AnUploadRefusedAtItsFirstBlockCanBeTriedAgain)
{
    const int block = int(CFileService::kSpaceBlock);
    service.SetFolderLimit(2 * block);
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/filler.bin", QByteArray(2 * block, 'f')));
    auto upload = [&](const QByteArray &name, const QByteArray &data) {
        service.ServeFile(&a, Block(0, 1, name, data));
        if (LastAnswer(a) != Answer(0, 1))
            return LastAnswer(a);
        service.ServeFile(&a, Block(0, 2, name, {}));
        return LastAnswer(a);
    };
    for (const QByteArray name : {"Tariffazione.trf", "x.bin"}) {
        SCOPED_TRACE(name.constData());
        ASSERT_EQ(upload(name, "new"), Answer(0, 0)) << "the folder is full";
        EXPECT_EQ(upload(name, "new"), Answer(0, 0)) << "and still is";
        ASSERT_TRUE(QFile::remove(folder + "/filler.bin"));
        EXPECT_EQ(upload(name, "new"), Answer(0, 1));
        EXPECT_EQ(ReadFile(folder + "/" + name), "new");
        ASSERT_TRUE(QFile::remove(folder + "/" + name));
        ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/filler.bin", QByteArray(2 * block, 'f')));
    }
}

TEST_F(FileServiceTest, FirstBlockNumberedZeroIsTakenAsRepeated)
{
    service.ServeFile(&a, Block(0, 0, "z.trf", "abc"));
    EXPECT_EQ(LastAnswer(a), Answer(0, 1));
    EXPECT_FALSE(QFile::exists(folder + "/z.trf"));
}

TEST_F(FileServiceTest, HostileNamesAreRefused)
{
    const QList<QByteArray> names = {
        "/etc/passwd", "../outside.trf", "a/../../outside.trf", "..", "sub/../x.trf", "C:\\Windows\\x.trf",
        "\\\\server\\share\\x.trf", "..\\outside.trf", "", "dir/", ".", QByteArray(130, 'n'),
        "missing-folder/x.trf"};
    ASSERT_NO_FATAL_FAILURE(WriteFile(root.filePath("outside.trf"), "secret"));
    for (const QByteArray &name : names) {
        FakeClient c(3);
        service.ServeFile(&c, ReadRequest(name));
        EXPECT_EQ(LastAnswer(c), Answer(1, 0)) << name.constData();
        service.ServeFile(&c, Block(0, 1, name, "data"));
        EXPECT_EQ(LastAnswer(c), Answer(0, 0)) << name.constData();
        EXPECT_FALSE(service.IsWriting(3));
    }
    EXPECT_EQ(ReadFile(root.filePath("outside.trf")), "secret");
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(FileServiceTest, NamesInsideTheFolderAreServed)
{
    ASSERT_TRUE(QDir(folder).mkdir("sub"));
    service.ServeFile(&a, Block(0, 1, "sub\\x.trf", "1"));
    service.ServeFile(&a, Block(0, 2, "sub\\x.trf", {}));
    EXPECT_EQ(ReadFile(folder + "/sub/x.trf"), "1");
    service.ServeFile(&a, ReadRequest("./sub/x.trf"));
    EXPECT_EQ(ParseBlock(a.sent.last()).data, "1");
}

TEST_F(FileServiceTest, LinksLeadingOutOfTheFolderAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(root.filePath("outside.trf"), "secret"));
    ASSERT_TRUE(QFile::link(root.filePath("outside.trf"), folder + "/link.trf"));
    ASSERT_TRUE(QFile::link(root.path(), folder + "/up"));
    service.ServeFile(&a, ReadRequest("link.trf"));
    EXPECT_EQ(LastAnswer(a), Answer(1, 0));
    service.ServeFile(&a, ReadRequest("up/outside.trf"));
    EXPECT_EQ(LastAnswer(a), Answer(1, 0));
    service.ServeFile(&a, Block(0, 1, "up/outside.trf", "x"));
    EXPECT_EQ(LastAnswer(a), Answer(0, 0));
    EXPECT_EQ(ReadFile(root.filePath("outside.trf")), "secret");

    // A link to a file that does not exist yet would create it outside.
    ASSERT_TRUE(QFile::link(root.filePath("new.trf"), folder + "/dangling.trf"));
    service.ServeFile(&a, Block(0, 1, "dangling.trf", "x"));
    EXPECT_EQ(LastAnswer(a), Answer(0, 0));
    service.ServeFile(&a, Block(0, 2, "dangling.trf", {}));
    EXPECT_FALSE(QFile::exists(root.filePath("new.trf")));
}

TEST_F(FileServiceTest, CountsOutsideTheBlockAreRefused)
{
    const QList<QPair<int, int>> bad = {{1025, CFileService::kBlockSize}, {-1, CFileService::kBlockSize},
                                        {100, 200}, {0, 100}};
    for (const auto &b : bad) {
        FakeClient c(4);
        service.ServeFile(&c, Block(0, 1, "c.trf", QByteArray(50, 'd'), b.first, b.second));
        EXPECT_EQ(LastAnswer(c), Answer(0, 0)) << b.first << " in " << b.second;
        EXPECT_FALSE(service.IsWriting(4));
    }
    EXPECT_FALSE(QFile::exists(folder + "/c.trf"));
}

TEST_F(FileServiceTest, ATransferBelongsToItsClient)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/r.trf", QByteArray(3000, 'r')));
    service.ServeFile(&a, ReadRequest("r.trf"));
    // B's records neither advance nor end A's read: B's stray acknowledgement is
    // a (refused) write block of its own.
    service.ServeFile(&b, Ack());
    EXPECT_EQ(LastAnswer(b), Answer(0, 0));
    service.ServeFile(&b, ReadRequest("missing.trf"));
    EXPECT_EQ(LastAnswer(b), Answer(1, 0));
    ASSERT_EQ(a.sent.size(), 1);
    EXPECT_TRUE(service.IsReading(1));

    // A's write is not cut off by B's empty block of the same name.
    service.ServeFile(&b, Block(0, 1, "w.trf", "bee"));
    service.ServeFile(&a, Ack());
    EXPECT_EQ(ParseBlock(a.sent.last()).seq, 2);
    FakeClient c(3);
    service.ServeFile(&c, Block(0, 1, "w2.trf", "c1"));
    service.ServeFile(&b, Block(0, 2, "w.trf", {}));
    EXPECT_TRUE(service.IsWriting(3));
    service.ServeFile(&c, Block(0, 2, "w2.trf", "c2"));
    service.ServeFile(&c, Block(0, 3, "w2.trf", {}));
    EXPECT_EQ(ReadFile(folder + "/w2.trf"), "c1c2");
    EXPECT_EQ(ReadFile(folder + "/w.trf"), "bee");
}

TEST_F(FileServiceTest, ANewReadRequestRestartsTheClientsRead)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/one.trf", QByteArray(2000, '1')));
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/two.trf", "22"));
    service.ServeFile(&a, ReadRequest("one.trf"));
    service.ServeFile(&a, ReadRequest("two.trf"));
    const DataBlock blk = ParseBlock(a.sent.last());
    EXPECT_EQ(blk.name, "two.trf");
    EXPECT_EQ(blk.seq, 1);
    EXPECT_EQ(blk.data, "22");
}

TEST_F(FileServiceTest, AClientLeavingMidWriteKeepsTheOldFile)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/keep.trf", "previous"));
    service.ServeFile(&a, Block(0, 1, "keep.trf", "partial"));
    service.ForgetClient(1);
    EXPECT_FALSE(service.IsWriting(1));
    EXPECT_EQ(ReadFile(folder + "/keep.trf"), "previous");
}

TEST_F(FileServiceTest, ReadRequestEndsTheClientsOwnWrite)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/keep.trf", "previous"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/r.trf", "r"));
    service.ServeFile(&a, Block(0, 1, "keep.trf", "partial"));
    service.ServeFile(&a, ReadRequest("r.trf"));
    EXPECT_FALSE(service.IsWriting(1));
    EXPECT_EQ(ReadFile(folder + "/keep.trf"), "previous");
    // The next write starts over at its first block.
    service.ServeFile(&a, Ack());
    service.ServeFile(&a, Ack());
    service.ServeFile(&a, Block(0, 1, "keep.trf", "new"));
    service.ServeFile(&a, Block(0, 2, "keep.trf", {}));
    EXPECT_EQ(ReadFile(folder + "/keep.trf"), "new");
}

} // namespace
