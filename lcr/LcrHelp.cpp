/*
 * Opens a help page in the language currently held by the editor's settings object.
 */
#include "lcr/LcrHelp.h"

#include "lcr/LcrIniFile.h"
#include "settings/Utility.h"

namespace LcrHelp {

bool ShowHelp(const QString &page)
{
    return CUtility::ShowHelp(page, LcrIniFile().language, QString::fromLatin1(kBook),
                              QStringLiteral("LocaleLcr.loc"));
}

} // namespace LcrHelp
