// Veldmark2Lamp: the lamp-field monitor, a client of the server Veldmark2 that
// shows the live state of every extension and line and the calls in progress.
#include "monitor/windows/LampApp.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>

using namespace monitor;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldmark2Lamp"));
    platform::InstallStandardDialogs();
    CVeldmark2LampApp monitor;
    if (!monitor.InitInstance())
        return 0;
    return app.exec();
}
