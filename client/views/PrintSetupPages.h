#pragma once
// The two print pages of the application settings: the page header and footer of
// every printout, the compact mode and continuous printing ("Stampe::Generale"),
// and the extension and line the programming-data printouts are limited to
// ("Stampe::Dati di programmazione"). The pages only hold values: whoever opens
// the sheet fills the members before and takes them back after OK.
#include "platform/ui/PropertySheet.h"

#include <QString>
#include <memory>

class CGeneralParam;

namespace Ui {
class CPrintSetupGeneralPage;
class CPrintSetupProgramPage;
} // namespace Ui

namespace net {

class CPrintSetupGeneralPage : public platform::PropertyPage
{
public:
    enum : int {
        IDD = 200,
        IDC_BROWSE = 1181,
        IDC_PICTURE_PATH = 1393,
        IDC_FIRST_PAGE_ONLY = 1396,
        IDC_FIT_TO_WIDTH = 1397,
        IDC_ALIGNMENT = 1398,
        IDC_KEEP_PROPORTIONS = 1400,
        IDC_PAGE_NUMBERS = 1402,
        IDC_HEADER_PAGES = 1403,
        IDC_COMPACT = 1406,
        IDC_HIGHLIGHTED = 1407,
        IDC_TO_PRINTER = 1408,
        IDC_TO_LOG_FILE = 1409,
        IDC_LINE1 = 1489,
        IDC_LINE2 = 1491,
        IDC_LINE3 = 1493,
        IDC_LINES_PER_PAGE = 1544,
    };
    static constexpr int kMaxHeaderLine = 80;

    CPrintSetupGeneralPage();
    ~CPrintSetupGeneralPage() override;

    // Header line i (0 to 2); empty for any other i.
    QString GetHeaderLine(int i) const;
    // Header line i (0 to 2) from the value of a general parameter; other i are ignored.
    void SetHeaderLine(int i, const CGeneralParam &item);

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;
    void OnOK() override;

    QString m_picturePath;
    int m_pictureAlignment = 0; // "Destra", "Sinistra", "Centrato"
    int m_pictureFirstPageOnly = 0;
    int m_fitPictureToWidth = 0;
    int m_keepPictureProportions = 0;
    int m_headerPages = 0; // "Nessuna pagina", "Prima pagina", "Tutte le pagine"
    int m_pageNumbers = 0;
    int m_compactMode = 0;
    int m_highlightedTitles = 0;
    int m_linesPerPage = 0;
    int m_sendToPrinter = 0;
    int m_saveToLogFile = 0;

private:
    std::unique_ptr<Ui::CPrintSetupGeneralPage> m_ui;
    QString m_headerLines[3];
};

class CPrintSetupProgramPage : public platform::PropertyPage
{
public:
    enum : int { IDD = 201, IDC_EXTENSION_FILTER = 1568, IDC_LINE_FILTER = 1572 };

    CPrintSetupProgramPage();
    ~CPrintSetupProgramPage() override;

    bool OnInitDialog() override;
    void OnOK() override;

    // Number of the one extension, or of the one line's seizure code; empty for all.
    QString m_extensionFilter;
    QString m_lineFilter;

private:
    std::unique_ptr<Ui::CPrintSetupProgramPage> m_ui;
};

} // namespace net
