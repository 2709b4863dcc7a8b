#pragma once
// An edit control that takes only the characters of its set, by every road a user
// has: typing, paste (Ctrl+V, the context menu), drag and drop. A text that holds
// any other character is refused whole, so a pasted "xy*Z1" never becomes "*1".
#include <QLineEdit>

class CCharFilterEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CCharFilterEdit(QWidget *parent = nullptr);
    // "0123456789", "0123456789*#P", "0123456789 ,;:" ...
    void SetAllowedChars(QString chars) { m_allowed = std::move(chars); }
    QString AllowedChars() const { return m_allowed; }
    // Whether a typed character reaches the edit (backspace always does).
    bool Accepts(QChar c) const;
    // Whether every character of the text is in the set.
    bool AcceptsText(const QString &text) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_allowed;
};
