#include "client/shell/TariffParts.h"

#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/NavigatorParts.h"
#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"

namespace net {

namespace {
TariffParts &parts()
{
    static TariffParts p;
    return p;
}
} // namespace

TariffParts SetTariffParts(TariffParts p)
{
    TariffParts old = std::move(parts());
    parts() = std::move(p);
    return old;
}

const TariffParts &GetTariffParts()
{
    return parts();
}

// The folder "Centralino": the configuration editors fill it with every item, the
// call-log and tariff sheet's among them; without them it holds that item alone.
void CMainFrame::FillNavCentralino()
{
    if (!m_navigator)
        return;
    if (CNavigatorParts *navParts = NavigatorPartsOf(*this); navParts && navParts->FillFolder(0))
        return;
    const QString caption = CLocale::Tr(QStringLiteral("Centralino"));
    m_navigator->RemoveSectionItems(caption, caption);
    const int folder = m_navigator->FindFolder(caption);
    if (folder >= 0 && parts().logTariffIcon)
        m_navigator->AddItem(CLocale::Tr(QStringLiteral("Gestione Log")), parts().logTariffIcon(), 0, ID_NAV_LOG_TARIFF,
                             folder);
}

void CMainFrame::OnLogTariffSheet()
{
    if (parts().runLogTariffSheet)
        parts().runLogTariffSheet(this);
}

void CMainFrame::FetchTariffFile()
{
    if (parts().fetchFromServer)
        parts().fetchFromServer(this);
}

bool CMainFrame::SaveTariffFile()
{
    return parts().saveAs && parts().saveAs(this);
}

} // namespace net
