/*
 * Builds the window title and message boxes shared by the connection dialogs, and tells the user
 * when a text could not be sent.
 */
#include "client/shell/ConnectionTexts.h"

#include "client/link/ServerLink.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

namespace net {

void SetDialogTitle(platform::Dialog &dialog, const char *italianName)
{
    // Both places are filled in one call, so a percent sign inside the product text is not taken
    // for a placeholder.
    dialog.setWindowTitle(QStringLiteral("%1 - %2").arg(CUtility::GetVersionString(9), Loc(italianName)));
}

int UserMessage(const char *italianText, unsigned flags)
{
    return UserMessageText(Loc(italianText), flags);
}

int UserMessageText(const QString &text, unsigned flags)
{
    return platform::MessageBox(text, Loc("Messaggio per l'utente"), flags);
}

bool SendOrTell(const QString &text, int type)
{
    if (theServerLink().SendText(text, type))
        return true;
    platform::MessageBox(Loc("Il comando non è stato inviato al server."), Loc("Messaggio per l'utente"),
                         platform::MB_ICONEXCLAMATION);
    return false;
}

} // namespace net
