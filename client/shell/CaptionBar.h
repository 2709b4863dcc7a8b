#pragma once
// The main window's tool bar: whenever its layout changes (docked elsewhere,
// floated, turned, resized) it tells the main window first (WM_APP+5), which
// then renews the buttons' tooltips.
#include "platform/core/AppMessage.h"

#include <QToolBar>

class CCaptionBar : public QToolBar
{
public:
    static constexpr int WM_TOOLBAR_LAYOUT = platform::WM_APP + 5;
    explicit CCaptionBar(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};
