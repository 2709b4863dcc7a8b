#include "client/editors/TimeSlotStrip.h"

#include "platform/core/AppMessage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace net {

CTimeSlotStrip::CTimeSlotStrip(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

CTimeSlotStrip::~CTimeSlotStrip() = default;

bool CTimeSlotStrip::SetCellCount(int n)
{
    if (n < 1)
        return false;
    m_cells.assign(size_t(n), Cell{});
    layoutCells();
    updateGeometry();
    update();
    return true;
}

void CTimeSlotStrip::layoutCells()
{
    const int n = int(m_cells.size());
    if (n == 0)
        return;
    const int h = height();
    const int cellWidth = int(h * 0.8);
    const int left = n * cellWidth <= width() ? (width() - n * cellWidth) / 2 : 0;
    for (int i = 0; i < n; ++i)
        m_cells[size_t(i)].rect = QRect(left + i * cellWidth, 0, cellWidth, h);
}

QString CTimeSlotStrip::GetText() const
{
    QString out;
    for (const Cell &cell : m_cells)
        if (!cell.c.isNull())
            out += cell.c;
    return out;
}

bool CTimeSlotStrip::SetText(const QString &text, bool notify)
{
    if (text.isEmpty())
        return false;
    for (Cell &cell : m_cells)
        cell.c = QChar();
    for (QChar c : text)
        shiftIn(c);
    if (notify)
        post(WM_STRIP_CHANGED);
    update();
    return true;
}

void CTimeSlotStrip::SetReadOnly(bool flag)
{
    m_readOnly = flag;
    update();
}

void CTimeSlotStrip::SetErrorMark(bool flag)
{
    m_error = flag;
    m_missing = false;
    update();
}

void CTimeSlotStrip::SetMissingMark(bool flag)
{
    m_missing = flag;
    m_error = false;
    update();
}

void CTimeSlotStrip::shiftIn(QChar c)
{
    if (m_cells.empty())
        return;
    for (size_t i = 0; i + 1 < m_cells.size(); ++i)
        m_cells[i].c = m_cells[i + 1].c;
    m_cells.back().c = c;
}

void CTimeSlotStrip::post(int message)
{
    // The dialog the strip belongs to, however deep in its layout.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (dynamic_cast<platform::Dialog *>(w)) {
            platform::PostAppMessage(w, message, platform::ControlId(this), 0);
            return;
        }
    if (parentWidget())
        platform::PostAppMessage(parentWidget(), message, platform::ControlId(this), 0);
}

QSize CTimeSlotStrip::sizeHint() const
{
    const int h = qMax(fontMetrics().height() + 8, 22);
    return {qMax(1, CellCount()) * int(h * 0.8) + 2, h};
}

bool CTimeSlotStrip::event(QEvent *event)
{
    // Tab and Shift+Tab come to the strip as any other key.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void CTimeSlotStrip::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    event->accept();
    switch (key) {
    case Qt::Key_Tab:
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Backtab: focusNextPrevChild(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right: focusNextPrevChild(true); return;
    case Qt::Key_Left: focusNextPrevChild(false); return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_readOnly || m_cells.empty())
            return;
        for (size_t i = m_cells.size() - 1; i > 0; --i)
            m_cells[i].c = m_cells[i - 1].c;
        m_cells.front().c = QChar();
        post(WM_STRIP_CHANGED);
        if (key == Qt::Key_Backspace && m_cells.back().c.isNull())
            focusNextPrevChild(false);
        update();
        return;
    default: break;
    }
    const QString text = event->text();
    if (m_readOnly || text.size() != 1) {
        event->ignore();
        return;
    }
    const QChar c = text.front();
    const bool digit = c >= u'0' && c <= u'9';
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!digit && (m_digitsOnly || !letter)) {
        event->ignore();
        return;
    }
    shiftIn(c);
    post(WM_STRIP_CHANGED);
    update();
}

void CTimeSlotStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void CTimeSlotStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_hasFocus = true;
    post(WM_STRIP_FOCUS);
    update();
}

void CTimeSlotStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_hasFocus = false;
    update();
}

void CTimeSlotStrip::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CTimeSlotStrip::paintEvent(QPaintEvent *)
{
    // Drawn off screen and copied in one go.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    const QColor face = palette().color(QPalette::Button);
    buffer.fill(face);
    {
        QPainter p(&buffer);
        p.setFont(font());
        if (!m_cells.empty()) {
            const QRectF frame = QRectF(m_cells.front().rect.united(m_cells.back().rect)).adjusted(0.5, 0.5, -0.5, -0.5);
            QColor fill = m_error ? QColor(255, 0, 0) : m_missing ? QColor(254, 243, 139) : m_readOnly ? face : Qt::white;
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(palette().color(QPalette::WindowText));
            p.setBrush(fill);
            p.drawRoundedRect(frame, 2.5, 2.5);
            p.setRenderHint(QPainter::Antialiasing, false);
            for (size_t i = 0; i + 1 < m_cells.size(); ++i) {
                const QRect &r = m_cells[i].rect;
                p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            }
            if (m_hasFocus)
                p.fillRect(m_cells.back().rect.adjusted(2, 2, -2, -2), QColor(0, 0, 255));
            for (const Cell &cell : m_cells)
                if (!cell.c.isNull()) {
                    p.setPen(m_hasFocus && &cell == &m_cells.back() ? Qt::white : palette().color(QPalette::WindowText));
                    p.drawText(cell.rect.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextSingleLine, QString(cell.c));
                }
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

} // namespace net
