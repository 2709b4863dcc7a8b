#include "platform/ui/PrintDialog.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"
#include <QPrintDialog>
#include <QPrinterInfo>
#include <cstdio>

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

} // namespace platform
