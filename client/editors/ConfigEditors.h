#pragma once
// The configuration editors' side of the main window: the launchers of the navigator's
// items (each runs one sheet or dialog modally and brings the confirmed values back
// into the model) and the navigator's item menu, put into the main window's command
// table. Later editors add their launchers here and register them the same way.
// Each launcher's body is in <Editor>Launcher.cpp (the answering machine's four
// dialogs share RispLauncher.cpp).
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {
class CommandTable;
}

namespace net {

class CNavigator;

class CConfigEditors
{
public:
    // mainWindow: the parent of every sheet, and the server link's receiver between them.
    explicit CConfigEditors(QWidget *mainWindow, CNavigator *navigator = nullptr);

    // Handlers of the launchers built so far and of the item menu (10 to 15 but 13,
    // "Visualizza", which the report windows handle). Items
    // whose editor is not built yet stay without a handler: they do nothing.
    void Register(platform::CommandTable &table);

    // Command 1001: "Programmazioni generali del centralino" (GeneralLauncher.cpp).
    int OnGeneralSheet();
    // Command 1002: "Prestazioni" (FeaturesLauncher.cpp).
    int OnFeaturesSheet();
    // Command 1003: "Classi di abilitazione Giorno/Notte" (ClassesLauncher.cpp).
    int OnClassesSheet();
    // Command 1006: "Configurazione Hardware" (HardwareLauncher.cpp).
    int OnHardwareDialog();
    // Commands 1025 to 1027: line 0 to 2 (LineLauncher.cpp).
    int OnLineSheet(int line);
    // Commands 1028 to 1039: extension 0 to 11 (ExtensionLauncher.cpp).
    int OnExtensionSheet(int extension);
    // Command 1005: the PABX reset dialog; then the extensions folder again.
    void OnResetDialog();
    // Command 1009: the relay and power panel; then the main window is the receiver again.
    void OnRelayPanel();

    // Phone numbers, providers and prefixes, intercom, answering machine, phone book.
    int OnCitofonoDialog();      // 1008
    int OnSysRubDialog();        // 1010
    int OnGestoriSheet();        // 1011
    int OnPrefissiAbilitatiSheet(); // 1012
    int OnNumeriTelefoniciSheet(); // 1013
    int OnRispAbilitazioni();    // 1021
    int OnRispFasce();           // 1022
    int OnRispMessaggi();        // 1023
    int OnRispSelezione();       // 1024

    // The dialogs of commands 1005 and 1009 come with the shell: each is plugged in
    // (before Register) as a function that runs it modally and returns its result.
    // Until then the command stays disabled. (Command 1007, the log and tariff
    // sheet, is the main window's own.)
    using DialogRunner = std::function<int(QWidget *parent)>;
    void SetResetDialog(DialogRunner run) { m_runReset = std::move(run); }
    void SetRelayPanel(DialogRunner run) { m_runRelayPanel = std::move(run); }

    QWidget *MainWindow() const { return m_mainWindow; }
    CNavigator *Navigator() const { return m_navigator; }

private:
    // The extensions folder again (names, numbers and roles may have changed).
    void refreshExtensions();
    // The main window takes the server's replies again.
    void takeBackReceiver();

    QPointer<QWidget> m_mainWindow;
    CNavigator *m_navigator;
    DialogRunner m_runReset;
    DialogRunner m_runRelayPanel;
};

} // namespace net
