/*
 * Puts the monitor's program name, locale file and translated texts into the platform's message
 * box, title and help calls, so that its windows need not repeat them.
 */
#include "monitor/windows/MonitorTexts.h"

#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/System.h"

namespace monitorui {

int Warn(const QString &text, unsigned icon)
{
    return platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | icon);
}

QString ProductTitle(const char *italianCaption)
{
    // Only the caption is translated; the product name is taken from the version data as it
    // stands.
    return QStringLiteral("%1 - %2").arg(platform::versionValue(QStringLiteral("ProductName")), Loc(italianCaption));
}

bool ShowHelp(const QString &page)
{
    return CUtility::ShowHelp(page, CLocale::ProgramLanguage(), QString::fromLatin1(kProgram),
                              QString::fromLatin1(kLocaleFile));
}

} // namespace monitorui
