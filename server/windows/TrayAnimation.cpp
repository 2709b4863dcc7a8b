#include "server/windows/TrayAnimation.h"

#include "platform/ui/TrayIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRubberBand>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

namespace server {

namespace {
constexpr int kAnimationMs = 200;

bool drawsOnScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QRect captionRect(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const int caption = qMax(8, window->geometry().top() - frame.top());
    return {frame.left(), frame.top(), frame.width(), caption};
}
} // namespace

bool CTrayAnimation::IsMinimizeAnimationOn()
{
    return drawsOnScreen() && QApplication::isEffectEnabled(Qt::UI_General);
}

QRect CTrayAnimation::GetTrayRect(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect work = screen->availableGeometry();
    return {work.right() - 150 + 1, work.bottom() - 30 + 1, 150, 30};
}

void CTrayAnimation::animate(const QRect &from, const QRect &to)
{
    // Drawn on its own, so neither the window nor the server waits for it.
    auto *band = new QRubberBand(QRubberBand::Rectangle);
    band->setGeometry(from);
    band->show();
    auto *animation = new QVariantAnimation(band);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, band,
                     [band](const QVariant &value) { band->setGeometry(value.toRect()); });
    QObject::connect(animation, &QVariantAnimation::finished, band, &QObject::deleteLater);
    animation->start();
}

bool CTrayAnimation::HideToTray(QWidget *window, const platform::TrayIcon &tray)
{
    if (!window)
        return false;
    if (tray.IsShown() && window->isVisible() && IsMinimizeAnimationOn())
        animate(captionRect(window), GetTrayRect(window));
    return tray.HideToTray(window);
}

void CTrayAnimation::RestoreFromTray(QWidget *window)
{
    if (!window)
        return;
    if (!window->isVisible() && IsMinimizeAnimationOn())
        animate(GetTrayRect(window), captionRect(window));
    platform::TrayIcon::RestoreFromTray(window);
}

} // namespace server
