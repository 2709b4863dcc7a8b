// The lamp, the port probe, and a picture of each secondary window.
#include "platform/core/ProcessWide.h"
#include "tests/server/windows/Fixture.h"

#include "platform/ui/AboutDialog.h"
#include "server/windows/ComDlg.h"
#include "server/windows/ComPorts.h"
#include "platform/core/SerialPort.h"
#include "server/windows/OptionsDlg.h"
#include "server/windows/StatusLamp.h"
#include "server/windows/TrayAnimation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace server;

using namespace platform;

TEST(StatusLamp, FlashTurnsGreenAndTheTimerTurnsItBlueAgain)
{
    platform::ScopedHook<&platform::WindowTimers::SetManual> manualTimers(true);
    CStatusLamp lamp;
    lamp.resize(60, 20);
    lamp.SetCaption("RX");
    EXPECT_EQ(lamp.grab().toImage().pixelColor(3, 10), CStatusLamp::IdleColor());

    lamp.Flash();
    EXPECT_EQ(lamp.Color(), CStatusLamp::FlashColor());
    EXPECT_EQ(lamp.grab().toImage().pixelColor(3, 10), CStatusLamp::FlashColor());
    EXPECT_EQ(lamp.Timers().Interval(CStatusLamp::TimerFlash), 100);
    // A second flash re-arms the same timer: one elapse ends both.
    lamp.Flash();
    EXPECT_EQ(lamp.Timers().ArmedIds(), QList<int>{CStatusLamp::TimerFlash});
    ASSERT_TRUE(lamp.Timers().Fire(CStatusLamp::TimerFlash));
    EXPECT_EQ(lamp.Color(), CStatusLamp::IdleColor());
    EXPECT_TRUE(lamp.Timers().ArmedIds().isEmpty());
    EXPECT_EQ(lamp.grab().toImage().pixelColor(3, 10), CStatusLamp::IdleColor());

    // Colour bytes are kept blue, green, red.
    lamp.SetColorBytes(0x10, 0x20, 0x30);
    EXPECT_EQ(lamp.Color(), QColor(0x30, 0x20, 0x10));
}

namespace {
struct Pty {
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            path = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString path;
};
} // namespace

TEST(ComPortProbe, ListsThePortsThatExistInComOrder)
{
    Pty first;
    Pty third;
    ASSERT_FALSE(first.path.isEmpty());
    ASSERT_FALSE(third.path.isEmpty());
    const QString missing = testsupport::tempRoot() + "/no-such-port";
    const QString folder = testsupport::tempRoot(); // exists, but is no device
    qputenv("VELDMARK_SERIAL_PORTS", QString("%1:%2:%3:%4").arg(first.path, missing, third.path, folder).toLocal8Bit());
    QList<int> ports{99};
    CServerUtility::EnumerateComPorts(ports);
    EXPECT_EQ(ports, (QList<int>{1, 3}));

    qunsetenv("VELDMARK_SERIAL_PORTS");
}

TEST(ComPortProbe, APortHeldByAnotherOpenerIsBusyAndListed)
{
    Pty held;
    Pty free;
    ASSERT_FALSE(held.path.isEmpty());
    platform::SerialPort owner;
    ASSERT_TRUE(owner.open(held.path, 115200)) << owner.lastError().toStdString();
    // A second opener, here or in another program, is refused.
    platform::SerialPort second;
    EXPECT_FALSE(second.open(held.path, 115200));
    EXPECT_EQ(second.lastError(), platform::SerialPort::busyText());
    EXPECT_TRUE(platform::SerialPort::isHeldElsewhere(held.path));
    EXPECT_FALSE(platform::SerialPort::isHeldElsewhere(free.path));

    qputenv("VELDMARK_SERIAL_PORTS", QString("%1:%2").arg(free.path, held.path).toLocal8Bit());
    QList<int> ports;
    QList<int> busy{7};
    CServerUtility::EnumerateComPorts(ports, &busy);
    EXPECT_EQ(ports, (QList<int>{1, 2}));
    EXPECT_EQ(busy, QList<int>{2});

    // Let go, the port is free for the next opener.
    owner.close();
    CServerUtility::EnumerateComPorts(ports, &busy);
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_TRUE(second.open(held.path, 115200)) << second.lastError().toStdString();
    qunsetenv("VELDMARK_SERIAL_PORTS");
}

TEST(TrayAnimation, TrayRectIsTheBottomRightOfTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect tray = CTrayAnimation::GetTrayRect();
    EXPECT_EQ(tray.size(), QSize(150, 30));
    EXPECT_EQ(tray.bottomRight(), work.bottomRight());
    // Nothing is drawn offscreen, so nothing is animated.
    EXPECT_FALSE(CTrayAnimation::IsMinimizeAnimationOn());
}

// Kept for the pictures it writes.
class ServerWindowPictures : public ServerWindow
{
};

TEST_F(ServerWindowPictures, SecondaryWindows)
{
    ASSERT_NO_FATAL_FAILURE(open());
    platform::ScopedHook<&CComDlg::SetPortProbeForTests> portProbeForTests([] { return QList<int>{1, 2, 5}; });
    CComDlg com(dlg.get());
    com.m_port = 2;
    com.Create();
    EXPECT_EQ(com.Item<QComboBox>(CComDlg::IDC_PORTS)->currentText(), "COM2");
    snapshot(com, "CComDlg");

    COptionsDlg options(dlg.get());
    options.m_language = "Italiano";
    options.Create();
    EXPECT_EQ(options.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES)->currentText(), "Italiano");
    snapshot(options, "COptionsDlg");

    QCoreApplication::setApplicationName("Veldmark2");
    AboutDialog about("Informazioni su Veldmark2", dlg.get());
    about.SetStaticText("Veldmark2 Versione 1.0");
    about.Create();
    snapshot(about, "CAboutDlg");

    ASSERT_NO_FATAL_FAILURE(restore());
    dlg->TrayMenu().popup(dlg->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->TrayMenu().isVisible(); }));
    snapshot(dlg->TrayMenu(), "TrayMenu");
    dlg->TrayMenu().close();
    dlg->SystemMenu().popup(dlg->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->SystemMenu().isVisible(); }));
    snapshot(dlg->SystemMenu(), "SystemMenu");
    dlg->SystemMenu().close();
}
