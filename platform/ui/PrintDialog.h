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
// A printout to a file (a PDF) is written beside the file and takes its place only
// once every page was written whole: a printout stopped or failed leaves what the
// file held as it was and nothing half-written beside it. Made before the printer
// is begun on; a printer that prints on paper is left alone.
class FilePrintout
{
public:
    explicit FilePrintout(QPrinter &printer);
    // The printer's output file is its target again; a printout not committed is gone.
    ~FilePrintout();
    FilePrintout(const FilePrintout &) = delete;
    FilePrintout &operator=(const FilePrintout &) = delete;

    bool ToFile() const { return !m_target.isEmpty(); }
    // False when the printout cannot be taken (Error() says why): nothing may be
    // printed then.
    bool Ready() const { return m_error.isEmpty(); }
    // After the painter ended: the printout written beside the target, flushed to
    // the disk and renamed over it. False, and Error() says why in the system's
    // words, when it was not. For a printer that prints on paper it does nothing.
    bool Commit();
    // "Impossibile scrivere il file <target>: <reason>." (translated).
    QString Error() const { return m_error; }

private:
    QPrinter &m_printer;
    QString m_target, m_error;
    int m_memory = -1;
};
// The words of a file that could not be written: "Impossibile scrivere il file %1: %2."
// with the path in the system's form and the system's reason.
QString CannotWriteText(const QString &path, const QString &reason);

// The printers the system has; tests give their own list.
using InstalledPrinters = std::function<QStringList()>;
InstalledPrinters SetInstalledPrinters(InstalledPrinters list);

} // namespace platform
