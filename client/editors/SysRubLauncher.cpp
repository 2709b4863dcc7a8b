// Command 1010, "Rubrica di sistema": the dialog edits a copy of the phone-book
// section; only "Conferma" hands it back to the model.
#include "client/editors/ConfigEditors.h"
#include "client/editors/SysRubDlg.h"
#include "model/ConfigModel.h"

namespace net {

int CConfigEditors::OnSysRubDialog()
{
    CRubricaData book(CConfigModel::kPhoneBookEntries, 0);
    book = theConfigModel().GetRubrica();
    // Edits of the copy mark its items, and with them the configuration, modified:
    // a dialog left without "Conferma" leaves the configuration as it was.
    const int wasModified = g_configModified;
    CSysRubDlg dlg(m_mainWindow);
    dlg.SetRubrica(&book);
    const int result = dlg.DoModal();
    if (result == platform::IDOK)
        theConfigModel().SetRubrica(book);
    else
        g_configModified = wasModified;
    return result;
}

} // namespace net
