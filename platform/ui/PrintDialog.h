#pragma once
// The print dialog: InstallStandardDialogs() sets the real one, tests set their own
// (for example one that sends the job to a PDF file); without any, printing is cancelled.
#include "platform/core/DurableFile.h"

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
// The one scope every printout opens, before the printer is begun on. A printout to a
// file (a PDF) is made whole in memory and only then written, as every save is
// (platform::CopyFileSafely): a printout stopped or failed leaves what the file held as
// it was, the printer takes the next printout as well as the first, and what went wrong
// is said with the system's reason. A printer that prints on paper, or a preview's
// page, is left alone.
class FilePrintout
{
public:
    explicit FilePrintout(QPrinter &printer);
    // The printer's output file is its target again; a printout not committed is gone.
    ~FilePrintout();
    FilePrintout(const FilePrintout &) = delete;
    FilePrintout &operator=(const FilePrintout &) = delete;

    bool ToFile() const { return !m_target.isEmpty(); }
    // False when the printout cannot be taken, said to the user: nothing may be
    // printed then.
    bool Ready() const;
    // After the painter ended: the printout put in the file's place. What went wrong
    // is said to the user; false when the file does not hold the printout. For a
    // printer that prints on paper it does nothing.
    bool Commit();
    // The last words said ("Impossibile scrivere il file <target>: <reason>.", or that
    // it was written but its folder could not be synced), translated.
    QString Error() const { return m_error; }

private:
    void tell() const;

    QPrinter &m_printer;
    QString m_target, m_error;
    int m_memory = -1;
};
// Whether the printer is painting a print preview's pages (not printing them).
bool PaintsAPreview(QPrinter &printer);

// The printers the system has; tests give their own list.
using InstalledPrinters = std::function<QStringList()>;
InstalledPrinters SetInstalledPrinters(InstalledPrinters list);

} // namespace platform
