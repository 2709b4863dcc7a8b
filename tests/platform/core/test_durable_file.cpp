// The safe write every save goes through: on a full disk the old file stays as it was
// and the system's reason is given; a folder whose sync fails after the rename holds
// the new file, and says so; a file whose folder takes no new file is written in place,
// never at the cost of its old bytes when the disk has no room.
#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Bytes in memory of the process's own, as a printout is made.
class Memory
{
public:
    explicit Memory(const QByteArray &bytes) : m_fd(::memfd_create("test", MFD_CLOEXEC))
    {
        if (m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Memory()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

int failingSync(int)
{
    errno = EIO;
    return -1;
}

int refusedBeside(int, const char *, int, int)
{
    errno = EACCES;
    return -1;
}

// Whether the file's owner may write it, without the superuser's licence to write any file.
int asItsOwner(int folder, const char *name, int mode, int flags)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, flags & AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if ((mode & W_OK) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// Each road into the door: whole bytes, bytes streamed, bytes from memory, a writer's own
// file beside.
using Road = std::function<platform::Saved(const QString &path, const QByteArray &bytes)>;
const QList<std::pair<const char *, Road>> kRoads = {
    {"whole bytes",
     [](const QString &path, const QByteArray &bytes) { return platform::WriteFileSafely(path, bytes); }},
    {"streamed",
     [](const QString &path, const QByteArray &bytes) {
         platform::SafeFile file(path);
         if (file.Open())
             for (qsizetype at = 0; at < bytes.size(); at += 1000)
                 file.Device().write(bytes.mid(at, 1000));
         return file.Commit();
     }},
    {"from memory",
     [](const QString &path, const QByteArray &bytes) {
         Memory memory(bytes);
         return platform::CopyFileSafely(path, memory.Fd());
     }},
    {"beside",
     [](const QString &path, const QByteArray &bytes) {
         platform::BesideFile file(path);
         int code = file.Open();
         if (code == 0)
             code = file.Write(bytes);
         if (code != 0)
             return platform::Saved(platform::Saved::Kind::NotSaved, platform::SystemReason(code));
         return file.Commit();
     }},
    {"beside, through the folder held open",
     [](const QString &path, const QByteArray &bytes) {
         const int folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY);
         platform::BesideFile file(folder, QFileInfo(path).fileName());
         ::close(folder);
         int code = file.Open();
         if (code == 0)
             code = file.Write(bytes);
         if (code != 0)
             return platform::Saved(platform::Saved::Kind::NotSaved, platform::SystemReason(code));
         return file.Commit();
     }},
};

TEST(SafeWrite, AFullDiskKeepsTheOldFileAsItWasAndSaysTheSystemsReason)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = disk.Path("conf.lcc");
    ASSERT_TRUE(put(path, "old bytes"));
    ASSERT_TRUE(disk.Fill());
    const QStringList before = entries(QFileInfo(path).path());
    const QByteArray big(256 * 1024, 'n');
    for (const auto &[name, road] : kRoads) {
        SCOPED_TRACE(name);
        const platform::Saved saved = road(path, big);
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.What(), platform::Saved::Kind::NotSaved);
        EXPECT_EQ(saved.Reason(), platform::SystemReason(ENOSPC));
        EXPECT_EQ(saved.Text(path), QStringLiteral("Impossibile scrivere il file %1: %2.").arg(path, saved.Reason()));
        EXPECT_EQ(bytesOf(path), "old bytes");
        EXPECT_EQ(entries(QFileInfo(path).path()), before) << "nothing left beside it";
    }
    disk.Empty();
    for (const auto &[name, road] : kRoads) {
        SCOPED_TRACE(name);
        const QByteArray bytes = QByteArray(name) + " new";
        const platform::Saved saved = road(path, bytes);
        EXPECT_EQ(saved.What(), platform::Saved::Kind::Whole);
        EXPECT_EQ(saved.Text(path), "");
        EXPECT_EQ(bytesOf(path), bytes);
    }
}

// A file saved again keeps the mode it had (one only its owner reads stays so, a script
// stays runnable), by every road; a new file takes the process's usual one.
TEST(SafeWrite, ASavedFileKeepsItsMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tariffe.csv");
    auto modeOf = [](const QString &file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Neither is what a new file gets, whatever the umask.
    for (const int mode : {0640, 0755}) {
        for (const auto &[name, road] : kRoads) {
            SCOPED_TRACE(testing::Message() << name << " " << std::oct << mode);
            ASSERT_TRUE(put(path, "old"));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
            const QByteArray bytes = QByteArray(name) + " new";
            EXPECT_EQ(road(path, bytes).What(), platform::Saved::Kind::Whole);
            EXPECT_EQ(bytesOf(path), bytes);
            EXPECT_EQ(modeOf(path), mode);
        }
    }
}

TEST(SafeWrite, AFolderThatCannotBeSyncedAfterTheRenameIsSaidAsSavedNotAsLost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("rubrica.rub");
    ASSERT_TRUE(put(path, "old"));
    platform::ScopedHook<&platform::SetFolderSyncCall> sync(failingSync);
    for (const auto &[name, road] : kRoads) {
        SCOPED_TRACE(name);
        const QByteArray bytes = QByteArray(name) + " new";
        const platform::Saved saved = road(path, bytes);
        EXPECT_TRUE(saved);
        EXPECT_EQ(saved.What(), platform::Saved::Kind::FolderNotSynced);
        EXPECT_EQ(bytesOf(path), bytes);
        EXPECT_EQ(
            saved.Text(path),
            QStringLiteral("Il file %1 è stato salvato, ma non è stato possibile sincronizzare la sua cartella: %2.")
                .arg(path, platform::SystemReason(EIO)));
    }
    // A writer of platform/ that holds its own QSaveFile commits it through the same door.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data file");
    QString error;
    EXPECT_TRUE(platform::commitDurably(file, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(bytesOf(path), "data file");
}

// The file beside is found under its marked name until the rename (what a kill leaves
// there is known by it); a link at the path keeps pointing at the file it names, which
// takes the new bytes and keeps its permissions.
TEST(SafeWrite, AWriteBesideIsUnderItsMarkedNameAndFollowsALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("DataServer358.dts");
    ASSERT_TRUE(put(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path, dir.filePath("linked.dts")));
    platform::BesideFile file(dir.filePath("linked.dts"));
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.Write("new"), 0);
    const QStringList during = entries(dir.path());
    ASSERT_EQ(during.size(), 3) << during.join(' ').toStdString();
    EXPECT_TRUE(
        QRegularExpression("^DataServer358\\.dts\\.veldmark2-save\\.[A-Za-z0-9]{6}$").match(during[1]).hasMatch())
        << during[1].toStdString();
    EXPECT_EQ(file.Commit().What(), platform::Saved::Kind::Whole);
    EXPECT_EQ(entries(dir.path()), (QStringList{"DataServer358.dts", "linked.dts"}));
    EXPECT_TRUE(QFileInfo(dir.filePath("linked.dts")).isSymLink());
    EXPECT_EQ(bytesOf(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A name as long as a name may be is saved too: its write beside cuts the name, never the
// mark nor inside a character.
TEST(SafeWrite, AFileWithTheLongestNameIsSavedUnderAMarkedName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 255 bytes; 254 with a character of two bytes where the name is cut.
    const QStringList names = {QString(255, u'a'), QString(232, u'b') + QChar(0xE8) + QString(20, u'c')};
    for (const QString &name : names) {
        SCOPED_TRACE(name.size());
        const QString path = dir.filePath(name);
        ASSERT_TRUE(put(path, "old"));
        platform::BesideFile file(path);
        ASSERT_EQ(file.Open(), 0);
        const QString beside = QFileInfo(file.BesidePath()).fileName();
        EXPECT_LE(QFile::encodeName(beside).size(), 255);
        EXPECT_TRUE(beside.startsWith(platform::BesidePrefix(path))) << beside.toStdString();
        EXPECT_TRUE(QRegularExpression("\\.veldmark2-save\\.[A-Za-z0-9]{6}$").match(beside).hasMatch())
            << beside.toStdString();
        EXPECT_FALSE(beside.contains(QChar::ReplacementCharacter)) << "cut inside a character";
        ASSERT_EQ(file.Write("bytes"), 0);
        EXPECT_EQ(file.Commit().What(), platform::Saved::Kind::Whole);
        EXPECT_EQ(bytesOf(path), "bytes");
    }
}

// A file its user made read-only is not replaced by any road, and nothing is left beside
// it. The superuser may write any file: run as root, the question is answered as for
// the file's owner without that licence.
TEST(SafeWrite, AFileItsUserMayNotWriteIsNotReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("rubrica.rub");
    ASSERT_TRUE(put(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    std::optional<platform::ScopedHook<&platform::SetWriteAccessCall>> owner;
    if (::geteuid() == 0)
        owner.emplace(asItsOwner);
    for (const auto &[name, road] : kRoads) {
        SCOPED_TRACE(name);
        const platform::Saved saved = road(path, QByteArray(name) + " new");
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Reason(), platform::SystemReason(EACCES));
        EXPECT_EQ(bytesOf(path), "old");
        EXPECT_EQ(entries(dir.path()), QStringList{"rubrica.rub"});
    }
}

// Written through the folder held open, a file follows its folder renamed meanwhile, and
// a link in it is followed from there (a relative one from the folder, wherever it is).
TEST(SafeWrite, AWriteThroughTheFolderHeldFollowsItRenamedAndItsLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Config/store")));
    ASSERT_TRUE(put(dir.filePath("Config/plain.dts"), "old"));
    ASSERT_TRUE(put(dir.filePath("Config/store/real.dts"), "old"));
    ASSERT_EQ(::symlink("store/real.dts", QFile::encodeName(dir.filePath("Config/linked.dts")).constData()), 0);
    const int folder = ::open(QFile::encodeName(dir.filePath("Config")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const auto closeFolder = qScopeGuard([&] { ::close(folder); });
    ASSERT_TRUE(QDir().rename(dir.filePath("Config"), dir.filePath("Config.old")));
    const QString moved = QFileInfo(dir.filePath("Config.old")).canonicalFilePath();
    const struct {
        const char *name;
        QString written; // where the bytes are
    } cases[] = {{"plain.dts", moved + "/plain.dts"}, {"linked.dts", moved + "/store/real.dts"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::BesideFile file(folder, c.name);
        EXPECT_EQ(file.Target(), c.written);
        ASSERT_EQ(file.Open(), 0);
        EXPECT_EQ(QFileInfo(file.BesidePath()).path(), QFileInfo(c.written).path());
        ASSERT_EQ(file.Write("new"), 0);
        EXPECT_EQ(file.Commit().What(), platform::Saved::Kind::Whole);
        EXPECT_EQ(bytesOf(c.written), "new");
    }
    EXPECT_TRUE(QFileInfo(moved + "/linked.dts").isSymLink());
    EXPECT_EQ(entries(moved), (QStringList{"linked.dts", "plain.dts"}));
    EXPECT_EQ(entries(moved + "/store"), QStringList{"real.dts"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Config")));
}

TEST(SafeWrite, AFileInAFolderThatTakesNoNewFileIsWrittenInPlaceFromMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("shared.pdf");
    ASSERT_TRUE(put(path, "an older and longer printout"));
    platform::ScopedHook<&platform::SetBesideOpenCall> folder(refusedBeside);
    {
        Memory memory("%PDF new %%EOF");
        const platform::Saved saved = platform::CopyFileSafely(path, memory.Fd());
        EXPECT_EQ(saved.What(), platform::Saved::Kind::Whole) << saved.Reason().toStdString();
        EXPECT_EQ(bytesOf(path), "%PDF new %%EOF");
        EXPECT_EQ(entries(dir.path()), QStringList{"shared.pdf"});
    }
    {
        // No file there to write in place: the folder's refusal is the reason.
        Memory memory("%PDF");
        const QString missing = dir.filePath("new.pdf");
        const platform::Saved saved = platform::CopyFileSafely(missing, memory.Fd());
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Reason(), platform::SystemReason(EACCES));
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST(SafeWrite, AFileWrittenInPlaceKeepsItsOldBytesWhenTheDiskHasNoRoom)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = disk.Path("shared.pdf");
    ASSERT_TRUE(put(path, "%PDF old %%EOF"));
    ASSERT_TRUE(disk.Fill());
    platform::ScopedHook<&platform::SetBesideOpenCall> folder(refusedBeside);
    Memory memory(QByteArray(256 * 1024, 'p'));
    const platform::Saved saved = platform::CopyFileSafely(path, memory.Fd());
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Reason(), platform::SystemReason(ENOSPC));
    EXPECT_EQ(bytesOf(path), "%PDF old %%EOF");
}

} // namespace

// The door every removal goes through takes the one file named: a link goes and what it
// points to stays; a folder, even an empty one, stays; a name that is not there says so.
TEST(RemoveFile, RemovesTheFileNamedNeverAFolderNorWhatALinkPointsTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Tariffazione.trf");
    const QString kept = dir.filePath("Tariffe.trf");
    const QString link = dir.filePath("link.trf");
    const QString folder = dir.filePath("empty.trf");
    ASSERT_TRUE(put(file, "received"));
    ASSERT_TRUE(put(kept, "the user's"));
    ASSERT_TRUE(QFile::link(kept, link));
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QString path;
        int code;
    };
    for (const Case &c : {Case{file, 0}, Case{link, 0}, Case{folder, EISDIR}, Case{file, ENOENT}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(platform::RemoveFile(c.path), c.code);
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(kept), "the user's");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
