/*
 * Owns the monitor object and the main window built on it, and fills in the About box's version
 * text.
 */
#include "monitor/windows/LampApp.h"

#include "monitor/windows/MainFrame.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/ui/AboutDialog.h"
#include "platform/ui/OnScreen.h"

namespace monitor {

CAboutDlg::CAboutDlg(QWidget *parent) : AboutDialog(QStringLiteral("Informazioni su Veldmark2Lamp"), parent) {}

bool CAboutDlg::OnInitDialog()
{
    AboutDialog::OnInitDialog();
    SetDlgItemText(IDC_VERSION, Loc("Veldmark2Lamp Versione 1.0"));
    return true;
}

CVeldmark2LampApp::CVeldmark2LampApp() : m_monitor(std::make_unique<CLampMonitor>()) {}

// The window goes first because it was built on a reference to the monitor object.
CVeldmark2LampApp::~CVeldmark2LampApp()
{
    m_frame.reset();
    m_monitor.reset();
}

bool CVeldmark2LampApp::InitInstance()
{
    m_frame = std::make_unique<CMainFrame>(*m_monitor);
    // On failure the window object stays in m_frame but is never shown, and main leaves without
    // starting the event loop.
    if (!m_frame->OnCreate())
        return false;
    m_frame->show();
    platform::KeepOnScreenWhenShown(m_frame.get());
    return true;
}

} // namespace monitor
