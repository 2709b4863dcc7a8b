/*
 * Holds the main view, which shows the calls panel, and the docking bar that lists calls as text.
 * The panel object does the layout and drawing on its own surface; the view feeds it timer ticks,
 * width changes and messages, and copies the surface to the screen. Changed areas come back
 * through a callback that asks for a repaint of just that rectangle. OnInitialUpdate has to run
 * before the panel can show anything, and SetCallsBar gives the panel the list it works with.
 */
#include "monitor/windows/LampView.h"

#include "monitor/ClampIniFile.h"
#include "monitor/LampDevice.h"
#include "monitor/MonitorMessages.h"
#include "monitor/windows/MainFrame.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/ui/HtmlTooltip.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace monitor {

// ---- calls bar ----

CCallsBar::CCallsBar(CClampIniFile &settings, QWidget *parent) : CDockingBar(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CCallsBar"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new CCallsList(ClientArea());
    m_list->setProperty("ctrlId", kListId);
    m_list->setColumnCount(2);
    Retranslate();
    m_list->header()->resizeSection(0, 50);
    m_list->header()->resizeSection(1, 150);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_list);
}

// The number shown depends on callsPanelMode at the moment of adding; rows already in the list
// keep their text when the setting changes.
void CCallsBar::AddCall(const CLampDevice &device)
{
    auto *row = new QTreeWidgetItem(
        QStringList{device.GetNumber(), CallsListNumber(device.GetStatusText(), m_settings.callsPanelMode)});
    m_list->addTopLevelItem(row);
}

void CCallsBar::ClearCalls()
{
    m_list->clear();
}

// Sets only the caption and the column headers, so it can be called again after a language change
// without touching the rows.
void CCallsBar::Retranslate()
{
    setWindowTitle(Loc("Pannello chiamate"));
    m_list->setHeaderLabels({Loc("Disp."), Loc("Numero")});
}

// ---- view ----

CVeldmark6LampView::CVeldmark6LampView(CDeviceTable &table, CClampIniFile &settings, CMainFrame *frame,
                                       QWidget *parent)
    : AppWindow<QWidget>(parent), m_settings(settings), m_frame(frame), m_panel(table, settings)
{
    setObjectName(QStringLiteral("CVeldmark6LampView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_panel.SetChangedCallback([this](const QRect &r) { update(r); });
}

// Prepares the panel before the timers start and the tiles are laid out, since both work on it.
// Without a primary screen a size of 1024 by 768 is assumed.
void CVeldmark6LampView::OnInitialUpdate()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    m_panel.Initialize(screen ? screen->size() : QSize(1024, 768));
    SetTimer(CCallsPanel::TimerAnimate, CCallsPanel::kAnimateMs);
    SetTimer(CCallsPanel::TimerTick, CCallsPanel::kTickMs);
    m_tooltip = new platform::HtmlTooltip(this, &m_panel.Tools());
    m_panel.LayoutTiles(width());
}

void CVeldmark6LampView::SetCallsBar(CCallsBar *bar)
{
    m_panel.SetCallsList(bar);
}

void CVeldmark6LampView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // A paint can come before the panel is ready. The window is declared opaque, so Qt erases
    // nothing and the area must be filled here.
    if (!m_panel.IsReady()) {
        p.fillRect(event->rect(), Qt::white);
        return;
    }
    // White goes under the picture because the surface may not cover the whole exposed area.
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(event->rect().topLeft(), m_panel.Surface(), event->rect());
}

void CVeldmark6LampView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width matters to the layout, so a change of height alone gives the same
    // arrangement.
    m_panel.LayoutTiles(width());
}

void CVeldmark6LampView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    ShowSettings();
}

void CVeldmark6LampView::OnTimer(int id)
{
    switch (id) {
    case CCallsPanel::TimerAnimate: m_panel.Animate(); break;
    case CCallsPanel::TimerTick: m_panel.Tick(); break;
    default: break;
    }
}

void CVeldmark6LampView::OnAppMessage(int message, qintptr, qintptr)
{
    switch (message) {
    case monitor::WM_SHOW_SETTINGS: ShowSettings(); break;
    // The start of a dump empties the waiting slots and its end redraws the calls.
    case monitor::WM_DUMP_BEGIN: m_panel.ClearWaitingSlots(); break;
    case monitor::WM_DUMP_END: m_panel.RedrawCalls(); break;
    default: break;
    }
}

void CVeldmark6LampView::ShowSettings()
{
    // A view created without a frame ignores the request.
    if (m_frame)
        m_frame->ShowSettings(this);
}

} // namespace monitor
