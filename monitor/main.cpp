// Veldmark2Lamp: the lamp-field monitor, a client of the server Veldmark2 that
// shows the live state of every extension and line and the calls in progress.
#include "monitor/windows/LampApp.h"
#include "monitor/windows/MainFrame.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>

using namespace monitor;

int main(int argc, char **argv)
{
    const int closeStatusFd = platform::CloseOnSignals::TakeStatusFd();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldmark2Lamp"));
    platform::InstallStandardDialogs();
    CVeldmark2LampApp monitor;
    if (!monitor.InitInstance())
        return 0;
    // It holds no work to lose: Ctrl+C, TERM and the terminal closing close its window
    // as the close button does, its settings written.
    platform::CloseOnSignals closing(
        "È stata chiesta la chiusura di Veldmark2Lamp, ma una finestra è ancora aperta. Chiuderla, annullando le "
        "modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)",
        monitor.MainFrame(), [] { QCoreApplication::quit(); });
    closing.ReportTo(closeStatusFd);
    return app.exec();
}
