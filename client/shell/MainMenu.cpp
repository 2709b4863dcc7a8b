#include "client/shell/MainMenu.h"

namespace net {

using namespace platform;

std::vector<MenuEntry> MainMenuEntries()
{
    // Tool-bar commands show their button's picture in the menu too.
    return {
        {"&File", 0,
         {{"&Salva\tCtrl+S", ID_FILE_SAVE, {}, ID_FILE_SAVE},
          {"Sa&lva con nome...", ID_FILE_SAVE_AS},
          {},
          {"Stam&pa...\tCtrl+P", ID_FILE_PRINT, {}, ID_FILE_PRINT},
          {"Antepri&ma di stampa", ID_FILE_PRINT_PREVIEW, {}, ID_FILE_PRINT_PREVIEW},
          {"Imposta s&tampante...", ID_FILE_PRINT_SETUP},
          {},
          {"In&via...", ID_FILE_SEND_MAIL},
          {},
          {"Ultimo file usato", ID_FILE_MRU_FILE1},
          {},
          {"&Esci", ID_APP_EXIT}}},
        {"&Visualizza", 0,
         {{"Barra degli &strumenti", ID_VIEW_TOOLBAR},
          {"Barra di s&tato", ID_VIEW_STATUS_BAR},
          {"Barra dei c&lient connessi", ID_CLIENTS_BAR},
          {},
          {"&Visualizza tutti i dispositivi", ID_SHOW_ALL_DEVICES, {}, ID_SHOW_ALL_DEVICES},
          {"Barra delle configurazioni", ID_NAVIGATOR_BAR}}},
        {"&Stampe", 0,
         {{"&Piano di numerazione", ID_REPORT_NUMERAZIONE},
          {"&Configurazione generale", ID_REPORT_GENERALE},
          {"Configurazione &Interni", ID_REPORT_INTERNI},
          {"Configurazione &Linee", ID_REPORT_LINEE},
          {"Configurazione &Citofono", ID_REPORT_CITOFONO},
          {"&Rubrica di sistema", ID_REPORT_RUBRICA},
          {"&Numeri telefonici", ID_REPORT_NUMERI_TELEFONICI},
          {"&Gestori", ID_REPORT_GESTORI},
          {},
          {"&Stampa continua", ID_PRINT_CONTINUOUS}}},
        {"&Comunicazione", 0,
         {{"I&nvia Comando", ID_SEND_COMMAND},
          {"&Invia dati di programmazione", ID_SEND_PROGRAM_DATA, {}, ID_SEND_PROGRAM_DATA},
          {"&Ricevi dati di programmazione", ID_RECEIVE_PROGRAM_DATA, {}, ID_RECEIVE_PROGRAM_DATA},
          {},
          {"&Connetti al centralino", ID_CONNECT, {}, ID_CONNECT},
          {"&Download file", ID_DOWNLOAD, {}, ID_DOWNLOAD},
          {"Riproduttore &Audio", ID_AUDIO_PLAYER, {}, ID_AUDIO_PLAYER},
          {},
          {"&Monitor traffico dati", ID_TRAFFIC_MONITOR}}},
        {"C&onfigurazione", 0,
         {{"&Salva configurazione", ID_SAVE_CONFIGURATION},
          {"&Carica configurazione", ID_LOAD_CONFIGURATION, {}, ID_LOAD_CONFIGURATION},
          {},
          {"Configurazione &Applicativo", ID_APP_SETTINGS}}},
        {"Fi&nestra", 0, {{"&Sovrapponi", ID_WINDOW_CASCADE}, {"&Affianca Orizzontale", ID_WINDOW_TILE_HORZ}}},
        {"&?", 0,
         {{"&Argomenti della Guida", ID_HELP_FINDER, {}, ID_HELP_FINDER},
          {},
          {"Infor&mazioni su Veldmark2Net...", ID_APP_ABOUT, {}, ID_APP_ABOUT}}},
    };
}

QList<ToolButton> MainToolBarButtons()
{
    // Each button's picture has the number of its command.
    return {{ID_LOAD_CONFIGURATION, ID_LOAD_CONFIGURATION},
            {ID_FILE_SAVE, ID_FILE_SAVE},
            {},
            {ID_FILE_PRINT, ID_FILE_PRINT},
            {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW},
            {},
            {ID_SEND_PROGRAM_DATA, ID_SEND_PROGRAM_DATA},
            {ID_RECEIVE_PROGRAM_DATA, ID_RECEIVE_PROGRAM_DATA},
            {ID_DOWNLOAD, ID_DOWNLOAD},
            {ID_AUDIO_PLAYER, ID_AUDIO_PLAYER},
            {},
            {ID_CONNECT, ID_CONNECT},
            {ID_SHOW_ALL_DEVICES, ID_SHOW_ALL_DEVICES},
            {},
            {ID_HELP_FINDER, ID_HELP_FINDER},
            {ID_APP_ABOUT, ID_APP_ABOUT}};
}

QList<std::pair<int, QString>> MainToolBarTooltips()
{
    return {{ID_LOAD_CONFIGURATION, "Carica configurazione"},
            {ID_FILE_SAVE, "Salva il documento attivo"},
            {ID_FILE_PRINT, "Stampa il documento attivo"},
            {ID_FILE_PRINT_PREVIEW, "Anteprima di stampa"},
            {ID_SEND_PROGRAM_DATA, "Invio dati di programmazione"},
            {ID_RECEIVE_PROGRAM_DATA, "Ricevi dati di programmazione"},
            {ID_DOWNLOAD, "Download file"},
            {ID_AUDIO_PLAYER, "Riproduttore audio"},
            {ID_CONNECT, "Connetti al centralino"},
            {ID_SHOW_ALL_DEVICES, "Visualizza tutti i dispositivi"},
            {ID_HELP_FINDER, "Help in linea"},
            {ID_APP_ABOUT, "Informazioni sull'applicativo"}};
}

} // namespace net
