#pragma once
// The pages of the application-settings sheet "Configurazione applicativo" that
// other areas of the program add after its first page ("Applicativo"): each is registered once
// with its place in the sheet, its title path and its picture, and made anew for
// every sheet. Load fills the page from the settings and the model before the
// sheet opens; Store takes it back after OK.
//
//   RegisterAppSettingsPage({30, "Stampe::Generale", 2, [] { return std::make_unique<CPrintGeneralLink>(); }});
#include "platform/ui/PropertySheet.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace net {

class CAppSettingsPage
{
public:
    virtual ~CAppSettingsPage() = default;
    virtual platform::PropertyPage &Page() = 0;
    virtual void Load() {}
    virtual void Store() {}
};

struct AppSettingsPageInfo {
    int order = 0;     // place in the sheet: 20 "Campo lampade", 30 "Stampe::Generale", 40 "Stampe::Dati di programmazione"
    QString title;     // Italian; "::" makes a node with the page under it
    int image = -1;    // picture of the tree (bitmap 329, 16 pixels each)
    std::function<std::unique_ptr<CAppSettingsPage>()> make;
};

void RegisterAppSettingsPage(AppSettingsPageInfo info);
// In their order in the sheet.
QList<AppSettingsPageInfo> RegisteredAppSettingsPages();
void ClearAppSettingsPages();
// The title path in the current language, part by part.
QString TranslateTitlePath(const QString &path);

} // namespace net
