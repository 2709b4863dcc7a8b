#include "client/tariffs/TariffSheet.h"

#include "client/shell/ServerLink.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffMessages.h"
#include "model/ConfigModel.h"
#include "platform/ui/PropertySheet.h"

#include <QPushButton>

namespace tariffs {

int RunLogTariffSheet(QWidget *parent, const std::function<void(platform::PropertySheet &)> &addPagesBefore)
{
    CConfigModel &model = theConfigModel();
    CPageFasceProvider page;
    page.SetTitle(TariffMessages::Tr("Calcolo Tariffe"));
    page.nextProvider = CPageFasceProvider::CopyProviders(model.GetProviders(), page.Providers());
    page.SetLocalPrefix(model.GetParam(1).GetValue());
    page.saved = model.tariffSaved;

    platform::PropertySheet sheet(TariffMessages::Tr("Gestione Log e Calcolo Tariffe"), parent);
    if (auto *ok = sheet.Item<QPushButton>(platform::IDOK))
        ok->setText(TariffMessages::Tr("Conferma"));
    if (addPagesBefore)
        addPagesBefore(sheet);
    sheet.AddPage(&page);
    const int result = sheet.DoModal();
    if (result == platform::IDOK) {
        CPageFasceProvider::CopyProviders(page.Providers(), model.GetProviders());
        model.tariffSaved = page.saved;
        model.tariffFlag = 1;
        model.ExpandPrefixTables();
    }
    CServerLink &link = theServerLink();
    link.SetCallLogReceiver(nullptr);
    link.SetReceiver(nullptr);
    return result;
}

} // namespace tariffs
