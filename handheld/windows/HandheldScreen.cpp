#include "handheld/windows/HandheldScreen.h"

#include "ui_CHandheldScreen.h"

#include <QCloseEvent>

namespace handheld {

CHandheldScreen::CHandheldScreen(std::function<bool()> onClose)
    : m_ui(std::make_unique<Ui::CHandheldScreen>()), m_onClose(std::move(onClose))
{
    m_ui->setupUi(this);
    setFixedSize(kWidth, kHeight);
}

CHandheldScreen::~CHandheldScreen() = default;

QStackedWidget *CHandheldScreen::Pages() const
{
    return m_ui->pages;
}

QMenuBar *CHandheldScreen::MenuBar() const
{
    return m_ui->menuBar;
}

// Closing the window ends the program, as closing the login dialog does, once
// edits not yet written are settled.
void CHandheldScreen::closeEvent(QCloseEvent *event)
{
    if (m_onClose && !m_onClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace handheld
