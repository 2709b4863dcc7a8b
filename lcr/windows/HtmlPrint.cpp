#include "lcr/windows/HtmlPrint.h"

#include "lcr/LcrMessages.h"
#include "platform/ui/PrintDialog.h"

#include <QPrinter>

namespace lcr {

CHtmlPrint::CHtmlPrint(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    hide();
}

void CHtmlPrint::EndReport()
{
    const bool written = IsOpen();
    CHtmlReportFile::EndReport();
    if (!written) {
        LcrMessages::CannotWrite(FilePath());
        return;
    }
    const QUrl url = QUrl::fromLocalFile(FilePath());
    setSource(url, QTextDocument::HtmlResource);
    OnDocumentComplete(url);
}

void CHtmlPrint::OnDocumentComplete(const QUrl &url)
{
    if (source() != url || document()->isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The report's title line begins with a blank; the name the print dialog offers
    // for a file (the title + ".pdf") must not.
    printer.setDocName(documentTitle().trimmed());
    if (!platform::RunPrintDialog(printer, parentWidget()))
        return;
    platform::FilePrintout file(printer);
    if (!file.Ready())
        return;
    document()->print(&printer);
    m_printed = file.Commit();
}

} // namespace lcr
