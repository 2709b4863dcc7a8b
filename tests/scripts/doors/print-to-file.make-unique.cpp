// planted: client/views/Planted.cpp
#include "platform/ui/PrintDialog.h"
#include <QPainter>
#include <QPrinter>
#include <memory>
// Draws one text on the printer, or nothing if the dialog returns false.
void printPage(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::RunPrintDialog(printer, parent))
        return;
    // Declared after the printer, so destroyed before it.
    auto painter = std::make_unique<QPainter>(&printer);
    painter->drawText(100, 100, QStringLiteral("page"));
}
