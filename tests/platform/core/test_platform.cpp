#include "platform/core/AppMessage.h"
#include "platform/core/DrawnPicture.h"
#include "platform/core/Profile.h"
#include "platform/core/SerialPort.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/SqliteDb.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSysInfo>
#include <gtest/gtest.h>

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
        {"folder a symbolic link", [&](const QString &f) { return QFile::link(root + "/elsewhere", f); }, "",
         "è un collegamento simbolico"},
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

// The user's own guard folder with a wider mode (an earlier build made it 0755) is
// tightened through the descriptor held and said once; the guard is had.
TEST(SingleInstance, TheUsersOwnFolderWithAWiderModeIsTightenedAndSaidOnce)
{
    const QString root = testsupport::tempRoot() + "/guards";
    int n = 0;
    for (mode_t mode : {0755, 0770, 0777, 0711, 01777}) {
        const QString folder = root + "/wide" + QString::number(++n);
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        {
            platform::SingleInstance guard("Veldmark2");
            EXPECT_TRUE(guard.isFirst()) << guard.error().toStdString();
            EXPECT_EQ(guard.notice(),
                      QStringLiteral("La cartella %1 aveva i permessi %2: ora ha i permessi 0700.")
                          .arg(folder, QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'))));
        }
        EXPECT_EQ(ModeOf(folder), "700");
        platform::SingleInstance again("Veldmark2");
        EXPECT_TRUE(again.isFirst());
        EXPECT_EQ(again.notice(), "") << "said once";
    }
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

    // A symbolic link of theirs to a folder of the user's, named as the runtime folder.
    ASSERT_EQ(::rename(theirs.constData(), QFile::encodeName(root + "/theirs").constData()), 0);
    ASSERT_TRUE(QDir().mkpath(root + "/own"));
    ASSERT_TRUE(QFile::link(root + "/own", root + "/tmp/veldmark-0"));
    ASSERT_EQ(::lchown(theirs.constData(), 65534, 65534), 0);
    qputenv("XDG_RUNTIME_DIR", theirs);
    ExpectRefused(root + "/tmp/veldmark-0", "è un collegamento simbolico");

    // Their folder, and their lock in the user's own folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/theirs"));
    ExpectRefused(root + "/theirs", "appartiene a un altro utente (uid 65534)");
    ASSERT_EQ(::chown(QFile::encodeName(root + "/theirs").constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(root + "/theirs/Veldmark2.lock").constData(), 65534, 65534), 0);
    ExpectRefused(root + "/theirs/Veldmark2.lock", "appartiene a un altro utente (uid 65534)");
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
