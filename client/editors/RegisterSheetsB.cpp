// The launchers of the line, features, classes, hardware and extension editors in
// the main window's command table.
#include "client/editors/ConfigEditors.h"
#include "client/editors/Navigator.h"
#include "platform/ui/Commands.h"

void CConfigEditors::registerSheetsB(platform::CommandTable &table)
{
    table.SetHandler(CNavigator::ID_PRESTAZIONI, [this](int) { OnFeaturesSheet(); });
    table.SetHandler(CNavigator::ID_CLASSI, [this](int) { OnClassesSheet(); });
    table.SetHandler(CNavigator::ID_HARDWARE, [this](int) { OnHardwareDialog(); });
    for (int id = CNavigator::ID_LINE_FIRST; id <= CNavigator::ID_LINE_LAST; ++id)
        table.SetHandler(id, [this](int command) { OnLineSheet(command - CNavigator::ID_LINE_FIRST); });
    for (int id = CNavigator::ID_EXTENSION_FIRST; id <= CNavigator::ID_EXTENSION_LAST; ++id)
        table.SetHandler(id, [this](int command) { OnExtensionSheet(command - CNavigator::ID_EXTENSION_FIRST); });
}
