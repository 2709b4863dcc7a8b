/*
 * Answers a window's tooltip requests by hit-testing the pointer against the caller's tools and
 * showing the text of the one found.
 */
#include "platform/ui/HtmlTooltip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace platform {

HtmlTooltip::HtmlTooltip(QWidget *window, const TooltipTools *tools)
    : QObject(window), m_window(window), m_tools(tools)
{
    if (window)
        window->installEventFilter(this);
}

QString HtmlTooltip::TextAt(const QPoint &point) const
{
    const TooltipTools::Tool *tool = m_tools ? m_tools->HitTest(point) : nullptr;
    return tool ? tool->text : QString();
}

bool HtmlTooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    const TooltipTools::Tool *tool = m_tools ? m_tools->HitTest(help->pos()) : nullptr;
    if (!tool || tool->text.isEmpty()) {
        QToolTip::hideText();
        // Returning true still consumes the ignored event, so the window's own tooltip handling
        // does not run.
        event->ignore();
        return true;
    }
    // Qt hides the tooltip once the pointer leaves the tool's rectangle.
    QToolTip::showText(help->globalPos(), tool->text, m_window, tool->rect);
    return true;
}

} // namespace platform
