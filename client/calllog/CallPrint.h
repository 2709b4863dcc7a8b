#pragma once
// The printouts of the call log: the call-log page's list with a partial total at the
// foot of every page and a final total, and the continuous printing's batches of
// print lines. Both draw straight on the printer, each page starting with the header
// picture, the header lines and the page number the print settings ask for.
#include "client/calllog/CallRecord.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class QPaintDevice;
class QPainter;
class QPrinter;

namespace net {

namespace CallPrint {

// Margins of every page, in device units.
constexpr int kMargin = 100;

// The header picture of the print settings, read once for a whole printout.
struct HeaderImage {
    QString path; // empty: no picture
    QImage image; // null when it could not be read
};
HeaderImage ReadHeaderImage();

// The rows of a printout, made one at a time.
using RowSource = std::function<calllog::CallRow(qsizetype)>;
// Told before the first page (page 0) and after each: false stops the printout.
using PrintProgress = std::function<bool(int page, int pages)>;
enum class PrintResult { Printed, Failed, Cancelled };
// The call list; Failed when the printer cannot be drawn on (said to the user).
PrintResult PrintCallList(QPrinter &printer, qsizetype count, const RowSource &row, const PrintProgress &progress = {});
bool PrintCallList(QPrinter &printer, const QList<calllog::CallRow> &rows);
// The pages the call list takes on a device, counted without drawing.
int CountPages(QPaintDevice &device, qsizetype rows, const HeaderImage &picture);
// Its pages on any device, newPage() between them; returns the number of pages.
int DrawCallList(QPainter &p, const QList<calllog::CallRow> &rows, const std::function<void()> &newPage);
// Print lines of the continuous printing, in a fixed-pitch font.
bool PrintLines(QPrinter &printer, const QStringList &lines);

// The header of a page: picture, header lines, page number, then the column titles
// (titleLine empty: the nine cells of the call list). Returns y of the first row.
int PageHeader(QPainter &p, int page, int lineHeight, const QString &titleLine);
// Height of the header picture as drawn (0 without a picture).
int HeaderPicture(QPainter &p);

// The printer the continuous printing uses without a dialog; tests set their own.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
PrinterFactory SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> DefaultPrinter();

} // namespace CallPrint

} // namespace net
