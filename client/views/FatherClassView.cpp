#include "client/views/FatherClassView.h"

#include "model/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ModelLocale.h"
#include "model/Utility.h"
#include "platform/core/AppMessage.h"
#include "platform/ui/DeviceContext.h"

#include <QFile>

namespace {

std::function<void()> &menuReloader()
{
    static std::function<void()> reloader;
    return reloader;
}

// General parameters that hold the three header lines of every printout.
constexpr int kHeaderLineParams[3] = {118, 119, 120};

} // namespace

CFatherClassView::CFatherClassView(QWidget *parent) : ListView(parent) {}

CFatherClassView::~CFatherClassView() = default;

void CFatherClassView::SetMenuReloader(std::function<void()> reloader)
{
    menuReloader() = std::move(reloader);
}

void CFatherClassView::ReloadMainMenu()
{
    if (menuReloader())
        menuReloader()();
}

void CFatherClassView::SetSpoolFileName(const QString &name)
{
    m_spoolPath = CUtility::GetTmpFileFolder() + name;
}

bool CFatherClassView::OnPreparePrinting(platform::PrintJob &job)
{
    return DoPreparePrinting(job);
}

void CFatherClassView::AddPageDecorations(CPrintReport &report, const CCfgIniFile &settings)
{
    if (!settings.GetHeaderImagePath().isEmpty()) {
        CPrintBlock block;
        block.repeatMode = settings.imageFirstPageOnly ? 1 : 2;
        CPrintPicture picture;
        picture.SetImageFile(settings.GetHeaderImagePath());
        picture.SetSizeMode(settings.fitImageToWidth ? (settings.keepImageProportions ? 4 : 3) : 0);
        // The alignment choice lists "Destra", "Sinistra", "Centrato".
        static const uint8_t alignment[3] = {2, 0, 1};
        if (settings.headerImageAlignment >= 0 && settings.headerImageAlignment <= 2)
            picture.SetAlignment(alignment[settings.headerImageAlignment]);
        block.AddPicture(picture);
        report.AddHeader(&block);
    }
    if (settings.headerPages == 1 || settings.headerPages == 2) {
        CPrintBlock block;
        block.repeatMode = uint8_t(settings.headerPages);
        bool any = false;
        for (int n : kHeaderLineParams) {
            const QString line = theConfigModel().GetParam(n).GetValue();
            if (line.isEmpty())
                continue;
            CPrintText text;
            text.SetText(line);
            text.SetFormat(PrintFormat::Bold);
            text.SetFontSize(10);
            text.SetFontName(kDefaultPrintFont);
            text.SetRect(0, 0, -1, 0);
            block.AddText(text, PrintPlacement::NextLine);
            any = true;
        }
        if (any)
            report.AddHeader(&block);
    }
    if (settings.showPageNumber) {
        CPrintBlock block;
        CPrintText text;
        text.SetText(model::Translate(QStringLiteral("Pagina")));
        text.SetFormat(PrintFormat::Bold);
        text.pageNumberFlag = 1;
        text.SetOddPageFormat(PrintFormat::Left);
        text.SetEvenPageFormat(PrintFormat::Left);
        text.SetRect(0, 0, -1, 0);
        block.AddText(text, PrintPlacement::NextLine);
        report.AddFooter(&block);
    }
}

void CFatherClassView::OnBeginPrinting(platform::DeviceContext &dc, platform::PrintJob &job)
{
    m_printInfo = PrintInfo{};
    m_printInfo.preview = job.preview;
    m_printInfo.hasPrintDialog = job.dialogShown;
    const CCfgIniFile &settings = theCfgIniFile();
    m_report.BeginReport(0, 0, dc.GetDeviceCaps(platform::HORZRES), dc.GetDeviceCaps(platform::VERTRES), &dc,
                         platform::MM_TEXT, m_spoolPath, &m_printInfo);
    AddPageDecorations(m_report, settings);
    BuildReport();
    if (settings.showPageNumber)
        m_report.WriteFooters();
    job.SetMaxPage(m_report.GetPageCount());
    ListView::OnBeginPrinting(dc, job);
}

void CFatherClassView::OnPrint(platform::DeviceContext &, platform::PrintJob &job)
{
    m_report.PrintPage(job.currentPage);
}

void CFatherClassView::DeleteSpoolFile()
{
    if (!m_spoolPath.isEmpty())
        QFile::remove(m_spoolPath); // a missing file is no matter
}

void CFatherClassView::PostViewClosed()
{
    platform::PostAppMessage(platform::MainWindow(), platform::WM_APP + 7);
}

void CFatherClassView::OnDestroy()
{
    DeleteSpoolFile();
    ListView::OnDestroy();
    PostViewClosed();
}
