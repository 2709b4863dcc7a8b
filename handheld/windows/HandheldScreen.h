#pragma once
// The handheld's screen: a fixed small window that shows one page at a time, with
// the menu bar below the login dialog and the session page.
#include "platform/ui/AppWindow.h"

#include <QWidget>
#include <functional>

namespace Ui {
class CHandheldScreen;
}
class QMenuBar;
class QStackedWidget;

namespace handheld {

class CHandheldScreen : public platform::AppWindow<QWidget>
{
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    // onClose: whether the program ends now (else the window stays open).
    explicit CHandheldScreen(std::function<bool()> onClose);
    ~CHandheldScreen() override;

    QStackedWidget *Pages() const;
    QMenuBar *MenuBar() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::CHandheldScreen> m_ui;
    std::function<bool()> m_onClose;
};

} // namespace handheld
