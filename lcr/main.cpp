// Veldmark2LCR: the least-cost-routing editor. It edits providers and their time
// bands and writes the table the configuration client downloads into the exchange.
#include "lcr/windows/Veldmark2LCRApp.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>

using namespace lcr;

int main(int argc, char **argv)
{
    const int closeStatusFd = platform::CloseOnSignals::TakeStatusFd();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldmark2LCR"));
    platform::InstallStandardDialogs();
    // Ctrl+C, TERM and the terminal closing ask as the window's close button does.
    platform::CloseOnSignals closing(kCloseRequestQuestion);
    closing.ReportTo(closeStatusFd);
    CVeldmark2LCRApp editor;
    editor.InitInstance(&closing);
    return editor.ExitInstance();
}
