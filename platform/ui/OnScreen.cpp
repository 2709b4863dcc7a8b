#include "platform/ui/OnScreen.h"

#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {
// Waits for the window's first exposure since the watch began (the window manager has
// placed and mapped it by then), then runs its work once.
class MappedWatch : public QObject
{
public:
    MappedWatch(QWidget *window, QWindow *handle, const char *key) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(key));
        handle->installEventFilter(this);
    }
    void setWork(std::function<void()> work) { m_work = std::move(work); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // After the expose is handled: a move from inside it would be taken as a
            // move of the window still being placed.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    setObjectName(QString()); // a new request takes a new watch
                    if (m_window && m_window->isVisible() && m_work)
                        m_work();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_work;
};
} // namespace

void KeepOnScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize most = (room.size() - frame).expandedTo(window->minimumSize());
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    const QRect outer = window->frameGeometry();
    const int x = std::clamp(outer.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft())
        window->move(x, y);
}

void KeepOnScreenWhenShown(QWidget *window)
{
    KeepOnScreen(window);
    WhenShownOnScreen(window, "platform-keep-on-screen", [window] { KeepOnScreen(window); });
}

void WhenShownOnScreen(QWidget *window, const char *key, std::function<void()> work)
{
    if (!window || !window->isWindow())
        return;
    QWindow *handle = window->windowHandle();
    // Where nothing places windows (offscreen, minimal), the window is where it is.
    const QString platform = QGuiApplication::platformName();
    const bool placed = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    if (!handle || handle->isExposed() || placed) {
        if (window->isVisible() && work)
            work();
        return;
    }
    auto *watch = dynamic_cast<MappedWatch *>(
        window->findChild<QObject *>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly));
    if (!watch)
        watch = new MappedWatch(window, handle, key);
    watch->setWork(std::move(work));
}

} // namespace platform
