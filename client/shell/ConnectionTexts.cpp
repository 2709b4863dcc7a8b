#include "client/shell/ConnectionTexts.h"

#include "model/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"

QString TrText(const char *italianText)
{
    return CLocale::Tr(QString::fromUtf8(italianText));
}

void SetDialogTitle(platform::Dialog &dialog, const char *italianName)
{
    dialog.setWindowTitle(QStringLiteral("%1 - %2").arg(CUtility::GetVersionString(9), TrText(italianName)));
}

int UserMessage(const char *italianText, unsigned flags)
{
    return platform::MessageBox(TrText(italianText), TrText("Messaggio per l'utente"), flags);
}
