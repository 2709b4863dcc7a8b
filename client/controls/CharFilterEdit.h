#pragma once
// An edit control that takes from the keyboard only the characters of its set.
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

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_allowed;
};
