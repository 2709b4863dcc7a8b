#pragma once
// The main window's command "Gestione Log e Calcolo Tariffe" (1007): the sheet with
// the call-log page and the tariff page. The tariff page gets a copy of the model's
// providers, the district prefix (general parameter 1) and the model's saved flag;
// only OK copies the providers back, and the model's tables are expanded again.
// Afterwards the call-log page no longer receives call records and the session's
// notices go back to the window that had them before.
#include <functional>
#include <memory>

class QWidget;
namespace platform {
class PropertyPage;
class PropertySheet;
}

namespace net {

namespace tariffs {

constexpr int ID_LOG_TARIFF_SHEET = 1007;

// Runs the sheet modally and returns its result (IDOK, IDCANCEL). addPagesBefore
// adds the pages that come before the tariff page (the call log's page).
int RunLogTariffSheet(QWidget *parent,
                      const std::function<void(platform::PropertySheet &)> &addPagesBefore = {});

} // namespace tariffs

namespace tariffs {
// The call log's page, made anew for every opening of the sheet (the main window
// puts it before the tariff page); without a factory the sheet has the tariff page alone.
using LogPageFactory = std::function<std::unique_ptr<platform::PropertyPage>()>;
LogPageFactory SetLogPageFactory(LogPageFactory factory);
std::unique_ptr<platform::PropertyPage> MakeLogPage();
} // namespace tariffs

} // namespace net
