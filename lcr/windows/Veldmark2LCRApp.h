#pragma once
// The LCR editor as a program: the record is reset and the settings read before the
// main window exists; the window runs modally; the settings are written at the end.
#include "platform/ui/StandardDialogs.h"

#include <memory>

namespace lcr {

class CVeldmark2LCRDlg;

class CVeldmark2LCRApp
{
public:
    static constexpr const char *kLocaleFile = "LocaleLcr.loc";

    // Resets the tariff record, reads LCRIniFile.cfg and takes its language.
    CVeldmark2LCRApp();
    ~CVeldmark2LCRApp();

    // Builds the main window with its two pages and runs it until it is closed.
    // Returns false: the program ends with the window.
    bool InitInstance();
    // Writes the settings file; returns the program's exit code.
    int ExitInstance();

    // The window while InitInstance runs it.
    CVeldmark2LCRDlg *MainWindow() const { return m_dialog.get(); }

private:
    std::unique_ptr<CVeldmark2LCRDlg> m_dialog;
    platform::FolderMemory m_formerFolders; // put back when the program object goes
};

} // namespace lcr
