// Veldmark2Net: the configuration client of the Ketra 4850 exchange, an MDI window
// over its session with the server Veldmark2.
#include "client/calllog/CallLogParts.h"
#include "client/shell/CloseRequest.h"
#include "client/shell/MainFrame.h"
#include "client/editors/MainFrameEditors.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>

using namespace net;

int main(int argc, char **argv)
{
    // Taken first, so no program this one starts inherits it.
    const int closeStatusFd = platform::CloseOnSignals::TakeStatusFd();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldmark2Net"));
    CLocale::SetProgramDefaults(theCfgIniFile().GetLanguage(), QStringLiteral("LocaleCfg.loc"));
    // Where nothing is drawn (offscreen) messages go to stderr, so nothing waits for a click.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        platform::InstallStandardDialogs();
    RegisterConfigurationEditors();
    RegisterTariffs();
    RegisterCallLog();
    CVeldmark2NetApp netApp;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // INT (the run command's Ctrl+C), TERM and HUP close as the window's close does,
    // from the first window on (a notice at start, the choice of connection).
    platform::CloseOnSignals closeOnSignal(kCloseRequestQuestion);
    closeOnSignal.ReportTo(closeStatusFd);
    if (!netApp.InitInstance(arguments, true, [&closeOnSignal](CMainFrame *frame) {
            closeOnSignal.Watch(frame, [] { QCoreApplication::quit(); });
        }))
        return 0;
    const int rc = app.exec();
    netApp.ExitInstance();
    return rc;
}
