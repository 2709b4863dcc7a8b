// Pocketprog: the handheld programmer, which programs the exchange directly over the
// infrared port (COM3 of the platform's port list).
#include "handheld/AppTitle.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/System.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>
#include <QLocale>

using namespace handheld;

int main(int argc, char **argv)
{
    const int closeStatusFd = platform::CloseOnSignals::TakeStatusFd();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The handheld speaks English whatever the machine's language, and so do Qt's own
    // buttons beside its texts (no Qt translation is installed) and its date and numbers.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Where nothing is drawn (offscreen) messages go to stderr, so nothing waits for a click.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        platform::InstallStandardDialogs();
    // Data images are kept per user: the program's own folder may not be writable.
    const QString folder = platform::localAppDataFolder() + QStringLiteral("/Velto Lirna/Pocketprog/");
    platform::makePath(folder);
    CPocketprogApp pocketprog(folder);
    QObject::connect(&pocketprog, &CPocketprogApp::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    pocketprog.Start();
    // Ctrl+C, TERM and the terminal closing close it as its close button does: edits
    // not yet written to the exchange are asked about, the infrared link closed on the
    // way; the handheld speaks English.
    platform::CloseOnSignals closing(
        QStringLiteral("Pocketprog was asked to close, but a window is still open. Close it, cancelling the changes "
                       "not confirmed there? (No: the window stays open with its changes.)"),
        &pocketprog.Screen());
    closing.SetTitle(AppTitle());
    closing.ReportTo(closeStatusFd);
    return app.exec();
}
