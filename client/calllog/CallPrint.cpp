/*
 * Lays out call lists and plain text lines on a printer, page by page. One routine, callList, both
 * counts the pages and draws them: without a painter it takes the same steps and only measures, so
 * the total shown with the progress agrees with what is printed. The header works the same way and
 * returns the y where the rows begin. Settings and header texts come from the program-wide
 * configuration, while the picture is read once per print and passed along. Painting must end
 * before the printout is committed.
 */
#include "client/calllog/CallPrint.h"
#include "client/views/FatherClassView.h"
#include "client/views/PrintElements.h"

#include "platform/core/ProcessWide.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/PrintDialog.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace net {

namespace CallPrint {

namespace {
platform::Hook<PrinterFactory> &factory()
{
    static platform::Hook<PrinterFactory> hook("CallPrint::SetPrinterFactory");
    return hook;
}

bool begin(QPainter &p, QPrinter &printer)
{
    if (!p.begin(&printer)) {
        platform::MessageBox(platform::CannotPrintText(), Loc("Messaggio per l'utente"),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    p.setBackgroundMode(Qt::TransparentMode);
    return true;
}

int width(QPainter &p)
{
    return p.device()->width();
}

int height(QPainter &p)
{
    return p.device()->height();
}

// Left edges of the nine cells of the call list, and the right edge of the last.
QList<int> cellEdges(QPainter &p)
{
    const int w = width(p);
    // Cut to whole dots: a width of 4960 gives 49, so the fourth cell runs from 15 * 49 = 735 to
    // 34 * 49 = 1666 dots past the margin.
    const int pc = w / 100;
    QList<int> edges;
    for (int share : {0, 5, 10, 15, 34, 48, 62, 76, 86})
        edges << kMargin + share * pc;
    // Taken from the page width and not from a share, so the last cell takes up the dots lost in
    // the division.
    edges << w - kMargin;
    return edges;
}

// Half a blank clear of either edge of a cell, so neighbouring texts never touch.
int cellPadding(QPainter &p)
{
    return QFontMetrics(p.font(), p.device()).horizontalAdvance(u' ') / 2;
}

// A text right-aligned in its cell, inside the padding. One too wide is drawn smaller,
// down to six tenths of its size, and only then cut short.
void drawCell(QPainter &p, int left, int right, int y, int lineHeight, const QString &text)
{
    const int pad = cellPadding(p);
    const QRect box(left + pad, y, std::max(0, right - left - 2 * pad), lineHeight);
    const int wide = QFontMetrics(p.font(), p.device()).horizontalAdvance(text);
    QString shown = text;
    p.save();
    if (wide > box.width()) {
        QFont smaller = p.font();
        // With 300 dots for a text of 400 the factor is 0.98 * 300 / 400 = 0.735. With 100 dots it
        // would be 0.245, so 0.6 is used and the text is cut. The font must be sized in points, as
        // pointSizeF gives -1 for one sized in pixels.
        smaller.setPointSizeF(smaller.pointSizeF() * std::max(0.6, 0.98 * box.width() / wide));
        p.setFont(smaller);
        shown = QFontMetrics(smaller, p.device()).elidedText(text, Qt::ElideRight, box.width());
    }
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    p.restore();
}

void total(QPainter &p, int left, int right, int y, int lineHeight, double amount, bool partial)
{
    const QString label = Loc(partial ? "Totale parziale" : "Totale");
    // The label is padded on the left to 79 characters, so this text is usually far wider than the
    // cost cell it is given.
    const QString text = QStringLiteral("%1:    %2").arg(label, 79).arg(amount, 0, 'f', 2);
    // Drawn before left is moved, so the rule spans only the cell passed in and not the whole
    // text.
    p.drawLine(left, y + 50, right, y + 50);
    // The total is never made smaller: its cell grows to the left instead.
    const int wide = QFontMetrics(p.font(), p.device()).horizontalAdvance(text) + 2 * cellPadding(p);
    if (wide > right - left)
        left = right - wide;
    // The widened cell holds the text and both paddings exactly, so drawCell finds it fitting and
    // keeps the font size.
    drawCell(p, left, right, y + 50, lineHeight, text);
}
} // namespace

PrinterFactory SetPrinterFactory(PrinterFactory f)
{
    return factory().Set(std::move(f));
}

// A factory that was set takes precedence; otherwise it is the system's default printer. The
// caller owns the result.
std::unique_ptr<QPrinter> DefaultPrinter()
{
    if (factory().Get())
        return factory().Get()();
    auto printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    return printer;
}

namespace {
// Height of the header picture on the device, and where it is drawn (0: no picture).
int pictureHeight(const QPaintDevice &d, const HeaderImage &picture, QRect *place)
{
    if (picture.path.isEmpty())
        return 0;
    const CCfgIniFile &cfg = theCfgIniFile();
    const QImage &image = picture.image;
    const int w = d.width(), h = d.height();
    // At most 30 hundredths of the height between the margins: 6850 dots give 68 * 30 = 2040.
    const int limit = (h - 2 * kMargin) / 100 * 30;
    const int printable = w - 2 * kMargin;
    int ph = 0, pw = 0;
    if (!cfg.fitImageToWidth) {
        ph = std::min(image.height(), limit);
        pw = image.width();
    } else if (cfg.keepImageProportions) {
        // Dots of the printer's quality, which need not be as high as they are wide:
        // on paper the picture keeps its shape.
        const double dx = d.logicalDpiX(), dy = d.logicalDpiY();
        // An 800 x 200 picture on 4800 printable dots at 600 x 1200 dpi would be 2400 high. A
        // limit of 2040 brings the width to 2040 * 800 * 600 / (200 * 1200) = 4080, still four to
        // one on paper. The tests for zero cover a picture that could not be read.
        const double wide = image.width() * dx, high = image.height() * dy;
        ph = wide > 0 ? std::min(int(image.height() * printable * dy / wide), limit) : 0;
        pw = high > 0 ? int(ph * image.width() * dx / high) : 0;
    } else {
        ph = limit;
        pw = printable;
    }
    int x = kMargin;
    // 0 is right, 2 is centred, and other values stay at the left margin.
    switch (cfg.headerImageAlignment) {
    case 0: x = w - kMargin - pw; break;
    case 2: x = kMargin + (printable - pw) / 2; break;
    default: break;
    }
    *place = QRect(x, kMargin, pw, ph);
    return ph;
}

// The header picture drawn with p (none: only measured); its height.
int headerPicture(QPainter *p, const QPaintDevice &d, const HeaderImage &picture)
{
    // pictureHeight leaves this untouched when there is no path; an empty rectangle then keeps the
    // picture from being drawn.
    QRect place;
    const int h = pictureHeight(d, picture, &place);
    if (p && !picture.image.isNull() && place.width() > 0 && place.height() > 0) {
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(place, picture.image);
        p->restore();
    }
    return h;
}

// The header of a page on the device, drawn with p (none: only measured).
int pageHeader(QPainter *p, const QPaintDevice &d, int page, int lineHeight, const QString &titleLine,
               const HeaderImage &picture)
{
    // lines counts the text lines used so far below base. It must grow alike with and without a
    // painter, or the counted pages would differ from the printed ones.
    const CCfgIniFile &cfg = theCfgIniFile();
    int lines = 0;
    int base = kMargin;
    if (!cfg.imageFirstPageOnly || page == 1) {
        const int h = headerPicture(p, d, picture);
        if (h > 0) {
            base = kMargin + h;
            lines = 1;
        }
    }
    // 2 puts the texts on every page, 1 on the first only, other values on none. An empty text
    // takes no room; a filled one takes its line and a blank one.
    if (cfg.headerPages == 2 || (cfg.headerPages == 1 && page == 1)) {
        for (int n : {118, 119, 120}) {
            const QString text = theConfigModel().GetParam(n).GetValue();
            if (text.isEmpty())
                continue;
            if (p)
                p->drawText(QRect(kMargin, base + lines * lineHeight, d.width() - 2 * kMargin, lineHeight),
                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            lines += 2;
        }
    }
    if (cfg.showPageNumber) {
        if (p)
            drawCell(*p, kMargin, d.width() - kMargin, base + lines * lineHeight, lineHeight,
                     QStringLiteral("%1 %2").arg(Loc("Pagina")).arg(page));
        lines += 2;
    }
    // A caller's own title line replaces the nine cell titles. Both ways return base + (lines + 2)
    // * lineHeight, counted from here.
    if (!titleLine.isEmpty()) {
        if (p)
            p->drawText(QPoint(kMargin, base + lines * lineHeight + QFontMetrics(p->font(), p->device()).ascent()),
                        titleLine);
        return base + (lines + 2) * lineHeight;
    }
    lines += 1;
    if (p) {
        const QStringList titles{Loc("Linea"),  Loc("Int."),   Loc("Tp."),   Loc("Numero"), Loc("Data"),
                                 Loc("Inizio"), Loc("Durata"), Loc("Costo"), Loc("Fascia")};
        const QList<int> edges = cellEdges(*p);
        QFont bold = p->font();
        bold.setBold(true);
        p->save();
        p->setFont(bold);
        for (int c = 0; c < 9; ++c)
            drawCell(*p, edges[c], edges[c + 1], base + lines * lineHeight, lineHeight, titles[c]);
        p->restore();
    }
    return base + (lines + 1) * lineHeight;
}

// Tied to the device, so that its metrics are in the device's dots, like the page sizes they are
// compared with.
QFont listFont(QPaintDevice *device)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(10);
    font.setStyleHint(QFont::SansSerif);
    return QFont(font, device);
}

// The call list's pages, drawn with p or (none) only counted; newPage false stops
// (0 pages returned).
int callList(QPainter *p, QPaintDevice &d, qsizetype count, const RowSource &row, const std::function<bool()> &newPage,
             const HeaderImage &picture)
{
    const QFont font = listFont(&d);
    if (p)
        p->setFont(font);
    const int v = QFontMetrics(font, &d).height();
    const int bottom = d.height() - kMargin;
    int page = 1;
    int y = pageHeader(p, d, page, v, {}, picture);
    QList<int> edges;
    if (p)
        edges = cellEdges(*p);
    double sum = 0.0;
    for (qsizetype k = 0; k < count; ++k) {
        // Four lines are kept free for the row and the total under it. This is tested once per
        // row, so even a page nearly filled by its header takes one row and the loop moves on.
        if (y + 4 * v > bottom) {
            // Drawn before newPage, while the painter is still on the page being closed. The sum
            // is not reset, so a partial total covers all rows since the first page.
            if (p)
                total(*p, edges[7], edges[8], y, v, sum, true);
            if (newPage && !newPage())
                return 0;
            ++page;
            y = pageHeader(p, d, page, v, {}, picture);
        }
        if (p) {
            const calllog::CallRow r = row(k);
            // A call without a cost adds nothing and is printed as 0.00.
            const double cost = r.cost == QLatin1String(calllog::kNoCost) ? 0.0 : r.cost.toDouble();
            sum += cost;
            const QString cells[9] = {r.line, r.extension, r.type,     r.number,
                                      r.date, r.start,     r.duration, QString::asprintf("%.2f", cost),
                                      r.band};
            for (int c = 0; c < 9; ++c)
                drawCell(*p, edges[c], edges[c + 1], y, v, cells[c]);
        }
        y += v;
    }
    if (p)
        total(*p, edges[7], edges[8], y, v, sum, false);
    return page;
}
} // namespace

HeaderImage ReadHeaderImage()
{
    HeaderImage picture;
    picture.path = theCfgIniFile().GetHeaderImagePath();
    if (!picture.path.isEmpty())
        picture.image = ReadPictureFile(picture.path);
    return picture;
}

int HeaderPicture(QPainter &p)
{
    return headerPicture(&p, *p.device(), ReadHeaderImage());
}

int PageHeader(QPainter &p, int page, int lineHeight, const QString &titleLine)
{
    return pageHeader(&p, *p.device(), page, lineHeight, titleLine, ReadHeaderImage());
}

// newPage must hold a function, as it is called without a test. It cannot stop the drawing: the
// wrapper always returns true.
int DrawCallList(QPainter &p, const QList<calllog::CallRow> &rows, const std::function<void()> &newPage)
{
    return callList(
        &p, *p.device(), rows.size(), [&rows](qsizetype k) { return rows[k]; },
        [&newPage] {
            newPage();
            return true;
        },
        ReadHeaderImage());
}

int CountPages(QPaintDevice &device, qsizetype rows, const HeaderImage &picture)
{
    // No row source is needed, since rows are fetched only when there is a painter. Zero rows are
    // handled here because callList would still count one page for its header.
    return rows > 0 ? callList(nullptr, device, rows, {}, {}, picture) : 0;
}

PrintResult PrintCallList(QPrinter &printer, qsizetype count, const RowSource &row, const PrintProgress &progress)
{
    if (count <= 0)
        return PrintResult::Failed;
    CFatherClassView::TellMissingHeaderPicture(theCfgIniFile());
    // Read once for every page.
    const HeaderImage picture = ReadHeaderImage();
    const int pages = CountPages(printer, count, picture);
    // Asked before the printer is opened, so stopping here leaves nothing to undo.
    if (progress && !progress(0, pages))
        return PrintResult::Cancelled;
    platform::FilePrintout file(printer);
    QPainter p;
    if (!file.Ready())
        return PrintResult::Failed;
    if (!begin(p, printer))
        return PrintResult::Failed;
    int page = 1;
    const int done = callList(
        &p, printer, count, row,
        [&] {
            // Reports the page just finished: a list of three pages gives 0, 1 and 2 of 3, and no
            // call follows the last page.
            if (progress && !progress(page, pages))
                return false;
            ++page;
            return printer.newPage();
        },
        picture);
    // A finished list has at least one page, so 0 can only mean that newPage stopped it.
    if (done == 0) {
        // A file printed so far goes; a printer's job is taken back.
        if (!file.ToFile())
            printer.abort();
        p.end();
        return PrintResult::Cancelled;
    }
    p.end();
    // The outcome rests on Commit, which comes after the painter has ended and its output is
    // complete.
    return file.Commit() ? PrintResult::Printed : PrintResult::Failed;
}

// Runs without progress; a cancelled and a failed print both give false.
bool PrintCallList(QPrinter &printer, const QList<calllog::CallRow> &rows)
{
    return PrintCallList(printer, rows.size(), [&rows](qsizetype k) { return rows[k]; }) == PrintResult::Printed;
}

bool PrintLines(QPrinter &printer, const QStringList &lines)
{
    if (lines.isEmpty())
        return false;
    platform::FilePrintout file(printer);
    if (!file.Ready())
        return false;
    QPainter p;
    if (!begin(p, printer))
        return false;
    // A fixed pitch keeps the columns of the ready-made lines under those of the title line.
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    p.setFont(QFont(font, p.device()));
    const QFontMetrics fm(p.font(), p.device());
    const int v = fm.height();
    const int bottom = height(p) - kMargin;
    const QString titles = calllog::PrintTitleLine();
    const HeaderImage picture = ReadHeaderImage();
    int page = 1;
    int y = pageHeader(&p, printer, page, v, titles, picture);
    for (const QString &line : lines) {
        if (y >= bottom) {
            printer.newPage();
            ++page;
            y = pageHeader(&p, printer, page, v, titles, picture);
        }
        // drawText takes the baseline at a point, so the ascent is added to make y the top of the
        // line.
        p.drawText(QPoint(kMargin, y + fm.ascent()), line);
        y += v;
    }
    p.end();
    return file.Commit();
}

} // namespace CallPrint

} // namespace net
