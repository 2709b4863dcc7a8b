// The navigator's seven folders. The configuration editors fill them (through the
// part they register, NavigatorParts.h): each fill empties its folder's section and
// adds the folder's items with their menus.
#include "client/shell/MainFrame.h"
#include "client/shell/NavigatorParts.h"

#include "platform/core/Locale.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/OutlookBar.h"

#include <iterator>

namespace net {

namespace {
const char *const kFolders[] = {"Centralino",     "Interfaccia citofonica", "Rubriche, gestori e prefissi",
                                "Linee esterne",  "Interni",                "Report",
                                "Risponditore"};
} // namespace

int CMainFrame::BuildNavigator()
{
    if (!m_navigator)
        return 0;
    CNavigatorParts *parts = NavigatorPartsOf(*this);
    for (int f = 0; f < int(std::size(kFolders)); ++f) {
        const QString caption = CLocale::Tr(QString::fromUtf8(kFolders[f]));
        m_navigator->AddFolder(caption, parts ? platform::LoadIconResource(parts->FolderIcon(f)) : QIcon());
        m_navigator->AddSection(caption);
    }
    FillNavigatorFolders();
    return 1;
}

void CMainFrame::FillNavigatorFolders()
{
    FillNavCentralino();
    FillNavCitofono();
    FillNavRubriche();
    FillNavLinee();
    FillNavInterni();
    FillNavReport();
    FillNavRisponditore();
}

namespace {
void fill(CMainFrame &frame, int folder)
{
    if (CNavigatorParts *parts = NavigatorPartsOf(frame))
        parts->FillFolder(folder);
}
} // namespace

void CMainFrame::FillNavCitofono()
{
    fill(*this, 1);
}

void CMainFrame::FillNavRubriche()
{
    fill(*this, 2);
}

void CMainFrame::FillNavLinee()
{
    fill(*this, 3);
}

void CMainFrame::FillNavInterni()
{
    fill(*this, 4);
}

void CMainFrame::FillNavRisponditore()
{
    fill(*this, 6);
}

} // namespace net
