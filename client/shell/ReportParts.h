#pragma once
// What the report windows add to the program: the print pages of the application
// settings, the navigator's report folder and its "Visualizza" command.
#include "client/shell/AppSettingsPages.h"
#include "client/views/PrintSetupPages.h"

namespace net {

// "Stampe::Generale": the print options of the settings and header lines 118 to 120.
class CPrintGeneralLink : public CAppSettingsPage
{
public:
    platform::PropertyPage &Page() override { return m_page; }
    void Load() override;
    void Store() override;
    CPrintSetupGeneralPage &GetPage() { return m_page; }

private:
    CPrintSetupGeneralPage m_page;
};

// "Stampe::Dati di programmazione": the extension and line print filters.
class CPrintProgramLink : public CAppSettingsPage
{
public:
    platform::PropertyPage &Page() override { return m_page; }
    void Load() override;
    void Store() override;

private:
    CPrintSetupProgramPage m_page;
};

// Puts both pages into the application-settings sheet.
void RegisterPrintSetupPages();

// The navigator's report items, in the order of the "Report" folder.
QList<int> NavigatorReportCommands();

} // namespace net
