/*
 * Folds and unfolds the part of a dialog below a marker control. Init measures the full size,
 * takes both captions and collects the controls below the marker; Toggle then shows or hides that
 * collection and resizes. Init must run first, while the button still has its folded caption,
 * because that text is read from the button itself.
 */
#include "client/shell/DialogExpander.h"

#include "platform/ui/Controls.h"

#include <QLayout>
#include <QWidget>

namespace net {

void CDialogExpander::Init(QWidget *dialog, bool startExpanded, int buttonId, int markerId, int captionId)
{
    m_dialog = dialog;
    m_buttonId = buttonId;
    m_markerId = markerId;
    m_captionId = captionId;
    m_initialised = true;
    // The full layout is measured first, so the state starts as expanded; the Toggle below then
    // flips it to folded.
    m_expanded = true;
    if (!dialog)
        return;
    if (dialog->layout())
        dialog->layout()->activate();
    dialog->adjustSize();
    m_fullRect = dialog->geometry();
    QWidget *button = platform::FindControl(dialog, buttonId);
    QWidget *marker = platform::FindControl(dialog, markerId);
    QWidget *caption = platform::FindControl(dialog, captionId);
    m_collapsedCaption = platform::WindowText(button);
    m_expandedCaption = platform::WindowText(caption);
    m_below.clear();
    if (marker) {
        // QRect's bottom is top + height - 1: a marker at 100 with height 2 gives 101, so a
        // control starting at 102 is collected and one at 101 is not.
        const int bottom = marker->geometry().bottom();
        for (QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child != marker && child != caption && !child->isWindow() && child->geometry().top() > bottom)
                m_below.append(child);
        marker->hide();
    }
    if (caption)
        caption->hide();
    if (startExpanded)
        setCaption();
    else
        Toggle();
}

void CDialogExpander::Toggle()
{
    if (!m_initialised || !m_dialog)
        return;
    m_expanded = !m_expanded;
    if (m_expanded) {
        for (QWidget *w : std::as_const(m_below))
            if (w)
                w->show();
        if (m_dialog->layout())
            m_dialog->layout()->activate();
        // Contents may need more than the height first measured: with 400 stored and a minimum of
        // 430, the dialog gets 430.
        m_dialog->resize(m_dialog->width(), std::max(m_fullRect.height(), m_dialog->minimumSizeHint().height()));
    } else {
        collapse();
    }
    setCaption();
    m_dialog->update();
}

void CDialogExpander::collapse()
{
    for (QWidget *w : std::as_const(m_below))
        if (w)
            w->hide();
    if (m_dialog->layout())
        m_dialog->layout()->activate();
    // The client area now ends at the marker: the dialog keeps its corner and width.
    m_dialog->resize(m_dialog->width(), m_dialog->minimumSizeHint().height());
}

void CDialogExpander::setCaption()
{
    if (QWidget *button = platform::FindControl(m_dialog, m_buttonId))
        platform::SetWindowText(button, m_expanded ? m_expandedCaption : m_collapsedCaption);
}

} // namespace net
