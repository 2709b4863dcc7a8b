// planted: client/reports/Planted.cpp
#include <QPainter>
#include <QPrinter>
// Opens a painter on a printer whose output goes to a file.
void printTo(const QString &pdf)
{
    QPrinter printer;
    printer.setOutputFileName(pdf);
    QPainter p(&printer);
}
