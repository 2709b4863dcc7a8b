// planted: client/views/Planted.cpp
#include "platform/ui/PrintDialog.h"
#include <QPainter>
#include <QPrinter>
// Draws one text on the printer, or nothing if the dialog returns false.
void printPage(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::RunPrintDialog(printer, parent))
        return;
    // Goes out of scope before the printer.
    QPainter painter(&printer);
    painter.drawText(100, 100, QStringLiteral("page"));
}
