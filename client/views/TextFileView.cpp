#include "client/views/TextFileView.h"

#include "client/views/FatherClassView.h"
#include "client/views/PrintElements.h"
#include "platform/ui/DeviceContext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

namespace net {

namespace {
// The view is at least this wide, so the window can be scrolled to the right.
constexpr int kMinimumWidth = 500;
} // namespace

void CTextFileDoc::Serialize(platform::Archive &archive)
{
    if (archive.IsStoring()) {
        for (const QString &line : m_lines)
            archive.WriteString(line + u'\n');
        return;
    }
    QString line;
    while (archive.ReadString(line))
        m_lines.append(line);
}

CTextFileView::CTextFileView(QWidget *parent) : ViewWindow<QAbstractScrollArea>(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void CTextFileView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    setScrollSizes(QSize(100, 100));
    CFatherClassView::ReloadMainMenu();
}

QFont CTextFileView::LineFont(int dpiY)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif); // the generic sans-serif family when Arial is missing
    font.setPixelSize(std::max(1, MulDiv(10, dpiY, 72)));
    return font;
}

QSize CTextFileView::drawLines(QPainter &painter, int dpiY)
{
    const QFont font = LineFont(dpiY);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font, painter.device());
    int y = 0;
    int widest = 0;
    if (auto *doc = dynamic_cast<CTextFileDoc *>(GetDocument())) {
        for (const QString &line : doc->GetLines()) {
            // Lines are drawn whole, however long; the scroll range follows the widest.
            painter.drawText(0, y + metrics.ascent(), line);
            widest = std::max(widest, metrics.horizontalAdvance(line));
            y += metrics.height();
        }
    }
    return QSize(widest, y);
}

void CTextFileView::OnDraw(platform::DeviceContext &dc)
{
    if (QPainter *painter = dc.GetPainter()) {
        painter->save();
        drawLines(*painter, dc.GetDeviceCaps(platform::LOGPIXELSY));
        painter->restore();
    }
}

void CTextFileView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QSize drawn = drawLines(painter, viewport()->logicalDpiY());
    m_totalHeight = drawn.height();
    setScrollSizes(QSize(std::max(kMinimumWidth, drawn.width()), m_totalHeight));
}

void CTextFileView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    setScrollSizes(m_totalSize);
}

void CTextFileView::setScrollSizes(QSize total)
{
    m_totalSize = total;
    const QSize page = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setRange(0, std::max(0, total.height() - page.height()));
    verticalScrollBar()->setPageStep(page.height());
}

} // namespace net
