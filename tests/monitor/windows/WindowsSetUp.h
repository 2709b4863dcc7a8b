#pragma once
// What every test of the monitor's windows sets around them, stand-in or real server.
#include "monitor/LampMonitor.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTimers.h"

#include <QCoreApplication>
#include <memory>

namespace monitortest {

// The program's name (its profile), manual window timers, the address dialog's
// surroundings, and modal dialogs that never wait for a person: one left open ends
// with "Annulla".
inline void SetUpWindows(const monitor::CServerAddressDlg::Environment &env)
{
    QCoreApplication::setApplicationName(QStringLiteral("Veldmark2Lamp"));
    platform::WindowTimers::SetManual(true);
    monitor::CServerAddressDlg::SetEnvironmentForTests(env);
    platform::Dialog::SetModalResponder([](platform::Dialog &) {});
}

// All of that undone, the main window closed before the monitor it shows.
inline void TearDownWindows(std::unique_ptr<monitor::CMainFrame> &frame, std::unique_ptr<CLampMonitor> &monitor)
{
    platform::Dialog::SetModalResponder({});
    frame.reset();
    monitor.reset();
    monitor::CServerAddressDlg::SetEnvironmentForTests({});
    platform::WindowTimers::SetManual(false);
}

} // namespace monitortest
