// Command 1010, "Rubrica di sistema": the dialog edits a copy of the phone-book
// section; only "Conferma" hands it back to the model.
#include "client/editors/ConfigEditors.h"
#include "client/editors/SysRubDlg.h"
#include "model/ConfigModel.h"

namespace net {

int CConfigEditors::OnSysRubDialog()
{
    CConfigModel &model = theConfigModel();
    CRubricaData book(CConfigModel::kPhoneBookEntries, 0);
    book = model.GetRubrica();
    // Edits of the copy mark its items, and with them the configuration, modified. The
    // phone book is no part of a saved configuration: its confirmed edits are asked about
    // on their own (HasUnkeptPhoneBookEdits), and the configuration stays as it was.
    const int wasModified = g_configModified;
    CSysRubDlg dlg(m_mainWindow);
    dlg.SetRubrica(&book);
    const int result = dlg.DoModal();
    if (result == platform::IDOK) {
        const CRubricaData before = model.GetRubrica();
        const bool othersWaiting = model.HasUnkeptPhoneBookEdits();
        model.SetRubrica(book);
        for (int i = 0; i < book.GetCount(); ++i) {
            RubricaEntry was, now;
            before.GetEntry(i, was);
            book.GetEntry(i, now);
            if (was.number.GetValueText() != now.number.GetValueText()
                || was.note.GetValueText() != now.note.GetValueText()) {
                model.NotePhoneBookEdited(othersWaiting);
                break;
            }
        }
    }
    g_configModified = wasModified;
    return result;
}

} // namespace net
