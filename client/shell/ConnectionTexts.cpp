#include "client/shell/ConnectionTexts.h"

#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

namespace net {

void SetDialogTitle(platform::Dialog &dialog, const char *italianName)
{
    dialog.setWindowTitle(QStringLiteral("%1 - %2").arg(CUtility::GetVersionString(9), Loc(italianName)));
}

int UserMessage(const char *italianText, unsigned flags)
{
    return platform::MessageBox(Loc(italianText), Loc("Messaggio per l'utente"), flags);
}

} // namespace net
