#pragma once
// The LCR editor as a program: the record is reset and the settings read before the
// main window exists; the window runs modally; the settings are written at the end.
#include "platform/ui/StandardDialogs.h"

#include <memory>

namespace platform {
class CloseOnSignals;
}

namespace lcr {

// The question when a close request (Ctrl+C, TERM, HUP) finds a window over the editor.
inline constexpr const char *kCloseRequestQuestion =
    "È stata chiesta la chiusura di Veldmark2LCR, ma una finestra è ancora aperta. Chiuderla, annullando le "
    "modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)";

class CVeldmark2LCRDlg;

class CVeldmark2LCRApp
{
public:
    static constexpr const char *kLocaleFile = "LocaleLcr.loc";

    // Resets the tariff record, reads LCRIniFile.cfg and takes its language.
    CVeldmark2LCRApp();
    ~CVeldmark2LCRApp();

    // Builds the main window with its two pages and runs it until it is closed; the
    // close requests closing takes (INT, TERM, HUP) close it as its close button does.
    // Returns false: the program ends with the window.
    bool InitInstance(platform::CloseOnSignals *closing = nullptr);
    // Writes the settings file; returns the program's exit code.
    int ExitInstance();

    // The window while InitInstance runs it.
    CVeldmark2LCRDlg *MainWindow() const { return m_dialog.get(); }

private:
    std::unique_ptr<CVeldmark2LCRDlg> m_dialog;
    platform::FolderMemory m_formerFolders; // put back when the program object goes
};

} // namespace lcr
