/*
 * Turns changes of the bar's orientation, floating state and layout into one message to the main
 * window, which needs no other link to the bar.
 */
#include "client/shell/CaptionBar.h"

#include "model/ClientMessages.h"
#include "platform/ui/DocView.h"

#include <QEvent>

namespace net {

CCaptionBar::CCaptionBar(QWidget *parent) : QToolBar(parent)
{
    connect(this, &QToolBar::orientationChanged, this,
            [] { platform::PostAppMessage(platform::MainWindow(), WM_TOOLBAR_LAYOUT); });
    connect(this, &QToolBar::topLevelChanged, this,
            [] { platform::PostAppMessage(platform::MainWindow(), WM_TOOLBAR_LAYOUT); });
}

bool CCaptionBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        platform::PostAppMessage(platform::MainWindow(), WM_TOOLBAR_LAYOUT);
    // The base class still gets every event, or the bar's own layout would stop.
    return QToolBar::event(event);
}

} // namespace net
