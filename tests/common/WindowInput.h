#pragma once
// Mouse input the way a user gives it: delivered to the top-level window at the
// control's position, so whatever lies above or around the control sees it first.
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// A point of a widget in its top-level window's coordinates.
inline QPoint windowPoint(QWidget *w, const QPoint &local = QPoint(-1, -1))
{
    return w->mapTo(w->window(), local == QPoint(-1, -1) ? w->rect().center() : local);
}

// A click on a widget (its centre unless a point is given), through its window.
inline void clickThroughWindow(QWidget *w, const QPoint &local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton)
{
    // Where a control is depends on the layout, which a window settles when it is shown.
    QWindow *window = w->window()->windowHandle();
    if (!window || !window->isExposed())
        QTest::qWaitForWindowExposed(w->window());
    QTest::mouseClick(w->window()->windowHandle(), button, {}, windowPoint(w, local));
}

} // namespace testsupport
