#include "client/shell/ExchangeNotices.h"

#include "client/shell/ServerLink.h"
#include "client/shell/SessionControl.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

QString ServerBusyText()
{
    return CLocale::Tr(QStringLiteral(
        "Il server è stato momentaneamente riservato in modo esclusivo da un altro utente, riprovare più tardi."));
}

void TakeBusyRecord()
{
    QByteArray record(ServerMessage::kRecordSize, '\0');
    theServerLink().PopReplyMessage(record.data());
}

void ReportServerBusy(platform::Dialog &dialog, int timerId)
{
    dialog.KillTimer(timerId);
    TakeBusyRecord();
    platform::MessageBox(ServerBusyText(), CLocale::Tr(QStringLiteral("Messaggio per l'utente")),
                         platform::MB_ICONEXCLAMATION);
}

void EndOnServerClosed(platform::Dialog &dialog, int timerId)
{
    dialog.KillTimer(timerId);
    if (CSessionControl *session = GetSessionControl())
        session->DisconnectFromServer(false);
    else
        theServerLink().Close();
    platform::MessageBox(CLocale::Tr(QStringLiteral("ATTENZIONE: Il server è stato chiuso!")),
                         CLocale::Tr(QStringLiteral("Messaggio per l'utente")), platform::MB_ICONEXCLAMATION);
    dialog.EndDialog(platform::IDCANCEL);
}

bool RenewLogin(platform::Dialog &dialog)
{
    CSessionControl *session = GetSessionControl();
    const int level = session ? session->ReLogin() : 4;
    theServerLink().SetReceiver(&dialog);
    return level != 0 && level != 4;
}

bool IsLoginAccepted(const QString &text)
{
    return text == QLatin1String("*PRIMARY#") || text == QLatin1String("*SECONDARY#")
           || text == QLatin1String("*NO PASSWORD#");
}
