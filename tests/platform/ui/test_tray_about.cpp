// Tray icon with and without a notification area, and the About box.
#include "platform/core/Locale.h"
#include "platform/core/System.h"
#include "platform/ui/AboutDialog.h"
#include "platform/ui/TrayIcon.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// Window that keeps what reaches OnAppMessage, so a test can compare the whole sequence of
// messages and their parameters afterwards.
class Owner : public AppWindow<QWidget>
{
public:
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override
    {
        // Narrowed to int so that a record is a plain list, comparable with a braced one; the
        // values posted in these tests fit.
        got.append({message, int(wparam), int(lparam)});
    }
    QList<QList<int>> got;
};

// Forces the availability for one scope. The destructor passes -1 on every way out of the test,
// including the return of a failed ASSERT, so a forced 0 or 1 does not reach the next test.
struct TrayAvailability {
    explicit TrayAvailability(int available) { TrayIcon::SetAvailableForTests(available); }
    ~TrayAvailability() { TrayIcon::SetAvailableForTests(-1); }
};

} // namespace

TEST(TrayIcon, WithANotificationAreaTheWindowHidesAndClicksArePosted)
{
    // Declared first and so destroyed last: the forced value still holds while the icon and its
    // owner go down.
    TrayAvailability tray(1);
    Owner owner;
    owner.show();
    TrayIcon icon(&owner, WM_APP + 2, 0);
    icon.Clicked(TrayIcon::Click::Double); // not shown yet: nothing
    ASSERT_TRUE(icon.Add(QIcon(), "Veldmark2"));
    EXPECT_EQ(icon.ToolTip(), "Veldmark2");
    EXPECT_TRUE(icon.HideToTray(&owner));
    EXPECT_FALSE(owner.isVisible());

    icon.Clicked(TrayIcon::Click::Double);
    icon.Clicked(TrayIcon::Click::Context);
    // The clicks are posted, so they arrive only once the event loop runs. A message from the
    // click made before Add would show up in the comparison below.
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.got.size() == 2; }));
    EXPECT_EQ(owner.got, (QList<QList<int>>{{WM_APP + 2, 0, WM_LBUTTONDBLCLK},
                                            {WM_APP + 2, 0, WM_RBUTTONUP}}));
    TrayIcon::RestoreFromTray(&owner);
    EXPECT_TRUE(owner.isVisible());

    icon.Remove();
    icon.Clicked(TrayIcon::Click::Double);
    // A message posted after the click comes next: the click posted nothing.
    PostAppMessage(&owner, WM_APP + 3, 0, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.got.size() > 2; }));
    // mid(2) skips the two clicks already checked.
    EXPECT_EQ(owner.got.mid(2), (QList<QList<int>>{{WM_APP + 3, 0, 0}}));
}

TEST(TrayIcon, WithoutANotificationAreaTheWindowStaysReachable)
{
    TrayAvailability tray(0);
    Owner owner;
    owner.show();
    TrayIcon icon(&owner, WM_APP + 2);
    EXPECT_FALSE(icon.Add(QIcon(), "Veldmark2"));
    EXPECT_FALSE(icon.IsShown());
    EXPECT_FALSE(icon.HideToTray(&owner));
    EXPECT_TRUE(owner.isVisible());
    // Minimised rather than hidden: Qt still counts a minimised window as visible, so both checks
    // hold together.
    EXPECT_TRUE(owner.isMinimized());
}

TEST(AboutDialog, ShowsTheProgramAndItsVersion)
{
    QCoreApplication::setApplicationName("Veldmark2");
    AboutDialog about("Informazioni su Veldmark2");
    about.Create();
    EXPECT_EQ(about.windowTitle(), "Informazioni su Veldmark2");
    const QString version = about.GetDlgItemText(AboutDialog::IDC_VERSION);
    EXPECT_EQ(version, "Veldmark2 Versione " + versionValue("FileVersion"));
    // The comparison above would also pass with an empty version on both sides, so the value is
    // checked on its own.
    EXPECT_FALSE(versionValue("FileVersion").isEmpty());
    EXPECT_FALSE(about.Item<QLabel>(AboutDialog::IDC_ICON)->pixmap().isNull());
    snapshot(about, "AboutDialog");
    about.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(about.Result(), IDOK);
}

TEST(AboutDialog, FollowsTheProgramLanguage)
{
    QCoreApplication::setApplicationName("Veldmark2");
    // This setting is shared by the process and has to be in place before Create, where the dialog
    // gets its texts.
    CLocale::SetProgramDefaults("Inglese", "LocaleServ.loc");
    AboutDialog about("Informazioni su Veldmark2");
    about.Create();
    EXPECT_EQ(about.GetDlgItemText(AboutDialog::IDC_VERSION),
              "Veldmark2 Version " + versionValue("FileVersion"));
    // Puts Italian back for tests that run later in the same process. The check above is an
    // EXPECT, so a failure there still gets here.
    CLocale::SetProgramDefaults("Italiano", "LocaleCfg.loc");
    CLocale::ReleaseSharedDatabases();
}
