/*
 * Turns the print settings into blocks for a report: the picture header, then the header lines,
 * then the page-number footer. Each block is built as a local and passed by pointer, which is
 * enough because the report copies it. The report must already be begun, since AddHeader spools at
 * once and AddFooter lowers the usable bottom for the content that follows.
 */
#include "client/views/ReportDecorations.h"

#include "client/views/PrintReport.h"
#include "model/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ModelLocale.h"

void AddReportPageDecorations(CPrintReport &report, const CCfgIniFile &settings, const QStringList &headerLines)
{
    if (!settings.GetHeaderImagePath().isEmpty()) {
        CPrintBlock block;
        // Mode 1 appears only where AddHeader writes it; mode 2 is written again by NewPage.
        block.repeatMode = settings.imageFirstPageOnly ? 1 : 2;
        CPrintPicture picture;
        picture.SetImageFile(settings.GetHeaderImagePath());
        // Proportions count only when the picture is fitted to the width: 4 keeps them, 3 does
        // not, and 0 means no fitting.
        picture.SetSizeMode(settings.fitImageToWidth ? (settings.keepImageProportions ? 4 : 3) : 0);
        // Choices "Destra", "Sinistra", "Centrato" as right, left and centred.
        static const uint8_t alignment[] = {2, 0, 1};
        // A setting of 1, "Sinistra", gives 0; a value outside 0 to 2 leaves the picture's own
        // default alignment.
        if (settings.headerImageAlignment >= 0 && settings.headerImageAlignment <= 2)
            picture.SetAlignment(alignment[settings.headerImageAlignment]);
        block.AddPicture(picture);
        report.AddHeader(&block);
    }
    // The setting doubles as the repeat mode, 1 for the first page and 2 for all; any other value
    // adds no header lines.
    if (settings.headerPages == 1 || settings.headerPages == 2) {
        CPrintBlock block;
        block.repeatMode = uint8_t(settings.headerPages);
        bool any = false;
        for (const QString &line : headerLines) {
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
        // When all lines are empty, no block is added.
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

void AddReportPageDecorations(CPrintReport &report)
{
    CConfigModel &model = theConfigModel();
    // The order of the parameters is the order of the lines from top to bottom.
    const QStringList lines{model.GetParam(118).GetValue(), model.GetParam(119).GetValue(),
                            model.GetParam(120).GetValue()};
    AddReportPageDecorations(report, theCfgIniFile(), lines);
}
