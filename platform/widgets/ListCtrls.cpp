/*
 * Sets up two flat report lists through one shared helper, so both select whole rows and never
 * expand them.
 */
#include "platform/widgets/ListCtrls.h"

#include <QMouseEvent>

namespace {
void makeReport(QTreeWidget *list)
{
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
}
} // namespace

CPlainListCtrl::CPlainListCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    makeReport(this);
}

CRightClickListCtrl::CRightClickListCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    makeReport(this);
}

void CRightClickListCtrl::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base class handles the press, so code that runs during that handling
    // already reads the new point.
    if (event->button() == Qt::RightButton)
        m_rightClick = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}
