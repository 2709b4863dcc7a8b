#pragma once
// The monitor program: its objects, its main window, and the About box.
#include "monitor/LampMonitor.h"
#include "platform/ui/AboutDialog.h"

#include <memory>

namespace monitor {

class CMainFrame;

class CAboutDlg : public platform::AboutDialog
{
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    bool OnInitDialog() override;
};

class CVeldmark2LampApp
{
public:
    CVeldmark2LampApp();
    ~CVeldmark2LampApp();

    // Builds and shows the main window; false when it cannot be made.
    bool InitInstance();

    CLampMonitor &Monitor() { return *m_monitor; }
    CMainFrame *MainFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<CLampMonitor> m_monitor;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace monitor
