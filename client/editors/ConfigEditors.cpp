/*
 * Ties the navigator's command ids to the launchers and to the navigator's own item menu. Register
 * reads the two plugged-in runners and the navigator once, so they must be in place before it is
 * called. The reset and relay panel commands do some follow-up work after their dialog closes: one
 * refills the extensions folder, the other makes the main window the server link's receiver again.
 */
#include "client/editors/ConfigEditors.h"

#include "client/editors/Navigator.h"
#include "client/link/ServerLink.h"
#include "platform/ui/Commands.h"

namespace net {

CConfigEditors::CConfigEditors(QWidget *mainWindow, CNavigator *navigator)
    : m_mainWindow(mainWindow), m_navigator(navigator)
{
}

void CConfigEditors::Register(platform::CommandTable &table)
{
    table.SetHandler(CNavigator::ID_GENERALE, [this](int) { OnGeneralSheet(); });
    table.SetHandler(CNavigator::ID_PRESTAZIONI, [this](int) { OnFeaturesSheet(); });
    table.SetHandler(CNavigator::ID_CLASSI, [this](int) { OnClassesSheet(); });
    table.SetHandler(CNavigator::ID_HARDWARE, [this](int) { OnHardwareDialog(); });
    for (int id = CNavigator::ID_LINE_FIRST; id <= CNavigator::ID_LINE_LAST; ++id)
        table.SetHandler(id, [this](int command) { OnLineSheet(command - CNavigator::ID_LINE_FIRST); });
    for (int id = CNavigator::ID_EXTENSION_FIRST; id <= CNavigator::ID_EXTENSION_LAST; ++id)
        table.SetHandler(id, [this](int command) { OnExtensionSheet(command - CNavigator::ID_EXTENSION_FIRST); });
    table.SetHandler(CNavigator::ID_CITOFONO, [this](int) { OnCitofonoDialog(); });
    table.SetHandler(CNavigator::ID_RUBRICA, [this](int) { OnSysRubDialog(); });
    table.SetHandler(CNavigator::ID_GESTORI, [this](int) { OnGestoriSheet(); });
    table.SetHandler(CNavigator::ID_PREFISSI, [this](int) { OnPrefissiAbilitatiSheet(); });
    table.SetHandler(CNavigator::ID_NUMERI, [this](int) { OnNumeriTelefoniciSheet(); });
    table.SetHandler(CNavigator::ID_RISPONDITORE_FIRST, [this](int) { OnRispAbilitazioni(); });
    table.SetHandler(CNavigator::ID_RISPONDITORE_FIRST + 1, [this](int) { OnRispFasce(); });
    table.SetHandler(CNavigator::ID_RISPONDITORE_FIRST + 2, [this](int) { OnRispMessaggi(); });
    table.SetHandler(CNavigator::ID_RISPONDITORE_LAST, [this](int) { OnRispSelezione(); });
    // The small launchers only once their dialog is there.
    if (m_runReset)
        table.SetHandler(CNavigator::ID_RESET, [this](int) { OnResetDialog(); });
    if (m_runRelayPanel)
        table.SetHandler(CNavigator::ID_RELAY_PANEL, [this](int) { OnRelayPanel(); });
    if (!m_navigator)
        return;
    // The handlers copy this pointer, so the navigator must outlive the command table's use of
    // them. Without a navigator the item menu gets no handlers here.
    CNavigator *nav = m_navigator;
    table.SetHandler(CNavigator::ID_PROPERTIES, [nav](int) { nav->OnNavProperties(); });
    table.SetHandler(CNavigator::ID_SEND, [nav](int) { nav->OnNavSend(); });
    table.SetHandler(CNavigator::ID_RECEIVE, [nav](int) { nav->OnNavReceive(); });
    table.SetHandler(CNavigator::ID_COPY, [nav](int) { nav->OnNavCopy(); });
    table.SetHandler(CNavigator::ID_PASTE, [nav](int) { nav->OnNavPaste(); });
}

void CConfigEditors::OnResetDialog()
{
    // Checked again although Register tests it too: the method is public, and calling an empty
    // std::function throws.
    if (!m_runReset)
        return;
    m_runReset(m_mainWindow);
    // Done whatever the dialog returned, since its result is not looked at.
    refreshExtensions();
}

void CConfigEditors::OnRelayPanel()
{
    if (!m_runRelayPanel)
        return;
    m_runRelayPanel(m_mainWindow);
    takeBackReceiver();
}

void CConfigEditors::refreshExtensions()
{
    if (!m_navigator)
        return;
    m_navigator->FillNavInterni();
    m_navigator->Repaint();
}

void CConfigEditors::takeBackReceiver()
{
    // Needed after the relay panel closes, so that the server's replies reach the main window and
    // not the panel.
    theServerLink().SetReceiver(m_mainWindow);
}

} // namespace net
