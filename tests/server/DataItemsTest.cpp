#include "server/DataItems.h"
#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include "tests/common/CaseName.h"
#include "tests/common/Files.h"
#include "tests/common/UnreadableFile.h"
#include "tests/server/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct GrammarCase
{
    const char *what;
    QList<QByteArray> setup;     // requests sent first (answers not checked)
    QByteArray text;
    int replyFlag;
    QByteArray answer;
    QList<QPair<QByteArray, QByteArray>> values; // items and the values they hold afterwards
};

class GrammarTest : public ::testing::TestWithParam<GrammarCase>
{};

TEST_P(GrammarTest, AnswersAndValues)
{
    const GrammarCase &c = GetParam();
    CDataServer items;
    FakeClient client;
    for (const QByteArray &t : c.setup)
        items.Dispatch(t, 0, &client);
    EXPECT_EQ(items.Dispatch(c.text, c.replyFlag, &client), c.answer) << c.what;
    for (const auto &v : c.values) {
        ServerDataItem *item = items.Find(v.first);
        ASSERT_NE(item, nullptr) << v.first.constData();
        EXPECT_EQ(item->Value(), v.second) << c.what << ": " << v.first.constData();
    }
    EXPECT_TRUE(client.sent.isEmpty()) << "items never send records themselves";
}

const QByteArray kLong(CDataServer::kMaxValue + 1, 'x');
const QByteArray kLongest(CDataServer::kMaxValue, 'y');

INSTANTIATE_TEST_SUITE_P(
    DataItems, GrammarTest,
    ::testing::Values(
        GrammarCase{"empty text", {}, "", 0, "", {}}, GrammarCase{"no leading star", {}, "PARCL#", 0, "*ER*01#", {}},
        GrammarCase{"unknown name", {}, "*NOSUCH#", 0, "*ER*01#", {}},
        GrammarCase{"unknown name on the reply path", {}, "*NOSUCH*1#", 1, "*ER*01#", {}},
        GrammarCase{"read of an empty item", {}, "*PARCL#", 0, "*PARCL*#", {}},
        GrammarCase{"set then read", {"*PARCL*12#"}, "*PARCL#", 0, "*PARCL*12#", {{"PARCL", "12"}}},
        GrammarCase{"set answers the new value", {}, "*PARCL*12#", 0, "*PARCL*12#", {{"PARCL", "12"}}},
        GrammarCase{"clear", {"*PARCL*12#"}, "*PARCL*#", 0, "*PARCL*#", {{"PARCL", ""}}},
        GrammarCase{"read after clear", {"*PARCL*12#", "*PARCL*#"}, "*PARCL#", 0, "*PARCL*#", {{"PARCL", ""}}},
        GrammarCase{"text stops after the name", {"*PARCL*12#"}, "*PARCL", 0, "*ER*1#", {{"PARCL", "12"}}},
        GrammarCase{"set without closing hash", {}, "*AGS005*note", 0, "*AGS005*note#", {{"AGS005", "note"}}},
        GrammarCase{"value keeps inner stars", {}, "*HEAD2*a*b#", 0, "*HEAD2*a*b#", {{"HEAD2", "a*b"}}},
        GrammarCase{"Windows-1252 bytes kept",
                    {},
                    "*AGS001*Citt\xE0\x81#",
                    0,
                    "*AGS001*Citt\xE0\x81#",
                    {{"AGS001", "Citt\xE0\x81"}}},
        GrammarCase{"longest value a record holds",
                    {},
                    "*NTRASF*" + kLongest + "#",
                    0,
                    "*NTRASF*" + kLongest + "#",
                    {{"NTRASF", kLongest}}},
        GrammarCase{"value too long for the file is refused",
                    {"*NTRASF*1#"},
                    "*NTRASF*" + kLong + "#",
                    0,
                    "*ER*1#",
                    {{"NTRASF", "1"}}},
        GrammarCase{"generic items ignore the reply path", {"*PARCL*3#"}, "*PARCL*9#", 1, "", {{"PARCL", "3"}}},
        GrammarCase{"numbered set is silent", {}, "*123*5#", 0, "", {{"123", "5"}}},
        GrammarCase{"numbered read is silent", {"*123*5#"}, "*123#", 0, "", {{"123", "5"}}},
        GrammarCase{"numbered clear", {"*123*5#"}, "*123*#", 0, "", {{"123", ""}}},
        GrammarCase{"reply mirrors and empties the note",
                    {"*123*5#", "*AGS013*note#", "*AGS012*keep#"},
                    "*123*7#",
                    1,
                    "",
                    {{"123", "7"}, {"AGS013", ""}, {"AGS012", "keep"}}},
        GrammarCase{"same reply again changes nothing",
                    {"*123*7#", "*AGS013*note#"},
                    "*123*7#",
                    1,
                    "",
                    {{"123", "7"}, {"AGS013", "note"}}},
        GrammarCase{"reply to a read of code 189 empties AGS079",
                    {"*AGS079*n#"},
                    "*189*1#",
                    1,
                    "",
                    {{"189", "1"}, {"AGS079", ""}}},
        GrammarCase{"code 110 empties AGS000", {"*AGS000*n#"}, "*110*4#", 1, "", {{"AGS000", ""}}},
        GrammarCase{"code below 110 empties no note",
                    {"*AGS000*a#", "*AGS065*b#"},
                    "*045*4#",
                    1,
                    "",
                    {{"045", "4"}, {"AGS000", "a"}, {"AGS065", "b"}}},
        GrammarCase{"reply without value empties the mirror",
                    {"*120*4#", "*AGS010*n#"},
                    "*120#",
                    1,
                    "",
                    {{"120", ""}, {"AGS010", ""}}},
        GrammarCase{"reply stopping after the code is ignored", {"*120*4#"}, "*120", 1, "", {{"120", "4"}}},
        GrammarCase{"988 empties every AGS item",
                    {"*AGS000*a#", "*AGS189*b#", "*PARCL*1#"},
                    "*988#",
                    0,
                    "",
                    {{"AGS000", ""}, {"AGS189", ""}, {"PARCL", "1"}}},
        GrammarCase{"999 empties groups and devices only",
                    {"*NDEV01*a#", "*NDEV32*b#", "*GRP007*c#", "*NTRASF*d#", "*NAVMEX*e#", "*NHLINE*f#", "*NSCITO*g#",
                     "*AGS001*h#", "*HEAD1*i#", "*PARCL*j#", "*001*k#"},
                    "*999#",
                    0,
                    "",
                    {{"NDEV01", ""},
                     {"NDEV32", ""},
                     {"GRP007", ""},
                     {"NTRASF", ""},
                     {"NAVMEX", ""},
                     {"NHLINE", ""},
                     {"NSCITO", ""},
                     {"AGS001", "h"},
                     {"HEAD1", "i"},
                     {"PARCL", "j"},
                     {"001", "k"}}},
        GrammarCase{"names are exact", {}, "*AGS1#", 0, "*ER*01#", {}},
        GrammarCase{"NDEV numbering starts at 01", {}, "*NDEV00#", 0, "*ER*01#", {}},
        GrammarCase{"hash right after the star", {}, "*#", 0, "*ER*01#", {}}),
    testsupport::NameByWhat());

TEST(DataItems, RegistryHoldsEveryItemInFileOrder)
{
    CDataServer items;
    const auto &reg = items.Registry();
    ASSERT_EQ(reg.size(), size_t(CDataServer::kItemCount));
    EXPECT_EQ(reg[0]->Name(), "000");
    EXPECT_EQ(reg[189]->Name(), "189");
    EXPECT_EQ(reg[190]->Name(), "AGS000");
    EXPECT_EQ(reg[379]->Name(), "AGS189");
    EXPECT_EQ(reg[380]->Name(), "NDEV01");
    EXPECT_EQ(reg[411]->Name(), "NDEV32");
    EXPECT_EQ(reg[412]->Name(), "GRP001");
    EXPECT_EQ(reg[419]->Name(), "HEAD1");
    EXPECT_EQ(reg[422]->Name(), "NTRASF");
    EXPECT_EQ(reg[425]->Name(), "NSCITO");
    const QList<QByteArray> tail = {"988", "999", "IDCL", "PARCL", "CMDSERV"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reg[426 + i]->Name(), tail[i]);
}

class RecordingOwner : public IDataServerOwner
{
public:
    void OnClientDetailsChanged() override { ++changes; }
    void OnTransferNotice(CClientSocket *client, const QByteArray &announcement) override
    {
        notices.append({client, announcement});
    }
    int changes = 0;
    QList<QPair<CClientSocket *, QByteArray>> notices;
};

TEST(DataItems, IdentityItemSetsTheClientsIdentityAndMode)
{
    CDataServer items;
    FakeClient client;
    EXPECT_EQ(items.Dispatch("*IDCL*ADMIN#", 0, &client), "");
    EXPECT_EQ(client.m_identity, "ADMIN");
    EXPECT_EQ(client.GetMode(), CClientSocket::ModeConfig);

    EXPECT_EQ(items.Dispatch("*IDCL*CFGREMOTE#", 0, &client), "");
    EXPECT_EQ(client.GetMode(), CClientSocket::ModeRemoteConfig);

    items.Dispatch("*IDCL#", 0, &client); // a read changes nothing
    EXPECT_EQ(client.m_identity, "CFGREMOTE");

    items.Dispatch("*IDCL*#", 0, &client); // a clear empties the identity, the mode stays
    EXPECT_EQ(client.m_identity, "");
    EXPECT_EQ(client.GetMode(), CClientSocket::ModeRemoteConfig);

    FakeClient monitor(2, CClientSocket::ModeMonitor);
    items.Dispatch("*IDCL*205#", 0, &monitor);
    EXPECT_EQ(monitor.m_identity, "205");
    EXPECT_EQ(monitor.GetMode(), CClientSocket::ModeConfig);
}

TEST(DataItems, ClientCommandsFillTheClientAndAnnounceTransfers)
{
    CDataServer items;
    RecordingOwner owner;
    items.SetOwner(&owner);
    FakeClient client;
    EXPECT_EQ(items.Dispatch("*CMDSERV*NAMECLIENT*UFFICIO-2#", 0, &client), "");
    EXPECT_EQ(items.Dispatch("*CMDSERV*IPADDRCLIENT*192.168.001.010#", 0, &client), "");
    EXPECT_EQ(items.Dispatch("*CMDSERV*INDEXCLIENT*7#", 0, &client), "");
    EXPECT_EQ(client.m_name, "UFFICIO-2");
    EXPECT_EQ(client.m_address, "192.168.001.010");
    EXPECT_EQ(client.m_identity, "7");
    EXPECT_EQ(owner.changes, 3);

    for (const char *t : {"*CMDSERV*STARTRX#", "*CMDSERV*ENDRX#", "*CMDSERV*STARTTX#", "*CMDSERV*ENDTX#"})
        EXPECT_EQ(items.Dispatch(t, 0, &client), "");
    ASSERT_EQ(owner.notices.size(), 4);
    EXPECT_EQ(owner.notices[0].first, &client);
    EXPECT_EQ(owner.notices[0].second, "STARTRX");
    EXPECT_EQ(owner.notices[3].second, "ENDTX");

    // Unknown commands and a bare CMDSERV do nothing.
    items.Dispatch("*CMDSERV*REBOOT*1#", 0, &client);
    items.Dispatch("*CMDSERV#", 0, &client);
    items.Dispatch("*CMDSERV*STARTRXX#", 0, &client);
    EXPECT_EQ(owner.notices.size(), 4);
    EXPECT_EQ(owner.changes, 3);
}

// Where the file's records of a few items start, by registry position (IDCL and
// CMDSERV have none).
constexpr int kRecord = CDataServer::kRecordSize;
constexpr int kSavedItems = CDataServer::kItemCount - 2;

TEST(DataItemFile, GoldenBytes)
{
    CDataServer items;
    FakeClient client;
    items.Dispatch("*000*17#", 0, &client);
    items.Dispatch("*AGS000*Nota \xE8#", 0, &client);
    items.Dispatch("*PARCL*12#", 0, &client);
    items.Dispatch("*IDCL*ADMIN#", 0, &client);
    const QByteArray image = items.Serialize();
    ASSERT_EQ(image.size(), kSavedItems * kRecord);
    ASSERT_EQ(image.size(), 114972);

    auto record = [](const QByteArray &name, const QByteArray &value) {
        QByteArray r(kRecord, '\0');
        r.replace(0, name.size(), name);
        r.replace(11, value.size(), value);
        return r;
    };
    EXPECT_EQ(image.mid(0, kRecord), record("000", "17"));
    EXPECT_EQ(image.mid(1 * kRecord, kRecord), record("001", ""));
    EXPECT_EQ(image.mid(190 * kRecord, kRecord), record("AGS000", "Nota \xE8"));
    EXPECT_EQ(image.mid(380 * kRecord, kRecord), record("NDEV01", ""));
    EXPECT_EQ(image.mid(426 * kRecord, kRecord), record("988", ""));
    EXPECT_EQ(image.mid(427 * kRecord, kRecord), record("999", ""));
    // IDCL is skipped: PARCL follows 999 directly and is the last record.
    EXPECT_EQ(image.mid(428 * kRecord, kRecord), record("PARCL", "12"));
    EXPECT_EQ(image.indexOf("IDCL"), -1);
    EXPECT_EQ(image.indexOf("CMDSERV"), -1);
}

class DataItemFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("DataServer358.dts");
    }
    QByteArray ReadFile() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray &bytes) const { WriteFileAt(path, bytes); }
    static void WriteFileAt(const QString &at, const QByteArray &bytes)
    {
        QFile f(at);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(DataItemFileTest, DefaultPathIsTheConfigFolder)
{
    EXPECT_TRUE(CDataServer::DefaultFilePath().endsWith("/Velto Lirna/Veldmark2Net/Config/DataServer358.dts"))
        << CDataServer::DefaultFilePath().toStdString();
    CDataServer items;
    EXPECT_EQ(items.FilePath(), CDataServer::DefaultFilePath());
}

TEST_F(DataItemFileTest, SaveAndLoadRestoreEveryItemButTheCommands)
{
    CDataServer a;
    a.SetFilePath(path);
    FakeClient client;
    for (ServerDataItem *item : a.Registry())
        item->SetValue("v-" + item->Name());
    ASSERT_TRUE(a.Save());

    CDataServer b;
    b.SetFilePath(path);
    ASSERT_TRUE(b.Load());
    for (ServerDataItem *item : b.Registry()) {
        if (item->Name() == "IDCL" || item->Name() == "CMDSERV")
            EXPECT_EQ(item->Value(), "") << item->Name().constData();
        else
            EXPECT_EQ(item->Value(), "v-" + item->Name()) << item->Name().constData();
    }
}

// Only what Save writes is sound; the bytes after a record's ends are not looked at
// (nothing is lost there), so a file whose writer left them other than zero reads as any.
TEST_F(DataItemFileTest, AFileAsSaveWritesItIsReadWhateverFollowsTheEnds)
{
    CDataServer good;
    good.Find("PARCL")->SetValue("42");
    QByteArray image = good.Serialize();
    image.replace(11 + 4, 7, "garbage");          // after the value of record 0
    image.replace(428 * kRecord + 6, 5, "trail"); // after the name PARCL
    ASSERT_NO_FATAL_FAILURE(WriteFile(image));
    CDataServer items;
    items.SetFilePath(path);
    EXPECT_EQ(items.Read(), CDataServer::LoadRead);
    EXPECT_EQ(items.Find("PARCL")->Value(), "42");
    EXPECT_FALSE(QFile::exists(path + ".damaged"));
}

TEST_F(DataItemFileTest, MissingFileLeavesItemsEmpty)
{
    CDataServer items;
    items.SetFilePath(path);
    EXPECT_FALSE(items.Load());
    EXPECT_EQ(items.Find("PARCL")->Value(), "");
}

// A damaged file gives its whole records; its bytes go to a copy of their own, the
// first free of a numbered row, and no earlier copy is replaced.
TEST_F(DataItemFileTest, DamagedFilesGiveTheirWholeRecordsAndACopyOfTheirOwn)
{
    CDataServer good;
    good.SetFilePath(path);
    good.Find("PARCL")->SetValue("12");
    good.Find("AGS000")->SetValue("first");
    const QByteArray valid = good.Serialize();

    QByteArray noNameNul = valid;
    noNameNul.replace(0, 11, QByteArray(11, 'N'));
    QByteArray noValueNul = valid;
    noValueNul.replace(190 * kRecord + 11, 257, QByteArray(257, 'V'));
    // Records 0 and 190 change places: each is whole and names an item.
    QByteArray swapped = valid;
    swapped.replace(0, kRecord, valid.mid(190 * kRecord, kRecord));
    swapped.replace(190 * kRecord, kRecord, valid.mid(0, kRecord));
    QByteArray unknown = valid;
    unknown.replace(1 * kRecord, 11, QByteArray("UNKNOWN\0\0\0\0", 11));
    struct Case {
        const char *what;
        QByteArray bytes;
        int whole;
        QByteArray parcl;  // PARCL is the last record
        QByteArray ags000; // record 190
    };
    const QList<Case> cases = {
        {"cut inside a record", valid.left(valid.size() - 100), kSavedItems - 1, "before", "first"},
        {"one byte too many", valid + 'x', kSavedItems, "12", "first"},
        {"a name without its NUL", noNameNul, kSavedItems - 1, "12", "first"},
        {"a value without its NUL", noValueNul, kSavedItems - 1, "12", ""},
        // No file this server writes is shorter than a record: a crash of the file
        // system leaves such a one, and a save would make its loss final.
        {"0 bytes", {}, 0, "before", ""},
        {"shorter than one record", valid.left(kRecord - 1), 0, "before", ""},
        // Whole records all, and still no file this server writes.
        {"cut at a record's end", valid.left(valid.size() - 3 * kRecord), kSavedItems - 3, "before", "first"},
        {"every record zeros", QByteArray(valid.size(), '\0'), 0, "before", ""},
        {"two records out of their places", swapped, kSavedItems, "12", "first"},
        {"an unknown name in a record's place", unknown, kSavedItems - 1, "12", "first"},
        {"one record twice", valid + valid.right(kRecord), kSavedItems + 1, "12", "first"},
    };
    {
        QFile earlier(path + ".damaged");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("from an earlier start");
    }
    QStringList copies = {path + ".damaged"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(WriteFile(c.bytes));
        CDataServer items;
        items.SetFilePath(path);
        items.Find("PARCL")->SetValue("before");
        QString error;
        EXPECT_EQ(items.Read(&error), CDataServer::LoadDamaged);
        EXPECT_TRUE(items.IsLoaded());
        EXPECT_EQ(items.WholeRecords(), c.whole);
        EXPECT_EQ(items.Find("PARCL")->Value(), c.parcl);
        EXPECT_EQ(items.Find("AGS000")->Value(), c.ags000);
        const QString copy = path + ".damaged." + QString::number(copies.size() + 1);
        EXPECT_EQ(items.DamagedCopy(), copy);
        copies.append(copy);
        QFile aside(copy);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.bytes);
        ASSERT_TRUE(items.Save());
        EXPECT_EQ(ReadFile().size(), kSavedItems * kRecord);
    }
    QFile earlier(path + ".damaged");
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "from an earlier start");
}

// A name of the copies' row held by a symbolic link is taken, even one to nothing: the
// copy is never written through it (to the file it names, or one made where it points).
TEST_F(DataItemFileTest, ACopyIsNeverWrittenThroughASymbolicLinkInItsPlace)
{
    const QString target = dir.filePath("elsewhere");
    struct Case {
        const char *what;
        bool targetExists;
    };
    for (const Case &c : {Case{"a link to nothing", false}, Case{"a link to a file", true}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        QFile::remove(path + ".damaged");
        QFile::remove(path + ".damaged.2");
        if (c.targetExists) {
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write("precious");
        }
        ASSERT_TRUE(QFile::link(target, path + ".damaged"));
        ASSERT_NO_FATAL_FAILURE(WriteFile("cut"));
        CDataServer items;
        items.SetFilePath(path);
        QString error;
        EXPECT_EQ(items.Read(&error), CDataServer::LoadDamaged);
        EXPECT_TRUE(items.IsLoaded()) << error.toStdString();
        EXPECT_EQ(items.DamagedCopy(), path + ".damaged.2");
        EXPECT_EQ(QFileInfo(path + ".damaged").symLinkTarget(), target);
        if (c.targetExists) {
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "precious");
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// What a save cut off between its temporary file and the rename leaves beside the
// file: the newest sound one, not older than the file, is the last save and takes its
// place; anything else of the save's naming is set aside as a damaged copy, never lost
// and never read. Any other file beside it is a user's and left alone, whole and newer
// as it may be.
TEST_F(DataItemFileTest, ASaveCutOffBeforeItsRenameIsTakenWhenWholeAndSetAsideOtherwise)
{
    auto imageWith = [](const QByteArray &parcl) {
        CDataServer items;
        items.Find("PARCL")->SetValue(parcl);
        return items.Serialize();
    };
    auto write = [](const QString &at, const QByteArray &bytes, qint64 secondsAgo) {
        QFile f(at);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        const timespec when[2] = {{::time(nullptr) - secondsAgo, 0}, {::time(nullptr) - secondsAgo, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(at).constData(), when, 0) == 0;
    };
    const QString save = QFileInfo(CDataServer::SaveNamePrefix(path)).fileName();
    ASSERT_TRUE(save.startsWith("DataServer358.dts."));
    struct Left {
        QString name;
        QByteArray bytes;
        qint64 secondsAgo;
    };
    struct Case {
        const char *what;
        bool fileExists;
        QList<Left> left;
        QByteArray parcl;     // read afterwards
        QStringList taken;    // the left file taken (its name)
        QStringList setAside; // the left files set aside, in the order of the copies' names
    };
    const QByteArray whole = imageWith("newest");
    const QList<Case> cases = {
        {"a whole one newer than the file", true, {{save + "Ab12Cd", whole, 10}}, "newest", {save + "Ab12Cd"}, {}},
        {"a whole one and no file", false, {{save + "Ab12Cd", whole, 10}}, "newest", {save + "Ab12Cd"}, {}},
        {"a cut one newer than the file",
         true,
         {{save + "Ab12Cd", whole.left(whole.size() - 100), 10}},
         "older",
         {},
         {save + "Ab12Cd"}},
        {"one of zeros, of the right size, newer than the file",
         true,
         {{save + "Ab12Cd", QByteArray(whole.size(), '\0'), 10}},
         "older",
         {},
         {save + "Ab12Cd"}},
        {"a whole one older than the file", true, {{save + "Ab12Cd", whole, 100}}, "older", {}, {save + "Ab12Cd"}},
        {"two whole ones: the newer taken",
         true,
         {{save + "aaaaaa", imageWith("newer"), 20}, {save + "zzzzzz", whole, 10}},
         "newest",
         {save + "zzzzzz"},
         {save + "aaaaaa"}},
        // A user's copies, whole and newer, under names of six letters or digits (the
        // temporary files of an earlier release's saves were named so too).
        {"a user's backups",
         true,
         {{"DataServer358.dts.backup", whole, 10},
          {"DataServer358.dts.161226", whole, 5},
          {"DataServer358.dts.Ab12Cd", whole, 1}},
         "older",
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        if (c.fileExists) {
            ASSERT_TRUE(write(path, imageWith("older"), 50));
        }
        for (const Left &l : c.left)
            ASSERT_TRUE(write(dir.filePath(l.name), l.bytes, l.secondsAgo));
        // Not a save's: left alone.
        ASSERT_TRUE(write(path + ".note", "mine", 0));
        CDataServer items;
        items.SetFilePath(path);
        QString error;
        EXPECT_EQ(items.Read(&error), CDataServer::LoadRead) << error.toStdString();
        EXPECT_EQ(items.Find("PARCL")->Value(), c.parcl);
        EXPECT_EQ(items.TakenSave(), c.taken.isEmpty() ? QString() : dir.filePath(c.taken.first()));
        QStringList expected;
        for (int i = 0; i < c.setAside.size(); ++i)
            expected.append(path + ".damaged" + (i ? "." + QString::number(i + 1) : QString()));
        EXPECT_EQ(items.SetAside(), expected);
        for (const Left &l : c.left) {
            const bool saves = l.name.startsWith(save);
            EXPECT_EQ(QFileInfo::exists(dir.filePath(l.name)), !saves) << l.name.toStdString();
            if (!saves) {
                EXPECT_EQ(testsupport::readAll(dir.filePath(l.name)), l.bytes) << l.name.toStdString();
            }
            const int aside = int(c.setAside.indexOf(l.name));
            if (aside >= 0) {
                QFile kept(expected.at(aside));
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), l.bytes) << l.name.toStdString();
            }
        }
        EXPECT_TRUE(QFileInfo::exists(path + ".note"));
        // Nothing left for the next start.
        CDataServer again;
        again.SetFilePath(path);
        EXPECT_EQ(again.Read(), CDataServer::LoadRead);
        EXPECT_TRUE(again.TakenSave().isEmpty());
        EXPECT_TRUE(again.SetAside().isEmpty());
    }
}

// A save goes through a temporary file of its own naming, and leaves nothing else
// beside the file; the file keeps its permissions.
TEST_F(DataItemFileTest, ASaveLeavesOnlyTheFileWithItsPermissions)
{
    CDataServer items;
    items.SetFilePath(path);
    items.Find("PARCL")->SetValue("first");
    ASSERT_TRUE(items.Save());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    items.Find("PARCL")->SetValue("second");
    ASSERT_TRUE(items.Save());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"DataServer358.dts"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testsupport::readAll(path), items.Serialize());
}

namespace {
// The folders synced, and whether the data file held the new save when each was.
QStringList g_synced;
QString g_watched;
QByteArray g_expected;
int noteSync(int fd)
{
    const QString folder = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    QFile f(g_watched);
    const bool saved = f.open(QIODevice::ReadOnly) && f.readAll() == g_expected;
    g_synced.append(folder + (saved ? " after the rename" : " before the rename"));
    return ::fsync(fd);
}
} // namespace

// The rename of a save is on disk once the folder is synced after it: a power cut after
// the answer cannot bring the older file back.
TEST_F(DataItemFileTest, TheFolderIsSyncedAfterTheSavesRename)
{
    CDataServer items;
    items.SetFilePath(path);
    items.Find("PARCL")->SetValue("kept");
    g_synced.clear();
    g_watched = path;
    g_expected = items.Serialize();
    const platform::SyncCall before = platform::SetFolderSyncCall(noteSync);
    const bool saved = bool(items.Save());
    platform::SetFolderSyncCall(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(g_synced, QStringList{QDir(dir.path()).canonicalPath() + " after the rename"});
}

// The rename done, a folder that cannot be synced leaves the new save on disk: it is a
// save (as every safe write of the suite says it), not a failure to show and try again.
TEST_F(DataItemFileTest, AFolderThatCannotBeSyncedAfterTheRenameIsASave)
{
    CDataServer items;
    items.SetFilePath(path);
    items.Find("PARCL")->SetValue("on disk");
    platform::ScopedHook<&platform::SetFolderSyncCall> sync(FailingFolderSync);
    const platform::Saved saved = items.Save();
    EXPECT_TRUE(saved);
    EXPECT_EQ(saved.What(), platform::Saved::Kind::FolderNotSynced);
    EXPECT_EQ(saved.Reason(), platform::SystemReason(EIO));
    EXPECT_EQ(ReadFile(), items.Serialize());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"DataServer358.dts"});
}

// The data folder held at the start moved aside and a copy put in its place while the
// server runs (a restore, a sync; another server may write the copy): a save writes
// neither, and says so naming both folders; with the folder back, saves go on.
TEST_F(DataItemFileTest, ASaveIntoAFolderThatIsNotTheOneHeldWritesNowhere)
{
    const QString folder = dir.filePath("Config");
    const QString aside = dir.filePath("Config.aside");
    ASSERT_TRUE(QDir().mkpath(folder));
    CDataServer items;
    items.SetFilePath(folder + "/DataServer358.dts");
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        items.SetHeldFolder(platform::HeldFolder(fd));
        ::close(fd);
    }
    items.Find("PARCL")->SetValue("first");
    ASSERT_TRUE(items.Save());
    const QByteArray first = items.Serialize();
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(aside + "/DataServer358.dts", folder + "/DataServer358.dts"));

    items.Find("PARCL")->SetValue("second");
    const platform::Saved saved = items.Save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Reason(),
              QStringLiteral("%1 non è più la cartella dei dati aperta all'avvio, che ora è %2")
                  .arg(folder, QFileInfo(aside).canonicalFilePath()));
    for (const QString &written : {folder, aside}) {
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(testsupport::readAll(written + "/DataServer358.dts"), first);
        EXPECT_EQ(QDir(written).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"DataServer358.dts"});
    }

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(aside, folder));
    EXPECT_TRUE(items.Save());
    EXPECT_EQ(testsupport::readAll(folder + "/DataServer358.dts"), items.Serialize());
}

// The data folder held renamed or moved while the server runs, nothing put in its place
// (or a folder another program of the suite made there for its settings, without the
// data file: no copy of the one held): it is the same folder, and the saves go on into
// it through what the server holds, which knows where the file is now; back under its
// name, it is where it was.
TEST_F(DataItemFileTest, ASaveIntoTheFolderHeldRenamedGoesWhereTheFolderIsNow)
{
    const QString folder = dir.filePath("Config");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    CDataServer items;
    items.SetFilePath(folder + "/DataServer358.dts");
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        items.SetHeldFolder(platform::HeldFolder(fd));
        ::close(fd);
    }
    items.Find("PARCL")->SetValue("first");
    ASSERT_TRUE(items.Save());
    EXPECT_EQ(items.MovedTo(), QString());
    const QString root = QDir(dir.path()).canonicalPath();
    const struct {
        const char *what;
        QString to;
        QStringList madeInPlace; // the files another program put in a folder it made at the old path
    } moves[] = {{"renamed", root + "/Config.old", {}},
                 {"moved into another folder", root + "/elsewhere/Config", {}},
                 {"renamed, the settings of the others made in its place",
                  root + "/Config.moved",
                  {"CFGIniFile.cfg", "Veldmark2-run.lock", "Veldmark2.lock"}}};
    QString at = folder;
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(QDir().rename(at, m.to));
        at = m.to;
        if (!m.madeInPlace.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const QString &name : m.madeInPlace)
                WriteFileAt(folder + "/" + name, "theirs");
        }
        items.Find("PARCL")->SetValue(m.what);
        const platform::Saved saved = items.Save();
        EXPECT_EQ(saved.What(), platform::Saved::Kind::Whole) << saved.Reason().toStdString();
        EXPECT_EQ(testsupport::readAll(m.to + "/DataServer358.dts"), items.Serialize());
        EXPECT_EQ(QDir(m.to).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"DataServer358.dts"});
        EXPECT_EQ(items.MovedTo(), m.to + "/DataServer358.dts");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), m.madeInPlace);
    }
    // A copy of the data file put there makes it a copy of the folder: nothing is
    // saved (another server may write it), and the file there is left as it was.
    WriteFileAt(folder + "/DataServer358.dts", "a copy");
    items.Find("PARCL")->SetValue("over a copy");
    EXPECT_FALSE(items.Save());
    EXPECT_EQ(items.MovedTo(), QString());
    EXPECT_EQ(testsupport::readAll(folder + "/DataServer358.dts"), "a copy");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(at, folder));
    items.Find("PARCL")->SetValue("back");
    EXPECT_TRUE(items.Save());
    EXPECT_EQ(items.MovedTo(), QString());
    EXPECT_EQ(testsupport::readAll(folder + "/DataServer358.dts"), items.Serialize());
}

namespace {
// Where the last file made beside a target was (its folder as the system names it).
QString g_besideMade;
int noteBeside(int folder, const char *name, int flags, int mode)
{
    g_besideMade = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(folder)) + "/" + QFile::decodeName(name);
    return ::openat(folder, name, flags, mode);
}
} // namespace

// The data file a link (to a file in another folder): a save writes beside the file the
// link points to, and what a kill leaves of it there is the one taken at the next start;
// the link stays a link. With the folder held or not.
TEST_F(DataItemFileTest, ASaveThroughALinkCutOffByAKillIsTakenAtTheNextStart)
{
    const QString store = QDir(dir.path()).canonicalPath() + "/store";
    const QString real = store + "/Real.dts";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the folder held" : "no folder held");
        QDir(store).removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(store));
        ASSERT_EQ(::symlink("store/Real.dts", QFile::encodeName(path).constData()), 0);
        CDataServer items;
        items.SetFilePath(path);
        if (held) {
            const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            items.SetHeldFolder(platform::HeldFolder(fd));
            ::close(fd);
        }
        items.Find("PARCL")->SetValue("older");
        g_besideMade.clear();
        {
            platform::ScopedHook<&platform::SetBesideOpenCall> note(noteBeside);
            ASSERT_TRUE(items.Save());
        }
        ASSERT_TRUE(g_besideMade.startsWith(store + "/" + CDataServer::SaveNamePrefix(real)))
            << g_besideMade.toStdString();
        // Killed before the rename of the next save: its whole file under the same name.
        items.Find("PARCL")->SetValue("newest");
        {
            QFile left(g_besideMade);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            ASSERT_EQ(left.write(items.Serialize()), items.Serialize().size());
        }
        CDataServer again;
        again.SetFilePath(path);
        QString error;
        EXPECT_EQ(again.Read(&error), CDataServer::LoadRead) << error.toStdString();
        EXPECT_EQ(again.Find("PARCL")->Value(), "newest");
        EXPECT_EQ(again.TakenSave(), g_besideMade);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(testsupport::readAll(real), items.Serialize());
        EXPECT_EQ(QDir(store).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Real.dts"});
    }
}

// A file that exists but cannot be read is refused with the system's reason, at once
// (a FIFO is never opened for reading, which would wait for a writer), and left as it is.
TEST_F(DataItemFileTest, AFileThatCannotBeReadIsSaidWithItsReason)
{
    struct Case {
        const char *what;
        std::function<bool()> make;
        QString reason;
    };
    const QList<Case> cases = {
        {"a folder", [&] { return QDir().mkpath(path); }, QString::fromLocal8Bit(std::strerror(EISDIR))},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, "non è un file regolare"},
        {"no read permission",
         [&] {
             WriteFile("x");
             return true;
         },
         testsupport::UnreadableFile::Reason()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path).removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(c.make());
        std::unique_ptr<testsupport::UnreadableFile> unreadable;
        if (QByteArray(c.what) == "no read permission")
            unreadable = std::make_unique<testsupport::UnreadableFile>(path);
        CDataServer items;
        items.SetFilePath(path);
        QString error;
        EXPECT_EQ(items.Read(&error), CDataServer::LoadUnreadable);
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(items.IsLoaded()) << "a save would replace what was not read";
        EXPECT_FALSE(QFile::exists(path + ".damaged"));
    }
}

TEST_F(DataItemFileTest, SaveIntoAMissingFolderFails)
{
    CDataServer items;
    items.SetFilePath(dir.filePath("missing-folder/DataServer358.dts"));
    EXPECT_FALSE(items.Save());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing-folder")));
}

} // namespace
