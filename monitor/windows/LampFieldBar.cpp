/*
 * Shows the lamp field inside a docking bar. The inner window keeps an off-screen image: a full
 * repaint is only marked by m_dirty and done when the image is next needed, while blinking draws
 * straight onto it. The bar turns its docking side into an orientation, passes that to the field,
 * stores it in the settings and fixes its own thickness to match. The thickness is computed from
 * the field's orientation, so the field must be told first.
 */
#include "monitor/windows/LampFieldBar.h"

#include "monitor/ClampIniFile.h"
#include "monitor/MonitorMessages.h"
#include "platform/core/Locale.h"
#include "platform/ui/HtmlTooltip.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace monitor {

// ---- window ----

CLampFieldWnd::CLampFieldWnd(CDeviceTable &table, QWidget *parent) : AppWindow<QWidget>(parent), m_field(table)
{
    setObjectName(QStringLiteral("CLampFieldWnd"));
    setWindowTitle(QStringLiteral("Campo Lampade"));
    setProperty("ctrlId", kChildId);
    // The background is never erased: all of it is painted from the surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tooltip = new platform::HtmlTooltip(this, &m_field.Tools());
    // The layout tables are set up before the lamp rectangles are assigned, and both before the
    // first paint.
    m_field.InitLayoutTables();
    m_field.AssignLampRects();
    SetTimer(CLampField::kBlinkTimer, CLampField::kBlinkMs);
}

void CLampFieldWnd::Invalidate()
{
    m_dirty = true;
    update();
}

// Brings the image up to the window's size and content. Whatever reads or draws on m_surface calls
// this first.
void CLampFieldWnd::ensureSurface()
{
    // At least 1 by 1, since a painter cannot work on an empty image.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_surface.size() != size) {
        m_surface = QImage(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so all of it must be painted before use.
        m_dirty = true;
    }
    if (m_dirty) {
        QPainter p(&m_surface);
        m_field.Paint(p, m_surface.rect());
        m_dirty = false;
    }
}

QImage CLampFieldWnd::Surface()
{
    ensureSurface();
    return m_surface;
}

void CLampFieldWnd::paintEvent(QPaintEvent *event)
{
    ensureSurface();
    QPainter p(this);
    p.drawImage(event->rect(), m_surface, event->rect());
}

void CLampFieldWnd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dirty = true;
}

void CLampFieldWnd::OnTimer(int id)
{
    if (id != CLampField::kBlinkTimer)
        return;
    // The blink step draws over the existing picture, so a full paint still pending has to come
    // first; otherwise it would draw on a missing or outdated image.
    ensureSurface();
    QPainter p(&m_surface);
    m_field.OnBlinkTimer(p);
    update();
}

void CLampFieldWnd::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The lamps' own: the bar around them must not take it for its own double click.
    event->accept();
    platform::PostAppMessage(m_mainWindow, monitor::WM_SHOW_SETTINGS);
}

// ---- bar ----

CLampFieldBar::CLampFieldBar(CDeviceTable &table, CClampIniFile &settings, QWidget *parent)
    : CDockingBar(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CLampFieldBar"));
    RetranslateTitle();
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_wnd = new CLampFieldWnd(table, ClientArea());
    layout->addWidget(m_wnd);
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { UpdateOrientation(); });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { UpdateOrientation(); });
}

void CLampFieldBar::RetranslateTitle()
{
    setWindowTitle(Loc("Campo lampade"));
}

bool CLampFieldBar::Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style)
{
    if (!CDockingBar::Create(parent, defaultSize, id, style))
        return false;
    m_wnd->SetMainWindow(parent);
    m_wnd->SetSmallLamps(false);
    return true;
}

// The result is 0 for valid and invalid values alike, so it tells the caller nothing. Going
// compact changes the row's height from 102 to 70 and the column's width from 109 to 110.
int CLampFieldBar::SetCompact(int n)
{
    if (n != 0 && n != 1)
        return 0;
    m_compact = n;
    m_vertical = n ? kCompactVertical : kNormalVertical;
    m_horizontal = n ? kCompactHorizontal : kNormalHorizontal;
    m_wnd->SetSmallLamps(n == 1);
    applyThickness();
    return 0;
}

int CLampFieldBar::Thickness() const
{
    return m_wnd->Field().IsHorizontal() ? m_horizontal : m_vertical;
}

void CLampFieldBar::Relayout()
{
    m_wnd->AssignLampRects();
    m_wnd->Invalidate();
}

void CLampFieldBar::UpdateOrientation()
{
    // Docked at the top or bottom, or floating: a row; at a side: a column.
    const bool horizontal = isFloating() || IsHorzDocked() || DockSide() == DOCKED_NOWHERE;
    // Must precede applyThickness, which asks the field for its orientation.
    m_wnd->SetHorizontal(horizontal);
    m_settings.horizontal = horizontal ? 1 : 0;
    applyThickness();
    m_wnd->RebuildTooltips();
}

// Minimum and maximum are set equal across the bar, so a docked bar cannot be resized in that
// direction: a normal row at the top stays 102 high. Floating lifts only the maximum.
void CLampFieldBar::applyThickness()
{
    const bool horizontal = m_wnd->Field().IsHorizontal();
    if (horizontal) {
        m_horzDockSize.setHeight(m_horizontal);
        setMinimumSize(m_minimumSize.width(), m_horizontal);
        setMaximumSize(QWIDGETSIZE_MAX, isFloating() ? QWIDGETSIZE_MAX : m_horizontal);
    } else {
        m_vertDockSize.setWidth(m_vertical);
        setMinimumSize(m_vertical, m_minimumSize.height());
        setMaximumSize(isFloating() ? QWIDGETSIZE_MAX : m_vertical, QWIDGETSIZE_MAX);
    }
    applyDockedSize();
}

} // namespace monitor
