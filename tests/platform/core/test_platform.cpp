#include "platform/core/AppMessage.h"
#include "platform/core/DrawnPicture.h"
#include "platform/core/Profile.h"
#include "platform/core/SerialPort.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/SqliteDb.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Profile, ValuesPersistInTheProgramsIniFile)
{
    {
        platform::Profile p("Veldmark2");
        EXPECT_EQ(p.GetProfileInt("CONFIGURATION", "CHANNELAS", 1000), 1000);
        EXPECT_TRUE(p.WriteProfileInt("CONFIGURATION", "CHANNELAS", 41000));
        EXPECT_TRUE(p.WriteProfileString("CONFIGURATION", "SERVERNAME", "centralino"));
        EXPECT_TRUE(p.fileName().endsWith("/Velto Lirna/Veldmark2.ini"));
    }
    platform::Profile again("Veldmark2");
    EXPECT_EQ(again.GetProfileInt("CONFIGURATION", "CHANNELAS", 1000), 41000);
    EXPECT_EQ(again.GetProfileString("CONFIGURATION", "SERVERNAME"), "centralino");
}

TEST(SingleInstance, SecondGuardOfTheSameNameIsRefused)
{
    platform::SingleInstance first("Veldmark2");
    ASSERT_TRUE(first.isFirst());
    EXPECT_TRUE(first.error().isEmpty());
    platform::SingleInstance second("Veldmark2");
    EXPECT_FALSE(second.isFirst());
    EXPECT_TRUE(second.error().isEmpty()) << "held by another copy is no failure";
    EXPECT_TRUE(platform::SingleInstance("Veldmark2Lamp").isFirst());
}

// A copy refused tells a running copy that said who it is from a holder a start asks
// again: one that said nothing yet (another program asking who runs, a copy in its
// first instant) or named a process that has ended. Asked from another runtime folder
// with the data folder's lock file removed, the copy meets the folder's own lock, which
// the system lists as held by this very process: only what a copy said counts.
TEST(SingleInstance, ARefusedCopyKnowsWhetherARunningCopyHoldsIt)
{
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForStarted(testsupport::kUntilTheBound));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(testsupport::kUntilTheBound));
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QString data = platform::SingleInstance::DataFolder();
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString otherRuntime = testsupport::tempRoot() + "/asking";
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    ASSERT_EQ(::chmod(QFile::encodeName(otherRuntime).constData(), 0700), 0);
    const struct {
        const char *name;
        QByteArray said;
        bool running;
        bool pastTheLockFile;
    } cases[] = {
        {"said nothing", {}, false, false},
        {"a running process and its port", self + " 41000", true, false},
        {"a running process alone", self, true, false},
        {"a process that ended", QByteArray::number(endedPid) + " 41000", false, false},
        {"no process", "0 41000", false, false},
        {"said nothing, asked past the lock file", {}, false, true},
        {"a running process, asked past the lock file", self + " 41000", true, true},
    };
    const auto hold = platform::SingleInstance::Hold::DataFolderToo;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::SingleInstance holder("Veldmark2", data, hold);
        ASSERT_TRUE(holder.isFirst());
        EXPECT_FALSE(holder.heldByRunningCopy());
        holder.setHolderInfo(c.said);
        if (c.pastTheLockFile) {
            ASSERT_TRUE(QFile::remove(data + "/Veldmark2.lock"));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime));
        }
        const platform::SingleInstance asking("Veldmark2", data, hold);
        qputenv("XDG_RUNTIME_DIR", ownRuntime);
        ASSERT_FALSE(asking.isFirst());
        EXPECT_FALSE(asking.failed()) << asking.error().toStdString();
        EXPECT_EQ(asking.heldByRunningCopy(), c.running);
    }
}

namespace {
QString ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8) : "none";
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A runtime folder as a login makes it: the user's own, mode 0700.
bool MakeRuntimeFolder(const QString &folder)
{
    return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

// The runtime folders a second writer may have: the first writer's, another, none. The
// variable that names the runtime folder is put back at the end.
struct RuntimeFolders {
    const QString first = testsupport::tempRoot() + "/guards/first";
    const QString other = testsupport::tempRoot() + "/guards/other";
    const QByteArray own = qgetenv("XDG_RUNTIME_DIR");

    RuntimeFolders() = default;
    RuntimeFolders(const RuntimeFolders &) = delete;
    RuntimeFolders &operator=(const RuntimeFolders &) = delete;
    ~RuntimeFolders() { qputenv("XDG_RUNTIME_DIR", own); }
    bool Make() const { return MakeRuntimeFolder(first) && MakeRuntimeFolder(other); }
    QList<std::pair<const char *, QString>> Seconds() const
    {
        return {{"the first writer's runtime folder", first}, {"another runtime folder", other}, {"none", {}}};
    }
    // The runtime folder of what follows; none when empty.
    static void Use(const QString &folder)
    {
        if (folder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
};

// The guard as another copy would meet it: refused, with the path and the reason.
void ExpectRefused(const QString &path, const QString &reason)
{
    platform::SingleInstance guard("Veldmark2");
    EXPECT_TRUE(guard.failed());
    EXPECT_FALSE(guard.isFirst());
    EXPECT_EQ(guard.error(), path + ": " + reason);
    EXPECT_TRUE(guard.holderInfo().isEmpty());
    guard.setHolderInfo("1 2");
}
} // namespace

// Anything in the guard's place that another local user could have made or planted
// is refused with its reason, and nothing is written through it: the folder must be
// the user's own with mode 0700 and no symbolic link, the lock a regular file.
TEST(SingleInstance, AFolderOrLockThatIsNotTheUsersOwnIsRefusedWithItsReason)
{
    const QString root = testsupport::tempRoot() + "/guards";
    ASSERT_TRUE(QDir().mkpath(root + "/elsewhere"));
    const QString victim = root + "/victim";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    auto folderOfMode = [](const QString &folder, mode_t mode) {
        return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
    };
    auto ownFolder = [&](const QString &folder) { return folderOfMode(folder, 0700); };
    struct Case {
        const char *name;
        std::function<bool(const QString &folder)> plant;
        QString refused; // relative to the folder: "" the folder, "lock" its lock
        QString reason;
    };
    const QList<Case> cases = {
        {"lock a symbolic link to the user's file",
         [&](const QString &f) { return ownFolder(f) && QFile::link(victim, f + "/Veldmark2.lock"); }, "lock",
         "è un collegamento simbolico"},
        {"lock a symbolic link to nothing yet",
         [&](const QString &f) { return ownFolder(f) && QFile::link(root + "/made", f + "/Veldmark2.lock"); }, "lock",
         "è un collegamento simbolico"},
        {"lock a named pipe",
         [&](const QString &f) {
             return ownFolder(f) && ::mkfifo(QFile::encodeName(f + "/Veldmark2.lock").constData(), 0600) == 0;
         },
         "lock", "non è un file regolare"},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/elsewhere").constData(), 0700), 0);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/runtime" + QString::number(++n);
        ASSERT_TRUE(c.plant(folder));
        // One rule however the folder is written: a trailing "/" would follow the link.
        for (const QString &written : {folder, folder + "/", folder + "//"}) {
            SCOPED_TRACE(written.toStdString());
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(written));
            ExpectRefused(c.refused == "lock" ? folder + "/Veldmark2.lock" : folder, c.reason);
        }
    }
    EXPECT_EQ(Contents(victim), "precious");
    EXPECT_FALSE(QFileInfo::exists(root + "/made"));
    EXPECT_TRUE(QDir(root + "/elsewhere").isEmpty());
}

// A runtime folder that is not the user's own folder of mode 0700 (a shared one such as
// the temporary folder, a symbolic link, a file) is not used and never changed: said,
// and the guard is below the home, in a folder of its own; that one, left wider by an
// earlier build or by hand, is tightened through the descriptor held and said once.
TEST(SingleInstance, ARuntimeFolderNotTheUsersOwnOfMode0700IsNotUsedNorChanged)
{
    const QString root = testsupport::tempRoot() + "/guards";
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/home/.cache"));
    const QString own = root + "/home/.cache/veldmark-" + QSysInfo::machineHostName();
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;
        QString mode;   // what the runtime folder keeps
        QString reason; // why it is not used
    };
    auto folderOfMode = [](mode_t mode) {
        return [mode](const QString &f) {
            return QDir().mkpath(f) && ::chmod(QFile::encodeName(f).constData(), mode) == 0;
        };
    };
    const QList<Case> cases = {
        {"shared as the temporary folder", folderOfMode(01777), "1777", "ha i permessi 1777 invece di 0700"},
        {"open to others", folderOfMode(0755), "755", "ha i permessi 0755 invece di 0700"},
        {"searchable by others", folderOfMode(0711), "711", "ha i permessi 0711 invece di 0700"},
        {"a symbolic link to the user's folder",
         [&](const QString &f) { return folderOfMode(0700)(root + "/target") && QFile::link(root + "/target", f); },
         "777", "è un collegamento simbolico"},
        {"a file",
         [](const QString &f) {
             QFile file(f);
             return file.open(QIODevice::WriteOnly);
         },
         "644", QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"missing", [](const QString &) { return true; }, "none", QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    ::umask(022);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString runtime = root + "/runtime" + QString::number(++n);
        ASSERT_TRUE(c.make(runtime));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(platform::SingleInstance::Folder(), own);
        platform::SingleInstance guard("Veldmark2");
        EXPECT_TRUE(guard.isFirst()) << guard.error().toStdString();
        EXPECT_EQ(ModeOf(runtime), c.mode);
        EXPECT_FALSE(QFileInfo::exists(runtime + "/Veldmark2.lock"));
        EXPECT_TRUE(QFileInfo(own + "/Veldmark2.lock").isFile());
        EXPECT_EQ(guard.notice(),
                  QStringLiteral("La cartella di runtime %1: %2: non è usata, la protezione contro "
                                 "una seconda copia è in %3.")
                      .arg(runtime, c.reason, own));
    }

    qunsetenv("XDG_RUNTIME_DIR");
    for (mode_t mode : {0755, 0770, 0777, 0711, 01777}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), mode), 0);
        {
            platform::SingleInstance guard("Veldmark2");
            EXPECT_TRUE(guard.isFirst()) << guard.error().toStdString();
            EXPECT_EQ(guard.notice(),
                      QStringLiteral("La cartella %1 aveva i permessi %2: ora ha i permessi 0700.")
                          .arg(own, QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'))));
        }
        EXPECT_EQ(ModeOf(own), "700");
        platform::SingleInstance again("Veldmark2");
        EXPECT_TRUE(again.isFirst());
        EXPECT_EQ(again.notice(), "") << "said once";
    }
}

// What must be one is the data folder: copies started with another runtime folder, or
// none (a desktop session and cron, su, a plain shell), meet at a lock in the data
// folder itself, and the second reads who holds it. Another data folder is another copy.
TEST(SingleInstance, OneCopyPerDataFolderWhateverTheRuntimeFolder)
{
    const QString root = testsupport::tempRoot() + "/guards";
    auto runtimeFolder = [&](const QString &name) {
        const QString folder = root + "/" + name;
        return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0 ? folder : QString();
    };
    auto useRuntime = [](const QString &folder) {
        if (folder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    };
    const QString data = platform::SingleInstance::DataFolder();
    struct Case {
        const char *what;
        QString firstRuntime;
        QString secondRuntime;
        QString secondData;
        bool secondRuns;
    };
    const QList<Case> cases = {
        {"a runtime folder, then none", runtimeFolder("a"), {}, data, false},
        {"none, then a runtime folder", {}, runtimeFolder("a"), data, false},
        {"two runtime folders", runtimeFolder("a"), runtimeFolder("b"), data, false},
        {"another data folder", runtimeFolder("a"), runtimeFolder("b"), root + "/other data/Config", true},
        {"another data folder, the same runtime folder", runtimeFolder("a"), runtimeFolder("a"),
         root + "/third data/Config", true},
        {"another data folder, no runtime folder", {}, {}, root + "/fourth data/Config", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        useRuntime(c.firstRuntime);
        platform::SingleInstance first("Veldmark2");
        ASSERT_TRUE(first.isFirst()) << first.error().toStdString();
        first.setHolderInfo("4242 31000");
        useRuntime(c.secondRuntime);
        platform::SingleInstance second("Veldmark2", c.secondData);
        EXPECT_FALSE(second.failed()) << second.error().toStdString();
        EXPECT_EQ(second.isFirst(), c.secondRuns);
        if (!c.secondRuns) {
            EXPECT_EQ(second.holderInfo(), "4242 31000");
        }
    }
    EXPECT_TRUE(QFileInfo(data + "/Veldmark2.lock").isFile());
    EXPECT_TRUE(QFileInfo(root + "/other data/Config/Veldmark2.lock").isFile());
}

// The program that writes the data folder's files holds the folder itself: its lock
// file removed or replaced under it (a clean-up, a restore, a sync) lets no second copy
// for that folder in, whatever its runtime folder.
TEST(SingleInstance, ALockFileRemovedOrReplacedUnderTheHolderLetsNoSecondCopyOfTheFolderIn)
{
    const QString root = testsupport::tempRoot() + "/guards";
    const QString data = platform::SingleInstance::DataFolder();
    const QString lock = data + "/Veldmark2.lock";
    const auto hold = platform::SingleInstance::Hold::DataFolderToo;
    const QList<std::pair<const char *, std::function<bool()>>> treatments = {
        {"removed", [&] { return QFile::remove(lock); }},
        {"replaced",
         [&] {
             {
                 QFile other(lock + ".new");
                 if (!other.open(QIODevice::WriteOnly) || other.write("1 2") != 3)
                     return false;
             }
             return ::rename(QFile::encodeName(lock + ".new").constData(), QFile::encodeName(lock).constData()) == 0;
         }},
    };
    int n = 0;
    for (const auto &[name, treat] : treatments) {
        SCOPED_TRACE(name);
        const QString first = root + QStringLiteral("/first %1").arg(n);
        const QString second = root + QStringLiteral("/second %1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
        ::chmod(QFile::encodeName(first).constData(), 0700);
        ::chmod(QFile::encodeName(second).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(first));
        platform::SingleInstance holder("Veldmark2", data, hold);
        ASSERT_TRUE(holder.isFirst()) << holder.error().toStdString();
        ASSERT_TRUE(treat());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(second));
        platform::SingleInstance again("Veldmark2", data, hold);
        EXPECT_FALSE(again.failed()) << again.error().toStdString();
        EXPECT_FALSE(again.isFirst());
        // Another program's guard of the same folder is not the writer's.
        EXPECT_TRUE(platform::SingleInstance("Veldmark2-run", data).isFirst());
    }
    qunsetenv("XDG_RUNTIME_DIR");
}

// The data folder moved aside under its writer and a copy of it put in its place (a
// restore, a sync): the copy's locks are free and its lock file says what an old copy
// said, yet a second writer, with the first one's runtime folder, another or none,
// meets the first and reads who it is; the first finds that its path names another
// folder, and says where its own went (or that it was removed).
TEST(SingleInstance, ADataFolderReplacedByACopyLetsNoSecondWriterInAndTheHolderSeesIt)
{
    const QString data = platform::SingleInstance::DataFolder();
    const QString aside = data + ".aside";
    const auto hold = platform::SingleInstance::Hold::DataFolderToo;
    const RuntimeFolders runtimes;
    ASSERT_TRUE(runtimes.Make());
    RuntimeFolders::Use(runtimes.first);
    {
        platform::SingleInstance holder("Veldmark2", data, hold);
        ASSERT_TRUE(holder.isFirst()) << holder.error().toStdString();
        holder.setHolderInfo("4242 31000");
        const platform::HeldFolder held = holder.heldFolder();
        ASSERT_FALSE(held.IsEmpty());
        EXPECT_EQ(held.Replaced(data), QString());

        ASSERT_TRUE(QDir().rename(data, aside));
        ASSERT_TRUE(QDir().mkpath(data));
        {
            QFile copy(data + "/Veldmark2.lock");
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write("1 2");
        }
        EXPECT_EQ(held.Replaced(data),
                  QStringLiteral("%1 non è più la cartella dei dati aperta all'avvio, che ora è %2")
                      .arg(data, QFileInfo(aside).canonicalFilePath()));
        EXPECT_EQ(held.Replaced(aside), QString());

        for (const auto &[what, runtime] : runtimes.Seconds()) {
            SCOPED_TRACE(what);
            RuntimeFolders::Use(runtime);
            platform::SingleInstance again("Veldmark2", data, hold);
            EXPECT_FALSE(again.failed()) << again.error().toStdString();
            EXPECT_FALSE(again.isFirst());
            EXPECT_EQ(again.holderInfo(), "4242 31000");
        }

        ASSERT_TRUE(QDir(aside).removeRecursively());
        EXPECT_EQ(
            held.Replaced(data),
            QStringLiteral("%1 non è più la cartella dei dati aperta all'avvio, che è stata eliminata").arg(data));
    }
    // Its holder gone, the folder in its place is the next writer's.
    qputenv("XDG_RUNTIME_DIR", runtimes.own);
    platform::SingleInstance next("Veldmark2", data, hold);
    EXPECT_TRUE(next.isFirst()) << next.error().toStdString();
    EXPECT_EQ(next.heldFolder().Replaced(data), QString());
}

// The data folder renamed under its writer, nothing in its place (or a folder another
// program made there since, refused below): a second writer started with the writer's
// runtime folder, another one or none is refused and named as before, and makes no
// folder in the place of the one held to learn it. Whether a writer holds a folder is
// known by its path, whatever is there now, without making or locking anything: also
// where the path goes through a symbolic link (a linked home), which the missing
// folder's name takes from the nearest folder above it that is there.
TEST(SingleInstance, ADataFolderRenamedUnderItsWriterIsNotMadeAgainByACopyItRefuses)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const auto putBack = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a linked folder" : "as it is");
        if (linked) {
            const QString real = testsupport::tempRoot() + "/real-data";
            ASSERT_TRUE(QDir().mkpath(real));
            ASSERT_TRUE(QFile::link(real, testsupport::tempRoot() + "/linked-data"));
            qputenv("XDG_DATA_HOME", QFile::encodeName(testsupport::tempRoot() + "/linked-data"));
        }
        const QString data = platform::SingleInstance::DataFolder();
        ASSERT_EQ(data.startsWith(testsupport::tempRoot() + "/linked-data/"), linked) << data.toStdString();
        const QString moved = data + ".moved";
        const auto hold = platform::SingleInstance::Hold::DataFolderToo;
        const RuntimeFolders runtimes;
        ASSERT_TRUE(runtimes.Make());
        RuntimeFolders::Use(runtimes.first);
        {
            platform::SingleInstance holder("Veldmark2", data, hold);
            ASSERT_TRUE(holder.isFirst()) << holder.error().toStdString();
            holder.setHolderInfo("4242 31000");
            EXPECT_TRUE(platform::SingleInstance::HeldByWriter("Veldmark2", data));
            EXPECT_FALSE(platform::SingleInstance::HeldByWriter("Veldmark2Lamp", data));
            EXPECT_FALSE(platform::SingleInstance::HeldByWriter("Veldmark2",
                                                                testsupport::tempRoot() + "/guards/another/Config"));
            ASSERT_TRUE(QDir().rename(data, moved));
            EXPECT_TRUE(platform::SingleInstance::HeldByWriter("Veldmark2", data)) << "the path it held";

            for (const auto &[what, runtime] : runtimes.Seconds()) {
                SCOPED_TRACE(what);
                RuntimeFolders::Use(runtime);
                EXPECT_TRUE(platform::SingleInstance::HeldByWriter("Veldmark2", data));
                platform::SingleInstance again("Veldmark2", platform::SingleInstance::DataFolder(), hold);
                EXPECT_FALSE(again.failed()) << again.error().toStdString();
                EXPECT_FALSE(again.isFirst());
                EXPECT_EQ(again.holderInfo(), "4242 31000");
                EXPECT_FALSE(QFileInfo::exists(data)) << "no folder made in the place of the one held";
            }
            RuntimeFolders::Use(runtimes.first);
            EXPECT_EQ(holder.heldFolder().MovedTo(data), QFileInfo(moved).canonicalFilePath());
        }
        EXPECT_FALSE(platform::SingleInstance::HeldByWriter("Veldmark2", data)) << "its writer gone";
        ASSERT_TRUE(QDir().rename(moved, data));
    }
}

// A clean-up that removes every lock file of the writer (its data folder's, its runtime
// folder's, the one below the home) takes what it said of itself along: the second copy
// is still refused, and names the process that holds the folder, as the system lists it.
TEST(SingleInstance, EveryLockFileRemovedTheProcessHoldingTheFolderIsStillNamed)
{
    const QString data = platform::SingleInstance::DataFolder();
    const QString runtime = testsupport::tempRoot() + "/guards/cleaned";
    ASSERT_TRUE(MakeRuntimeFolder(runtime));
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto putBack = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", ownRuntime); });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    platform::SingleInstance holder("Veldmark2", data, platform::SingleInstance::Hold::DataFolderToo);
    ASSERT_TRUE(holder.isFirst()) << holder.error().toStdString();
    holder.setHolderInfo("4242 31000");
    int removed = 0;
    for (QDirIterator it(testsupport::tempRoot(), {"Veldmark2.lock"}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        removed += QFile::remove(it.next()) ? 1 : 0;
    ASSERT_GE(removed, 3);
    qunsetenv("XDG_RUNTIME_DIR");
    platform::SingleInstance again("Veldmark2", data, platform::SingleInstance::Hold::DataFolderToo);
    EXPECT_FALSE(again.failed()) << again.error().toStdString();
    EXPECT_FALSE(again.isFirst());
    EXPECT_EQ(again.holderInfo(), QByteArray::number(qint64(::getpid())));
}

// The writer of a data folder locks the folder's byte in two folders of the user's (the
// runtime folder and its own below the home): where one of them cannot be had for the
// system's reason (a cache folder below a file, a folder in the lock's place), the other
// still keeps a second writer out, and the start says which could not be had and which
// guards. Neither: the guard fails, and says both.
TEST(SingleInstance, OneOfTheWritersTwoLocksThatCannotBeHadLeavesTheOtherToGuard)
{
    const QString root = testsupport::tempRoot() + "/guards";
    const QString data = platform::SingleInstance::DataFolder();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString ownCache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString file = root + "/a file";
    ASSERT_TRUE(QDir().mkpath(root));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString host = QSysInfo::machineHostName();
    host.replace('/', '_');
    const QString brokenCache = file + "/.cache/veldmark-" + host;
    const QString cache = ownCache + "/veldmark-" + host;
    const QString runtimeLock = runtime + "/Veldmark2.lock";
    const QString cacheUnmade = brokenCache + ": " + QString::fromLocal8Bit(std::strerror(ENOTDIR));
    const QString runtimeUnmade = runtimeLock + ": " + QString::fromLocal8Bit(std::strerror(EISDIR));
    const auto hold = platform::SingleInstance::Hold::DataFolderToo;
    const struct {
        const char *what;
        bool cacheBroken;
        bool runtimeBroken;
        QString untaken; // said, with the folder that guards
        QString guarding;
    } cases[] = {
        {"the folder below the home cannot be made", true, false, cacheUnmade, runtime},
        {"the runtime folder's lock cannot be made", false, true, runtimeUnmade, cache},
        {"neither", true, true, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(c.cacheBroken ? file + "/.cache" : ownCache));
        QFile::remove(runtimeLock);
        if (c.runtimeBroken) {
            ASSERT_TRUE(QDir().mkpath(runtimeLock));
        }
        platform::SingleInstance writer("Veldmark2", data, hold);
        if (c.untaken.isEmpty()) {
            EXPECT_TRUE(writer.failed());
            EXPECT_EQ(writer.error(), runtimeUnmade + "; " + cacheUnmade);
            continue;
        }
        EXPECT_FALSE(writer.failed()) << writer.error().toStdString();
        ASSERT_TRUE(writer.isFirst());
        EXPECT_EQ(writer.notice(),
                  QStringLiteral("Impossibile usare la protezione contro una seconda copia in %1. "
                                 "Resta quella in %2.")
                      .arg(c.untaken, c.guarding));
        writer.setHolderInfo("4242 31000");
        // The data folder moved aside and a copy put in its place, whose locks are free:
        // the other lock alone keeps the second out.
        ASSERT_TRUE(QDir().rename(data, data + ".aside"));
        ASSERT_TRUE(QDir().mkpath(data));
        {
            platform::SingleInstance second("Veldmark2", data, hold);
            EXPECT_FALSE(second.failed()) << second.error().toStdString();
            EXPECT_FALSE(second.isFirst());
            EXPECT_EQ(second.holderInfo(), "4242 31000");
        }
        ASSERT_TRUE(QDir(data).removeRecursively());
        ASSERT_TRUE(QDir().rename(data + ".aside", data));
    }
    QDir(runtimeLock).removeRecursively();
}

// Without a runtime folder the guard is below the user's home (the cache folder), not
// in the temporary folder where any local user makes folders first: another user's
// folder there stops nothing. Run as root, the folders and the lock are given to
// another user, as that user would have made them first.
TEST(SingleInstance, AFolderOrLockOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user (uid 65534)";
    const QString root = testsupport::tempRoot() + "/guards";
    ASSERT_TRUE(QDir().mkpath(root + "/tmp"));
    const QByteArray theirs = QFile::encodeName(root + "/tmp/veldmark-0");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
    ASSERT_EQ(::mkdir(theirs.constData(), 0700), 0);
    {
        QFile lock(root + "/tmp/veldmark-0/Veldmark2.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("31337 22");
    }
    ASSERT_EQ(::chown(theirs.constData(), 65534, 65534), 0);
    {
        platform::SingleInstance guard("Veldmark2");
        EXPECT_TRUE(guard.isFirst()) << guard.error().toStdString();
        EXPECT_TRUE(
            platform::SingleInstance::Folder().startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + "/veldmark-"))
            << platform::SingleInstance::Folder().toStdString();
    }

    // A symbolic link of theirs named as the runtime folder, and their folder: not
    // used (the guard is below the home), and left as they are.
    ASSERT_EQ(::rename(theirs.constData(), QFile::encodeName(root + "/theirs").constData()), 0);
    ASSERT_TRUE(QDir().mkpath(root + "/own"));
    ASSERT_TRUE(QFile::link(root + "/own", root + "/tmp/veldmark-0"));
    ASSERT_EQ(::lchown(theirs.constData(), 65534, 65534), 0);
    for (const QByteArray &runtime : {theirs, QFile::encodeName(root + "/theirs")}) {
        SCOPED_TRACE(runtime.constData());
        qputenv("XDG_RUNTIME_DIR", runtime);
        platform::SingleInstance guard("Veldmark2");
        EXPECT_TRUE(guard.isFirst()) << guard.error().toStdString();
        EXPECT_TRUE(guard.notice().contains("non è usata")) << guard.notice().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(root + "/own/Veldmark2.lock"));

    // Their lock in the user's own runtime folder, and in the data folder.
    ASSERT_EQ(::chown(QFile::encodeName(root + "/theirs").constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(root + "/theirs/Veldmark2.lock").constData(), 65534, 65534), 0);
    ExpectRefused(root + "/theirs/Veldmark2.lock", "appartiene a un altro utente (uid 65534)");
    const QString dataLock = platform::SingleInstance::DataFolder() + "/Veldmark2.lock";
    {
        QFile lock(dataLock);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("31337 22");
    }
    ASSERT_EQ(::chown(QFile::encodeName(dataLock).constData(), 65534, 65534), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/own"));
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/own").constData(), 0700), 0);
    ExpectRefused(dataLock, "appartiene a un altro utente (uid 65534)");
    EXPECT_EQ(Contents(dataLock), "31337 22");
    EXPECT_EQ(Contents(root + "/theirs/Veldmark2.lock"), "31337 22");
}

// A relative XDG_RUNTIME_DIR is no runtime folder (the XDG rules): copies started from
// two folders meet in the user's own folder below the home, made 0700 when missing (the
// cache folder too).
TEST(SingleInstance, ARelativeRuntimeFolderIsIgnored)
{
    const QString root = testsupport::tempRoot() + "/guards";
    ASSERT_TRUE(QDir().mkpath(root + "/tmp"));
    ASSERT_TRUE(QDir().mkpath(root + "/a"));
    ASSERT_TRUE(QDir().mkpath(root + "/b"));
    qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
    qputenv("XDG_RUNTIME_DIR", "run");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/home/.cache"));
    const QString folder = root + "/home/.cache/veldmark-" + QSysInfo::machineHostName();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/a"));
    platform::SingleInstance first("Veldmark2");
    ASSERT_TRUE(QDir::setCurrent(root + "/b"));
    platform::SingleInstance second("Veldmark2");
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(platform::SingleInstance::Folder(), folder);
    EXPECT_TRUE(first.isFirst()) << first.error().toStdString();
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.failed()) << second.error().toStdString();
    EXPECT_EQ(ModeOf(folder), "700");
    EXPECT_EQ(ModeOf(root + "/home/.cache"), "700");
    EXPECT_TRUE(QFileInfo(folder + "/Veldmark2.lock").isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/a/run"));
    EXPECT_FALSE(QFileInfo::exists(root + "/b/run"));
    first.setHolderInfo("4242 31000");
    EXPECT_EQ(second.holderInfo(), "4242 31000");
}

namespace {
struct Recorder : platform::AppMessageReceiver {
    QList<std::tuple<int, qintptr, qintptr>> got;
    void OnAppMessage(int m, qintptr w, qintptr l) override { got.append({m, w, l}); }
};
} // namespace

TEST(AppMessage, PostedMessagesArriveInOrder)
{
    Recorder r;
    EXPECT_TRUE(platform::PostAppMessage(&r, platform::WM_APP + 2, 3, 0));
    EXPECT_TRUE(platform::PostAppMessage(&r, platform::WM_APP + 6, 0, 7));
    EXPECT_FALSE(platform::PostAppMessage(nullptr, platform::WM_APP + 1));
    EXPECT_TRUE(r.got.isEmpty()); // posted, not sent
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 2);
    EXPECT_EQ(r.got[0], std::make_tuple(platform::WM_APP + 2, qintptr(3), qintptr(0)));
    EXPECT_EQ(r.got[1], std::make_tuple(platform::WM_APP + 6, qintptr(0), qintptr(7)));
}

TEST(SqliteDb, ValuesAreBoundNotPasted)
{
    platform::SqliteDb db;
    ASSERT_TRUE(db.open(testsupport::tempRoot() + "/t.db"));
    ASSERT_TRUE(db.exec("create table t (a text)"));
    ASSERT_TRUE(db.exec("insert into t values (?)", {"'); drop table t; --"}));
    EXPECT_TRUE(db.tableExists("t"));
    EXPECT_EQ(db.query("select a from t").value(0).value(0).toString(), "'); drop table t; --");
    EXPECT_EQ(db.columns("t"), QStringList({"a"}));
    EXPECT_FALSE(db.exec("select nothing from nowhere"));
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_EQ(platform::SqliteDb::quoteIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(SerialPort, ComNumbersMapToTheConfiguredList)
{
    qputenv("VELDMARK_SERIAL_PORTS", "/dev/pts/7:/tmp/link");
    EXPECT_EQ(platform::serialPortPath(1), "/dev/pts/7");
    EXPECT_EQ(platform::serialPortPath(2), "/tmp/link");
    EXPECT_EQ(platform::serialPortPath(3), "");
    EXPECT_EQ(platform::serialPortPath(0), "");
    qunsetenv("VELDMARK_SERIAL_PORTS");
}

TEST(SerialPort, TalksOverAPseudoTerminalAndSeesItClose)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    platform::SerialPort port;
    ASSERT_TRUE(port.open(QString::fromLocal8Bit(ptsname(master)), 115200)) << port.lastError().toStdString();
    EXPECT_FALSE(port.open("/nonexistent/tty", 9600));
    ASSERT_TRUE(port.open(QString::fromLocal8Bit(ptsname(master)), 115200));

    ASSERT_TRUE(port.write(QByteArray("ATI0\r\x7e\x00", 7)));
    char buf[16];
    ssize_t n = 0;
    while (n < 7) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0)
            break;
        const ssize_t r = read(master, buf + n, sizeof buf - size_t(n));
        if (r <= 0)
            break;
        n += r;
    }
    EXPECT_EQ(QByteArray(buf, int(n)), QByteArray("ATI0\r\x7e\x00", 7));

    ASSERT_EQ(write(master, "OK\r\n", 4), 4);
    QByteArray got;
    for (int i = 0; i < 50 && got.size() < 4; ++i)
        got += port.read(64, 100);
    EXPECT_EQ(got, "OK\r\n");

    EXPECT_TRUE(port.read(64, 10).isEmpty()); // time-out
    port.interrupt();
    EXPECT_TRUE(port.read(64, 5000).isEmpty()); // woken at once

    close(master);
    bool closed = false;
    for (int i = 0; i < 10 && !closed; ++i)
        port.read(64, 100, &closed);
    EXPECT_TRUE(closed);
}

TEST(DrawnPicture, ShapesFillTheirRectExactlyAndThePainterIsGivenBack)
{
    const auto fillBox = [](QPainter &p) {
        p.setPen(Qt::green);
        p.fillRect(QRectF(0, 0, 10, 10), Qt::red);
    };
    QImage canvas(40, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::blue);
        platform::DrawPicture(painter, QRectF(5, 4, 20, 12), QSizeF(10, 10), fillBox);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
        EXPECT_TRUE(painter.transform().isIdentity());
        painter.fillRect(QRect(0, 0, 1, 1), Qt::black); // in the canvas's own units again
    }
    const struct {
        int x, y;
        QColor colour;
    } points[] = {{5, 4, Qt::red}, {24, 15, Qt::red}, {4, 4, Qt::white}, {25, 15, Qt::white},
                  {5, 16, Qt::white}, {0, 0, Qt::black}, {1, 1, Qt::white}};
    for (const auto &point : points)
        EXPECT_EQ(canvas.pixelColor(point.x, point.y), point.colour) << point.x << "," << point.y;

    const QImage half = platform::DrawnImage(QSize(8, 4), QSizeF(20, 10), [](QPainter &p) {
        p.fillRect(QRectF(10, 0, 10, 10), Qt::red);
    });
    ASSERT_EQ(half.size(), QSize(8, 4));
    EXPECT_EQ(half.pixelColor(3, 2).alpha(), 0) << "transparent around the shapes";
    EXPECT_EQ(half.pixelColor(4, 2), QColor(Qt::red));
    EXPECT_EQ(platform::DrawnPixmap(QSize(5, 5), QSizeF(1, 1), {}).toImage().pixelColor(2, 2).alpha(), 0);
    EXPECT_TRUE(platform::DrawnImage(QSize(0, 4), QSizeF(1, 1), {}).isNull());
}
