#include "monitor/windows/MonitorTexts.h"

#include "model/Utility.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/System.h"

namespace monitorui {

QString Tr(const char *italian)
{
    return CLocale::Tr(QString::fromUtf8(italian));
}

int Warn(const QString &text, unsigned icon)
{
    return platform::MessageBox(text, Tr("Messaggio per l'utente"), platform::MB_OK | icon);
}

QString ProductTitle(const char *italianCaption)
{
    return QStringLiteral("%1 - %2").arg(platform::versionValue(QStringLiteral("ProductName")), Tr(italianCaption));
}

bool ShowHelp(const QString &page)
{
    return CUtility::ShowHelp(page, CLocale::ProgramLanguage(), QString::fromLatin1(kProgram),
                              QString::fromLatin1(kLocaleFile));
}

} // namespace monitorui
