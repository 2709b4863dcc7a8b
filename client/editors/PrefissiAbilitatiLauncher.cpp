// Command 1012, "Prefissi abilitati": the local, national and international
// prefixes the exchange enables, general parameters 207 to 236.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PagePrefissiAbilitati.h"
#include "client/editors/SheetLauncher.h"

namespace net {

int CConfigEditors::OnPrefissiAbilitatiSheet()
{
    CSheetLauncher launcher(QStringLiteral("Prefissi abilitati"), m_mainWindow);
    CPagePrefissiAbilitati pages[3];
    const char *titles[3] = {"Prefissi Locali", "Prefissi Nazionali", "Prefissi Internazionali"};
    for (quint8 k = 0; k < 3; ++k) {
        pages[k].SetKind(k);
        launcher.AddPage(pages[k], QString::fromUtf8(titles[k]));
    }
    // Written back slot by slot: local, national, international.
    for (int i = 0; i < CPagePrefissiAbilitati::kSlots; ++i)
        for (int k = 0; k < 3; ++k) {
            CPagePrefissiAbilitati &page = pages[k];
            launcher.BindParam(207 + 10 * k + i, [&page, i](const QString &v) { page.SetSlot(i, v); },
                               [&page, i] { return page.GetSlot(i); });
        }
    return launcher.Run();
}

} // namespace net
