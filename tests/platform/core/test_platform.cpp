#include "platform/core/AppMessage.h"
#include "platform/core/DrawnPicture.h"
#include "platform/core/Profile.h"
#include "platform/core/SerialPort.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/SqliteDb.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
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
