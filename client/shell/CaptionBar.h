#pragma once
// The main window's tool bar: whenever its layout changes (docked elsewhere,
// floated, turned, resized) it tells the main window first (WM_TOOLBAR_LAYOUT),
// which then renews the buttons' tooltips.

#include <QToolBar>

namespace net {

class CCaptionBar : public QToolBar
{
public:
    explicit CCaptionBar(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace net
