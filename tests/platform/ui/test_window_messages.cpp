// Private window messages and numbered timers.
#include "platform/core/ProcessWide.h"
#include "platform/core/AppMessage.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Dialog.h"
#include "tests/common/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {
struct Received {
    int message;
    qintptr wparam;
    qintptr lparam;
    bool operator==(const Received &o) const
    {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

class Window : public AppWindow<QWidget>
{
public:
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override
    {
        messages.append({message, wparam, lparam});
    }
    void OnTimer(int id) override
    {
        timers.append(id);
        if (id == killOnFire)
            KillTimer(id);
    }
    QList<Received> messages;
    QList<int> timers;
    int killOnFire = -1;
};

class MessageDlg : public Dialog
{
public:
    void OnAppMessage(int message, qintptr wparam, qintptr) override { got.append({message, wparam, 0}); }
    QList<Received> got;
};

struct ManualTimers : platform::ScopedHook<&WindowTimers::SetManual> {
    ManualTimers() : ScopedHook(true) {}
};
} // namespace

TEST(WindowMessages, ArriveInPostingOrderWithTheirParameters)
{
    Window w;
    MessageDlg dlg;
    PostAppMessage(&w, WM_APP + 2, 23, -1);
    PostAppMessage(&dlg, WM_APP + 3);
    PostAppMessage(&w, WM_APP + 6, 0, 0x7fffffff);
    EXPECT_TRUE(w.messages.isEmpty()); // posted, not sent
    ASSERT_TRUE(testsupport::waitFor([&] { return w.messages.size() == 2 && dlg.got.size() == 1; }));
    EXPECT_EQ(w.messages, (QList<Received>{{WM_APP + 2, 23, -1}, {WM_APP + 6, 0, 0x7fffffff}}));
    EXPECT_EQ(dlg.got[0].message, WM_APP + 3);
}

TEST(WindowTimers, ArmFireReArmAndKillByIdInManualMode)
{
    ManualTimers manual;
    Window w;
    EXPECT_FALSE(w.Timers().Fire(1)); // not armed: nothing arrives
    EXPECT_FALSE(w.KillTimer(1));
    EXPECT_FALSE(w.SetTimer(1, -5));
    EXPECT_TRUE(w.SetTimer(1, 5000));
    EXPECT_TRUE(w.SetTimer(6, 500));
    EXPECT_TRUE(w.SetTimer(1, 100)); // re-arming replaces the interval
    EXPECT_EQ(w.Timers().Interval(1), 100);
    EXPECT_EQ(w.Timers().ArmedIds(), (QList<int>{1, 6}));
    EXPECT_TRUE(w.Timers().Fire(6));
    EXPECT_TRUE(w.Timers().Fire(6)); // a timer elapses until killed
    EXPECT_TRUE(w.KillTimer(6));
    EXPECT_FALSE(w.Timers().Fire(6));
    EXPECT_EQ(w.timers, (QList<int>{6, 6}));

    // A timer that kills itself in OnTimer, as the lamps do.
    w.killOnFire = 1;
    EXPECT_TRUE(w.Timers().Fire(1));
    EXPECT_FALSE(w.Timers().IsSet(1));
    // Nothing elapses by itself: a timer due at once is still waiting after the pass of
    // the event loop that delivered a message posted after it was armed.
    EXPECT_TRUE(w.SetTimer(2, 0));
    PostAppMessage(&w, WM_APP + 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.messages.isEmpty(); }));
    EXPECT_EQ(w.timers, (QList<int>{6, 6, 1}));
}

TEST(WindowTimers, ElapseOnTheEventLoop)
{
    Window w;
    w.killOnFire = 3;
    w.SetTimer(3, 0);
    w.SetTimer(4, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.timers.count(4) >= 2; }));
    EXPECT_EQ(w.timers.count(3), 1);
    w.KillTimer(4);
}
