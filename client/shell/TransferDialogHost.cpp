/*
 * Links a transfer session to the dialog that shows it. Downwards, the session's calls for
 * sending, timers, progress and login are passed on to the server link, the dialog or the bar.
 * Upwards, TakeLinkNotice sorts what the link reports: notices are handled here, and reply texts
 * go to the session. The derived dialog must set the progress bar before the session runs, because
 * m_bar starts as null and is used unchecked.
 */
#include "client/shell/TransferDialogHost.h"

#include "platform/widgets/GradientPainter.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

namespace net {

// Only the reference is kept, so the dialog must outlive this object; CTransferDlg meets this by
// naming Dialog as its first base, built first and destroyed last.
CTransferDialogHost::CTransferDialogHost(platform::Dialog &dialog) : m_session(theConfigModel(), *this), m_dialog(dialog)
{
}

bool CTransferDialogHost::TakeLinkNotice(int message, qintptr wparam)
{
    if (message == WM_SERVER_CLOSED) {
        m_session.Stop();
        TellServerClosed();
        m_dialog.EndDialog(platform::IDCANCEL);
        return false;
    }
    if (message != WM_SERVER_MESSAGE)
        return false;
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        // A send whose line went: what was not answered may not have reached the
        // exchange, and what answers next may be another one. It ends as not done.
        if (wparam == MSG_PABX_DISCONNECT && m_session.IsRunning() && !m_session.IsReceiving()) {
            m_session.Stop();
            TellLineLostInSend();
            return true;
        }
        // A receive goes on after a line notice, and so does a send when the notice is a connect.
        return false;
    }
    if (wparam == MSG_SERVER_BUSY) {
        // With no transfer running, a busy notice has nothing to stop: it is dropped and the
        // dialog stays open.
        if (!m_session.IsRunning()) {
            DropNoticeRecord();
            return false;
        }
        m_session.Stop();
        TellServerBusy();
        return true;
    }
    QString text;
    // The message number goes along as the reply's type; if no text is queued, the session is not
    // called.
    if (theServerLink().PopReplyText(text))
        m_session.OnReply(text, int(wparam));
    return false;
}

void CTransferDialogHost::SendText(const QString &text, int type)
{
    theServerLink().SendText(text, type);
}

// Besides emptying the queue it makes the dialog the receiver again, so the replies that follow
// come to it.
void CTransferDialogHost::ClearReplies()
{
    CServerLink &link = theServerLink();
    link.ClearReplyQueue();
    link.SetReceiver(&m_dialog);
}

void CTransferDialogHost::SetTimer(int id, int ms)
{
    m_dialog.SetTimer(id, ms);
}

void CTransferDialogHost::KillTimer(int id)
{
    m_dialog.KillTimer(id);
}

void CTransferDialogHost::SetProgressPos(int pos)
{
    m_bar->SetPos(pos);
}

void CTransferDialogHost::StepProgress()
{
    m_bar->StepIt();
}

// The net:: qualifier is needed: inside this method the plain name finds the member itself, not
// the free function that takes a dialog.
bool CTransferDialogHost::RenewLogin()
{
    return net::RenewLogin(m_dialog);
}

void CTransferDialogHost::LoginDeclined()
{
    m_dialog.EndDialog(platform::IDCANCEL);
}

QString CTransferDialogHost::CutNote() const
{
    if (!m_session.IsRunning())
        return {};
    if (m_session.IsReceiving())
        return Loc("È in corso la ricezione della programmazione dal centralino. Chiudendo ora la ricezione si "
                   "interrompe: la programmazione risulta ricevuta solo in parte, e i parametri non ancora ricevuti "
                   "non sono quelli del centralino.");
    return Loc("È in corso l'invio della programmazione al centralino. Chiudendo ora l'invio si interrompe: il "
               "centralino resta con una parte della nuova programmazione, quella ricevuta finora, e con la "
               "programmazione di prima per il resto.");
}

} // namespace net
