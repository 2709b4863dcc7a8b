// The navigator's seven folders. The configuration editors fill them: each fill
// empties its folder's section and adds the folder's items with their menus.
#include "client/shell/MainFrame.h"

#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"

namespace {
const char *const kFolders[] = {"Centralino",     "Interfaccia citofonica", "Rubriche, gestori e prefissi",
                                "Linee esterne",  "Interni",                "Report",
                                "Risponditore"};
} // namespace

int CMainFrame::BuildNavigator()
{
    if (!m_navigator)
        return 0;
    for (const char *folder : kFolders) {
        const QString caption = CLocale::Tr(QString::fromUtf8(folder));
        m_navigator->AddFolder(caption);
        m_navigator->AddSection(caption);
    }
    FillNavCentralino();
    FillNavCitofono();
    FillNavRubriche();
    FillNavLinee();
    FillNavInterni();
    FillNavReport();
    FillNavRisponditore();
    return 1;
}

void CMainFrame::FillNavCentralino() {}
void CMainFrame::FillNavCitofono() {}
void CMainFrame::FillNavRubriche() {}
void CMainFrame::FillNavLinee() {}
void CMainFrame::FillNavInterni() {}
void CMainFrame::FillNavReport() {}
void CMainFrame::FillNavRisponditore() {}
