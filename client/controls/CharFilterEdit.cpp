#include "client/controls/CharFilterEdit.h"

#include <QKeyEvent>

CCharFilterEdit::CCharFilterEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

bool CCharFilterEdit::Accepts(QChar c) const
{
    return c == QChar(8) || m_allowed.contains(c);
}

void CCharFilterEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Keys the dialog and the caret handle, not characters.
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    // Ctrl+A selects the whole text, so that what is typed next replaces it.
    if (event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    const QString text = event->text();
    // With Ctrl another letter key types a control character (Ctrl+C, Ctrl+V, Ctrl+X ...):
    // never in the set, so dropped like any other refused character.
    if (control && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        event->accept();
        return;
    }
    if (text.isEmpty()) {
        QLineEdit::keyPressEvent(event); // arrows, Home, Delete ...
        return;
    }
    for (QChar c : text) {
        if (!Accepts(c)) {
            event->accept(); // dropped without a sound; the selection stays
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
