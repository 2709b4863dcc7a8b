#pragma once
// A window's rich-text tooltip: when the pointer rests on one of the tools, its
// text is shown as Qt rich text (bold, rules, line breaks) beside the pointer.
#include "platform/core/TooltipTools.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

class HtmlTooltip : public QObject
{
public:
    // Watches the window for tooltip requests; tools are given by the caller.
    HtmlTooltip(QWidget *window, const TooltipTools *tools);

    // The text shown for a point of the window (empty: no tooltip).
    QString TextAt(const QPoint &point) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    const TooltipTools *m_tools;
};

} // namespace platform
