#include "platform/ui/PrintDialog.h"

#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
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

QString CannotWriteText(const QString &path, const QString &reason)
{
    return Loc("Impossibile scrivere il file %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

FilePrintout::FilePrintout(QPrinter &printer) : m_printer(printer)
{
    const QString target = printer.outputFileName();
    if (target.isEmpty())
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

bool FilePrintout::Commit()
{
    if (!ToFile())
        return true;
    if (!Ready())
        return false;
    // Beside the target, renamed over it once every byte is on the disk.
    QSaveFile file(m_target);
    bool ok = file.open(QIODevice::WriteOnly);
    QString why = file.errorString();
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (off_t at = 0; ok;) {
        const ssize_t got = ::pread(m_memory, piece.data(), size_t(piece.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            if (!ok)
                why = SystemReason(errno);
            break;
        }
        at += got;
        ok = file.write(piece.constData(), got) == got;
        if (!ok)
            why = file.errorString();
    }
    if (ok && commitDurably(file, &why))
        return true;
    if (file.isOpen())
        file.cancelWriting();
    m_error = CannotWriteText(m_target, why);
    return false;
}

} // namespace platform
