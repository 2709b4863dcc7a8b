// Main-window operations whose windows are not there yet: the connection
// flow and the login, the saved configuration files. Until its
// window lands, each operation here does nothing and reports that nothing
// happened; the code of that window replaces it (and takes it out of this file).
#include "client/shell/MainFrame.h"

// The connection flow and its dialogs (connection mode, login, configuration mode).
int CMainFrame::ConnectionFlow()
{
    return 0;
}

int CMainFrame::ReLogin()
{
    return 4; // as a cancelled login
}

// Saved configuration files: no file was written.
bool CMainFrame::SaveConfiguration()
{
    return false;
}
