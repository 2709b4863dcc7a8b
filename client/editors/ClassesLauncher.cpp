// The classes of service sheet, "Classi di abilitazione Giorno/Notte" (command 1003):
// one page per class over a copy of the model's class section.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PageClassiGenerali.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

#include <array>

namespace net {

int CConfigEditors::OnClassesSheet()
{
    CSheetLauncher launcher(QStringLiteral("Classi di abilitazione Giorno/Notte"), m_mainWindow);
    CClassiData classes = theConfigModel().GetClassi();
    std::array<CPageClassiGenerali, CClassiData::kClasses> pages;
    const QString word = CLocale::Tr(QStringLiteral("Classe"));
    for (int k = 0; k < CClassiData::kClasses; ++k) {
        CPageClassiGenerali &page = pages[size_t(k)];
        page.SetTitle(QStringLiteral("%1 %2").arg(word).arg(k));
        launcher.Sheet().AddPage(&page);
        // Each class a row of switches: one the session does not hold goes only whole.
        launcher.BindWhole(
            classes.GetClassFlags(k), [&](const QString &v) { page.SetTelephoneClass(v); },
            [&] { return page.GetTelephoneClass(); }, [&, k](const QString &v) { classes.SetClassFlags(v, k); });
        launcher.BindWhole(
            classes.GetIntercomClassFlags(k), [&](const QString &v) { page.SetIntercomClass(v); },
            [&] { return page.GetIntercomClass(); }, [&, k](const QString &v) { classes.SetIntercomClassFlags(v, k); });
    }
    const int result = launcher.Run();
    if (result == platform::IDOK && launcher.StoredCount() > 0)
        theConfigModel().SetClassi(classes);
    return result;
}

} // namespace net
