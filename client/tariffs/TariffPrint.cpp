#include "client/tariffs/TariffPrint.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "client/tariffs/TariffMessages.h"
#include "client/views/PrintReport.h"
#include "client/views/FatherClassView.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/PrintDialog.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace net {

namespace TariffPrint {
namespace {

const QString kArial = QStringLiteral("Arial");

CPrintText style(const QString &font, int format, int shading, int right)
{
    CPrintText t;
    t.SetFontName(font);
    t.SetFontSize(10);
    t.SetFormat(format);
    t.SetShading(shading);
    t.SetRect(0, 0, right, 0);
    return t;
}

void addText(CPrintReport &report, CPrintText t, const QString &text)
{
    t.SetText(text);
    report.AddText(t, PrintPlacement::NextLine);
}

QString bandTime(const QTime &t)
{
    return QString::asprintf("%02d:%02d", t.hour(), t.minute());
}

platform::Hook<PrinterFactory> &factory()
{
    static platform::Hook<PrinterFactory> hook("TariffPrint::SetPrinterFactory");
    return hook;
}

} // namespace

QString SpoolPath()
{
    return CUtility::GetTmpFileFolder() + QStringLiteral("FasceProv.Log");
}

int AddBandTables(CPrintReport &report, const PrefixTable &table, int first, int last, int width,
                  const QStringList &dayNames)
{
    if (first < 0 || first > 6 || last < 0 || last > 6 || last < first)
        return 0;
    const int n = last - first + 1;
    const PrintPageContext &ctx = report.GetContext();
    const int w = width != 0 ? width : (ctx.pageRight - ctx.pageLeft) / n;
    const int q = w / 4;

    CPrintTable days;
    days.SetPosition(0, 0, -1);
    days.SetPercentWidths(0);
    days.SetColumnCount(uint8_t(n));
    for (int i = 0; i < n; ++i) {
        PrintTableCell c = days.GetColumn(i);
        c.text = dayNames.value(first + i);
        c.format = PrintFormat::Bold | PrintFormat::Box;
        c.left = i * w;
        c.right = (i + 1) * w;
        days.SetColumn(c, i);
    }
    report.AddTable(days, PrintPlacement::NextLine);

    static const char *const heads[] = {"Inizio", "Fine", "Risp.", "Min."};
    CPrintTable detail;
    detail.SetPosition(0, 0, -1);
    detail.SetPercentWidths(0);
    detail.SetColumnCount(uint8_t(4 * n));
    for (int k = 0; k < 4 * n; ++k) {
        PrintTableCell c = detail.GetColumn(k);
        c.text = Loc(heads[k % 4]);
        c.format = PrintFormat::Bold | PrintFormat::Box;
        c.left = k * q;
        c.right = (k + 1) * q;
        detail.SetColumn(c, k);
    }
    qsizetype rows = 0;
    for (int d = first; d <= last; ++d)
        rows = std::max(rows, table.bands[size_t(d)].size());
    for (qsizetype r = 0; r < std::max<qsizetype>(rows, 1); ++r) {
        PrintTableCell *cells = detail.AddRow();
        for (int i = 0; i < n; ++i) {
            const auto &day = table.bands[size_t(first + i)];
            const TimeBand *b = r < day.size() ? day[r] : nullptr;
            PrintTableCell *c = cells + 4 * i;
            c[0].text = b ? bandTime(b->start) : QStringLiteral(" ");
            c[1].text = b ? bandTime(b->end) : QStringLiteral(" ");
            c[2].text = b ? QString::asprintf("%.2f", b->costAtAnswer) : QStringLiteral(" ");
            c[3].text = b ? QString::asprintf("%.2f", b->costPerMinute) : QStringLiteral(" ");
        }
    }
    report.AddTable(detail, PrintPlacement::NextLine);
    return w;
}

void AddProviders(CPrintReport &report, const tariffs::ProviderList &providers, const QStringList &dayNames)
{
    const int right = report.GetPageRight();
    const CPrintText heading = style(kArial, PrintFormat::Bold | PrintFormat::Box | PrintFormat::Center,
                                     PrintShading::DarkGrey, right);
    const CPrintText prefixTitle = style(kArial, PrintFormat::Bold | PrintFormat::Box | PrintFormat::Left,
                                         PrintShading::LightGrey, right);
    const CPrintText prefixLine = style(kArial, PrintFormat::Bold | PrintFormat::Box | PrintFormat::Left,
                                        PrintShading::White, right);
    const CPrintText spacer = style(kDefaultPrintFont, PrintFormat::Left, 0, right);
    const QString blank = QStringLiteral(" ");
    const QString excluded = Loc("escluso");

    for (const ProviderRecord *provider : providers) {
        if (!provider)
            continue;
        addText(report, heading,
                QStringLiteral("%1 [%2]").arg(provider->name,
                                              provider->accessPrefix.isEmpty() ? QStringLiteral("----")
                                                                               : provider->accessPrefix));
        for (const PrefixTable *table : provider->tables) {
            if (!table)
                continue;
            addText(report, heading, table->name);
            addText(report, prefixTitle, Loc("Prefissi"));
            for (const QString &p : table->included)
                if (!p.isEmpty())
                    addText(report, prefixLine, p);
            for (const QString &p : table->excluded)
                if (!p.isEmpty())
                    addText(report, prefixLine, QStringLiteral("%1 %2").arg(excluded, p));
            bool anyBand = false;
            for (const auto &day : table->bands)
                anyBand = anyBand || !day.isEmpty();
            if (anyBand) {
                addText(report, spacer, blank);
                const int w = AddBandTables(report, *table, 0, 3, 0, dayNames);
                addText(report, spacer, blank);
                AddBandTables(report, *table, 4, 6, w, dayNames);
                addText(report, spacer, blank);
                addText(report, spacer, blank);
            }
        }
        addText(report, spacer, blank);
    }
}

bool Print(const tariffs::ProviderList &providers, const QStringList &dayNames, QPrinter &printer)
{
    if (providers.isEmpty())
        return false;
    theConfigModel().ExpandPrefixTables(providers);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Fasce Provider"));
    platform::FilePrintout file(printer);
    if (!file.Ready())
        return false;
    platform::DeviceContext dc(&printer);
    if (!dc.IsValid()) {
        TariffMessages::WarnText(platform::CannotPrintText());
        return false;
    }
    CPrintReport report;
    PrintInfo info;
    const QString spool = SpoolPath();
    report.BeginReport(0, 0, dc.GetDeviceCaps(platform::HORZRES), dc.GetDeviceCaps(platform::VERTRES), &dc,
                       platform::MM_TEXT, spool, &info);
    CFatherClassView::TellMissingHeaderPicture(theCfgIniFile());
    CFatherClassView::AddPageDecorations(report, theCfgIniFile());
    AddProviders(report, providers, dayNames);
    if (theCfgIniFile().showPageNumber)
        report.WriteFooters();
    const int pages = report.GetPageCount();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            dc.NewPage();
        report.PrintPage(page);
    }
    dc.End();
    platform::RemoveFile(spool);
    return file.Commit();
}

PrinterFactory SetPrinterFactory(PrinterFactory f)
{
    return factory().Set(std::move(f));
}

std::unique_ptr<QPrinter> DefaultPrinter()
{
    if (factory().Get())
        return factory().Get()();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

} // namespace TariffPrint

} // namespace net
