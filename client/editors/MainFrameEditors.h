#pragma once
// The configuration editors in Veldmark2Net's main window: the navigator's folders
// and item menu, and the launchers of the navigator's items, put into the window's
// command table. The program registers them once, before its main window exists.
#include "client/editors/ConfigEditors.h"
#include "client/editors/Navigator.h"
#include "client/shell/NavigatorParts.h"

namespace net {

class CMainFrame;

class CMainFrameEditors : public CNavigatorParts, private CNavigatorHost
{
public:
    explicit CMainFrameEditors(CMainFrame &frame);

    int FolderIcon(int folder) const override;
    bool FillFolder(int folder) override;
    bool SavePhoneBook(QWidget *parent) override;

    CNavigator &Navigator() { return m_navigator; }
    CConfigEditors &Editors() { return m_editors; }

private:
    QWidget *Window() override;
    bool RunCommand(int id) override;
    void UpdateStatusIcons() override;
    void ModelChanged() override;
    bool QueryReplaceChanges(quint32 sections) override;
    void TransferEnded() override;

    CMainFrame &m_frame;
    CNavigator m_navigator;
    CConfigEditors m_editors;
};

// Registers the editors with every main window made from now on.
void RegisterConfigurationEditors();
// The editors of a main window (null when none were registered).
CMainFrameEditors *EditorsOf(CMainFrame &frame);

} // namespace net
