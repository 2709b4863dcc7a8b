// Command 1011, "Gestori e prefissi": the six providers of the exchange's providers
// section with their prefixes, on six tabs; the section goes back whole after
// "Conferma" when anything changed.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PageGestori.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

namespace net {

int CConfigEditors::OnGestoriSheet()
{
    CConfigModel &model = theConfigModel();
    CGestoriData providers = model.GetGestori();
    CSheetLauncher launcher(QStringLiteral("Gestori e prefissi"), m_mainWindow);
    CPageGestori pages[CGestoriData::kProviders];
    const QString provider = CLocale::Tr(QStringLiteral("Gestore"));
    for (int i = 0; i < CGestoriData::kProviders; ++i) {
        CPageGestori &page = pages[i];
        page.SetTitle(QStringLiteral("%1 %2").arg(provider).arg(i));
        launcher.Sheet().AddPage(&page);
        // The section's setters refuse a one-character code and a prefix of more
        // than four characters: such an item keeps its value.
        launcher.Bind(
            providers.GetProvider(i), [&page](const QString &v) { page.SetProvider(v); },
            [&page] { return page.GetProvider(); }, [&, i](const QString &v) { providers.SetProvider(v, i); });
        for (int j = 0; j < CGestoriData::kPrefixes; ++j)
            launcher.Bind(
                providers.GetPrefix(i, j), [&page, j](const QString &v) { page.SetPrefix(j, v); },
                [&page, j] { return page.GetPrefix(j); },
                [&, i, j](const QString &v) { providers.SetPrefix(v, i, j); });
    }
    const int result = launcher.Run();
    if (result == platform::IDOK && launcher.StoredCount() > 0)
        model.SetGestori(providers);
    return result;
}

} // namespace net
