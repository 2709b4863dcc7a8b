#include "platform/widgets/CharFilterEdit.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
// Asks the edit for its current set, which its owner may set after construction.
class AllowedCharsValidator : public QValidator
{
public:
    explicit AllowedCharsValidator(CCharFilterEdit *edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString &input, int &) const override
    {
        return m_edit->AcceptsText(input) ? Acceptable : Invalid;
    }

private:
    CCharFilterEdit *m_edit;
};
} // namespace

CCharFilterEdit::CCharFilterEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The edit undoes any user change the validator refuses: typing, paste, drop, undo.
    setValidator(new AllowedCharsValidator(this));
}

bool CCharFilterEdit::Accepts(QChar c) const
{
    return c == QChar(8) || m_allowed.contains(c);
}

bool CCharFilterEdit::AcceptsText(const QString &text) const
{
    for (QChar c : text)
        if (!m_allowed.contains(c))
            return false;
    return true;
}

void CCharFilterEdit::keyPressEvent(QKeyEvent *event)
{
    // A refused printable character is dropped here, before the edit replaces the
    // selection with it; shortcuts (Ctrl+A/C/X/V/Z) and caret keys go on to the edit.
    const QString text = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!shortcut && !text.isEmpty() && text.front().isPrint()) {
        for (QChar c : text) {
            if (!Accepts(c)) {
                event->accept(); // dropped without a sound; the selection stays
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
