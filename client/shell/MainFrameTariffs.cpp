// The main window's part of the tariffs: the call-log and tariff sheet (1007) and its
// navigator item, the tariff file fetched from the server PC at connection, and the
// tariff data saved to a file at closing.
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/NavigatorParts.h"

#include "client/tariffs/TariffIcons.h"
#include "client/tariffs/TariffSheet.h"
#include "client/tariffs/TariffTransfer.h"
#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/PropertySheet.h"

// The folder "Centralino": the configuration editors fill it with every item, the
// call-log and tariff sheet's among them; without them it holds that item alone.
void CMainFrame::FillNavCentralino()
{
    if (!m_navigator)
        return;
    if (CNavigatorParts *parts = NavigatorPartsOf(*this); parts && parts->FillFolder(0))
        return;
    const QString caption = CLocale::Tr(QStringLiteral("Centralino"));
    m_navigator->RemoveSectionItems(caption, caption);
    const int folder = m_navigator->FindFolder(caption);
    if (folder >= 0)
        m_navigator->AddItem(CLocale::Tr(QStringLiteral("Gestione Log")),
                             QIcon(TariffIcons::Icon(TariffIcons::LogTariff)), 0, ID_NAV_LOG_TARIFF, folder);
}

void CMainFrame::OnLogTariffSheet()
{
    // The call log's page comes first; it lives as long as the sheet.
    std::unique_ptr<platform::PropertyPage> logPage = tariffs::MakeLogPage();
    tariffs::RunLogTariffSheet(this, [&](platform::PropertySheet &sheet) {
        if (logPage)
            sheet.AddPage(logPage.get());
    });
}

void CMainFrame::FetchTariffFile()
{
    tariffs::FetchTariffFileFromServer(this);
}

bool CMainFrame::SaveTariffFile()
{
    return tariffs::SaveTariffFileAs(this);
}
