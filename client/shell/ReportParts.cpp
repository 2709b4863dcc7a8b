// The report windows' parts of the main window: the print pages of the settings,
// the navigator's "Report" folder and its "Visualizza" command.
#include "client/shell/ReportParts.h"

#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"

#include <memory>

namespace net {

namespace {

constexpr int kHeaderLineParams[3] = {118, 119, 120};

// The text is the untranslated caption, and the command does double duty: it identifies the item
// in the navigator and is what gets routed to open the report.
struct ReportItem {
    const char *text;
    int command;
};

// The "Report" folder: each item opens its report window.
const ReportItem kReportItems[] = {
    {"Piano di numerazione", ID_NAV_NUMERAZIONE},       {"Configurazione generale", ID_NAV_REPORT_GENERALE},
    {"Configurazione interni", ID_NAV_REPORT_INTERNI},  {"Configurazione linee", ID_NAV_REPORT_LINEE},
    {"Configurazione citofono", ID_NAV_REPORT_CITOFONO}, {"Rubrica di sistema", ID_NAV_REPORT_RUBRICA},
    {"Numeri telefonici", ID_NAV_REPORT_NUMERI},        {"Gestori", ID_NAV_REPORT_GESTORI},
};

constexpr int kReportIcon = 415;
constexpr int kViewIcon = 306;
// Entry of the "Visualizza" choice in an item's menu (the fourth of the six).
constexpr int kViewMenuEntry = 3;

} // namespace

// ---------------------------------------------------------------- settings pages

void CPrintGeneralLink::Load()
{
    // Every option copied to the page here is copied back in Store. A new option has to be added
    // in both places, or it would be shown without being kept, or kept without being shown.
    const CCfgIniFile &cfg = theCfgIniFile();
    m_page.m_picturePath = cfg.GetHeaderImagePath();
    m_page.m_pictureAlignment = cfg.headerImageAlignment;
    m_page.m_pictureFirstPageOnly = cfg.imageFirstPageOnly;
    m_page.m_fitPictureToWidth = cfg.fitImageToWidth;
    m_page.m_keepPictureProportions = cfg.keepImageProportions;
    m_page.m_headerPages = cfg.headerPages;
    m_page.m_pageNumbers = cfg.showPageNumber;
    m_page.m_compactMode = cfg.compactPrint;
    m_page.m_highlightedTitles = cfg.highlightedTitles;
    m_page.m_linesPerPage = cfg.linesPerPage;
    m_page.m_sendToPrinter = cfg.printToPrinter;
    m_page.m_saveToLogFile = cfg.printToLogFile;
    // The header lines are parameters of the configuration model, unlike the options above, which
    // come from the program's own settings.
    for (int i = 0; i < 3; ++i)
        m_page.SetHeaderLine(i, theConfigModel().GetParam(kHeaderLineParams[i]));
}

void CPrintGeneralLink::Store()
{
    // The page's values are taken as they stand; no range is checked here.
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetHeaderImagePath(m_page.m_picturePath);
    cfg.headerImageAlignment = m_page.m_pictureAlignment;
    cfg.imageFirstPageOnly = m_page.m_pictureFirstPageOnly;
    cfg.fitImageToWidth = m_page.m_fitPictureToWidth;
    cfg.keepImageProportions = m_page.m_keepPictureProportions;
    cfg.headerPages = m_page.m_headerPages;
    cfg.showPageNumber = m_page.m_pageNumbers;
    cfg.compactPrint = m_page.m_compactMode;
    cfg.highlightedTitles = m_page.m_highlightedTitles;
    cfg.linesPerPage = m_page.m_linesPerPage;
    cfg.printToPrinter = m_page.m_sendToPrinter;
    cfg.printToLogFile = m_page.m_saveToLogFile;
    for (int i = 0; i < 3; ++i)
        theConfigModel().SetParam(kHeaderLineParams[i], m_page.GetHeaderLine(i));
}

void CPrintProgramLink::Load()
{
    // Both filters are read through getters and written back by the matching setters in Store.
    const CCfgIniFile &cfg = theCfgIniFile();
    m_page.m_extensionFilter = cfg.GetExtensionPrintFilter();
    m_page.m_lineFilter = cfg.GetLinePrintFilter();
}

void CPrintProgramLink::Store()
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetExtensionPrintFilter(m_page.m_extensionFilter);
    cfg.SetLinePrintFilter(m_page.m_lineFilter);
}

void RegisterPrintSetupPages()
{
    // What is registered is a factory: the link and the page inside it are built when the sheet
    // calls the lambda, not now.
    RegisterAppSettingsPage({30, QStringLiteral("Stampe::Generale"), 2, [] {
                                 return std::make_unique<CPrintGeneralLink>();
                             }});
    RegisterAppSettingsPage({40, QStringLiteral("Stampe::Dati di programmazione"), 3, [] {
                                 return std::make_unique<CPrintProgramLink>();
                             }});
}

// ---------------------------------------------------------------- navigator

QList<int> NavigatorReportCommands()
{
    // The list is derived from kReportItems, so a report added there is at once accepted by
    // OnNavView too.
    QList<int> out;
    for (const ReportItem &item : kReportItems)
        out << item.command;
    return out;
}

void CMainFrame::FillNavReport()
{
    if (!m_navigator)
        return;
    const QString caption = CLocale::Tr(QStringLiteral("Report"));
    // The old items go first, so filling the folder a second time does not double them.
    m_navigator->RemoveSectionItems(caption, caption);
    const int folder = m_navigator->FindFolder(caption);
    // Without the folder there is nothing to add to, and its index is needed for every item below.
    if (folder < 0)
        return;
    const QIcon icon = platform::LoadIconResource(kReportIcon);
    for (const ReportItem &item : kReportItems) {
        // The item's menu is then looked up by the same command, which must therefore identify the
        // item. If no menu is found, the item stays without the entry.
        m_navigator->AddItem(CLocale::Tr(QString::fromUtf8(item.text)), icon, 0, item.command, folder);
        // Reports offer only "Visualizza", logged in or not.
        if (platform::OutlookBar::ItemMenu *menu = m_navigator->FindItem(item.command))
            (*menu)[kViewMenuEntry] = {ID_NAV_VIEW, ID_NAV_VIEW, platform::LoadIconResource(kViewIcon),
                                       CLocale::Tr(QStringLiteral("Visualizza"))};
    }
}

void CMainFrame::OnNavView()
{
    // The menu entry sends the same command whichever report it belongs to, so the selected item
    // decides what opens.
    const int item = m_navigator ? m_navigator->CurrentItemCommand() : 0;
    // With "Configurazione linee" selected, ID_NAV_REPORT_LINEE is routed. An item outside the
    // report list is ignored.
    if (NavigatorReportCommands().contains(item))
        RouteCommand(item);
}

} // namespace net
