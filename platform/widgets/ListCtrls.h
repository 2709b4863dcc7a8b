#pragma once
// Plain report lists: the connected-clients bar's list, and a list that keeps
// the point of its last right-button press for its owner's context menu.
#include <QPoint>
#include <QTreeWidget>

class CPlainListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CPlainListCtrl(QWidget *parent = nullptr);
};

class CRightClickListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CRightClickListCtrl(QWidget *parent = nullptr);
    // Client (viewport) coordinates of the last right-button press.
    QPoint GetRightClickPoint() const { return m_rightClick; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPoint m_rightClick;
};
