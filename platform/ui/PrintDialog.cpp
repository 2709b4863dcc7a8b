#include "platform/ui/PrintDialog.h"

#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPaintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {
platform::Hook<PrintDialogHandler> &printHandler()
{
    static platform::Hook<PrintDialogHandler> hook("SetPrintDialogHandler");
    return hook;
}

QStringList systemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

platform::Hook<InstalledPrinters> &installedPrinters()
{
    static platform::Hook<InstalledPrinters> hook("SetInstalledPrinters", systemPrinters);
    return hook;
}
} // namespace

InstalledPrinters SetInstalledPrinters(InstalledPrinters list)
{
    return installedPrinters().Set(list ? std::move(list) : InstalledPrinters(systemPrinters));
}

QString CannotPrintText()
{
    return installedPrinters().Get()().isEmpty() ? Loc("Nessuna stampante è installata: non è possibile stampare.")
                                                 : Loc("La stampante non può essere usata: controllarla e riprovare.");
}

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler)
{
    return printHandler().Set(std::move(handler));
}

bool RunPrintDialog(QPrinter &printer, QWidget *parent)
{
    if (!printHandler().Get()) {
        std::fprintf(stderr, "print dialog without a handler: cancelled\n");
        return false;
    }
    return printHandler().Get()(printer, parent);
}

bool ShowPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool PaintsAPreview(QPrinter &printer)
{
    // The preview paints its pages as pictures; the same printer prints on paper or
    // into a PDF when the preview's own print button is pressed.
    const QPaintEngine *engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

FilePrintout::FilePrintout(QPrinter &printer) : m_printer(printer)
{
    const QString target = printer.outputFileName();
    if (target.isEmpty() || PaintsAPreview(printer))
        return;
    m_target = target;
    // The printer writes into memory of the program's own: its writes cannot fail
    // half-way (a failed write would stay with the printer and spoil every later
    // printout of it), and the file is written from there as "Salva" writes one.
    m_memory = ::memfd_create("printout", MFD_CLOEXEC);
    if (m_memory < 0) {
        m_error = CannotWriteText(m_target, SystemReason(errno));
        return;
    }
    printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(m_memory));
}

FilePrintout::~FilePrintout()
{
    if (!ToFile())
        return;
    if (m_memory >= 0)
        ::close(m_memory);
    m_printer.setOutputFileName(m_target);
}

bool FilePrintout::Ready() const
{
    if (m_error.isEmpty())
        return true;
    tell();
    return false;
}

bool FilePrintout::Commit()
{
    if (!ToFile())
        return true;
    if (!Ready())
        return false;
    const Saved saved = CopyFileSafely(m_target, m_memory);
    m_error = saved.Text(m_target);
    if (!m_error.isEmpty())
        tell();
    return bool(saved);
}

void FilePrintout::tell() const
{
    MessageBox(m_error, Loc("Messaggio per l'utente"), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace platform
