// planted: lcr/main.cpp
#include "platform/ui/CloseOnSignals.h"
#include <QApplication>
// Runs the event loop and returns its result as exit code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // platform::CloseOnSignals closing(QStringLiteral("Chiudere?"));
    return app.exec();
}
