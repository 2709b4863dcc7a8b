// Work that rebuilds windows waits until no command, modal loop or popup runs, and
// runs once from the event loop.
#include "platform/core/ProcessWide.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Settled.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(Settled, WorkWaitsForTheCommandAndTheDialogAndRunsOnceAfterThem)
{
    QObject owner;
    QStringList ran;
    {
        BusyScope command;
        RunWhenSettled(&owner, "menu", [&] { ran << "first"; });
        EXPECT_TRUE(ran.isEmpty()) << "never from inside the call";
        // A modal dialog of the command, whose loop delivers what is posted.
        Dialog dialog;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &d) {
            RunWhenSettled(&owner, "menu", [&] { ran << "second"; });
            pump();
            EXPECT_FALSE(IsSettled());
            d.EndDialog(IDOK);
        });
        dialog.DoModal();
        pump();
        EXPECT_TRUE(ran.isEmpty()) << "the command still runs";
        EXPECT_TRUE(IsWaitingToSettle(&owner, "menu"));
    }
    pump();
    EXPECT_EQ(ran, QStringList{"second"}) << "once, with the last work asked for";
    EXPECT_FALSE(IsWaitingToSettle(&owner, "menu"));

    // With nothing running it comes with the next pass of the event loop.
    RunWhenSettled(&owner, "menu", [&] { ran << "third"; });
    EXPECT_EQ(ran.size(), 1);
    pump();
    EXPECT_EQ(ran.last(), "third");
}

TEST(Settled, AnOpenPopupDelaysTheWorkAndAGoneOwnerDropsIt)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu popup(&window);
    popup.addAction("Uno");
    popup.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));

    int ran = 0;
    auto gone = std::make_unique<QObject>();
    RunWhenSettled(&window, "rebuild", [&] { ++ran; });
    RunWhenSettled(gone.get(), "rebuild", [&] { ran += 100; });
    gone.reset();
    pump();
    EXPECT_EQ(ran, 0) << "a popup menu is open";
    popup.close();
    // The program waits for its next event, as when idle.
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(ran, 1);
}
