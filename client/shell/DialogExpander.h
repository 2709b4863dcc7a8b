#pragma once
// Folds a dialog's lower part away with a toggle button: folded, the dialog ends
// at a marker control and what lies below it is hidden; unfolded, the dialog has
// its full height again. The button shows its own caption while folded and the
// text of a hidden caption control while unfolded. The dialog keeps its position.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace net {

class CDialogExpander
{
public:
    CDialogExpander() = default;

    // Call once the controls exist. startExpanded false folds the dialog at once.
    void Init(QWidget *dialog, bool startExpanded, int buttonId, int markerId, int captionId);
    void Toggle();

    bool IsInitialised() const { return m_initialised; }
    bool IsExpanded() const { return m_expanded; }

private:
    void collapse();
    void setCaption();

    bool m_initialised = false;
    bool m_expanded = false;
    int m_buttonId = 0;
    int m_markerId = 0;
    int m_captionId = 0;
    QPointer<QWidget> m_dialog;
    QString m_collapsedCaption;
    QString m_expandedCaption;
    QRect m_fullRect;
    // What lies below the marker: hidden while folded.
    QList<QPointer<QWidget>> m_below;
};

} // namespace net
