#include "platform/widgets/DockingBar.h"

#include "platform/core/Locale.h"
#include "platform/core/AppMessage.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTabBar>
#include <QVBoxLayout>

// The bar's widget: the owner's client area with the sizing edge around it.
class DockingBarFrame : public QWidget
{
public:
    explicit DockingBarFrame(CDockingBar *bar)
        : QWidget(bar), m_bar(bar)
    {
        setMouseTracking(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void updateMargins()
    {
        const int e = m_bar->m_edgeWidth;
        QMargins m;
        switch (m_bar->DockSide()) {
        case CDockingBar::AFX_IDW_DOCKBAR_TOP: m.setBottom(e); break;
        case CDockingBar::AFX_IDW_DOCKBAR_BOTTOM: m.setTop(e); break;
        case CDockingBar::AFX_IDW_DOCKBAR_LEFT: m.setRight(e); break;
        case CDockingBar::AFX_IDW_DOCKBAR_RIGHT: m.setLeft(e); break;
        default: break;
        }
        layout()->setContentsMargins(m);
        update();
    }

    // The edge in frame coordinates.
    QRect edge() const
    {
        const int e = m_bar->m_edgeWidth, w = width(), h = height();
        switch (m_bar->DockSide()) {
        case CDockingBar::AFX_IDW_DOCKBAR_TOP: return QRect(0, h - e, w, e);
        case CDockingBar::AFX_IDW_DOCKBAR_BOTTOM: return QRect(0, 0, w, e);
        case CDockingBar::AFX_IDW_DOCKBAR_LEFT: return QRect(w - e, 0, e, h);
        case CDockingBar::AFX_IDW_DOCKBAR_RIGHT: return QRect(0, 0, e, h);
        default: return {};
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect r = edge();
        if (r.isEmpty())
            return;
        QPainter p(this);
        p.fillRect(r, palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    // Presses on the frame itself or on the bare client area: on the edge they resize
    // the bar, elsewhere they pick the whole bar up. A press that a child window of
    // the owner let through is that window's, not the bar's.
    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        if (e->button() == Qt::LeftButton) {
            if (edge().contains(pos) ? m_bar->BeginEdgeDrag(mapTo(m_bar, pos))
                                     : onOwnArea(pos) && m_bar->BeginBarDrag(e->globalPosition().toPoint()))
                return;
        }
        QWidget::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        if (m_bar->IsResizing()) {
            m_bar->MoveEdgeDrag(mapTo(m_bar, pos));
            return;
        }
        if (m_bar->MoveBarDrag(e->globalPosition().toPoint()))
            return;
        if (edge().contains(pos))
            setCursor(m_bar->IsHorzDocked() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_bar->IsResizing()) {
            m_bar->EndEdgeDrag(true);
            return;
        }
        if (e->button() == Qt::LeftButton && m_bar->EndBarDrag(e->globalPosition().toPoint()))
            return;
        QWidget::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // A double click on the bar's own area toggles docked and floating.
        const QPoint pos = e->position().toPoint();
        if (!edge().contains(pos) && onOwnArea(pos)) {
            m_bar->setFloating(!m_bar->isFloating());
            return;
        }
        QWidget::mouseDoubleClickEvent(e);
    }

private:
    // Not on a child window the owner put into the client area.
    bool onOwnArea(const QPoint &pos) const
    {
        const QWidget *hit = childAt(pos);
        return !hit || hit == m_bar->ClientArea();
    }

    CDockingBar *m_bar;
};

CDockingBar::CDockingBar(QWidget *parent)
    : QDockWidget(parent)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                | QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    auto *frame = new DockingBarFrame(this);
    m_frame = frame;
    m_client = new QWidget(frame);
    frame->layout()->addWidget(m_client);
    setWidget(frame);
    connect(this, &QDockWidget::dockLocationChanged, this, &CDockingBar::onLocationChanged);
    connect(this, &QDockWidget::topLevelChanged, this, &CDockingBar::onLocationChanged);
}

bool CDockingBar::Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style)
{
    if (!parent)
        return false;
    m_barStyle = style;
    m_horzDockSize = m_vertDockSize = m_floatingSize = defaultSize;
    m_mainWindow = parent;
    setParent(parent);
    setProperty("ctrlId", id);
    setMinimumSize(m_minimumSize);
    return true;
}

QRect CDockingBar::dockRegion() const
{
    // What the main window gives its central widget and docked bars: its client
    // area less the menu bar, tool bars and status bar.
    QRect region;
    if (!m_mainWindow)
        return region;
    if (QWidget *central = m_mainWindow->centralWidget(); central && central->isVisible())
        region = central->geometry();
    for (QDockWidget *dock : m_mainWindow->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly)) {
        if (dock->isVisible() && !dock->isFloating() && m_mainWindow->dockWidgetArea(dock) != Qt::NoDockWidgetArea)
            region |= dock->geometry();
    }
    return region;
}

QSize CDockingBar::CalcFixedLayout(bool stretch, bool horizontal) const
{
    // The top dock bar spans the whole dock region; the left one lies beside the
    // central widget, between the top and the bottom dock bars.
    const QRect region = dockRegion();
    if (horizontal)
        return QSize(stretch ? kStretched : region.width() + 4, m_horzDockSize.height());
    int leftHeight = region.height();
    if (m_mainWindow && m_mainWindow->centralWidget() && m_mainWindow->centralWidget()->isVisible())
        leftHeight = m_mainWindow->centralWidget()->height();
    return QSize(m_vertDockSize.width(), stretch ? kStretched : leftHeight + 4);
}

QSize CDockingBar::CalcDynamicLayout(int length, unsigned mode)
{
    if (mode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout(mode & LM_STRETCH, mode & LM_HORZ);
    if (mode & LM_MRUWIDTH)
        return m_floatingSize;
    if (mode & LM_COMMIT) {
        m_floatingSize.setWidth(length);
        return m_floatingSize;
    }
    if (mode & LM_LENGTHY) {
        m_floatingSize.setHeight(std::max(length, m_minimumSize.height()));
        return m_floatingSize;
    }
    return QSize(std::max(length, m_minimumSize.width()), m_floatingSize.height());
}

QRect CDockingBar::EdgeRect() const
{
    const QRect e = static_cast<DockingBarFrame *>(m_frame)->edge();
    return e.isEmpty() ? QRect() : e.translated(m_frame->pos());
}

int CDockingBar::frameExtent() const
{
    if (!m_mainWindow)
        return 0;
    return IsHorzDocked() ? m_mainWindow->height() : m_mainWindow->width();
}

void CDockingBar::onLocationChanged()
{
    unsigned side = DOCKED_NOWHERE;
    if (!isFloating() && m_mainWindow) {
        switch (m_mainWindow->dockWidgetArea(this)) {
        case Qt::TopDockWidgetArea: side = AFX_IDW_DOCKBAR_TOP; break;
        case Qt::BottomDockWidgetArea: side = AFX_IDW_DOCKBAR_BOTTOM; break;
        case Qt::LeftDockWidgetArea: side = AFX_IDW_DOCKBAR_LEFT; break;
        case Qt::RightDockWidgetArea: side = AFX_IDW_DOCKBAR_RIGHT; break;
        default: break;
        }
    }
    if (m_resizing)
        EndEdgeDrag(false);
    // A bar picked up by its client area is the dock widget's own drag from here on.
    m_barDragPending = false;
    m_dockSide = side;
    static_cast<DockingBarFrame *>(m_frame)->updateMargins();
    if (side == DOCKED_NOWHERE && isFloating())
        resize(m_floatingSize);
    else
        applyDockedSize();
}

void CDockingBar::applyDockedSize()
{
    if (!m_mainWindow || m_dockSide == DOCKED_NOWHERE)
        return;
    m_applying = true;
    if (IsHorzDocked())
        m_mainWindow->resizeDocks({this}, {m_horzDockSize.height()}, Qt::Vertical);
    else
        m_mainWindow->resizeDocks({this}, {m_vertDockSize.width()}, Qt::Horizontal);
    m_applying = false;
}

void CDockingBar::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    if (m_applying || m_resizing || !isVisible())
        return;
    // Sizes given by the user (separator or floating frame) are kept per direction.
    if (isFloating())
        m_floatingSize = size().expandedTo(m_minimumSize);
    else if (IsHorzDocked())
        m_horzDockSize.setHeight(std::max(height(), m_minimumSize.height()));
    else if (m_dockSide != DOCKED_NOWHERE)
        m_vertDockSize.setWidth(std::max(width(), m_minimumSize.width()));
}

bool CDockingBar::event(QEvent *e)
{
    if (m_resizing) {
        switch (e->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            EndEdgeDrag(false); // lost the mouse: the size stays
            break;
        default:
            break;
        }
    }
    return QDockWidget::event(e);
}

QPoint CDockingBar::titlePoint() const
{
    // The dock widget's own title bar lies above its widget.
    const int titleHeight = widget() ? widget()->geometry().top() : 0;
    return titleHeight > 0 ? QPoint(width() / 2, titleHeight / 2) : QPoint(-1, -1);
}

bool CDockingBar::sendTitleEvent(QEvent::Type type, const QPoint &globalPos)
{
    const QPoint local = m_barDragTitle + (globalPos - m_barDragStart);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(globalPos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    return QCoreApplication::sendEvent(this, &event);
}

bool CDockingBar::BeginBarDrag(const QPoint &globalPos)
{
    m_barDragPending = false;
    // A floating bar is moved by its own window's title bar.
    if (isFloating() || !m_mainWindow || m_resizing || !(features() & QDockWidget::DockWidgetMovable))
        return false;
    const QPoint title = titlePoint();
    if (title.x() < 0)
        return false;
    // The press goes on as one on the title bar: the main window's own docking moves
    // the bar, floats it or docks it elsewhere.
    m_barDragTitle = title;
    m_barDragStart = globalPos;
    m_barDragPending = sendTitleEvent(QEvent::MouseButtonPress, globalPos);
    return m_barDragPending;
}

bool CDockingBar::MoveBarDrag(const QPoint &globalPos)
{
    if (!m_barDragPending)
        return false;
    sendTitleEvent(QEvent::MouseMove, globalPos);
    return true;
}

bool CDockingBar::EndBarDrag(const QPoint &globalPos)
{
    if (!m_barDragPending)
        return false;
    m_barDragPending = false;
    sendTitleEvent(QEvent::MouseButtonRelease, globalPos);
    return true;
}

bool CDockingBar::BeginEdgeDrag(const QPoint &pos)
{
    if (m_resizing || isFloating())
        return false;
    const QRect edge = EdgeRect();
    if (edge.isEmpty() || !edge.contains(pos))
        return false;
    m_dragStart = QPoint((edge.left() + edge.left() + edge.width()) / 2, (edge.top() + edge.top() + edge.height()) / 2);
    m_trackRect = edge;
    if (!IsHorzDocked())
        m_trackRect.setBottom(m_trackRect.bottom() - 4);
    m_resizing = true;
    QWidget *host = m_mainWindow ? static_cast<QWidget *>(m_mainWindow) : parentWidget();
    if (host) {
        if (!m_tracker)
            m_tracker = new QRubberBand(QRubberBand::Rectangle, host);
        m_tracker->setGeometry(QRect(mapTo(host, m_trackRect.topLeft()), m_trackRect.size()));
        m_tracker->show();
        m_tracker->raise();
    }
    return true;
}

void CDockingBar::MoveEdgeDrag(const QPoint &pos)
{
    if (!m_resizing || isFloating())
        return;
    const QPoint centre((m_trackRect.left() * 2 + m_trackRect.width()) / 2,
                        (m_trackRect.top() * 2 + m_trackRect.height()) / 2);
    if (IsHorzDocked())
        m_trackRect.translate(0, pos.y() - centre.y());
    else
        m_trackRect.translate(pos.x() - centre.x(), 0);
    if (m_tracker && m_tracker->parentWidget())
        m_tracker->setGeometry(QRect(mapTo(m_tracker->parentWidget(), m_trackRect.topLeft()), m_trackRect.size()));
}

void CDockingBar::EndEdgeDrag(bool accept)
{
    if (!m_resizing)
        return;
    m_resizing = false;
    if (m_tracker)
        m_tracker->hide();
    if (!accept)
        return;
    const bool horz = IsHorzDocked();
    const int current = horz ? m_horzDockSize.height() : m_vertDockSize.width();
    const int maximum = current + frameExtent();
    const int minimum = horz ? m_minimumSize.height() : m_minimumSize.width();
    const QPoint c((m_trackRect.left() * 2 + m_trackRect.width()) / 2,
                   (m_trackRect.top() * 2 + m_trackRect.height()) / 2);
    int size = current;
    switch (m_dockSide) {
    case AFX_IDW_DOCKBAR_TOP: size = current + (c.y() - m_dragStart.y()); break;
    case AFX_IDW_DOCKBAR_BOTTOM: size = current + (m_dragStart.y() - c.y()); break;
    case AFX_IDW_DOCKBAR_LEFT: size = current + (c.x() - m_dragStart.x()); break;
    case AFX_IDW_DOCKBAR_RIGHT: size = current + (m_dragStart.x() - c.x()); break;
    default: break;
    }
    size = std::min(size, maximum);
    size = std::max(size, minimum);
    if (horz)
        m_horzDockSize.setHeight(size);
    else
        m_vertDockSize.setWidth(size);
    applyDockedSize();
    emit SizeChanged();
}

CTabbedDockingBar::CTabbedDockingBar(QWidget *parent)
    : CDockingBar(parent)
{
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(7, 7, 7, 7);
    layout->setSpacing(0);
    auto *area = new QWidget(ClientArea());
    m_viewArea = new QGridLayout(area);
    m_viewArea->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(area, 1);
    m_tabCtrl = new QTabBar(ClientArea());
    m_tabCtrl->setShape(QTabBar::RoundedSouth);
    m_tabCtrl->setProperty("ctrlId", 107);
    m_tabCtrl->setExpanding(false);
    layout->addWidget(m_tabCtrl);
    connect(m_tabCtrl, &QTabBar::currentChanged, this, [this](int index) {
        for (int slot = 0; slot < kMaxViews; ++slot) {
            if (m_tabs[slot].tabIndex == index) {
                ActivateTab(slot);
                break;
            }
        }
        update();
    });
}

bool CTabbedDockingBar::Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style)
{
    return CDockingBar::Create(parent, defaultSize, id, style);
}

QIcon CTabbedDockingBar::tabImage(int index) const
{
    constexpr int kImageWidth = 16;
    if (m_imageStrip.isNull() || (index + 1) * kImageWidth > m_imageStrip.width())
        return {};
    QPixmap image = m_imageStrip.copy(index * kImageWidth, 0, kImageWidth, m_imageStrip.height());
    image.setMask(image.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return QIcon(image);
}

bool CTabbedDockingBar::AddView(const QString &title, const ViewFactory &factory)
{
    if (m_views.size() >= kMaxViews || !factory)
        return false;
    QWidget *view = factory(m_viewArea->parentWidget());
    if (!view)
        return false;
    if (view->parentWidget() != m_viewArea->parentWidget())
        view->setParent(m_viewArea->parentWidget());
    m_viewArea->addWidget(view, 0, 0);
    m_views.append(view);
    const int position = int(m_views.size()) - 1;
    if (position == 0) {
        m_shownView = view;
        view->setEnabled(true);
        view->show();
    } else {
        view->setEnabled(false);
        view->hide();
    }
    {
        const QSignalBlocker block(m_tabCtrl);
        m_tabCtrl->insertTab(m_tabCtrl->count(), tabImage(position), title);
    }
    TabSlot &slot = m_tabs[position];
    slot.viewIndex = position;
    slot.tabIndex = m_tabCtrl->count() - 1;
    slot.used = true;
    slot.label = title;
    m_labelLanguage = CLocale::ProgramLanguage();
    return true;
}

void CTabbedDockingBar::ActivateTab(int index)
{
    if (index < 0 || index >= kMaxViews)
        return;
    const TabSlot &slot = m_tabs[index];
    if (slot.tabIndex == -1 || slot.tabIndex == m_currentTab || slot.viewIndex < 0
        || slot.viewIndex >= m_views.size())
        return;
    if (QWidget *old = m_views.value(m_currentView)) {
        old->setEnabled(false);
        old->hide();
    }
    QWidget *view = m_views[slot.viewIndex];
    view->setEnabled(true);
    view->show();
    view->setFocus(Qt::OtherFocusReason);
    m_shownView = view;
    m_currentView = slot.viewIndex;
    m_currentTab = slot.tabIndex;
    {
        const QSignalBlocker block(m_tabCtrl);
        m_tabCtrl->setCurrentIndex(m_currentTab);
    }
    view->update();
}

void CTabbedDockingBar::TranslateTabs()
{
    // From the language the labels are in now to the program's language, over the
    // program's shared connection.
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    locale.SetKeyLanguage(m_labelLanguage.isEmpty() ? QStringLiteral("Italiano") : m_labelLanguage);
    {
        const QSignalBlocker block(m_tabCtrl);
        while (m_tabCtrl->count() > 0)
            m_tabCtrl->removeTab(0);
        for (TabSlot &slot : m_tabs) {
            if (!slot.used)
                continue;
            // A label the table lacks is added to it and stays as it is.
            slot.label = locale.Translate(slot.label, CLocale::ProgramFileName());
            m_tabCtrl->insertTab(slot.tabIndex, tabImage(slot.viewIndex), slot.label);
        }
        m_tabCtrl->setCurrentIndex(m_currentTab);
    }
    m_labelLanguage = CLocale::ProgramLanguage();
    for (QWidget *view : m_views)
        platform::PostAppMessage(view, WM_TRANSLATE_VIEW);
}
