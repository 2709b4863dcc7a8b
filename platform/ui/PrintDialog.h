#pragma once
// The print dialog: InstallStandardDialogs() sets the real one, tests set their own
// (for example one that sends the job to a PDF file); without any, printing is cancelled.
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace platform {

// Sets up the printer as the user chose; false when the user cancelled.
using PrintDialogHandler = std::function<bool(QPrinter &printer, QWidget *parent)>;
// Replaces the handler; returns the former one.
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);
// The print dialog for the printer, through the handler; true when the user chose to print.
bool RunPrintDialog(QPrinter &printer, QWidget *parent = nullptr);
// The real dialog.
bool ShowPrintDialog(QPrinter &printer, QWidget *parent);

// What a printout says when it cannot begin (translated): that no printer is
// installed, else that the printer cannot be used.
QString CannotPrintText();
// The printers the system has; tests give their own list.
using InstalledPrinters = std::function<QStringList()>;
InstalledPrinters SetInstalledPrinters(InstalledPrinters list);

} // namespace platform
