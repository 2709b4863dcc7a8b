#pragma once
// The configuration client's main menu (resource 128), its tool bar, accelerators
// and tool-bar tooltips, and the command ids of the main window.
#include "platform/ui/Commands.h"
#include "platform/ui/MDIFrame.h"

#include <QList>
#include <QString>
#include <vector>

namespace net {

enum : int {
    // "&Visualizza"
    ID_SHOW_ALL_DEVICES = 32772,
    ID_CLIENTS_BAR = 32805,
    ID_NAVIGATOR_BAR = 32827,
    // "&Stampe"
    ID_REPORT_GENERALE = 32773,
    ID_REPORT_RUBRICA = 32781,
    ID_REPORT_NUMERI_TELEFONICI = 32784,
    ID_REPORT_GESTORI = 32785,
    ID_REPORT_INTERNI = 32807,
    ID_REPORT_LINEE = 32808,
    ID_REPORT_CITOFONO = 32809,
    ID_REPORT_NUMERAZIONE = 32810,
    ID_PRINT_CONTINUOUS = 32806,
    // "&Comunicazione"
    ID_SEND_COMMAND = 32775,
    ID_SEND_PROGRAM_DATA = 32776,
    ID_RECEIVE_PROGRAM_DATA = 32778,
    ID_TRAFFIC_MONITOR = 32783,
    ID_CONNECT = 32788,
    ID_DOWNLOAD = 32791,
    ID_AUDIO_PLAYER = 32800,
    // "C&onfigurazione"
    ID_SAVE_CONFIGURATION = 32779,
    ID_LOAD_CONFIGURATION = 32780,
    ID_APP_SETTINGS = 32802,

    // Navigator items and their menu.
    ID_NAV_GENERALE = 1001,
    ID_NAV_NUMERAZIONE = 1004,
    ID_NAV_RESET = 1005,
    ID_NAV_LOG_TARIFF = 1007,
    ID_NAV_RELAY_PANEL = 1009,
    ID_NAV_NUMERI_TELEFONICI = 1013,
    ID_NAV_REPORT_GENERALE = 1014,
    ID_NAV_REPORT_INTERNI = 1015,
    ID_NAV_REPORT_LINEE = 1016,
    ID_NAV_REPORT_CITOFONO = 1017,
    ID_NAV_REPORT_RUBRICA = 1018,
    ID_NAV_REPORT_NUMERI = 1019,
    ID_NAV_REPORT_GESTORI = 1020,
    ID_NAV_RISPONDITORE_FIRST = 1021,
    ID_NAV_RISPONDITORE_LAST = 1024,
    ID_NAV_LINE_FIRST = 1025,
    ID_NAV_LINE_LAST = 1027,
    ID_NAV_EXTENSION_FIRST = 1028,
    ID_NAV_EXTENSION_LAST = 1039,
    ID_NAV_PROPERTIES = 10,
    ID_NAV_SEND = 11,
    ID_NAV_RECEIVE = 12,
    ID_NAV_VIEW = 13,
    ID_NAV_COPY = 14,
    ID_NAV_PASTE = 15,
};

// Menu resource 128, in Italian.
std::vector<platform::MenuEntry> MainMenuEntries();
// Tool-bar resource 128: the buttons with their pictures.
QList<platform::ToolButton> MainToolBarButtons();
// The tooltip of each tool-bar button, in Italian.
QList<std::pair<int, QString>> MainToolBarTooltips();

} // namespace net
