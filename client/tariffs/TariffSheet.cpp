#include "client/tariffs/TariffSheet.h"

#include "platform/core/ProcessWide.h"
#include "client/link/ServerLink.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffMessages.h"
#include "model/ConfigModel.h"
#include "platform/ui/PropertySheet.h"

#include <QPushButton>

namespace net {

namespace tariffs {

namespace {
// Conferma asks the tariff page about fields typed and not applied first.
class LogTariffSheet : public platform::PropertySheet
{
public:
    LogTariffSheet(CPageFasceProvider &page, QWidget *parent)
        : PropertySheet(Loc("Gestione Log e Calcolo Tariffe"), parent), m_page(page)
    {}

protected:
    bool OnConfirm() override { return m_page.MayConfirm(); }

private:
    CPageFasceProvider &m_page;
};
} // namespace

int RunLogTariffSheet(QWidget *parent, const std::function<void(platform::PropertySheet &)> &addPagesBefore)
{
    CConfigModel &model = theConfigModel();
    CServerLink &link = theServerLink();
    QObject *receiver = link.GetReceiver();
    CPageFasceProvider page;
    page.SetTitle(Loc("Calcolo Tariffe"));
    page.nextProvider = CPageFasceProvider::CopyProviders(model.GetProviders(), page.Providers());
    page.SetLocalPrefix(model.GetParam(1).GetValue());
    page.saved = model.tariffSaved;

    LogTariffSheet sheet(page, parent);
    if (auto *ok = sheet.Item<QPushButton>(platform::IDOK))
        ok->setText(Loc("Conferma"));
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
    // The call-log page is gone; the window that received the session's notices
    // before the sheet (the main window) gets them again, so a closed server is seen.
    link.SetCallLogReceiver(nullptr);
    link.SetReceiver(receiver);
    return result;
}

} // namespace tariffs

namespace tariffs {

namespace {
platform::Hook<LogPageFactory> &logPageFactory()
{
    static platform::Hook<LogPageFactory> hook("tariffs::SetLogPageFactory");
    return hook;
}
} // namespace

LogPageFactory SetLogPageFactory(LogPageFactory factory)
{
    return logPageFactory().Set(std::move(factory));
}

std::unique_ptr<platform::PropertyPage> MakeLogPage()
{
    return logPageFactory().Get() ? logPageFactory().Get()() : nullptr;
}

} // namespace tariffs

} // namespace net
