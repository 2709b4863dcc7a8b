// Veldmark2LCR: the least-cost-routing editor. It edits providers and their time
// bands and writes the table the configuration client downloads into the exchange.
#include "lcr/windows/Veldmark2LCRApp.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>

using namespace lcr;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldmark2LCR"));
    platform::InstallStandardDialogs();
    CVeldmark2LCRApp editor;
    editor.InitInstance();
    return editor.ExitInstance();
}
