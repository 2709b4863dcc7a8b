#pragma once
// The server's way between its window and the notification area: a caption-sized
// rectangle flies to the tray (and back) where the desktop animates minimising.
#include <QRect>

class QWidget;
namespace platform {
class TrayIcon;
}

namespace server {

class CTrayAnimation
{
public:
    // The desktop's minimise-animation setting (off where nothing is drawn).
    static bool IsMinimizeAnimationOn();
    // Where the tray is: the bottom-right 150 x 30 pixels of the work area of the
    // window's screen (the desktop does not tell where its notification area is).
    static QRect GetTrayRect(const QWidget *window = nullptr);
    // Hides the window into the tray when the icon is shown, else minimises it.
    // True when the window was hidden.
    static bool HideToTray(QWidget *window, const platform::TrayIcon &tray);
    // Shows the window again, active and in front.
    static void RestoreFromTray(QWidget *window);

private:
    static void animate(const QRect &from, const QRect &to);
};

} // namespace server
