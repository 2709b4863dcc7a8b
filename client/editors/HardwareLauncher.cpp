// The hardware configuration dialog (command 1006): general parameter 125 in and,
// when the user changed it, out. Storing it tells the main window
// (WM_MODEL_CHANGED), which shows the boards' devices again.
#include "client/editors/ConfigEditors.h"
#include "client/editors/HardwareDlg.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"

namespace net {

int CConfigEditors::OnHardwareDialog()
{
    CConfigModel &model = theConfigModel();
    CHardwareDlg dialog(m_mainWindow);
    dialog.SetHardware(NotKnown::Shown(model.GetParam(125)));
    const QString given = dialog.GetHardware();
    const int result = dialog.DoModal();
    // Boards not known are never stored (the dialog refuses them chosen in part).
    const QString chosen = dialog.GetHardware();
    if (result == platform::IDOK && chosen != given && !chosen.contains(NotKnown::kMark))
        model.SetParam(125, chosen);
    return result;
}

} // namespace net
