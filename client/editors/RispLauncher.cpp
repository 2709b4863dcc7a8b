// Commands 1021 to 1024, the answering machine: each dialog reads its parameters
// from the model and writes the changed ones back itself after "Conferma".
#include "client/editors/ConfigEditors.h"
#include "client/editors/RispAbilitazioniDlg.h"
#include "client/editors/RispFasceDlg.h"
#include "client/editors/RispMessaggiDlg.h"
#include "client/editors/RispSelezioneDlg.h"

namespace net {

namespace {
template <class D>
int runModal(QWidget *parent)
{
    D dlg(parent);
    return dlg.DoModal();
}
} // namespace

int CConfigEditors::OnRispAbilitazioni()
{
    return runModal<CRispAbilitazioniDlg>(m_mainWindow);
}

int CConfigEditors::OnRispFasce()
{
    return runModal<CRispFasceDlg>(m_mainWindow);
}

int CConfigEditors::OnRispMessaggi()
{
    return runModal<CRispMessaggiDlg>(m_mainWindow);
}

int CConfigEditors::OnRispSelezione()
{
    return runModal<CRispSelezioneDlg>(m_mainWindow);
}

} // namespace net
