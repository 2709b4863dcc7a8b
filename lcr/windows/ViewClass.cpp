/*
 * Shows a property page made of a chart set and a legend, both of which draw into the page's own
 * picture. Redraw clears that picture and has charts and legend paint again, and a changed
 * document or language, a resize and showing the page all lead there. Left presses go to the part
 * under the pointer, charts first, while drags go straight to the charts.
 */
#include "lcr/windows/ViewClass.h"

#include "lcr/windows/Veldmark2LCRDlg.h"
#include "ui_CViewClass.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lcr {

CViewClass::CViewClass(CLcrDocument &doc, QWidget *parent)
    : PropertyPage(parent), m_ui(std::make_unique<Ui::CViewClass>()), m_doc(doc), m_legend(&doc),
      m_chartSet(&doc), m_picture(&doc)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the window: no erasing
    m_picture.SetInvalidate([this] { update(); });
}

CViewClass::~CViewClass() = default;

bool CViewClass::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    // Owner and rectangles come before the first Redraw, which paints both parts into the picture.
    m_chartSet.SetOwner(&m_picture);
    CategoryChartSet::Publish(&m_chartSet);
    m_legend.SetOwner(&m_picture);
    layoutParts();
    Redraw();
    return true;
}

void CViewClass::OnAppMessage(int message, qintptr, qintptr)
{
    switch (message) {
    case CVeldmark2LCRDlg::WM_DOCUMENT_CHANGED:
    case CVeldmark2LCRDlg::WM_LANGUAGE_CHANGED: Redraw(); break;
    case CVeldmark2LCRDlg::WM_COMPUTE_TABLE: m_chartSet.ComputeAll(); break;
    default: break;
    }
}

void CViewClass::Redraw()
{
    m_picture.Clear();
    m_chartSet.Paint();
    m_legend.Paint();
    update();
}

void CViewClass::layoutParts()
{
    const int right = width();
    const int bottom = height();
    // Truncates: a height of 405 gives 283, so the charts span y 5 to 283 and the legend y 288 to
    // 370.
    const int split = int(bottom * 0.7);
    m_chartSet.Layout(5, 5, right - 5, split);
    m_legend.SetRect(5, split + 5, right - 5, bottom - 35);
    m_picture.EnsureSize(size());
}

void CViewClass::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture.Image());
}

void CViewClass::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const unsigned flags = unsigned(event->buttons());
    if (event->button() == Qt::LeftButton) {
        if (m_chartSet.HitTest(at.x(), at.y()))
            m_chartSet.OnLeftButton(flags, at.x(), at.y());
        else if (m_legend.HitTest(at.x(), at.y()))
            m_legend.OnClick(flags, at.x(), at.y());
    } else if (event->button() == Qt::RightButton && m_chartSet.HitTest(at.x(), at.y())) {
        m_chartSet.OnRightButton(flags, at.x(), at.y());
    }
    PropertyPage::mousePressEvent(event);
}

void CViewClass::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const unsigned flags = unsigned(event->buttons());
    // Qt reports no single button for a move, so the held buttons decide; with both held, left
    // wins. No hit test is made here.
    if (event->buttons() & Qt::LeftButton)
        m_chartSet.OnLeftButton(flags, at.x(), at.y());
    else if (event->buttons() & Qt::RightButton)
        m_chartSet.OnRightButton(flags, at.x(), at.y());
    PropertyPage::mouseMoveEvent(event);
}

void CViewClass::resizeEvent(QResizeEvent *event)
{
    PropertyPage::resizeEvent(event);
    // Rectangles and picture size are renewed before Redraw paints with them; a resize before
    // initialisation stops after this step.
    layoutParts();
    // The window can be resized here: the picture follows at once.
    if (IsInitialized())
        Redraw();
}

void CViewClass::showEvent(QShowEvent *event)
{
    PropertyPage::showEvent(event);
    if (IsInitialized())
        Redraw();
}

void CViewClass::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept(); // the right button clears slots here
}

} // namespace lcr
