#pragma once
// An icon in the desktop's notification area. Clicks are posted to the owner as
// the private message given at construction (wparam: icon id, lparam: the mouse
// message). Where the desktop has no notification area the icon is not shown and
// HideToTray minimises the window instead of hiding it, so it stays reachable.
#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace platform {

// Mouse messages as the tray notifications carry them.
enum : int { WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONUP = 0x0205 };

class TrayIcon : public QObject
{
public:
    TrayIcon(QObject *owner, int callbackMessage, int iconId = 0);
    ~TrayIcon() override;

    // Adds the icon; false when the desktop has no notification area.
    bool Add(const QIcon &icon, const QString &tip);
    bool Modify(const QIcon &icon, const QString &tip);
    void Remove();
    bool IsShown() const { return m_shown; }
    QString ToolTip() const { return m_tip; }

    // Hides the window into the tray when the icon is shown, else minimises it.
    // True when the window was hidden.
    bool HideToTray(QWidget *window) const;
    // Shows the window again, active and in front.
    static void RestoreFromTray(QWidget *window);
    // Shows the window where the desktop has no notification area for its icon, while
    // the user works in another program: never activated, and once on the screen put
    // under the windows there (a window manager may stack a window it does not
    // activate on top all the same, over the field the user types in).
    static void ShowUnderTheUsersWork(QWidget *window);

    // What a click on the icon does: posts the owner's message.
    enum class Click { Single, Double, Context };
    void Clicked(Click click);

    static bool IsAvailable();
    // Tests decide whether a notification area exists: 1 yes, 0 no, -1 ask the desktop.
    static void SetAvailableForTests(int available);

private:
    QObject *m_owner;
    int m_message;
    int m_iconId;
    bool m_shown = false;
    QString m_tip;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace platform
