// The hardware configuration dialog (command 1006): general parameter 125 in and,
// when the user changed it, out. Storing it tells the main window
// (WM_MODEL_CHANGED), which shows the boards' devices again.
#include "client/editors/ConfigEditors.h"
#include "client/editors/HardwareDlg.h"
#include "model/ConfigModel.h"

namespace net {

int CConfigEditors::OnHardwareDialog()
{
    CConfigModel &model = theConfigModel();
    CHardwareDlg dialog(m_mainWindow);
    dialog.SetHardware(model.GetParam(125).GetValue());
    const QString given = dialog.GetHardware();
    const int result = dialog.DoModal();
    if (result == platform::IDOK && dialog.GetHardware() != given)
        model.SetParam(125, dialog.GetHardware());
    return result;
}

} // namespace net
