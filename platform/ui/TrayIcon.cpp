#include "platform/ui/TrayIcon.h"

#include "platform/core/AppMessage.h"
#include "platform/ui/OnScreen.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace platform {
namespace {
int &forcedAvailability()
{
    static int available = -1;
    return available;
}
} // namespace

TrayIcon::TrayIcon(QObject *owner, int callbackMessage, int iconId)
    : QObject(owner), m_owner(owner), m_message(callbackMessage), m_iconId(iconId)
{
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::IsAvailable()
{
    if (forcedAvailability() >= 0)
        return forcedAvailability() == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailableForTests(int available)
{
    forcedAvailability() = available;
}

bool TrayIcon::Add(const QIcon &icon, const QString &tip)
{
    if (!IsAvailable())
        return false;
    m_tip = tip;
    m_shown = true;
    // Only a real notification area gets a real icon (tests may pretend to have one).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>();
            connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        if (reason == QSystemTrayIcon::DoubleClick)
                            Clicked(Click::Double);
                        else if (reason == QSystemTrayIcon::Context)
                            Clicked(Click::Context);
                        else if (reason == QSystemTrayIcon::Trigger)
                            Clicked(Click::Single);
                    });
        }
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
        m_icon->show();
    }
    return true;
}

bool TrayIcon::Modify(const QIcon &icon, const QString &tip)
{
    if (!m_shown)
        return false;
    m_tip = tip;
    if (m_icon) {
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
    }
    return true;
}

void TrayIcon::Remove()
{
    m_shown = false;
    if (m_icon)
        m_icon->hide();
}

void TrayIcon::Clicked(Click click)
{
    if (!m_shown)
        return;
    const int mouse = click == Click::Double    ? WM_LBUTTONDBLCLK
                      : click == Click::Context ? WM_RBUTTONUP
                                                : WM_LBUTTONUP;
    PostAppMessage(m_owner, m_message, m_iconId, mouse);
}

bool TrayIcon::HideToTray(QWidget *window) const
{
    if (!window)
        return false;
    if (m_shown) {
        window->hide();
        return true;
    }
    window->showMinimized();
    return false;
}

void TrayIcon::ShowUnderTheUsersWork(QWidget *window)
{
    if (!window)
        return;
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->showNormal();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
    WhenShownOnScreen(window, "platform-under-the-users-work", [window] {
        // The user may have activated it meanwhile.
        if (!window->isActiveWindow())
            window->lower();
    });
}

void TrayIcon::RestoreFromTray(QWidget *window)
{
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace platform
