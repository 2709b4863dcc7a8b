/*
 * Moves values between a dialog's controls and its variables, in the direction given by
 * m_bSaveAndValidate. The exchange calls reach their control through PrepareCtrl, which also
 * remembers it, so a DDV_ check and Fail act on the control exchanged last; a check must therefore
 * directly follow its own exchange. Fail leaves by an exception, so the calls after it in
 * DoDataExchange do not run, while variables stored before it keep their new values.
 */
#include "platform/ui/DataExchange.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>

namespace platform {

// A missing id ends the program through qFatal, so callers use the result without a null test.
QWidget *DataExchange::PrepareCtrl(int id)
{
    QWidget *w = m_pDlgWnd->GetDlgItem(id);
    if (!w)
        qFatal("Dialog %s has no control %d", m_pDlgWnd->metaObject()->className(), id);
    m_last = w;
    return w;
}

// m_last is still null when no control has been prepared; the message is then shown without moving
// the focus. Selecting the whole text lets the user type over the refused value.
void DataExchange::Fail(const QString &message)
{
    MessageBox(message, QCoreApplication::applicationName(), MB_ICONEXCLAMATION);
    if (m_last) {
        m_last->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(m_last))
            edit->selectAll();
        else if (auto *combo = qobject_cast<QComboBox *>(m_last); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
    throw DataExchangeFailure{};
}

namespace {
// A whole number, blanks around it allowed; false for anything else or an overflow.
bool parseInt(const QString &text, int *value)
{
    // The pattern settles the form and toInt the range: " +12 " gives 12, an empty text or "12a"
    // fails here, and "99999999999" passes here but overflows in toInt.
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        *value = n;
    return ok;
}

QComboBox *comboOf(DataExchange &dx, int id)
{
    auto *combo = qobject_cast<QComboBox *>(dx.PrepareCtrl(id));
    if (!combo)
        qFatal("Control %d is not a combo box", id);
    return combo;
}
} // namespace

void DDX_Text(DataExchange &dx, int id, QString &value)
{
    QWidget *w = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate)
        value = WindowText(w);
    else
        SetWindowText(w, value);
}

void DDX_Text(DataExchange &dx, int id, int &value)
{
    QWidget *w = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        SetWindowText(w, QString::number(value));
        return;
    }
    // Parsed into a local because Fail throws: a refused text leaves value as it was.
    int n = 0;
    if (!parseInt(WindowText(w), &n))
        dx.Fail(Loc(ddx::kParseInt));
    value = n;
}

void DDX_Text(DataExchange &dx, int id, quint8 &value)
{
    QWidget *w = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        SetWindowText(w, QString::number(value));
        return;
    }
    int n = 0;
    // The range is tested on the int, before narrowing; 300 cast straight to a byte would become
    // 44.
    if (!parseInt(WindowText(w), &n) || n < 0 || n > 255)
        dx.Fail(Loc(ddx::kIntRange).arg(0).arg(255));
    value = quint8(n);
}

// Only a QCheckBox can hold 2. Any other button takes every nonzero value as checked, so 2 loaded
// into a radio button is saved back as 1.
void DDX_Check(DataExchange &dx, int id, int &value)
{
    auto *button = qobject_cast<QAbstractButton *>(dx.PrepareCtrl(id));
    if (!button)
        qFatal("Control %d is not a button", id);
    auto *box = qobject_cast<QCheckBox *>(button);
    if (dx.m_bSaveAndValidate) {
        value = box ? (box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0)
                    : (button->isChecked() ? 1 : 0);
    } else if (box && value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        button->setChecked(value != 0);
    }
}

// An index outside the list clears the selection: 5 in a list of three items becomes -1.
void DDX_CBIndex(DataExchange &dx, int id, int &value)
{
    QComboBox *combo = comboOf(dx, id);
    if (dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBString(DataExchange &dx, int id, QString &value)
{
    QComboBox *combo = comboOf(dx, id);
    if (dx.m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // The first match ends the search. Every text starts with an empty string, so an empty value
    // is kept out of the loop, or it would select item 0.
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0 && !value.isEmpty(); ++i)
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive))
            found = i;
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (combo->isEditable())
        combo->setEditText(value);
    else
        combo->setCurrentIndex(-1);
}

// inherits also accepts subclasses of className. The static_cast in DDX_Control relies on this
// test having passed.
QWidget *BindControl(DataExchange &dx, int id, const char *className)
{
    QWidget *w = dx.PrepareCtrl(id);
    if (!w->inherits(className))
        qFatal("Control %d is a %s, not a %s", id, w->metaObject()->className(), className);
    return w;
}

void DDV_MaxChars(DataExchange &dx, const QString &value, int maxChars)
{
    QWidget *w = dx.LastControl();
    if (!dx.m_bSaveAndValidate) {
        // The limit is set after DDX_Text has filled the edit, so a longer loaded text is cut to
        // maxChars in the control; the variable keeps its full text.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setMaxLength(maxChars);
        else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->setMaxLength(maxChars);
        return;
    }
    if (value.size() > maxChars)
        dx.Fail(Loc(ddx::kMaxChars).arg(maxChars));
}

// Both bounds are allowed values, and loading checks nothing, so a variable out of range is still
// shown.
void DDV_MinMaxInt(DataExchange &dx, int value, int minValue, int maxValue)
{
    if (dx.m_bSaveAndValidate && (value < minValue || value > maxValue))
        dx.Fail(Loc(ddx::kIntRange).arg(minValue).arg(maxValue));
}

void DDV_MinMaxByte(DataExchange &dx, quint8 value, quint8 minValue, quint8 maxValue)
{
    DDV_MinMaxInt(dx, value, minValue, maxValue);
}

} // namespace platform
