// The tariffs' part of the main window: the call-log and tariff sheet (1007) and its
// navigator item, the tariff file fetched from the server PC at connection or sent
// there after a transfer, and the tariff data saved to a file at closing.
#include "client/tariffs/MainFrameTariffs.h"

#include "client/shell/TariffParts.h"
#include "client/tariffs/TariffIcons.h"
#include "client/tariffs/TariffSheet.h"
#include "client/tariffs/TariffTransfer.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

namespace net {

void RegisterTariffs()
{
    TariffParts parts;
    parts.logTariffIcon = [] { return QIcon(TariffIcons::Icon(TariffIcons::LogTariff)); };
    parts.runLogTariffSheet = [](QWidget *parent) {
        // The call log's page comes first; it lives as long as the sheet.
        std::unique_ptr<platform::PropertyPage> logPage = tariffs::MakeLogPage();
        tariffs::RunLogTariffSheet(parent, [&](platform::PropertySheet &sheet) {
            if (logPage)
                sheet.AddPage(logPage.get());
        });
    };
    parts.fetchFromServer = [](QWidget *parent) {
        return tariffs::FetchTariffFileFromServer(parent) != tariffs::FetchResult::Failed;
    };
    parts.sendToServer = [](QWidget *parent) { return tariffs::SendTariffFileToServer(parent); };
    parts.saveAs = [](QWidget *parent) { return tariffs::SaveTariffFileAs(parent); };
    SetTariffParts(std::move(parts));
}

} // namespace net
