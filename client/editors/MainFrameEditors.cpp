/*
 * Ties the navigator and the editors' launchers to one main window and passes calls between them.
 * The window's requests about folders go to the navigator, and what the navigator asks of its host
 * goes back to the window.
 */
#include "client/editors/MainFrameEditors.h"

#include "client/editors/SysRubDlg.h"
#include "client/shell/MainFrame.h"
#include "model/ConfigModel.h"
#include "client/shell/RelayPanelDlg.h"
#include "client/shell/ResetDlg.h"

namespace net {

// The navigator receives this object as its host while it is still being built, which works
// because its constructor only stores the pointer. m_editors takes the navigator's address, so
// m_navigator is declared before it.
CMainFrameEditors::CMainFrameEditors(CMainFrame &frame)
    : CNavigatorParts(&frame), m_frame(frame), m_navigator(frame.Navigator(), this),
      m_editors(&frame, &m_navigator)
{
    m_editors.SetResetDialog([](QWidget *parent) {
        CResetDlg dlg(parent);
        return dlg.DoModal();
    });
    m_editors.SetRelayPanel([](QWidget *parent) {
        CRelayPanelDlg dlg(parent);
        return dlg.DoModal();
    });
    m_editors.Register(frame.Commands());
}

int CMainFrameEditors::FolderIcon(int folder) const
{
    return CNavigator::FolderIcon(CNavigator::Folder(folder));
}

bool CMainFrameEditors::FillFolder(int folder)
{
    return m_navigator.FillFolder(CNavigator::Folder(folder));
}

QWidget *CMainFrameEditors::Window()
{
    return &m_frame;
}

bool CMainFrameEditors::RunCommand(int id)
{
    return m_frame.RouteCommand(id);
}

void CMainFrameEditors::UpdateStatusIcons()
{
    m_frame.UpdateStatusIcons();
}

void CMainFrameEditors::ModelChanged()
{
    m_frame.OnModelChanged();
}

bool CMainFrameEditors::QueryReplaceChanges(quint32 sections)
{
    return m_frame.QueryReplaceConfiguration(sections);
}

bool CMainFrameEditors::SavePhoneBook(QWidget *parent)
{
    return SavePhoneBookAs(theConfigModel().GetRubrica(), parent);
}

void CMainFrameEditors::TransferEnded()
{
    CMainFrame::ClearModifiedWhenAllSent();
}

void RegisterConfigurationEditors()
{
    SetNavigatorPartsFactory([](CMainFrame &frame) { return new CMainFrameEditors(frame); });
}

CMainFrameEditors *EditorsOf(CMainFrame &frame)
{
    // The cast also gives null when the window's parts are of another type.
    return dynamic_cast<CMainFrameEditors *>(NavigatorPartsOf(frame));
}

} // namespace net
