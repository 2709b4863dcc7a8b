// Command 32791: the "Download file" dialog.
#include "client/shell/DownloadDlg.h"
#include "client/shell/MainFrame.h"
#include "client/link/ServerLink.h"

namespace net {

void CMainFrame::OnDownload()
{
    {
        CDownloadDlg dlg(this);
        dlg.DoModal();
    }
    theServerLink().SetReceiver(this);
}

} // namespace net
