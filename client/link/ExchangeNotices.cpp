#include "client/link/ExchangeNotices.h"

#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

namespace net {

namespace {

void tellUser(const QString &text)
{
    platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_ICONEXCLAMATION);
}

} // namespace

QString ServerBusyText()
{
    return Loc(
        "Il server è stato momentaneamente riservato in modo esclusivo da un altro utente, riprovare più tardi.");
}

void AskServerItself()
{
    theServerLink().SendText(QString::fromLatin1(kServerProbe), MSG_SERVER_COMMAND);
}

QString SilenceText(bool serverAnswered)
{
    return serverAnswered ? Loc("Il server risponde, ma il centralino no: controllare che il centralino sia acceso e "
                                "collegato al server.")
                          : Loc("Nessuna risposta da parte del server");
}

void DropNoticeRecord()
{
    QByteArray record(ServerMessage::kRecordSize, '\0');
    theServerLink().PopReplyMessage(record.data());
}

void TellServerBusy()
{
    DropNoticeRecord();
    // The server's own reason when it gave one (this PC barred, every id taken).
    CServerLink &link = theServerLink();
    if (link.ServerReason().isEmpty()) {
        tellUser(ServerBusyText());
    } else if (!link.ServerReasonShown()) {
        link.SetServerReasonShown();
        tellUser(link.ServerReason());
    }
}

void TellLineLostInSend()
{
    tellUser(Loc("Il collegamento tra il server e il centralino si è interrotto durante l'invio dei dati: l'invio "
                 "non è stato completato."));
}

void ReportServerBusy(platform::Dialog &dialog, int timerId)
{
    dialog.KillTimer(timerId);
    TellServerBusy();
}

void TellServerClosed()
{
    CServerLink &link = theServerLink();
    const QString reason = link.ServerReason();
    const bool shown = link.ServerReasonShown();
    link.SetServerReasonShown();
    if (CSessionControl *session = GetSessionControl())
        session->DisconnectFromServer(false);
    else
        link.Close();
    // A server that said why it closed the connection is not said to have closed.
    if (reason.isEmpty())
        tellUser(Loc("ATTENZIONE: Il server è stato chiuso!"));
    else if (!shown)
        tellUser(reason);
}

void EndOnServerClosed(platform::Dialog &dialog, int timerId)
{
    dialog.KillTimer(timerId);
    TellServerClosed();
    dialog.EndDialog(platform::IDCANCEL);
}

bool TakeAnswer(platform::Dialog &dialog, int timerId, int message, qintptr wparam, QString &text)
{
    if (message == WM_SERVER_CLOSED) {
        EndOnServerClosed(dialog, timerId);
        return false;
    }
    if (message != WM_SERVER_MESSAGE)
        return false;
    if (wparam == MSG_SERVER_BUSY) {
        ReportServerBusy(dialog, timerId);
        return false;
    }
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        return false;
    }
    return theServerLink().PopReplyText(text);
}

bool RenewLogin(platform::Dialog &dialog)
{
    CSessionControl *session = GetSessionControl();
    const int level = session ? session->ReLogin() : 4;
    theServerLink().SetReceiver(&dialog);
    return level != 0 && level != 4;
}

} // namespace net
