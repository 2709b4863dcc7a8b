#pragma once
// What every test of the monitor's windows sets around them, stand-in or real server.
#include "monitor/LampMonitor.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/ServerAddressDlg.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTimers.h"

#include <QCoreApplication>
#include <memory>

namespace monitortest {

// The program's name (its profile), manual window timers, the address dialog's
// surroundings, and modal dialogs that never wait for a person: one left open ends
// with "Annulla". The fixture holds a WindowHooks, declared before its windows.
inline void SetUpWindows(const monitor::CServerAddressDlg::Environment &env)
{
    QCoreApplication::setApplicationName(QStringLiteral("Veldmark2Lamp"));
    platform::WindowTimers::SetManual(true);
    monitor::CServerAddressDlg::SetEnvironmentForTests(env);
    platform::Dialog::SetModalResponder([](platform::Dialog &) {});
}

// The hooks SetUpWindows sets, put back when the fixture that holds them ends.
struct WindowHooks {
    platform::ScopedHook<&platform::WindowTimers::SetManual> timers;
    platform::ScopedHook<&monitor::CServerAddressDlg::SetEnvironmentForTests> environment;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> responder;
};

// The main window closed before the monitor it shows.
inline void TearDownWindows(std::unique_ptr<monitor::CMainFrame> &frame, std::unique_ptr<CLampMonitor> &monitor)
{
    frame.reset();
    monitor.reset();
}

} // namespace monitortest
