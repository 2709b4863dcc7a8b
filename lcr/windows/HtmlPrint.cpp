#include "lcr/windows/HtmlPrint.h"

#include "lcr/LcrMessages.h"
#include "platform/ui/PrintDialog.h"

#include <QPrinter>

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
    printer.setDocName(documentTitle());
    if (!platform::RunPrintDialog(printer, parentWidget()))
        return;
    document()->print(&printer);
    m_printed = true;
}
