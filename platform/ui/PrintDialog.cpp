#include "platform/ui/PrintDialog.h"

#include "platform/core/ProcessWide.h"
#include <QPrintDialog>
#include <cstdio>

namespace platform {
namespace {
platform::Hook<PrintDialogHandler> &printHandler()
{
    static platform::Hook<PrintDialogHandler> hook("SetPrintDialogHandler");
    return hook;
}
} // namespace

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
