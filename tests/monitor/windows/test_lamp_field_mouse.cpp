// The lamp field under the mouse as the window system delivers it: presses and
// double clicks go to the main window at screen positions, so a parent that takes
// them before the lamps is seen.
#include "platform/core/ProcessWide.h"
#include "tests/monitor/windows/Fixture.h"

#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/SettingsSheet.h"

#include <QTest>
#include <QWindow>

using namespace monitor;

namespace {
// A point of a widget in the coordinates of its top-level window.
QPoint inWindow(QWidget *w, const QPoint &local)
{
    return w->mapTo(w->window(), local);
}
} // namespace

TEST_F(MonitorWindows, ADoubleClickOnTheLampsOpensTheSheetAndOnlyTheGripperMovesTheBar)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CLampFieldBar *bar = frame->LampBar();
    bar->show();
    QWindow *window = frame->windowHandle();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    CLampFieldWnd *lamps = bar->Wnd();
    ASSERT_GT(lamps->width(), 100);
    const QRect docked = bar->geometry();
    int sheets = 0;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [&](platform::Dialog &d) { sheets += dynamic_cast<CCustomPropertysheet *>(&d) != nullptr; });

    // In both views, wherever the lamps are hit: a press and a move leave the bar
    // docked where it is, a double click opens "Impostazioni".
    for (int compact : {0, 1}) {
        bar->SetCompact(compact);
        QCoreApplication::processEvents();
        const QRect rect = lamps->rect();
        for (const QPoint &local : {QPoint(3, 3), rect.center(), QPoint(rect.right() - 3, rect.bottom() - 3)}) {
            const QPoint at = inWindow(lamps, local);
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseMove(window, at + QPoint(40, 150));
            QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(40, 150));
            EXPECT_FALSE(bar->isFloating()) << compact << " " << local.x();
            EXPECT_EQ(frame->dockWidgetArea(bar), Qt::TopDockWidgetArea);
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

            const int before = sheets;
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
            EXPECT_TRUE(testsupport::waitFor([&] { return sheets == before + 1; })) << compact << " " << local.x();
            EXPECT_FALSE(bar->isFloating());
        }
    }
    bar->SetCompact(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->geometry().topLeft(), docked.topLeft());

    // The bar's own title bar (its gripper) still picks it up.
    const int titleHeight = bar->widget()->geometry().top();
    ASSERT_GT(titleHeight, 0);
    const QPoint grip = inWindow(bar, QPoint(bar->width() / 2, titleHeight / 2));
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(window, grip + QPoint(0, 30 * step));
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(0, 180));
    EXPECT_TRUE(bar->isFloating());
}
