#include "client/views/FatherClassView.h"
#include "client/views/PrintElements.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "settings/CfgIniFile.h"
#include "model/ClientMessages.h"
#include "model/ConfigModel.h"
#include "model/ModelLocale.h"
#include "settings/Utility.h"
#include "platform/core/AppMessage.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/DeviceContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace net {

namespace {

// The header lines of the printouts: general parameters 118 to 120.
constexpr int kHeaderLineParams[] = {118, 119, 120};

platform::Hook<std::function<void()>> &menuReloader()
{
    static platform::Hook<std::function<void()>> hook("CFatherClassView::SetMenuReloader");
    return hook;
}

} // namespace

CFatherClassView::CFatherClassView(QWidget *parent) : platform::ListView(parent) {}

CFatherClassView::~CFatherClassView() = default;

std::function<void()> CFatherClassView::SetMenuReloader(std::function<void()> reloader)
{
    return menuReloader().Set(std::move(reloader));
}

void CFatherClassView::ReloadMainMenu()
{
    if (menuReloader().Get())
        menuReloader().Get()();
}

void CFatherClassView::SetSpoolFileName(const QString &name)
{
    m_spoolPath = CUtility::GetTmpFileFolder() + name;
}

bool CFatherClassView::OnPreparePrinting(platform::PrintJob &job)
{
    return DoPreparePrinting(job);
}

void CFatherClassView::AddPageDecorations(CPrintReport &report, const CCfgIniFile &cfg)
{
    if (!cfg.GetHeaderImagePath().isEmpty()) {
        CPrintBlock block;
        block.repeatMode = cfg.imageFirstPageOnly ? 1 : 2;
        CPrintPicture picture;
        picture.SetImageFile(cfg.GetHeaderImagePath());
        picture.SetSizeMode(cfg.fitImageToWidth ? (cfg.keepImageProportions ? 4 : 3) : 0);
        // "Destra", "Sinistra", "Centrato".
        static const uint8_t alignments[] = {2, 0, 1};
        if (cfg.headerImageAlignment >= 0 && cfg.headerImageAlignment <= 2)
            picture.SetAlignment(alignments[cfg.headerImageAlignment]);
        block.AddPicture(picture);
        report.AddHeader(&block);
    }

    if (cfg.headerPages == 1 || cfg.headerPages == 2) {
        CPrintBlock block;
        block.repeatMode = uint8_t(cfg.headerPages);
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

    if (cfg.showPageNumber) {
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

void CFatherClassView::TellMissingHeaderPicture(const CCfgIniFile &cfg)
{
    const QString path = cfg.GetHeaderImagePath();
    if (path.isEmpty())
        return;
    QString text;
    if (!QFileInfo::exists(path))
        text = Loc("L'immagine dell'intestazione %1 non è stata trovata: la stampa prosegue senza.")
                   .arg(QDir::toNativeSeparators(path));
    else if (const QString why = PictureFileProblem(path); !why.isEmpty())
        text = why + u' ' + Loc("La stampa prosegue senza l'immagine dell'intestazione.");
    if (!text.isEmpty())
        platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_ICONEXCLAMATION);
}

void CFatherClassView::OnBeginPrinting(platform::DeviceContext &dc, platform::PrintJob &job)
{
    m_printInfo.preview = job.preview;
    m_printInfo.hasPrintDialog = job.dialogShown;
    m_printInfo.printQuality = job.printer ? job.printer->resolution() : 0;
    m_report.BeginReport(0, 0, dc.GetDeviceCaps(platform::HORZRES), dc.GetDeviceCaps(platform::VERTRES), &dc,
                         platform::MM_TEXT, m_spoolPath, &m_printInfo);
    const CCfgIniFile &cfg = theCfgIniFile();
    TellMissingHeaderPicture(cfg);
    AddPageDecorations(m_report, cfg);
    BuildReport();
    if (cfg.showPageNumber)
        m_report.WriteFooters();
    job.SetMaxPage(m_report.GetPageCount());
}

void CFatherClassView::OnPrint(platform::DeviceContext &dc, platform::PrintJob &job)
{
    m_report.PrintPage(job.currentPage, &dc);
}

void CFatherClassView::OnDestroy()
{
    if (!m_spoolPath.isEmpty())
        platform::RemoveFile(m_spoolPath); // a missing file is no matter
    platform::PostAppMessage(platform::MainWindow(), WM_VIEW_CLOSED);
}

} // namespace net
