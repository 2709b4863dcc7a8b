// planted: lcr/windows/Planted.cpp
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
// Prints the report only if the dialog is accepted, with the settings chosen there.
void printReport(QTextDocument &report)
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    if (dialog.exec() == QDialog::Accepted)
        report.print(&printer);
}
