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
    const int pc = w / 100;
    QList<int> edges;
    for (int share : {0, 5, 10, 15, 34, 48, 62, 76, 86})
        edges << kMargin + share * pc;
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
    const QString text = QStringLiteral("%1:    %2").arg(label, 79).arg(amount, 0, 'f', 2);
    p.drawLine(left, y + 50, right, y + 50);
    // The total is never made smaller: its cell grows to the left instead.
    const int wide = QFontMetrics(p.font(), p.device()).horizontalAdvance(text) + 2 * cellPadding(p);
    if (wide > right - left)
        left = right - wide;
    drawCell(p, left, right, y + 50, lineHeight, text);
}
} // namespace

PrinterFactory SetPrinterFactory(PrinterFactory f)
{
    return factory().Set(std::move(f));
}

std::unique_ptr<QPrinter> DefaultPrinter()
{
    if (factory().Get())
        return factory().Get()();
    auto printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    return printer;
}

int HeaderPicture(QPainter &p)
{
    const CCfgIniFile &cfg = theCfgIniFile();
    const QString path = cfg.GetHeaderImagePath();
    if (path.isEmpty())
        return 0;
    const QImage image = ReadPictureFile(path);
    const int w = width(p), h = height(p);
    const int limit = (h - 2 * kMargin) / 100 * 30;
    const int printable = w - 2 * kMargin;
    int ph = 0, pw = 0;
    if (!cfg.fitImageToWidth) {
        ph = std::min(image.height(), limit);
        pw = image.width();
    } else if (cfg.keepImageProportions) {
        // Dots of the printer's quality, which need not be as high as they are wide:
        // on paper the picture keeps its shape.
        const double dx = p.device()->logicalDpiX(), dy = p.device()->logicalDpiY();
        const double wide = image.width() * dx, high = image.height() * dy;
        ph = wide > 0 ? std::min(int(image.height() * printable * dy / wide), limit) : 0;
        pw = high > 0 ? int(ph * image.width() * dx / high) : 0;
    } else {
        ph = limit;
        pw = printable;
    }
    int x = kMargin;
    switch (cfg.headerImageAlignment) {
    case 0: x = w - kMargin - pw; break;
    case 2: x = kMargin + (printable - pw) / 2; break;
    default: break;
    }
    if (!image.isNull() && pw > 0 && ph > 0) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(x, kMargin, pw, ph), image);
        p.restore();
    }
    return ph;
}

int PageHeader(QPainter &p, int page, int lineHeight, const QString &titleLine)
{
    const CCfgIniFile &cfg = theCfgIniFile();
    int lines = 0;
    int base = kMargin;
    if (!cfg.imageFirstPageOnly || page == 1) {
        const int h = HeaderPicture(p);
        if (h > 0) {
            base = kMargin + h;
            lines = 1;
        }
    }
    if (cfg.headerPages == 2 || (cfg.headerPages == 1 && page == 1)) {
        for (int n : {118, 119, 120}) {
            const QString text = theConfigModel().GetParam(n).GetValue();
            if (text.isEmpty())
                continue;
            p.drawText(QRect(kMargin, base + lines * lineHeight, width(p) - 2 * kMargin, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            lines += 2;
        }
    }
    if (cfg.showPageNumber) {
        const QString text = QStringLiteral("%1 %2").arg(Loc("Pagina")).arg(page);
        drawCell(p, kMargin, width(p) - kMargin, base + lines * lineHeight, lineHeight, text);
        lines += 2;
    }
    if (!titleLine.isEmpty()) {
        p.drawText(QPoint(kMargin, base + lines * lineHeight + QFontMetrics(p.font(), p.device()).ascent()), titleLine);
        return base + (lines + 2) * lineHeight;
    }
    lines += 1;
    const QStringList titles{Loc("Linea"), Loc("Int."), Loc("Tp."), Loc("Numero"), Loc("Data"),
                             Loc("Inizio"), Loc("Durata"), Loc("Costo"), Loc("Fascia")};
    const QList<int> edges = cellEdges(p);
    QFont bold = p.font();
    bold.setBold(true);
    p.save();
    p.setFont(bold);
    for (int c = 0; c < 9; ++c)
        drawCell(p, edges[c], edges[c + 1], base + lines * lineHeight, lineHeight, titles[c]);
    p.restore();
    return base + (lines + 1) * lineHeight;
}

int DrawCallList(QPainter &p, const QList<calllog::CallRow> &rows, const std::function<void()> &newPage)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(10);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(QFont(font, p.device()));
    const int v = QFontMetrics(p.font(), p.device()).height();
    const QList<int> edges = cellEdges(p);
    const int bottom = height(p) - kMargin;
    int page = 1;
    int y = PageHeader(p, page, v, {});
    double sum = 0.0;
    for (const calllog::CallRow &r : rows) {
        if (y + 4 * v > bottom) {
            total(p, edges[7], edges[8], y, v, sum, true);
            newPage();
            ++page;
            y = PageHeader(p, page, v, {});
        }
        const double cost = r.cost == QLatin1String(calllog::kNoCost) ? 0.0 : r.cost.toDouble();
        sum += cost;
        const QString cells[9] = {r.line, r.extension, r.type, r.number, r.date, r.start, r.duration,
                                  QString::asprintf("%.2f", cost), r.band};
        for (int c = 0; c < 9; ++c)
            drawCell(p, edges[c], edges[c + 1], y, v, cells[c]);
        y += v;
    }
    total(p, edges[7], edges[8], y, v, sum, false);
    return page;
}

bool PrintCallList(QPrinter &printer, const QList<calllog::CallRow> &rows)
{
    if (rows.isEmpty())
        return false;
    QPainter p;
    if (!begin(p, printer))
        return false;
    CFatherClassView::TellMissingHeaderPicture(theCfgIniFile());
    DrawCallList(p, rows, [&] { printer.newPage(); });
    p.end();
    return true;
}

bool PrintLines(QPrinter &printer, const QStringList &lines)
{
    if (lines.isEmpty())
        return false;
    QPainter p;
    if (!begin(p, printer))
        return false;
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    p.setFont(QFont(font, p.device()));
    const QFontMetrics fm(p.font(), p.device());
    const int v = fm.height();
    const int bottom = height(p) - kMargin;
    const QString titles = calllog::PrintTitleLine();
    int page = 1;
    int y = PageHeader(p, page, v, titles);
    for (const QString &line : lines) {
        if (y >= bottom) {
            printer.newPage();
            ++page;
            y = PageHeader(p, page, v, titles);
        }
        p.drawText(QPoint(kMargin, y + fm.ascent()), line);
        y += v;
    }
    p.end();
    return true;
}

} // namespace CallPrint

} // namespace net
