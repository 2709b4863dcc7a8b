#include "platform/ui/PrintDialog.h"

#include <QPrintDialog>
#include <cstdio>

namespace platform {
namespace {
PrintDialogHandler &printHandler()
{
    static PrintDialogHandler handler;
    return handler;
}
} // namespace

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler)
{
    PrintDialogHandler old = std::move(printHandler());
    printHandler() = std::move(handler);
    return old;
}

bool RunPrintDialog(QPrinter &printer, QWidget *parent)
{
    if (!printHandler()) {
        std::fprintf(stderr, "print dialog without a handler: cancelled\n");
        return false;
    }
    return printHandler()(printer, parent);
}

bool ShowPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace platform
