#pragma once
// Pocketprog's windows offscreen over the real engine, port and data image. The
// engine's 40 ms tick is driven by the test (tests/handheld/IrLine.h). With
// startExchange() the substitute exchange's infrared side answers on a
// pseudo-terminal that is COM3.
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/PageDialog.h"
#include "handheld/windows/PocketprogApp.h"
#include "pabxsim/ir/IrExchange.h"
#include "platform/ui/Controls.h"
#include "tests/common/TestSupport.h"
#include "tests/handheld/IrLine.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace handheld;

using Bytes = std::vector<uint8_t>;

class PocketprogWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        folder = testsupport::tempRoot() + "/handheld/";
        QDir().mkpath(folder);
        // No COM3 until a test starts the exchange.
        qputenv("VELDMARK_SERIAL_PORTS", "/nonexistent/ttyS0");
        app = std::make_unique<CPocketprogApp>(folder);
        app->Start(false);
    }

    void TearDown() override
    {
        app.reset();
        sim.reset();
        pty.close();
    }

    void startExchange(const pabxsim::ir::IrOptions &options = {})
    {
        ASSERT_TRUE(pty.open());
        sim = std::make_unique<pabxsim::ir::IrExchange>(pty.master, options);
        sim->start();
    }

    // ---- the windows --------------------------------------------------------
    CPageDialog *page() const { return app->CurrentPage(); }
    int slot() const { return page() ? page()->Slot() : -1; }
    template <class T>
    T *item(int id) const
    {
        T *w = page()->Item<T>(id);
        EXPECT_NE(w, nullptr) << "control " << id << " on page " << slot();
        return w;
    }
    void click(int id) { item<QAbstractButton>(id)->click(); }
    void menu(int command)
    {
        QAction *action = platform::FindAction(app->MenuBar(), command);
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
    }
    void tap(int id) { QTest::mouseClick(item<QWidget>(id), Qt::LeftButton); }
    void type(int id, const QString &text)
    {
        QLineEdit *edit = item<QLineEdit>(id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QString text(int id) const { return platform::WindowText(item<QWidget>(id)); }
    bool checked(int id) const { return item<QAbstractButton>(id)->isChecked(); }
    void check(int id, bool on)
    {
        if (checked(id) != on)
            click(id);
    }
    void choose(int id, int index) { item<QComboBox>(id)->setCurrentIndex(index); }
    int chosen(int id) const { return item<QComboBox>(id)->currentIndex(); }
    void scroll(int id, int value) { item<QScrollBar>(id)->setValue(value); }
    QString title() const { return app->Screen().windowTitle(); }

    // ---- as a user: mouse and keys through the window system ----------------
    // A click where the widget is on screen, delivered to its top-level window, so
    // that whatever lies above the widget or filters its parents' events takes part.
    static void clickOn(QWidget *w, QPoint at = {-1, -1})
    {
        QWidget *top = w->window();
        const QPoint pos = w->mapTo(top, at.x() < 0 ? w->rect().center() : at);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pos);
        QCoreApplication::processEvents();
    }
    // A check box takes a click on its box, not beside its label.
    void press(int id)
    {
        QWidget *w = item<QWidget>(id);
        if (qobject_cast<QCheckBox *>(w))
            clickOn(w, QPoint(6, w->height() / 2));
        else
            clickOn(w);
    }
    // Clicks into the box, selects what it holds and types over it, key by key.
    void typeOver(int id, const QString &text)
    {
        press(id);
        QWindow *window = app->Screen().windowHandle();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    // One step down on a scroll bar: a click on its lower arrow.
    void stepDown(int scrollId)
    {
        QWidget *bar = item<QScrollBar>(scrollId);
        clickOn(bar, QPoint(bar->width() / 2, bar->height() - bar->width() / 2));
    }
    // A menu command as the user picks it: the menu's title, then its item.
    void pick(int command)
    {
        QMenuBar *bar = app->MenuBar();
        QAction *action = platform::FindAction(bar, command);
        ASSERT_NE(action, nullptr) << command;
        for (QAction *title : bar->actions()) {
            QMenu *menu = title->menu();
            if (!menu || !menu->actions().contains(action))
                continue;
            clickOn(bar, bar->actionGeometry(title).center());
            ASSERT_TRUE(menu->isVisible()) << title->text().toStdString();
            clickOn(menu, menu->actionGeometry(action).center());
            return;
        }
        FAIL() << "no menu holds " << command;
    }

    uint8_t *image() { return app->Engine().image; }
    Bytes bytes(int offset, int n) { return Bytes(image() + offset, image() + offset + n); }

    void snapshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR", testsupport::tempRoot() + "/snapshots");
        QDir().mkpath(dir);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // labels changed since
        EXPECT_TRUE(app->Screen().grab().save(dir + "/Pocketprog_" + name + ".png"));
    }

    // ---- the link -----------------------------------------------------------
    LinkTicker ticker() { return {app->Engine(), app->Port(), *sim}; }
    bool quiet() { return ticker().quiet(); }
    void tick() { ticker().step(); }
    bool runUntil(const std::function<bool()> &pred, int maxTicks = 2000) { return ticker().runUntil(pred, maxTicks); }
    // CONNECT with the password typed into the login dialog.
    void connect(const QString &password)
    {
        ASSERT_EQ(slot(), pages::SlotLogin);
        type(ids::login::Password, password);
        click(ids::login::Connect);
    }
    bool logIn(const QString &password = QStringLiteral("1234"))
    {
        connect(password);
        return runUntil([this] { return slot() == pages::SlotSession; });
    }
    QString status() const { return text(ids::session::Status); }

    QString folder;
    std::unique_ptr<CPocketprogApp> app;
    std::unique_ptr<pabxsim::ir::IrExchange> sim;
    IrPty pty;
};
